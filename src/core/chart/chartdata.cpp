/*
 * Turns a security's daily rows into the data of one chart redraw. loadChartRows reads the rows
 * from the history start to the end date and counts those in the display window; aggregateBars
 * groups them into day, week, month or year bars with their price and volume bounds.
 * ChartData::refresh chains these with the indicator engine, widens the bounds by the overlays,
 * then reads the optional extras (levels, operations, entities, alarms) and builds the legend. The
 * daily rows stay cached in ChartData, keyed by security and date range, between refreshes;
 * readOperationMarks and readAlarmMarks each make one range query.
 */
#include "chart/chartdata.h"

#include "analysis/tradingsystems.h"
#include "base/dates.h"
#include "store/values.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace kalviren::chart {

namespace {

// Only buys ('A') and sales ('V') in the day range; ordering by DtQuota and then RN puts each
// day's rows in RN order, and readOperationMarks keeps the first of each side.
constexpr std::string_view kOperationsQuery =
    "SELECT DtQuota, Tipo, ValQuota FROM Operazioni "
    "WHERE RNPortafoglio=?1 AND RNTitolo=?2 AND DtQuota BETWEEN ?3 AND ?4 AND Tipo IN ('A', 'V') "
    "ORDER BY DtQuota, RN";

// Day serial of Monday 1 January 1900, the first day of week 0.
constexpr std::int64_t kFirstMonday = 2;

// The group a row of `day` falls in: the week (from Monday), the month or the year.
std::int64_t groupOf(std::int32_t day, BarUnit unit) {
    // BarUnit::Day falls through to the last return, so each day serial is its own group.
    switch (unit) {
    case BarUnit::Week: {
        const std::int64_t days = day - kFirstMonday;
        // Floor division keeps days before the first Monday in negative weeks: day 1 gives (-1 -
        // 6) / 7 = -1, day 8 gives 6 / 7 = 0, day 9 (the next Monday) gives 7 / 7 = 1.
        return days >= 0 ? days / 7 : (days - 6) / 7;  // floor, also before 1900
    }
    case BarUnit::Month: {
        const QDate d = base::fromDaySerial(day);
        // A key that grows by one per month, even across years: February 2024 gives 24289, March
        // 2024 gives 24290.
        return std::int64_t{d.year()} * 12 + d.month() - 1;
    }
    case BarUnit::Year:
        return base::fromDaySerial(day).year();
    case BarUnit::Day:
        break;
    }
    return day;
}

// A row added to the bar it belongs to. A low of 0 on the bar (none yet) is always replaced.
void merge(analysis::Bar& bar, const analysis::Bar& row) {
    // The open is never touched, so the bar keeps the open of the row that opened it.
    if (bar.minimo == 0 || row.minimo < bar.minimo) bar.minimo = row.minimo;
    if (bar.massimo == 0 || row.massimo > bar.massimo) bar.massimo = row.massimo;
    bar.chiusura = row.chiusura;
    bar.volume += row.volume;
    bar.differenza += row.differenza;
    bar.data = row.data;
}

void updateBounds(const analysis::Bar& bar, ChartBars& into) {
    // A zero low is skipped so that a bar without prices cannot pull the lowest bound to 0; the
    // highs and volumes start from 0 and only grow.
    if (bar.minimo != 0 && (into.lowestPrice == 0 || bar.minimo < into.lowestPrice)) into.lowestPrice = bar.minimo;
    into.highestPrice = std::max(into.highestPrice, bar.massimo);
    into.highestVolume = std::max(into.highestVolume, bar.volume);
}

app::Rgb levelColour(bool stopLoss, bool fired) {
    if (stopLoss) return fired ? app::Rgb{255, 180, 0} : app::Rgb{0, 0, 255};
    return fired ? app::Rgb{0, 255, 0} : app::Rgb{255, 0, 0};
}

}  // namespace

QDate historyStart(QDate start, QDate end) {
    if (!start.isValid()) return {};
    // The count of year boundaries picks the history: 2024 to 2024 gives 0 and 3 years, 2024 to
    // 2025 gives 1 and 2 years, 2022 to 2025 gives 3 and 1 year; an invalid end, or an end year
    // before the start year, also gives 3 years.
    const int boundaries = end.isValid() ? end.year() - start.year() : 0;
    const int years = boundaries <= 0 ? 3 : boundaries == 1 ? 2 : 1;
    return base::yearsBefore(start, years);
}

