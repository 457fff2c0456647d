/*
 * Builds the line charts as plain data: for each security it checks the date range, finds the
 * security by name and reads its value rows, then passes them to the lineseries functions. Those
 * functions turn the rows into one value per day, which is then thinned by the plot step and given
 * row labels. A study chart adds the statistic lines and up to three moving averages of the same
 * series. MultipleChartBuilder keeps each security's rows, keyed by security number, for as long
 * as build is called with the same day range. A different range empties that cache before anything
 * is read.
 */
#include "linechart/linechart.h"

#include "app/styles.h"
#include "base/dates.h"
#include "linechart/options.h"
#include "store/securityparams.h"
#include "store/valueseries.h"

#include <algorithm>

namespace kalviren::linechart {

namespace {

// The security of a name, as the archive's name index finds it: of several with the same name,
// the first one stored.
Result<std::int32_t> securityNamed(store::Database& db, const QString& name) {
    // A blank or all-space name is refused before the archive is asked, and the message carries no
    // name.
    if (name.trimmed().isEmpty()) return makeError(kNotFoundMessage);
    Result<std::vector<store::SecurityListEntry>> found = store::securitiesNamed(db, name);
    if (!found) return found.error();
    if (found->empty()) return makeError(kNotFoundMessage, name.trimmed().toStdString());
    // Of several matches the smallest security number wins, whatever order the index returns them
    // in.
    std::int32_t rn = found->front().rn;
    for (const store::SecurityListEntry& e : *found) rn = std::min(rn, e.rn);
    return rn;
}

// One label for every step-th day from firstDay. With n = 1150 and step 3 that is days 0, 3, …,
// 1149, which is 384 labels. This equals plotRows(n) only when step is plotStep(n).
void fillLabels(std::int64_t firstDay, std::int64_t n, int step, std::vector<QString>& labels) {
    labels.clear();
    labels.reserve(static_cast<std::size_t>(plotRows(n)));
    for (std::int64_t i = 0; i < n; i += step) labels.push_back(rowLabel(firstDay + i));
}

// The settings of one moving average, gathered so the three averages share one loop. style refers
// to the settings' own string, so an entry must not outlive the settings it was built from.
struct AverageKeys {
    bool on;
    std::int16_t period;
    app::Rgb colour;
    const QString& style;
    std::int16_t width;
};

}  // namespace

// The year has two digits, so days a century apart get the same label.
QString rowLabel(std::int64_t day) { return base::fromDaySerial(day).toString(QStringLiteral("dd-MM-yy")); }

Result<LineChartData> buildStudyChart(store::Database& db, const app::ConfigSettings& settings, int chart) {
    const app::StudyChart1Settings& s1 = settings.study1;
    // Both branches are cast to the common base reference so the conditional has one type. Any
    // chart number other than 2 takes study 1.
    const app::StudyChartSettings& s = chart == 2 ? static_cast<const app::StudyChartSettings&>(settings.study2)
                                                  : static_cast<const app::StudyChartSettings&>(settings.study1);
    // The dates are checked before the name is looked up, so a bad range is reported even when the
    // name is also wrong.
    Result<DateRange> range = checkRange(s.dataInizio, s.dataFine);
    if (!range) return range.error();
    Result<std::int32_t> rn = securityNamed(db, s.nomeTitolo);
    if (!rn) return rn.error();

    std::vector<store::ValueRow> rows;
    const store::DayRange days{base::toDaySerial(range->from), base::toDaySerial(range->to)};
    if (Result<void> read = store::readValues(db, *rn, days, rows); !read) return read.error();
    if (rows.empty()) {
        return makeError(QStringLiteral("Nessun valore di \"%1\" tra il %2 e il %3 !!!")
                             .arg(s.nomeTitolo.trimmed(), base::dateText(range->from), base::dateText(range->to))
                             .toStdString());
    }

    LineChartData out;
    out.caption = QStringLiteral("Studio Grafico %1:  ").arg(chart == 2 ? 2 : 1) + s.nomeTitolo + QStringLiteral("  [") +
                  s.gestoreTitolo + QLatin1Char(']');
    out.rn = *rn;
    out.axes = s;

    DaySeries x;
    // The day series runs from the first to the last row actually read, not over the whole
    // requested range. So out.days can be shorter than the range.
    fillStudySeries(rows, quantityFromName(s.dato), missingFromName(s.mancanti), x);
    out.days = static_cast<std::int64_t>(x.values.size());
    out.step = plotStep(out.days);
    fillLabels(x.firstDay, out.days, out.step, out.labels);

    // One end code serves the security line and every average.
    const int ends = app::LineEndCode(s.estremiLineaTitolo);
    LineSeries security{s.gestoreTitolo + QLatin1Char(' ') + s.nomeTitolo + QStringLiteral("  [") + s.dato +
                            QLatin1Char(']'),
                        s.coloreLineaTitolo, app::LineStyleCode(s.stileLineaTitolo),
                        app::LineWidthCode(s.spessoreLineaTitolo), ends, {}};
    thin(x.values, out.step, security.values);

    StatisticLines& st = out.statistics;
    st.shown = {s1.lineaMedia, s1.lineaRegressione, s1.lineaMassimo, s1.lineaMinimo, s1.lineaDeviazione};
    st.style = {app::LineStyleCode(s1.stileLineaMedia), app::LineStyleCode(s1.stileLineaRegressione),
                app::LineStyleCode(s1.stileLineaMassimo), app::LineStyleCode(s1.stileLineaMinimo),
                app::LineStyleCode(s1.stileLineaDeviazione)};
    st.colour = s1.coloreLineeStatisticheSTD;
    st.width = app::LineWidthCode(s1.spessoreLineeStatisticheSTD);
    // The statistics are taken over the thinned values, the ones plotted, not over every day. They
    // must be taken before security is moved into out.series.
    st.values = statisticsOf(security.values);
    out.series.push_back(std::move(security));

    const AverageKeys averages[] = {
        {s1.lineaMediaMobile1, s1.numeroGiorniMediaMobile1, s1.coloreMediaMobile1, s1.stileMediaMobile1,
         s1.spessoreMediaMobile1},
        {s1.lineaMediaMobile2, s1.numeroGiorniMediaMobile2, s1.coloreMediaMobile2, s1.stileMediaMobile2,
         s1.spessoreMediaMobile2},
        {s1.lineaMediaMobile3, s1.numeroGiorniMediaMobile3, s1.coloreMediaMobile3, s1.stileMediaMobile3,
         s1.spessoreMediaMobile3},
    };
    // One buffer is reused by every average. Each average function clears it first.
    std::vector<float> average;
    for (int k = 0; k < 3; ++k) {
        const AverageKeys& a = averages[k];
        if (!a.on) continue;
        // A period of 0 or less has no average to draw (it would divide by zero).
        const bool drawn = chart == 2 ? simpleAverage(x.values, a.period, average)
                                      : exponentialAverage(x.values, a.period, average);
        // A period of 0 or less leaves the average out without an error, and the later averages
        // keep their numbers 1 to 3 in the legend.
        if (!drawn) continue;
        LineSeries line{QStringLiteral("Media Mobile %1 a %2 gg").arg(k + 1).arg(a.period), a.colour,
                        app::LineStyleCode(a.style), app::LineWidthCode(a.width), ends, {}};
        thin(average, out.step, line.values);
        out.series.push_back(std::move(line));
    }
    return out;
}

Result<LineChartData> MultipleChartBuilder::build(store::Database& db, const app::MultipleChartSettings& m) {
    Result<DateRange> range = checkRange(m.dataInizio, m.dataFine);
    if (!range) return range.error();
    const std::int64_t from = base::toDaySerial(range->from);
    const std::int64_t to = base::toDaySerial(range->to);
    // The cache only holds rows for the range they were read with. A new range drops them all, and
    // the same range reuses them even if the archive has changed since (forget handles that case).
    if (from != m_from || to != m_to) {
        m_rows.clear();
        m_from = from;
        m_to = to;
    }

    LineChartData out;
    out.caption = QStringLiteral("Grafico Multiplo ...");
    out.axes = m;
    // Unlike a study chart, the multiple chart always spans every day of the requested range.
    out.days = to - from + 1;
    out.step = plotStep(out.days);
    fillLabels(from, out.days, out.step, out.labels);
    // With no statistic values the multiple chart shows no statistic lines.
    out.statistics.values.reset();

    const Quantity quantity = quantityFromName(m.dato);
    const Missing missing = missingFromName(m.mancanti);
    const int style = app::LineStyleCode(m.stileLineaTitoli);
    const int width = app::LineWidthCode(m.spessoreLineaTitoli);
    const int ends = app::LineEndCode(m.estremiLineaTitoli);
    std::vector<float> day;
    for (const app::MultipleChartSecurity& position : m.titoli) {
        if (position.nome.trimmed().isEmpty()) continue;  // an empty position takes no series
        Result<std::int32_t> rn = securityNamed(db, position.nome);
        // An unknown name ends the whole build, and the series already made are discarded with it.
        if (!rn) return rn.error();
        // Two positions holding the same security share one cached read.
        auto cached = m_rows.find(*rn);
        if (cached == m_rows.end()) {
            std::vector<store::ValueRow> rows;
            if (Result<void> read = store::readValues(db, *rn, {from, to}, rows); !read) return read.error();
            cached = m_rows.emplace(*rn, std::move(rows)).first;
        }
        fillMultipleSeries(cached->second, quantity, missing, from, out.days, day);
        LineSeries line{position.gestore + QLatin1Char(' ') + position.nome, position.colore, style, width, ends, {}};
        thin(day, out.step, line.values);
        out.series.push_back(std::move(line));
        // After the loop rn is the last filled position drawn. It stays 0 when every position is
        // empty.
        out.rn = *rn;
    }
    return out;
}

}  // namespace kalviren::linechart
