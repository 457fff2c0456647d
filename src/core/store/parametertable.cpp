/*
 * Implements the lookups over kParameterFields and the typed access to SecurityParameters. Each
 * row's member is a variant of pointers to members. parameterValue and setParameterValue visit it
 * and branch at compile time on the member's type, so one lambda serves Integer, Single, Boolean
 * and Text fields. newSecurityParameters walks every row, setting texts directly and everything
 * else through setParameterValue.
 */
#include "store/parametertable.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <type_traits>

namespace kalviren::store {

namespace {

// Integer and Boolean fields share this test. For example, 14.0 passes, 14.5 and 40000 fail, and
// NaN fails because it never equals its own trunc.
bool isWholeInt16(double value) {
    return value == std::trunc(value) && value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

std::string_view parameterGroupTitle(ParameterGroup group) {
    switch (group) {
    case ParameterGroup::Indicators: return "Parametri degli Indicatori:";
    case ParameterGroup::PrimarySystem: return "Trading Systems Primario:";
    case ParameterGroup::PrimaryRsiRoc: return "Sistema su RSI/ROC:";
    case ParameterGroup::PrimaryAverages: return "Sistema su MM:";
    case ParameterGroup::SecondarySystem: return "Trading Systems Secondario:";
    case ParameterGroup::Alarms: return "Gestione degli Allarmi:";
    case ParameterGroup::General: return "Parametri Generali del Titolo:";
    }
    // Reached only for a value outside the listed enumerators, which gives an empty title.
    return {};
}

// The PrimarySystem section itself, holding the system's switch and kind, maps to no model, so
// those two switches never go into an ".mpt".
std::optional<ParameterModel> parameterModelOf(ParameterGroup group) {
    switch (group) {
    case ParameterGroup::Indicators: return ParameterModel::Indicators;
    case ParameterGroup::PrimaryRsiRoc:
    case ParameterGroup::PrimaryAverages: return ParameterModel::PrimarySystem;
    default: return std::nullopt;
    }
}

// The search is linear and case-sensitive.
const ParameterField* findParameterField(std::string_view column) {
    const auto it = std::find_if(kParameterFields.begin(), kParameterFields.end(),
                                 [&](const ParameterField& f) { return f.column == column; });
    return it == kParameterFields.end() ? nullptr : &*it;
}

std::optional<double> parameterValue(const SecurityParameters& params, const ParameterField& field) {
    return std::visit(
        [&](auto member) -> std::optional<double> {
            const auto& value = params.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, bool>) {
                return value ? 1.0 : 0.0;
            } else {
                return static_cast<double>(value);
            }
        },
        field.member);
}

bool setParameterValue(SecurityParameters& params, const ParameterField& field, double value) {
    return std::visit(
        [&](auto member) {
            auto& target = params.*member;
            using T = std::remove_cvref_t<decltype(target)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return false;
            } else if constexpr (std::is_same_v<T, float>) {
                // NaN, infinities and magnitudes beyond float's largest value are refused; the
                // field keeps its old value.
                if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
                target = static_cast<float>(value);
                return true;
            } else {
                if (!isWholeInt16(value)) return false;
                // Any whole nonzero value turns a switch on. For example, -1 and 2 give true,
                // while 0.5 is refused by the test above.
                if constexpr (std::is_same_v<T, bool>) target = value != 0;
                else target = static_cast<std::int16_t>(value);
                return true;
            }
        },
        field.member);
}

SecurityParameters newSecurityParameters() {
    SecurityParameters params;
    for (const ParameterField& field : kParameterFields) {
        if (field.kind() == ParameterKind::Text) {
            // A Text kind means the variant holds the string alternative, so std::get cannot throw
            // here.
            params.*std::get<std::string SecurityParameters::*>(field.member) = std::string(field.initialText);
        } else {
            // `set` is only read by assert, so maybe_unused keeps release builds free of warnings.
            // A switch's initial 1 becomes true.
            [[maybe_unused]] const bool set = setParameterValue(params, field, field.initial);
            assert(set);  // every initial value is one its field holds
        }
    }
    return params;
}

}  // namespace kalviren::store
