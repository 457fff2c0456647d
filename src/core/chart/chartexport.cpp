/*
 * Turns the ChartData of a redraw into CSV text and proposes names for exported files. csvColumns
 * picks the optional columns from the security's parameters and the display switches. Both
 * chartCsvHeader and chartCsvText read that same CsvColumns, so the header names and the row cells
 * stay in step. chartCsvText writes only the displayed tail of the bars, formats each number
 * through csvNumber, and takes the SegnaleTS column from positionFlags. writeChartCsv passes the
 * finished bytes to an atomic file write.
 */
#include "chart/chartexport.h"

#include "analysis/tradingsystems.h"
#include "base/dates.h"
#include "base/textfile.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <charconv>

namespace kalviren::chart {

CsvColumns csvColumns(const store::SecurityParameters& security, const DisplaySwitches& switches) {
    CsvColumns c;
    c.mediaM1 = security.AttivazioneMM1;
    c.mediaM2 = security.AttivazioneMM2;
    c.mediaM3 = security.AttivazioneMM3;
    // The column needs both the window's switch and the security's primary TS activation; if
    // either is off, the column is dropped.
    c.segnaleTS = switches.tsPrimario && security.AttivazioneTSPr;
    c.equity = switches.equityLine;
    return c;
}

QString chartCsvHeader(const CsvColumns& c) {
    QString header = QStringLiteral("Data,Chiusura");
    if (c.mediaM1) header += QStringLiteral(",MediaM1");
    if (c.mediaM2) header += QStringLiteral(",MediaM2");
    if (c.mediaM3) header += QStringLiteral(",MediaM3");
    if (c.segnaleTS) header += QStringLiteral(",SegnaleTS");
    if (c.equity) header += QStringLiteral(",Equity");
    header += QStringLiteral(",Apertura,Minimo,Massimo,Volume");
    return header;
}

QString csvNumber(float value) {
    char buffer[64];
    // Fixed format with no precision gives the shortest decimal that reads back as the same float,
    // with no exponent; on an error the cell reads 0.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

std::vector<int> positionFlags(std::span<const std::int32_t> codes, std::size_t first) {
    std::vector<int> flags;
    // A window starting at or past the end gives no flags; chartCsvText then writes 0 for each
    // missing flag.
    if (first >= codes.size()) return flags;
    flags.reserve(codes.size() - first);
    int position = 0;
    for (std::size_t t = first; t < codes.size(); ++t) {
        // A warm-up bar (-1) counts as no signal.
        const int digit = analysis::signalDigit(codes[t], analysis::kPrimaryAddend);
        // Worked trace: digits 0, 1, 0, 0, 2 give flags 0, 1, 1, 1, 0. The state starts at
        // `first`, so any earlier buy is not seen.
        if (digit == 1) position = 1;
        else if (digit == 2) position = 0;
        flags.push_back(position);
    }
    return flags;
}

QByteArray chartCsvText(const ChartData& data) {
    const CsvColumns c = csvColumns(data.inputs().security, data.inputs().switches);
    QByteArray text = chartCsvHeader(c).toUtf8();
    text += "\r\n";
    const ChartBars& chartBars = data.bars();
    if (chartBars.empty()) return text;

    const analysis::BarSeries& bars = chartBars.bars;
    const analysis::ChartSeries& series = data.series();
    const std::size_t k = bars.size();
    // Index of the oldest displayed bar, with displayed clamped to k. For k = 300 and displayed =
    // 120, first = 180; if displayed = 500, first = 0.
    const std::size_t first = k - std::min(chartBars.displayed, k);
    // A series shorter than the bars (a switch that computed nothing) reads as 0.
    const auto at = [](const std::vector<float>& v, std::size_t t) { return t < v.size() ? v[t] : 0.0f; };
    std::vector<int> positions;
    // The codes are cut to at most k, and the flags start at `first`, so flag i belongs to bar
    // first + i.
    if (c.segnaleTS) positions = positionFlags(std::span(series.codes).first(std::min(k, series.codes.size())), first);
    QString line;
    for (std::size_t t = first; t < k; ++t) {
        line.clear();
        line += QLatin1Char('"') + base::fromDaySerial(bars.data[t]).toString(QStringLiteral("yyyy/MM/dd")) +
                QLatin1Char('"');
        line += QLatin1Char(',') + csvNumber(bars.chiusura[t]);
        if (c.mediaM1) line += QLatin1Char(',') + csvNumber(at(series.mm1, t));
        if (c.mediaM2) line += QLatin1Char(',') + csvNumber(at(series.mm2, t));
        if (c.mediaM3) line += QLatin1Char(',') + csvNumber(at(series.mm3, t));
        if (c.segnaleTS) {
            const std::size_t i = t - first;
            // A bar beyond the computed flags writes 0.
            line += QLatin1Char(',') + QString::number(i < positions.size() ? positions[i] : 0);
        }
        if (c.equity) {
            const float point = at(series.equity, t);
            // kNoPoint marks a bar with no equity point, and it is written as 0 rather than as the
            // marker value.
            line += QLatin1Char(',') + csvNumber(point == analysis::kNoPoint ? 0.0f : point);
        }
        line += QLatin1Char(',') + csvNumber(bars.apertura[t]);
        line += QLatin1Char(',') + csvNumber(bars.minimo[t]);
        line += QLatin1Char(',') + csvNumber(bars.massimo[t]);
        line += QLatin1Char(',') + csvNumber(bars.volume[t]);
        text += line.toUtf8();
        text += "\r\n";
    }
    return text;
}

Result<void> writeChartCsv(const QString& path, const ChartData& data) {
    // An empty or whitespace-only path is refused before any file is touched.
    if (path.trimmed().isEmpty()) return makeError("Nessun file scelto per l'esportazione dei dati del grafico.");
    return base::writeFileAtomically(path, chartCsvText(data));
}

QString csvFileName(QDate today, const QString& displayCode) {
    return base::CleanFileName(today.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + displayCode.trimmed() +
                               QStringLiteral(".csv"));
}

QString bitmapFileName(const QString& displayCode, int periodIndex, QStringView extension) {
    QString name = displayCode.trimmed();
    const std::span<const PeriodDef> list = periods();
    if (periodIndex >= 0 && static_cast<std::size_t>(periodIndex) < list.size()) {
        const int months = list[static_cast<std::size_t>(periodIndex)].months;
        // Below 12 months the suffix is in months, e.g. 6 gives "_6M". Otherwise it is in whole
        // years by integer division: 24 gives "_2A" and 18 gives "_1A".
        name += months < 12 ? QStringLiteral("_%1M").arg(months) : QStringLiteral("_%1A").arg(months / 12);
    }
    name += QLatin1Char('.') + extension.toString();
    return base::CleanFileName(name);
}

QString printHeading(const ChartData& data) {
    const ChartInputs& in = data.inputs();
    QString heading = in.security.name.trimmed() + QStringLiteral("  [") + in.security.group.trimmed() +
                      QStringLiteral("]");
    if (in.start.isValid() && in.end.isValid())
        heading += QStringLiteral("   dal ") + base::dateText(in.start) + QStringLiteral(" al ") + base::dateText(in.end);
    return heading;
}

}  // namespace kalviren::chart
