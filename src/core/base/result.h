#pragma once
// Result<T>: the value of a core function that can meet a failure a correct program must expect
// (a bad file, a locked database, a missing row). Shaped like std::expected, which g++ 12 offers
// only in C++23 mode. Errors carry an Italian message for the user and, where known, where it happened.

#include <string>
#include <utility>
#include <variant>

namespace kalviren {

struct Error {
    std::string message;  // Italian, shown to the user as it stands
    std::string where;    // file, line, record or table; empty when it adds nothing
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(Error error) : m_v(std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_v); }
    const T& value() const& { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};

inline Error makeError(std::string message, std::string where = {}) {
    return Error{std::move(message), std::move(where)};
}

}  // namespace kalviren