// The bounds take the bars as they stand after each row from the last row before the window is
// added: for a day that is the row itself, for a week, month or year the bar so far, so that a
// week's summed volume fits its pane.
void aggregateBars(std::span<const analysis::Bar> rows, std::size_t displayedRows, BarUnit unit, ChartBars& into) {
    // Everything is reset first, so an empty window returns with no bars, D 0 and all bounds 0.
    into.bars.clear();
    into.displayed = 0;
    into.lowestPrice = 0;
    into.highestPrice = 0;
    into.highestVolume = 0;
    const std::size_t total = rows.size();
    // D can never exceed the rows there are.
    displayedRows = std::min(displayedRows, total);
    if (displayedRows == 0) return;

    // Row total − D counted from 1, the last row before the window, is index total − D − 1.
    const std::size_t firstCounted = total > displayedRows ? total - displayedRows - 1 : 0;
    std::size_t opened = 0;
    std::int64_t group = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const analysis::Bar& row = rows[i];
        if (unit == BarUnit::Day) {
            into.bars.push_back(row);
        } else {
            const std::int64_t g = groupOf(row.data, unit);
            // The empty check opens the first bar even when its group equals the starting value 0
            // of `group`.
            if (into.bars.empty() || g != group) {
                into.bars.push_back(row);
                group = g;
                // Counts the bars opened by the row before the window or later; that row's own bar
                // may be one of them.
                if (i >= firstCounted) ++opened;
            } else {
                // The last bar is copied out, merged and written back through set().
                analysis::Bar bar = into.bars.back();
                merge(bar, row);
                into.bars.set(into.bars.size() - 1, bar);
            }
        }
        // The bounds are taken after every counted row, so a growing week or month bar widens them
        // step by step.
        if (i >= firstCounted) updateBounds(into.bars.back(), into);
    }
    // The aggregated count includes the bar before the first one opened from row total − D on; it
    // never reaches before bar 1.
    into.displayed = unit == BarUnit::Day ? displayedRows : std::min(into.bars.size(), opened + 1);
}

Result<void> loadChartRows(store::Database& db, std::int32_t rn, QDate start, QDate end,
                           std::vector<analysis::Bar>& rows, std::size_t& displayedRows) {
    rows.clear();
    displayedRows = 0;
    // Missing or reversed dates give no rows and no error; emptyChartText then tells the user why.
    if (!start.isValid() || !end.isValid() || start > end) return {};
    const std::int64_t first = base::toDaySerial(start);
    // The read covers the history before the start too, for the averages; `first` (the start day)
    // only decides which rows are counted in the window.
    const store::DayRange days{base::toDaySerial(historyStart(start, end)), base::toDaySerial(end)};
    auto read = store::forEachValue(db, rn, days, [&](const store::ValueRow& r) {
        rows.push_back({static_cast<std::int32_t>(r.data), r.apertura, r.massimo, r.minimo, r.chiusura, r.volume,
                        r.differenza});
        // The window is counted here, but aggregateBars takes it as the last displayedRows rows,
        // which holds while the rows arrive oldest first.
        if (r.data >= first) ++displayedRows;
    });
    if (read && displayedRows == 0) rows.clear();  // nothing to show: no history either
    return read;
}

analysis::AnalysisParams analysisParams(const store::SecurityParams& s, const DisplaySwitches& switches,
                                        int indicatore) {
    analysis::AnalysisParams p;
    // Assigning to the base-class part copies every stored parameter in one step; the
    // cumulative-equity flag is set apart from that copy.
    static_cast<store::SecurityParameters&>(p) = s;  // every stored parameter, as the table lists them
    p.equityCumulativa = s.cumulativeEquity;

    // The chart switches that drive the engine's optional series.
    p.chart.indicatore = indicatore;
    p.chart.tsPrimario = switches.tsPrimario;
    p.chart.tsSecondario = switches.tsSecondario;
    p.chart.bollingerBands = switches.bollinger;
    p.chart.parabolicSAR = switches.sar;
    p.chart.equityLine = switches.equityLine;
    p.chart.equityLongShort = switches.equityLongShort;
    return p;
}

