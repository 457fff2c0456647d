#pragma once
// The arithmetic of the line charts: a security's rows turned into one value per calendar day (the
// value, the total or the net change, with the missing days filled as the user chose), the plot
// step that thins long ranges, the two moving averages and the statistic lines. Pure functions over
// plain arrays; the chart builder (linechart.h) and the benchmark call them, the windows never do.
//
// Example: rows on Monday 10 (close 10) and Friday 14 (close 14) give five days 10..14;
//   NULLI        10  0  0  0 14
//   LINEARI      10 10 10 10 14
//   INTERPOLATI  10 11 12 13 14

#include "store/values.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalviren::linechart {

// "VALORE", "DIFFERENZA % TOTALE", "DIFFERENZA % NETTA" (any case). A name that is none of them
// draws the close, the one quantity every chart offers.
enum class Quantity : std::uint8_t { Valore, DifferenzaTotale, DifferenzaNetta };
Quantity quantityFromName(QStringView name);

// "NULLI", "LINEARI", "INTERPOLATI" (any case). Another name leaves the missing days at 0, as "NULLI".
enum class Missing : std::uint8_t { Nulli, Lineari, Interpolati };
Missing missingFromName(QStringView name);

// One value per calendar day from `firstDay` on: values[i] belongs to day firstDay + i.
struct DaySeries {
    std::int64_t firstDay = 0;
    std::vector<float> values;
};

// The study charts: the days from the first to the last row (rows oldest first, one per day). The
// total change is taken against the first non-zero close, so that a security quoted 0 on its first
// day does not divide by zero; the days before that base plot 0. No rows: an empty series.
void fillStudySeries(std::span<const store::ValueRow> rows, Quantity quantity, Missing missing, DaySeries& out);

// The multiple chart: the n days of the range from `firstDay`, whatever span the rows cover. Past the
// last row (or with no row at all) a day keeps the last value met, in every mode; before the first
// row the days plot 0. The total change is taken against the first non-zero close (the rows up to
// the one that sets it plot 0). Rows outside the range are passed over. `out` is resized to n.
void fillMultipleSeries(std::span<const store::ValueRow> rows, Quantity quantity, Missing missing,
                        std::int64_t firstDay, std::int64_t n, std::vector<float>& out);

// Long ranges are thinned: every day below 1150 days, then every 3rd, 5th, ... day, the bound
// growing by 730 days at each step, every 21st day from 7720 days on. n < 1 gives 1.
int plotStep(std::int64_t n);
// The plotted rows: n / plotStep(n) rounded up (1149 days 1149 rows, 1150 days 384 rows).
std::int64_t plotRows(std::int64_t n);
// The plotted values: x[0], x[s], x[2s], ...
void thin(std::span<const float> x, int step, std::vector<float>& out);

// The study-chart averages of period `period` over the day series x, written into `out` (resized to
// x.size()). A period of 0 or less draws no average: false and `out` empty. A period at least the
// length of x gives a flat line at x[0].
//   exponential (study chart 1): x[0] up to day N-1, day N the mean of days 0..N-1, then
//     a*x[i] + (1-a)*M[i-1] with a = 2/(N+1), the product kept as a float;
//   simple (study chart 2): x[0] up to day N-1, then the mean of the N days before day i.
bool exponentialAverage(std::span<const float> x, int period, std::vector<float>& out);
bool simpleAverage(std::span<const float> x, int period, std::vector<float>& out);

// The statistic lines of the plotted values of the security line: the mean, the least-squares line
// over the row index (value = intercept + slope * row), the maximum, the minimum and the standard
// deviation of the population (divided by the count). nullopt for no values.
struct Statistics {
    double mean = 0;
    double intercept = 0;
    double slope = 0;
    double maximum = 0;
    double minimum = 0;
    double deviation = 0;
};
std::optional<Statistics> statisticsOf(std::span<const float> plotted);

}  // namespace kalviren::linechart
