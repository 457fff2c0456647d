#pragma once
// The data of one analysis-chart redraw: the bars of the security loaded from Valori (aggregated
// by week, month or year for those chart types), the series of the indicator engine, the stop-loss
// and take-profit lines to draw, the portfolio's operations by date and the legend. The window keeps
// one ChartData for its lifetime; the renderer paints from it; the CLI and the tests fill one too.
//
// Example: "Dal:" 01/03/2024, "Al:" 31/05/2024 (same calendar year) loads from 01/03/2021, three
// years of history for the averages; D counts the rows from 01/03/2024 on.

#include "analysis/bar.h"
#include "analysis/chartseries.h"
#include "analysis/params.h"
#include "alarms/levels.h"
#include "app/config.h"
#include "base/result.h"
#include "chart/charttypes.h"
#include "chart/chartlayout.h"
#include "chart/entities.h"
#include "store/database.h"
#include "store/securityparams.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace kalviren::chart {

// The first day to load: the start minus 3 years when start and end lie in the same calendar year,
// minus 2 years when one year boundary lies between them, minus 1 year otherwise.
QDate historyStart(QDate start, QDate end);

struct ChartBars {
    analysis::BarSeries bars;         // K bars, oldest first
    std::size_t displayed = 0;        // D, at most K
    float lowestPrice = 0;            // the lowest non-zero low of the display window (0 when none)
    float highestPrice = 0;
    float highestVolume = 0;
    bool empty() const { return displayed == 0 || bars.empty(); }
};

// Daily rows (oldest first, the last `displayedRows` of them in the display window) into chart bars.
// Day: one bar per row. Week (from Monday), month, year: open of the first row, lowest low and
// highest high (a 0 is replaced), close of the last row, volumes and changes summed, date of the last
// row; D = 1 + the bars opened by row total − D or later (at most K). The bounds take every row from
// row total − D on (rows counted from 1); for the aggregated types the bar as it stands once the row
// is added, so that a week's summed volume fits. `into` keeps its buffers.
void aggregateBars(std::span<const analysis::Bar> rows, std::size_t displayedRows, BarUnit unit, ChartBars& into);

// Reads the rows of `rn` from historyStart(start, end) to `end` in date order (one range read on the
// key), counts those from `start` on, and aggregates them. An invalid date or an empty display window
// gives empty bars, not an error; a database failure is an Error.
Result<void> loadChartRows(store::Database& db, std::int32_t rn, QDate start, QDate end,
                           std::vector<analysis::Bar>& rows, std::size_t& displayedRows);

// The engine's record from the security's parameters, the switches and the "Indicatore:" entry.
analysis::AnalysisParams analysisParams(const store::SecurityParams& params, const DisplaySwitches& switches,
                                        int indicatore);

// A stop-loss or take-profit line to draw. Colours: stop loss fired RGB(255, 180, 0), not fired
// RGB(0, 0, 255); take profit fired RGB(0, 255, 0), not fired RGB(255, 0, 0).
struct LevelLine {
    float value = 0;
    bool stopLoss = false;  // Tipo "<=" or "<"
    bool armed = false;     // Attivo and the security's AllarmeSL / AllarmeTP
    bool fired = false;     // Scattato
    QString label;          // "SL" or "TP" followed by Tipo; drawn only for armed levels
    app::Rgb colour;
};
// The levels to draw, highest first: armed ones need "SL/TP On", the others "SL/TP Off"; only those
// within lowest ... highest (bounds included).
std::vector<LevelLine> levelLines(std::span<const alarms::Level> levels, bool allarmeSL, bool allarmeTP,
                                  const DisplaySwitches& switches, double lowest, double highest);

// The operation marks of one bar date: the ValQuota of the first buy ("A") and the first sale ("V")
// of the portfolio's operations on the security dated (DtQuota) that day.
struct OperationMark {
    std::optional<double> buy;
    std::optional<double> sell;
};
using OperationMarks = std::unordered_map<std::int32_t, OperationMark>;  // by day serial
// One read of the date range (a range on the index "kope"), not one query per bar.
Result<OperationMarks> readOperationMarks(store::Database& db, std::int32_t portfolioRN, std::int32_t securityRN,
                                          QDate from, QDate to);