std::vector<LevelLine> levelLines(std::span<const alarms::Level> levels, bool allarmeSL, bool allarmeTP,
                                  const DisplaySwitches& switches, double lowest, double highest) {
    std::vector<LevelLine> lines;
    for (const alarms::Level& level : levels) {
        const double value = level.valore;
        // A level outside the price bounds is dropped before anything else, whatever its switches.
        if (value < lowest || value > highest) continue;
        const QString tipo = level.tipo.trimmed();
        LevelLine line;
        line.value = level.valore;
        // Any Tipo other than "<=" or "<" counts as take profit.
        line.stopLoss = tipo == QLatin1String("<=") || tipo == QLatin1String("<");
        // Armed needs both the level's Attivo and the security's alarm flag for its side. With
        // only "SL/TP On" set, armed levels are drawn and the rest skipped; with both switches
        // set, every level within the bounds is drawn.
        line.armed = level.attivo && (line.stopLoss ? allarmeSL : allarmeTP);
        if (line.armed ? !switches.slTpOn : !switches.slTpOff) continue;
        line.fired = level.scattato;
        line.label = (line.stopLoss ? QStringLiteral("SL") : QStringLiteral("TP")) + tipo;
        line.colour = levelColour(line.stopLoss, line.fired);
        lines.push_back(std::move(line));
    }
    // Highest first; the stable sort keeps the read order among equal values.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LevelLine& a, const LevelLine& b) { return a.value > b.value; });
    return lines;
}

Result<OperationMarks> readOperationMarks(store::Database& db, std::int32_t portfolioRN, std::int32_t securityRN,
                                          QDate from, QDate to) {
    return store::guarded("Operazioni", [&] {
        OperationMarks marks;
        store::Statement st(db, kOperationsQuery);
        st.bindAll(portfolioRN, securityRN, base::toDaySerial(from), base::toDaySerial(to));
        while (st.step()) {
            // Indexing creates the day's mark on its first operation; column 0 is the DtQuota day
            // serial.
            OperationMark& mark = marks[st.getInt(0)];
            std::optional<double>& side = st.getString(1) == "A" ? mark.buy : mark.sell;
            // Only the first buy and the first sale of a day are kept, in the query's RN order.
            if (!side) side = st.getDouble(2);
        }
        return marks;
    });
}

QString chartLegend(const ChartInputs& inputs, const analysis::ChartSeries& series) {
    const store::SecurityParams& s = inputs.security;
    QString text = inputs.appTitle + QStringLiteral("  -  Titolo:  ") + s.name + QStringLiteral("  [") + s.group +
                   QStringLiteral("]");
    const std::pair<bool, int> averages[] = {
        {s.AttivazioneMM1, s.GGMediaM1}, {s.AttivazioneMM2, s.GGMediaM2}, {s.AttivazioneMM3, s.GGMediaM3}};
    // Average m + 1 joins the legend only when its AttivazioneMM flag is on.
    for (int m = 0; m < 3; ++m) {
        const auto& [active, period] = averages[m];
        if (active)
            text += QStringLiteral(",   Media Mobile ") + QString::number(m + 1) + QStringLiteral(" a ") +
                    QString::number(period) + QStringLiteral("g");
    }
    // The oscillator's legend is appended as it stands, with no separator of its own.
    text += QString::fromStdString(series.oscillator.legend);
    if (inputs.switches.bollinger)
        text += QStringLiteral(" + Bollinger Bands a ") + QString::number(s.GGBaseBollinger) + QStringLiteral("g");
    if (inputs.switches.sar) text += QStringLiteral(" + Parabolic SAR");
    return text;
}

// ---- ChartData --------------------------------------------------------------------------------------

