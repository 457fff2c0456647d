#pragma once
// The line charts as plain data: the two studies of one security and the multiple chart of up to
// twelve securities, built from the configuration settings and the archive. The chart windows, the
// printing and `kalviren-cli linechart` hand the result to the line-chart painter; nothing here draws.
//
// Example: study chart 1 of ENI (manager MIB30, "VALORE") with moving average 1 on at 20 days over
// 400 calendar days gives two series, "MIB30 ENI  [VALORE]" and "Media Mobile 1 a 20 gg", each of
// 400 plotted values (step 1), rows labelled "dd-mm-yy".

#include "app/config.h"
#include "base/result.h"
#include "linechart/lineseries.h"
#include "store/database.h"
#include "store/values.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kalviren::linechart {

// The message of a name the archive does not hold.
inline constexpr char kNotFoundMessage[] =
    "Titolo o Indice non trovato in Archivio !!!   Riselezionare nelle Impostazioni dei Grafici ...";

// One line of the chart, with the style codes of the configuration names (app/styles.h).
struct LineSeries {
    QString legend;
    app::Rgb colour;
    int style = 1;   // LineStyleCode
    int width = 0;   // LineWidthCode
    int ends = 0;    // LineEndCode
    std::vector<float> values;  // one per plotted row
};

// The statistic lines drawn over the security line of a study chart, in this order.
enum class StatisticKind : std::uint8_t { Media, Regressione, Massimo, Minimo, Deviazione };
inline constexpr int kStatisticKinds = 5;

struct StatisticLines {
    std::array<bool, kStatisticKinds> shown{};
    std::array<int, kStatisticKinds> style{};  // LineStyleCode of each kind
    app::Rgb colour;
    int width = 0;                              // LineWidthCode
    std::optional<Statistics> values;           // of the plotted values of series 1
};

struct LineChartData {
    QString caption;                  // the window caption after drawing
    std::int32_t rn = 0;              // the security drawn last (the current security)
    std::int64_t days = 0;            // n, the calendar days of the drawing
    int step = 1;                     // every step-th day is plotted
    std::vector<QString> labels;      // one per plotted row, "dd-mm-yy"
    std::vector<LineSeries> series;   // security first, then the averages; or one per position
    StatisticLines statistics;        // study charts only; nothing shown on the multiple chart
    app::LinearChartAxes axes;        // legend shown, axis spacing and value scale of this chart
};

// Study chart 1 or 2 (`chart`), from settings.study1 / settings.study2 and, for the statistic lines
// and the averages, settings.study1 whatever the chart. Errors: a range whose start is after its
// end, a name not in the archive (kNotFoundMessage), no value in the range, a failing read.
Result<LineChartData> buildStudyChart(store::Database& db, const app::ConfigSettings& settings, int chart);

// The multiple chart. Each security's rows are read once and kept while the range stays the same, so
// that a redraw with other styles or quantity reads nothing; `forget` drops them (after an import).
class MultipleChartBuilder {
public:
    // Errors: a range whose start is after its end, a filled position whose name the archive does not
    // hold (kNotFoundMessage: the drawing stops there), a failing read.
    Result<LineChartData> build(store::Database& db, const app::MultipleChartSettings& settings);
    void forget() { m_rows.clear(); }
    std::size_t cachedSecurities() const { return m_rows.size(); }

private:
    std::int64_t m_from = 0, m_to = -1;
    std::map<std::int32_t, std::vector<store::ValueRow>> m_rows;
};

// "dd-mm-yy" of a day serial, the row labels.
QString rowLabel(std::int64_t day);

}  // namespace kalviren::linechart
