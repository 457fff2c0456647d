/*
 * Reads and checks the text of the chart options: whole numbers rounded half to even, scale bounds
 * taken from the number the text begins with, and start and end dates that must be in order. It
 * keeps the fixed upper-case names of each option list; a stored name is mapped to its index and
 * an index back to a name, and unknown input falls back to the last entry. It also reads and
 * writes the multiple chart's list of securities, one "gestore;nome" line per position, twelve
 * positions at most.
 */
#include "linechart/options.h"

#include "base/dates.h"
#include "base/textfile.h"

#include <QLatin1String>
#include <QLocale>
#include <QRegularExpression>

#include <cfloat>
#include <cmath>

namespace kalviren::linechart {

namespace {

// The lists are matched against upper-cased text, so every entry must be upper case; an entry's
// position is its list index.
constexpr const char* kBorderKinds[] = {"NESSUNA", "SINGOLA", "DOPPIA", "SOTTILE E GROSSA", "GROSSA E SOTTILE"};
constexpr const char* kLegendPositions[] = {
    "ALTO",  "ALTO A SINISTRA",  "ALTO A DESTRA",  "SINISTRA",       "DESTRA",
    "BASSO", "BASSO A SINISTRA", "BASSO A DESTRA", "PERSONALIZZATA",
};
constexpr const char* kTickKinds[] = {"NESSUNA", "CENTRATA", "INTERNA", "ESTERNA"};
constexpr const char* kLineEnds[] = {"SQUADRATI", "ARROTONDATI", "APPUNTITI"};
constexpr const char* kLineStyles[] = {
    "CONTINUA",   "TRATTEGGIATA",      "PUNTEGGIATA", "TRATTO PUNTO", "TRATTO PUNTO PUNTO",
    "QUADRATINI", "TRATTO QUADRATINO", "TRATTO QUADRATINO QUADRATINO",
};
constexpr const char* kStudyQuantities[] = {"VALORE", "DIFFERENZA % TOTALE", "DIFFERENZA % NETTA"};
constexpr const char* kMultipleQuantities[] = {"VALORE", "DIFFERENZA % TOTALE"};
// These positions are list indexes only and do not follow the Missing enumerators: INTERPOLATI is
// 1 here, while Lineari is 1 there.
constexpr const char* kMissing[] = {"NULLI", "INTERPOLATI", "LINEARI"};

// Matches the twelve positions of the multiple chart.
constexpr std::size_t kListRows = 12;

Error dateError(QStringView which, QStringView text) {
    return makeError(QStringLiteral("La data di %1 del grafico \"%2\" non è una data valida (gg/mm/aaaa) !!!")
                         .arg(which, text)
                         .toStdString());
}

}  // namespace

// After trimming, the text may have a sign, digits and a point or comma with decimals, or begin at
// the separator (",5"). Exponents and inner spaces are refused. The comma becomes a point so that
// the C locale reads both forms.
Result<std::int16_t> readOptionInteger(QStringView text, QStringView label) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString t = text.toString().trimmed();
    const auto refuse = [&] {
        return makeError(QStringLiteral("Il valore \"%1\" nel campo \"%2\" non è un numero intero tra -32768 e 32767 !!!")
                             .arg(t, label)
                             .toStdString());
    };
    if (!decimal.match(t).hasMatch()) return refuse();
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v)) return refuse();
    // Halves go to the even integer: 20.5 is 20, 21.5 is 22.
    double whole = std::floor(v);
    const double fraction = v - whole;
    // A negative half goes the same way: −2.5 floors to −3, which is odd, so the result is −2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    // The bounds apply after rounding: 32767.4 is accepted, while 32767.5 rounds to 32768 and is
    // refused.
    if (whole < -32768.0 || whole > 32767.0) return refuse();
    return static_cast<std::int16_t>(whole);
}

// Anything after the leading number is ignored, so "12.5 cm" reads 12.5 and "12,5" reads 12. A
// text with no leading number, or one too large for a float such as "1e39", is refused.
Result<float> readScaleBound(QStringView text, QStringView label) {
    // The longest number the text begins with: sign, digits, decimals, an exponent that has digits.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QString t = text.toString();
    const QRegularExpressionMatch m = leading.match(t);
    bool ok = false;
    const double v = m.hasMatch() ? QLocale::c().toDouble(m.captured(1), &ok) : 0.0;
    if (!ok || !std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) {
        return makeError(QStringLiteral("Il valore \"%1\" nel campo \"%2\" non è un numero: scrivere il valore con il "
                                        "punto come separatore decimale (es. 12.5) !!!")
                             .arg(t.trimmed(), label)
                             .toStdString());
    }
    return static_cast<float>(v);
}