Result<void> ChartData::refresh(store::Database& db, const ChartInputs& inputs) {
    // The inputs are stored first, so that inputs() and emptyChartText() see them even when
    // nothing is drawn.
    m_inputs = inputs;
    const store::SecurityParams& security = inputs.security;
    // Clears every drawn output but leaves the cached daily rows and their key alone.
    const auto clearDrawing = [this] {
        m_bars.bars.clear();
        m_bars.displayed = 0;
        m_bars.lowestPrice = m_bars.highestPrice = m_bars.highestVolume = 0;
        m_lowest = m_highest = 0;
        for (std::vector<float>* v : {&m_series.oscillator.indicator, &m_series.oscillator.average,
                                      &m_series.bollingerSuperiore, &m_series.bollingerInferiore, &m_series.sar,
                                      &m_series.mm1, &m_series.mm2, &m_series.mm3, &m_series.mediaVolume,
                                      &m_series.equity})
            v->clear();
        m_series.codes.clear();
        m_series.oscillator.legend.clear();
        m_series.oscillator.bounds = {};
        m_levels.clear();
        m_operations.clear();
        m_entities.clear();
        m_alarms.clear();
        m_legend.clear();
    };
    if (security.rn == 0) {
        clearDrawing();
        return {};
    }

    // The cache is marked invalid before the load, so a failed load forces a new read at the next
    // refresh.
    if (!m_rowsValid || security.rn != m_rowsRN || inputs.start != m_rowsStart || inputs.end != m_rowsEnd) {
        m_rowsValid = false;
        if (auto loaded = loadChartRows(db, security.rn, inputs.start, inputs.end, m_rows, m_displayedRows);
            !loaded.ok()) {
            m_rows.clear();
            m_displayedRows = 0;
            clearDrawing();
            return loaded.error();
        }
        m_rowsValid = true;
        m_rowsRN = security.rn;
        m_rowsStart = inputs.start;
        m_rowsEnd = inputs.end;
    }

    // Aggregation runs at every refresh because the chart type can change without a reload.
    aggregateBars(m_rows, m_displayedRows, chartType(inputs.chartType).unit, m_bars);
    if (m_bars.empty()) {
        clearDrawing();
        return {};
    }

    m_params = analysisParams(security, inputs.switches, inputs.indicatore);
    // The engine fills m_series, reusing the buffers kept in m_workspace between redraws.
    analysis::computeChartSeries(m_bars.bars, m_params, m_bars.displayed, m_series, m_workspace);

    // The price bounds, extended by the overlays from the bar before the window on. Averages, bands
    // and SAR are 0 while off or warming up; the equity line marks its missing points.
    const std::size_t k = m_bars.bars.size();
    // The same starting point as the bounds in aggregateBars, the bar before the window: 50 bars
    // with 20 shown give index 29.
    const std::size_t from = k > m_bars.displayed ? k - m_bars.displayed - 1 : 0;
    m_lowest = m_bars.lowestPrice;
    m_highest = m_bars.highestPrice;
    const auto extend = [this](float v) {
        if (m_lowest == 0 || v < m_lowest) m_lowest = v;
        m_highest = std::max(m_highest, v);
    };
    const auto extendBy = [&](const std::vector<float>& series, bool on) {
        if (!on) return;
        // The bound by the series size keeps a shorter series from being read past its end.
        for (std::size_t t = from; t < std::min(k, series.size()); ++t)
            if (series[t] != 0) extend(series[t]);
    };
    extendBy(m_series.bollingerSuperiore, m_params.chart.bollingerBands);
    extendBy(m_series.bollingerInferiore, m_params.chart.bollingerBands);
    extendBy(m_series.sar, m_params.chart.parabolicSAR);
    extendBy(m_series.mm1, m_params.AttivazioneMM1);
    extendBy(m_series.mm2, m_params.AttivazioneMM2);
    extendBy(m_series.mm3, m_params.AttivazioneMM3);
    for (std::size_t t = from; t < std::min(k, m_series.equity.size()); ++t)
        if (m_series.equity[t] != analysis::kNoPoint) extend(m_series.equity[t]);

    // Levels, operations and entities are extras: a failing read leaves them out and the chart goes on.
    m_levels.clear();
    // Levels are filtered by the bounds already widened by the overlays, so this step must follow
    // them.
    if (auto levels = alarms::readSecurityLevels(db, security.rn); levels.ok())
        m_levels = levelLines(*levels, security.AllarmeSL, security.AllarmeTP, inputs.switches, m_lowest, m_highest);

    m_operations.clear();
    if (inputs.switches.operazioni && inputs.portfolioRN != 0) {
        // The display window runs from bar K − D to bar K − 1; D is at most K and not 0 here, so
        // both indexes exist.
        const QDate first = base::fromDaySerial(m_bars.bars.data[k - m_bars.displayed]);
        const QDate last = base::fromDaySerial(m_bars.bars.data[k - 1]);
        if (auto marks = readOperationMarks(db, inputs.portfolioRN, security.rn, first, last); marks.ok())
            m_operations = std::move(*marks);
    }

    m_entities.clear();
    const DisplaySwitches& on = inputs.switches;
    // Entities are read only when some switch shows a kind of them.
    if (on.entita || on.fibRitracciamenti || on.fibFan || on.fibFanIncrociati) {
        if (auto entities = readEntities(db, security.rn, inputs.chartType); entities.ok())
            m_entities = std::move(*entities);
    }

    m_alarms.clear();
    if (on.allarmi) {
        // The alarms are mapped onto the bars from the first displayed one on.
        if (auto marks = readAlarmMarks(db, security.rn, m_bars.bars, k - m_bars.displayed); marks.ok())
            m_alarms = std::move(*marks);
    }

    // The legend comes last, from the series just computed.
    m_legend = chartLegend(inputs, m_series);
    return {};
}

