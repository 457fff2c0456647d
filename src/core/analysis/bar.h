#pragma once
// The bar series the indicator engine reads: one security's daily rows of Valori (or aggregates of
// them), oldest first. Readers and files produce rows (Bar); the engine reads a series by columns,
// one array per field (BarColumns), so that an indicator that needs only the closes reads only the
// closes. BarSeries owns such columns; the chart, the CLI, the scanner and the optimiser keep one and
// refill it, so its arrays are reused.

#include <cstdint>
#include <span>
#include <vector>

namespace kalviren::analysis {

// One row.
struct Bar {
    std::int32_t data = 0;  // whole days counted from 30/12/1899, as the archive stores dates
    float apertura = 0;
    float massimo = 0;
    float minimo = 0;
    float chiusura = 0;
    float volume = 0;
    float differenza = 0;  // percentage change of the close from the previous bar's close

    bool operator==(const Bar&) const = default;
};

// A series by columns, read-only; every column has the same length K.
struct BarColumns {
    std::span<const std::int32_t> data;
    std::span<const float> apertura, massimo, minimo, chiusura, volume, differenza;

    std::size_t size() const { return chiusura.size(); }
    bool empty() const { return chiusura.empty(); }
    Bar operator[](std::size_t t) const {
        return {data[t], apertura[t], massimo[t], minimo[t], chiusura[t], volume[t], differenza[t]};
    }
    // The bars first .. first + count - 1.
    BarColumns subspan(std::size_t first, std::size_t count) const;
};

// A series by columns that owns its arrays.
struct BarSeries {
    std::vector<std::int32_t> data;
    std::vector<float> apertura, massimo, minimo, chiusura, volume, differenza;

    BarSeries() = default;
    explicit BarSeries(std::span<const Bar> rows) { assign(rows); }

    std::size_t size() const { return chiusura.size(); }
    bool empty() const { return chiusura.empty(); }
    Bar operator[](std::size_t t) const {
        return {data[t], apertura[t], massimo[t], minimo[t], chiusura[t], volume[t], differenza[t]};
    }
    Bar back() const { return (*this)[size() - 1]; }

    void clear();
    void reserve(std::size_t k);
    void push_back(const Bar& b);
    void assign(std::span<const Bar> rows);  // clears, then appends every row
    // Overwrites bar t with `b`.
    void set(std::size_t t, const Bar& b);

    BarColumns columns() const {
        return {data, apertura, massimo, minimo, chiusura, volume, differenza};
    }
    operator BarColumns() const { return columns(); }  // NOLINT: a series is read as its columns
};

// The archive's percentage change of a close from the one before: (close / previous - 1) * 100 in
// 64-bit, stored as a float; 0 when either close is 0, when there is no previous close, and when
// the change is beyond what a float holds.
float percentChange(float previous, float close);

// Fills differenza from the closes: 0 on the first bar, then percentChange of each pair.
void fillDifferenza(BarSeries& bars);
void fillDifferenza(std::span<Bar> rows);

}  // namespace kalviren::analysis