// Equal dates pass and make a one-day range. Validity is checked before order.
Result<DateRange> checkRange(QDate from, QDate to) {
    if (!from.isValid()) return makeError("La data di inizio del grafico non è una data valida !!!");
    if (!to.isValid()) return makeError("La data di fine del grafico non è una data valida !!!");
    if (from > to) {
        return makeError(QStringLiteral("La data di inizio del grafico (%1) è successiva alla data di fine (%2): "
                                        "correggere il periodo nelle Impostazioni dei Grafici ...")
                             .arg(base::dateText(from), base::dateText(to))
                             .toStdString());
    }
    return DateRange{from, to};
}

// The start is read first, so when both dates are bad only the start is reported, quoting its
// trimmed text.
Result<DateRange> readRangeDates(QStringView fromText, QStringView toText) {
    const std::optional<QDate> from = base::readDayFirstDate(fromText);
    if (!from) return dateError(u"inizio", fromText.trimmed());
    const std::optional<QDate> to = base::readDayFirstDate(toText);
    if (!to) return dateError(u"fine", toText.trimmed());
    return checkRange(*from, *to);
}

// Each span views a static array, so it stays valid for the whole program.
std::span<const char* const> borderKindEntries() { return kBorderKinds; }
std::span<const char* const> legendPositionEntries() { return kLegendPositions; }
std::span<const char* const> tickKindEntries() { return kTickKinds; }
std::span<const char* const> lineEndEntries() { return kLineEnds; }
std::span<const char* const> lineStyleEntries() { return kLineStyles; }
std::span<const char* const> studyQuantityEntries() { return kStudyQuantities; }
std::span<const char* const> multipleQuantityEntries() { return kMultipleQuantities; }
std::span<const char* const> missingEntries() { return kMissing; }

// The stored text is upper-cased but not trimmed. "tratteggiata" finds 1 in the line styles, and
// any unknown text gets the last index (7 there). An empty list gives −1.
int listIndex(std::span<const char* const> entries, QStringView stored) {
    if (entries.empty()) return -1;
    const QString upper = stored.toString().toUpper();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (upper == QLatin1String(entries[i])) return static_cast<int>(i);
    }
    return static_cast<int>(entries.size()) - 1;
}

// An index outside the list gives the last entry, mirroring listIndex.
QString listEntry(std::span<const char* const> entries, int index) {
    if (entries.empty()) return {};
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return QLatin1String(entries.back());
    return QLatin1String(entries[static_cast<std::size_t>(index)]);
}

// Blank lines and lines without a semicolon are skipped and do not count toward the twelve rows.
// Each line is split at its first semicolon with neither side trimmed, so the name keeps any later
// semicolons.
std::vector<ListedSecurity> parseSecurityList(const QStringList& lines) {
    std::vector<ListedSecurity> rows;
    for (const QString& line : lines) {
        if (rows.size() == kListRows) break;
        if (line.trimmed().isEmpty()) continue;
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon < 0) continue;
        rows.push_back({line.left(semicolon), line.mid(semicolon + 1)});
    }
    return rows;
}

Result<std::vector<ListedSecurity>> readSecurityList(const QString& path) {
    Result<QStringList> lines = base::readTextLines(path);
    if (!lines) return lines.error();
    return parseSecurityList(*lines);
}

// Only the first listed.size() positions are overwritten. The later positions and every colour
// keep their values.
void applySecurityList(std::span<const ListedSecurity> listed, std::array<app::MultipleChartSecurity, 12>& rows) {
    for (std::size_t i = 0; i < listed.size() && i < rows.size(); ++i) {
        rows[i].gestore = listed[i].gestore;
        rows[i].nome = listed[i].nome;
    }
}

// Writes all twelve positions, empty ones included as ";". Reading the text back through
// parseSecurityList therefore gives twelve rows again.
QByteArray securityListText(const std::array<app::MultipleChartSecurity, 12>& rows) {
    QString text;
    for (const app::MultipleChartSecurity& r : rows) text += r.gestore + QLatin1Char(';') + r.nome + QLatin1String("\r\n");
    return text.toUtf8();
}

Result<void> writeSecurityList(const QString& path, const std::array<app::MultipleChartSecurity, 12>& rows) {
    return base::writeFileAtomically(path, securityListText(rows));
}

}  // namespace kalviren::linechart