Result<std::vector<AlarmMark>> readAlarmMarks(store::Database& db, std::int32_t securityRN,
                                              const analysis::BarColumns& bars, std::size_t firstShown) {
    struct Kind {
        const char* tipo;
        alarms::AlarmKind kind;
    };
    static constexpr Kind kKinds[] = {
        {"Stop Loss", alarms::AlarmKind::StopLoss},     {"Take Profit", alarms::AlarmKind::TakeProfit},
        {"Cross-Up", alarms::AlarmKind::TrendlineUp},   {"Cross-Down", alarms::AlarmKind::TrendlineDown},
        {"TS-Buy", alarms::AlarmKind::SystemBuy},       {"TS-Sell", alarms::AlarmKind::SystemSell},
    };
    std::vector<AlarmMark> marks;
    // No displayed bar means no marks and no query.
    if (firstShown >= bars.size()) return marks;
    return store::guarded("Allarmi", [&]() -> Result<std::vector<AlarmMark>> {
        // From the day after the bar before the window: a week's bar takes every day of its week.
        const std::int64_t from = firstShown > 0 ? bars.data[firstShown - 1] + 1 : bars.data[firstShown];
        store::Statement st(db, "SELECT Data, Tipo FROM Allarmi WHERE RNTitolo=?1 AND Data>=?2 AND Data<=?3 ORDER BY Data, rowid");
        st.bind(1, securityRN).bind(2, from).bind(3, std::int64_t{bars.data.back()});
        const auto first = bars.data.begin() + static_cast<std::ptrdiff_t>(firstShown);
        while (st.step()) {
            const QString tipo = st.getText(1).trimmed();
            const auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                            [&tipo](const Kind& k) { return tipo == QLatin1String(k.tipo); });
            if (known == std::end(kKinds)) continue;
            // The first displayed bar dated on or after the alarm's day; the comparator takes a
            // stored int32 date and the int64 alarm day.
            const auto at = std::lower_bound(first, bars.data.end(), st.getInt64(0),
                                             [](std::int32_t d, std::int64_t v) { return d < v; });
            if (at == bars.data.end()) continue;
            marks.push_back({static_cast<std::size_t>(at - bars.data.begin()), known->kind});
        }
        return marks;
    });
}

ChartLayout ChartData::layout(int width, int height) const {
    // The layout scales the extended bounds, not the bars' own bounds, so the overlays stay inside
    // the drawing.
    return chartLayout(width, height, m_bars.bars.size(), m_bars.displayed, m_lowest, m_highest,
                       m_bars.highestVolume, m_series.oscillator.bounds);
}

QString emptyChartText(const ChartData& data) {
    const ChartInputs& in = data.inputs();
    // The checks go from the broadest cause to the narrowest: no values at all, unreadable dates,
    // a start after the end, and last a range outside the security's values.
    if (!data.empty() || in.security.rn == 0) return {};
    const auto day = [](QDate d) { return base::dateText(d); };
    if (!in.security.lastValueDate.isValid()) return QStringLiteral("Il Titolo non ha Valori in Archivio.");
    if (!in.start.isValid() || !in.end.isValid())
        return QStringLiteral("Le date del periodo non sono valide: scrivere \"Dal:\" e \"Al:\" come gg/mm/aaaa.");
    if (in.start > in.end)
        return QStringLiteral("La data \"Dal:\" (%1) viene dopo la data \"Al:\" (%2).").arg(day(in.start), day(in.end));
    return QStringLiteral("Nessun Valore del Titolo dal %1 al %2: i suoi Valori vanno dal %3 al %4.")
        .arg(day(in.start), day(in.end), day(in.security.firstValueDate), day(in.security.lastValueDate));
}

}  // namespace kalviren::chart