// A fired alarm of the shown security at its bar: the displayed bar dated on or after the alarm's
// day (a week's bar takes the alarms of its days), by the kind its Tipo names.
struct AlarmMark {
    std::size_t bar = 0;  // index into the bars
    alarms::AlarmKind kind = alarms::AlarmKind::StopLoss;
};
// The alarms of `securityRN` dated within the displayed bars (firstShown ... last), in date order;
// a Tipo that names no kind is left out.
Result<std::vector<AlarmMark>> readAlarmMarks(store::Database& db, std::int32_t securityRN,
                                              const analysis::BarColumns& bars, std::size_t firstShown);

// What the window shows, read at each redraw.
struct ChartInputs {
    store::SecurityParams security;   // rn 0: no security, nothing is drawn
    QDate start;                      // "Dal:"
    QDate end;                        // "Al:"
    int chartType = 0;                // "Grafico:" index
    int indicatore = 0;               // "Indicatore:" index
    DisplaySwitches switches;
    std::int32_t portfolioRN = 0;     // the active portfolio, 0 when none
    QString appTitle;                 // the legend's first words
};

// The legend: appTitle, "  -  Titolo:  ", Nome, "  [", Paniere, "]", then ",   Media Mobile 1 a " 20
// "g" for each active average, the oscillator's suffix, " + Bollinger Bands a " 20 "g" and
// " + Parabolic SAR" when those are on.
QString chartLegend(const ChartInputs& inputs, const analysis::ChartSeries& series);

// One redraw's data, kept between redraws so that its buffers are reused. refresh() reloads the
// daily rows only when the security or the date range changed since the last load (or after
// invalidate()); a change of type, indicator or switches re-aggregates and recomputes in memory.
class ChartData {
public:
    // Loads (when needed) and computes everything for `inputs`. A database failure is an Error and
    // leaves the data empty; an empty display window is not an error (empty() is true).
    Result<void> refresh(store::Database& db, const ChartInputs& inputs);
    void invalidate() { m_rowsValid = false; }  // the next refresh reads the archive again

    bool empty() const { return m_bars.empty(); }
    const ChartInputs& inputs() const { return m_inputs; }
    const ChartBars& bars() const { return m_bars; }
    const analysis::ChartSeries& series() const { return m_series; }
    const analysis::AnalysisParams& params() const { return m_params; }
    const std::vector<LevelLine>& levels() const { return m_levels; }
    const OperationMarks& operations() const { return m_operations; }
    // The drawing entities of the security on this chart type, in drawing order; read only while a
    // switch shows some kind of them.
    const std::vector<Entity>& entities() const { return m_entities; }
    // The fired alarms at their bars, read only with "Allarmi scattati".
    const std::vector<AlarmMark>& alarmMarks() const { return m_alarms; }
    const QString& legend() const { return m_legend; }
    // The price bounds with the overlays (0 and 0 when empty): what the levels are filtered by and
    // what layout() scales.
    float lowestPrice() const { return m_lowest; }
    float highestPrice() const { return m_highest; }

    // The layout of this data on a drawing area of the given size (the scales include the
    // overlays: bands, SAR, averages and equity extend the price bounds).
    ChartLayout layout(int width, int height) const;

private:
    ChartInputs m_inputs;
    std::vector<analysis::Bar> m_rows;
    std::size_t m_displayedRows = 0;
    bool m_rowsValid = false;
    std::int32_t m_rowsRN = 0;
    QDate m_rowsStart, m_rowsEnd;
    ChartBars m_bars;
    analysis::AnalysisParams m_params;
    analysis::ChartSeries m_series;
    analysis::Workspace m_workspace;
    float m_lowest = 0, m_highest = 0;  // price bounds with the overlays
    std::vector<LevelLine> m_levels;
    OperationMarks m_operations;
    std::vector<Entity> m_entities;
    std::vector<AlarmMark> m_alarms;
    QString m_legend;
};

// What the chart area says when a security is shown but there is nothing to draw: why, in Italian
// (a security without values, dates that do not read, a start after the end, no values in the
// range, with the days the security's values span). Empty when there are bars or no security.
//   "Nessun Valore del Titolo dal 01/01/2024 al 30/06/2024: i suoi Valori vanno dal 04/01/2010 al 15/03/2019."
QString emptyChartText(const ChartData& data);

}  // namespace kalviren::chart
