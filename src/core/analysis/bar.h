#pragma once
// The bar series the indicator engine reads: one security's daily rows of Valori (or aggregates of
// them), oldest first. The chart loader, the scanner, the alarm tests, the optimiser and the CLI
// build it; every engine function only reads it through std::span<const Bar>.

#include <cstdint>
#include <span>
#include <vector>

namespace kalviren::analysis {

struct Bar {
    std::int32_t data = 0;  // whole days counted from 30/12/1899, as the archive stores dates
    float apertura = 0;
    float massimo = 0;
    float minimo = 0;
    float chiusura = 0;
    float volume = 0;
    float differenza = 0;  // percentage change of the close from the previous bar's close
};

// Fills differenza from the closes: 0 on the first bar; later close / previous close * 100 - 100
// in 64-bit, stored as float; 0 when the previous close is 0 or the result is no finite float.
void fillDifferenza(std::span<Bar> bars);

// One field of every bar, in bar order (the engine's formulas read the closes, lows, ... as arrays).
std::vector<float> closes(std::span<const Bar> bars);

}  // namespace kalviren::analysis
