/*
 * Reads and writes the configuration text through the one key table of configKeys. keyIndex maps
 * each lower-case key name, without its "=", to its table row. parseLines cuts every line at its
 * first "=" and its first ";", then store converts the value by the row's kind and writes it
 * through the row's field accessor. formatConfig walks the same table in order, opening a header
 * each time the section changes. readConfigFile parses over defaultConfigSettings, so keys that
 * are absent or do not read keep the values of a new file.
 */
#include "app/config.h"
#include "base/dates.h"

#include "base/textfile.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace kalviren::app {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The number a value starts with: an optional sign, digits, an optional "." and decimals. Reading
// stops at the first other character, so "45 secondi" is 45 and "1936,27" is 1936.
struct LeadingNumber {
    bool negative = false;
    std::string whole;     // digits before the "."
    std::string decimals;  // digits after it
};

// A lone sign, a lone "." or text not starting with a digit gives nothing. ".5" gives an empty
// whole part with decimals "5", and "-7" gives negative with whole "7". A "+" is dropped here, so
// later conversions only ever see a "-".
std::optional<LeadingNumber> leadingNumber(QStringView text) {
    LeadingNumber n;
    qsizetype i = 0;
    const qsizetype size = text.size();
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        n.negative = text[i] == u'-';
        ++i;
    }
    for (; i < size && isAsciiDigit(text[i]); ++i) n.whole += static_cast<char>(text[i].unicode());
    if (i < size && text[i] == u'.') {
        for (++i; i < size && isAsciiDigit(text[i]); ++i) n.decimals += static_cast<char>(text[i].unicode());
    }
    if (n.whole.empty() && n.decimals.empty()) return std::nullopt;
    return n;
}

// The leading number rounded to the nearest integer, a half to the even neighbour ("2.5" is 2,
// "3.5" is 4, "-2.5" is -2). The rounding works on the decimal digits, so a half is exactly a half.
// Nothing when there is no number or it falls outside 16 bits.
std::optional<std::int16_t> readInteger(QStringView text) {
    const std::optional<LeadingNumber> n = leadingNumber(text);
    if (!n) return std::nullopt;
    // Leading zeros are stripped before the length check, so "000012" counts as two digits. Five
    // significant digits (at most 99999) cannot overflow the int below, and the 16-bit range is
    // checked afterwards.
    const std::size_t firstSignificant = n->whole.find_first_not_of('0');
    const std::string whole = firstSignificant == std::string::npos ? std::string() : n->whole.substr(firstSignificant);
    if (whole.size() > 5) return std::nullopt;
    int magnitude = 0;
    for (char c : whole) magnitude = magnitude * 10 + (c - '0');

    const std::string& d = n->decimals;
    // Only the first decimal decides, unless it is exactly 5. For "2.50", the rest is all zeros
    // and 2 is even, so the value stays 2. For "2.51", a non-zero digit follows, so it becomes 3.
    // For "3.5", 3 is odd, so it becomes 4.
    if (!d.empty() && d[0] >= '5') {
        const bool aboveHalf = d[0] > '5' || d.find_first_not_of('0', 1) != std::string::npos;
        if (aboveHalf || magnitude % 2 == 1) ++magnitude;
    }
    // The sign is applied after rounding, so halves round symmetrically. "32767.5" rounds to 32768
    // and is rejected. "-32768" is accepted.
    const int value = n->negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

// The leading number as a float, "." the decimal separator whatever the locale. Nothing when there
// is no number or it does not fit a float.
std::optional<float> readNumber(QStringView text) {
    const std::optional<LeadingNumber> n = leadingNumber(text);
    if (!n) return std::nullopt;
    // An empty whole part becomes "0", so ".5" is read as "0.5". The fixed format accepts no
    // exponent, and a value beyond float range fails with an error code.
    std::string plain = n->negative ? "-" : "";
    plain += n->whole.empty() ? "0" : n->whole;
    if (!n->decimals.empty()) plain += "." + n->decimals;
    float value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The shortest plain decimal text ("0.1", "12.75", "100000") that reads back as the same float.
QString formatNumber(float value) {
    // Fixed notation without a precision makes to_chars pick the shortest digits that round-trip.
    // If the call fails, the text is "0".
    char buffer[128];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(buffer, end - buffer);
}

QString formatTwoDecimals(float value) {
    char buffer[128];
    // The precision of 2 rounds the stored float. 1936.27f, held as 1936.27001953125, is written
    // "1936.27".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return QStringLiteral("0.00");
    return QString::fromLatin1(buffer, end - buffer);
}

QString formatRgb(const Rgb& c) {
    return QString::number(c.r) + u',' + QString::number(c.g) + u',' + QString::number(c.b);
}

// The lower-case key without its "=", to the row of the table.
const QHash<QString, const ConfigKey*>& keyIndex() {
    // The index is built once, on the first call. chop(1) removes the trailing "=" of each key.
    // Lower-casing is what makes lookups case-insensitive. If two rows had the same name, insert
    // would keep the later row.
    static const QHash<QString, const ConfigKey*> index = [] {
        QHash<QString, const ConfigKey*> h;
        for (const ConfigKey& k : configKeys()) {
            QString name = QString::fromUtf8(k.key);
            name.chop(1);
            h.insert(name.toLower(), &k);
        }
        return h;
    }();
    return index;
}

// The table hands out read-only fields; the reader fills the settings object it owns.
template <typename T>
T& writable(const ConfigKey& key, ConfigSettings& settings) {
    // key.field takes a const reference but points into `settings`, which is not const here, so
    // writing through the cast pointer is defined. std::get throws std::bad_variant_access if the
    // row's kind names a type its field does not hold.
    return *const_cast<T*>(std::get<const T*>(key.field(settings)));
}

// A value that does not convert returns early and leaves the field untouched. Text is stored even
// when empty. The two date kinds ignore the value altogether.
void store(const ConfigKey& key, QStringView value, QDate today, ConfigSettings& settings) {
    switch (key.kind) {
    case ConfigKind::Flag: {
        const std::optional<std::int16_t> v = readInteger(value);
        if (!v) return;
        const ConstConfigField field = key.field(settings);
        // The Flag kind covers two field types. A bool field becomes true for any non-zero
        // integer, while a 16-bit field keeps the number itself.
        if (std::holds_alternative<const bool*>(field)) {
            writable<bool>(key, settings) = *v != 0;
        } else {
            writable<std::int16_t>(key, settings) = *v;  // "[Startup]" keeps the integer as written
        }
        return;
    }
    case ConfigKind::Integer:
        if (const std::optional<std::int16_t> v = readInteger(value)) writable<std::int16_t>(key, settings) = *v;
        return;
    case ConfigKind::Number:
    case ConfigKind::Amount:
        if (const std::optional<float> v = readNumber(value)) writable<float>(key, settings) = *v;
        return;
    case ConfigKind::Text:
        writable<QString>(key, settings) = value.toString();
        return;
    case ConfigKind::Colour:
        // A value without a single digit is no colour at all: it does not read.
        if (std::none_of(value.begin(), value.end(), isAsciiDigit)) return;
        writable<Rgb>(key, settings) = parseColourText(value);
        return;
    case ConfigKind::StartDate:
        writable<QDate>(key, settings) = base::yearsBefore(today, 4);  // 29 February gives 28 February
        return;
    case ConfigKind::EndDate:
        writable<QDate>(key, settings) = today;
        return;
    }
}

// This is the writer's side of store. A flag is reduced to "1" or "0", and colours are written as
// held, including values outside 0..255 or negative ones.
QString formatValue(const ConfigKey& key, const ConfigSettings& settings) {
    const ConstConfigField field = key.field(settings);
    switch (key.kind) {
    case ConfigKind::Flag:
        if (const auto* b = std::get_if<const bool*>(&field)) return **b ? QStringLiteral("1") : QStringLiteral("0");
        return *std::get<const std::int16_t*>(field) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case ConfigKind::Integer:
        return QString::number(*std::get<const std::int16_t*>(field));
    case ConfigKind::Number:
        return formatNumber(*std::get<const float*>(field));
    case ConfigKind::Amount:
        return formatTwoDecimals(*std::get<const float*>(field));
    case ConfigKind::Text: {
        // A line break would end the entry early; the reader could never get it back anyway.
        QString text = *std::get<const QString*>(field);
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        return text;
    }
    case ConfigKind::Colour:
        return formatRgb(*std::get<const Rgb*>(field));
    case ConfigKind::StartDate:
    case ConfigKind::EndDate:
        return base::shortDateText(*std::get<const QDate*>(field));
    }
    // This is reached only by a kind outside the enumerators.
    return {};
}

// Reads `lines` over `settings`; returns how many lines named a known key.
int parseLines(const QStringList& lines, QDate today, ConfigSettings& settings) {
    int known = 0;
    const QHash<QString, const ConfigKey*>& index = keyIndex();
    for (const QString& line : lines) {
        // Only the first "=" splits the line, so a value may itself contain "=".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;  // section headers, empty lines, free text
        const QString name = line.left(equals).trimmed().toLower();
        const auto found = index.constFind(name);
        if (found == index.constEnd()) continue;
        QStringView value = QStringView(line).mid(equals + 1).trimmed();
        // Everything from the first ";" on is the comment, so a text value can never keep a ";".
        const qsizetype semicolon = value.indexOf(u';');
        if (semicolon >= 0) value = value.left(semicolon).trimmed();
        // A later line with the same key overwrites the earlier value.
        store(**found, value, today, settings);
        // The line is counted even when its value did not convert, as LoadedConfig::knownKeys
        // documents.
        ++known;
    }
    return known;
}

}  // namespace

QString configSectionHeader(ConfigSection section) {
    switch (section) {
    case ConfigSection::Startup: return QStringLiteral("[Startup]");
    case ConfigSection::GraficoAnalisiTecnica: return QStringLiteral("[Grafico Analisi Tecnica]");
    case ConfigSection::GraficiLineari: return QStringLiteral("[Grafici Lineari]");
    case ConfigSection::StudioGrafico1: return QStringLiteral("[Studio Grafico 1]");
    case ConfigSection::StudioGrafico2: return QStringLiteral("[Studio Grafico 2]");
    case ConfigSection::GraficoMultiplo: return QStringLiteral("[Grafico Multiplo]");
    }
    // This is reached only by a section outside the enumerators.
    return {};
}

Rgb parseColourText(QStringView text) {
    QString parts[3];
    int part = 0;
    for (QChar c : text) {
        if (c == u',') {
            // Characters after the second comma all go to blue. "1,2,3,4" gives the parts "1", "2"
            // and "34".
            if (part < 2) ++part;  // a third comma and later ones are skipped
            continue;
        }
        parts[part] += c;
    }
    // Each part is trimmed and read as a 16-bit integer. An empty part, a non-number, or a number
    // outside 16 bits such as "99999" gives 0. "12.5" rounds to 12, and 300 stays 300.
    const auto component = [](const QString& s) { return readInteger(QStringView(s).trimmed()).value_or(0); };
    return Rgb{component(parts[0]), component(parts[1]), component(parts[2])};
}

ConfigSettings parseConfig(const QString& text, QDate today) {
    ConfigSettings settings;
    // The count of known keys is not needed here and is discarded.
    parseLines(base::splitLines(text), today, settings);
    return settings;
}

LoadedConfig readConfigFile(const QString& path, QDate today) {
    LoadedConfig loaded;
    loaded.settings = defaultConfigSettings(today);
    // Only a regular file counts as found, not a folder of that name.
    loaded.found = QFileInfo(path).isFile();
    if (!loaded.found) return loaded;
    const Result<QStringList> lines = base::readTextLines(path);
    // If the read fails, knownKeys stays 0 and the defaults stay in place, so unreadable() reports
    // the file.
    if (lines) loaded.knownKeys = parseLines(*lines, today, loaded.settings);
    return loaded;
}

ConfigSettings LoadConfig(const QString& path, QDate today) { return readConfigFile(path, today).settings; }

QByteArray formatConfig(const ConfigSettings& settings) {
    static const QString kLineEnd = QStringLiteral("\r\n");
    QString out;
    // The section starts out empty, so the first key always writes a header and no blank line
    // comes before it. Each later change of section writes a blank line, then the header. The
    // table must keep each section's keys together, or a header would be written again.
    std::optional<ConfigSection> section;
    for (const ConfigKey& key : configKeys()) {
        if (key.section != section) {
            if (section) out += kLineEnd;
            out += configSectionHeader(key.section) + kLineEnd;
            section = key.section;
        }
        // A line is the key with its "=", the value, the row's count of blanks, then its comment.
        // An example is "Valore Euro=1936.27", blanks, then ";valore di cambio euro/lira".
        out += QString::fromUtf8(key.key) + formatValue(key, settings) + QString(key.blanks, u' ') +
               QString::fromUtf8(key.comment) + kLineEnd;
    }
    // The file ends with a blank line after the last entry.
    out += kLineEnd;
    return out.toUtf8();
}

Result<void> SaveConfig(const QString& path, const ConfigSettings& settings) {
    return base::writeFileAtomically(path, formatConfig(settings));
}

QString configFilePath(const QString& programDir) {
    return base::findFileNoCase(programDir, QString::fromLatin1(kConfigFileName));
}

ConfigSettings defaultConfigSettings(QDate today) {
    const QString continua = QStringLiteral("CONTINUA");
    ConfigSettings s;

    StartupSettings& st = s.startup;
    st.connessioneInternet = 1;
    // 1936.27 is written back with two decimals, as the Amount kind requires.
    st.valoreEuro = 1936.27f;
    st.intervalloAggiornamentoExcel = 30;
    st.intervalloAggiornamentoVuvez = 60;
    st.intervalloAggiornamentoScansione = 60;
    st.intervalloAggiornamentoGrafico = 60;

    AnalysisChartSet& at = s.analysis.titoli;
    at.coloreGriglia = {192, 192, 192};
    at.stileGriglia = QStringLiteral("PUNTEGGIATA");
    at.coloreBordo = {64, 64, 64};
    at.coloreValore = {0, 0, 128};
    at.coloreValoreCandelaPositiva = {0, 160, 0};
    at.coloreValoreCandelaNegativa = {220, 0, 0};
    at.coloreMM1 = {255, 0, 255};
    at.stileMM1 = continua;
    at.coloreMM2 = {0, 160, 160};
    at.stileMM2 = continua;
    at.coloreMM3 = {139, 69, 19};
    at.stileMM3 = continua;
    at.coloreIndicatore = {0, 0, 255};
    at.coloreMMIndicatore = {255, 165, 0};
    at.stileMMIndicatore = continua;
    at.coloreVolume = {112, 128, 144};
    at.coloreMMVolume = {204, 102, 0};
    at.coloreSfondo = {255, 255, 255};
    at.coloreEquityLine = {128, 0, 128};
    // The funds set starts as a copy of the securities set, colours and styles alike.
    s.analysis.fondi = at;

    LinearChartFrame& lf = s.linear;
    lf.coloreBordoGrafico = {64, 64, 64};
    lf.tipoLineaBordoGrafico = QStringLiteral("SINGOLA");
    lf.spessoreLineaBordoGrafico = 1;
    lf.coloreStitoloGrafico = {255, 255, 255};
    lf.posizioneLegenda = QStringLiteral("ALTO A DESTRA");
    lf.coloreBordoLegenda = {64, 64, 64};
    lf.tipoLineaBordoLegenda = QStringLiteral("SINGOLA");
    lf.spessoreLineaBordoLegenda = 1;
    lf.coloreStitoloLegenda = {255, 255, 255};
    lf.spessoreLineaAsseX = 1;
    lf.coloreAsseX = {0, 0, 0};
    lf.estensioneLineeAsseX = QStringLiteral("ESTERNA");
    lf.spessoreLineaAsseY = 1;
    lf.coloreAsseY = {0, 0, 0};
    lf.estensioneLineeAsseY = QStringLiteral("ESTERNA");
    lf.grigliaOrizzontale = true;
    lf.grigliaVerticale = true;
    lf.coloreLineePrincipaliGrigliaX = {192, 192, 192};
    lf.coloreLineePrincipaliGrigliaY = {192, 192, 192};
    lf.coloreLineeSecondarieGrigliaY = {224, 224, 224};

    LinearChartAxes axes;
    axes.legenda = true;
    axes.valoriPerEtichettaAsseX = 20;
    axes.valoriPerLineaAsseX = 20;
    axes.valoriPerEtichettaAsseY = 1;
    axes.valoriPerLineaAsseY = 1;
    axes.scalaAsseYAutomatica = true;
    axes.valoreMassimoScalaAsseY = 100;  // used once the user turns the automatic scale off
    axes.valoreMinimoScalaAsseY = 0;
    axes.numeroDivisioniPrincipaliAsseY = 5;
    axes.numeroDivisioniSecondarieAsseY = 2;
    axes.operazioni = true;

    StudyChartSettings study;
    // Assigning through a base-class reference copies only the LinearChartAxes part, leaving the
    // rest of `study` untouched.
    static_cast<LinearChartAxes&>(study) = axes;
    study.dataInizio = base::yearsBefore(today, 4);
    study.dataFine = today;
    study.dato = QStringLiteral("VALORE");
    study.mancanti = QStringLiteral("INTERPOLATI");
    study.estremiLineaTitolo = QStringLiteral("ARROTONDATI");
    study.coloreLineaTitolo = {0, 0, 128};
    study.stileLineaTitolo = continua;
    study.spessoreLineaTitolo = 1;

    StudyChart1Settings& s1 = s.study1;
    // The study 1 chart gets the shared part, then its own markers, statistic lines and moving
    // averages.
    static_cast<StudyChartSettings&>(s1) = study;
    s1.simboloOperazioni = QStringLiteral("TRIANGOLO PIENO");
    s1.coloreSimboliOperazioni = {0, 160, 0};
    s1.spessoreSimboliOperazioni = 1;
    s1.dimensioneSimboliOperazioni = 3;
    s1.stileLineaMedia = QStringLiteral("TRATTEGGIATA");
    s1.stileLineaRegressione = QStringLiteral("TRATTO PUNTO");
    s1.stileLineaMassimo = QStringLiteral("PUNTEGGIATA");
    s1.stileLineaMinimo = QStringLiteral("PUNTEGGIATA");
    s1.stileLineaDeviazione = QStringLiteral("TRATTO PUNTO PUNTO");
    s1.coloreLineeStatisticheSTD = {128, 128, 128};
    s1.spessoreLineeStatisticheSTD = 1;
    s1.numeroGiorniMediaMobile1 = 20;
    s1.coloreMediaMobile1 = {220, 0, 0};
    s1.stileMediaMobile1 = continua;
    s1.spessoreMediaMobile1 = 1;
    s1.numeroGiorniMediaMobile2 = 50;
    s1.coloreMediaMobile2 = {0, 160, 0};
    s1.stileMediaMobile2 = continua;
    s1.spessoreMediaMobile2 = 1;
    s1.numeroGiorniMediaMobile3 = 200;
    s1.coloreMediaMobile3 = {255, 128, 0};
    s1.stileMediaMobile3 = continua;
    s1.spessoreMediaMobile3 = 1;

    // The study 2 chart holds the shared part only, so it takes the same axes, dates and line
    // settings as study 1.
    static_cast<StudyChartSettings&>(s.study2) = study;

    MultipleChartSettings& m = s.multiple;
    static_cast<LinearChartAxes&>(m) = axes;
    m.dataInizio = base::yearsBefore(today, 4);
    m.dataFine = today;
    m.dato = QStringLiteral("VALORE");
    m.mancanti = QStringLiteral("INTERPOLATI");
    m.stileLineaTitoli = continua;
    m.spessoreLineaTitoli = 1;
    m.estremiLineaTitoli = QStringLiteral("ARROTONDATI");
    // There are twelve colours, one for each entry of titoli, which has twelve entries.
    const Rgb lineColours[12] = {
        {0, 0, 255},   {220, 0, 0},   {0, 150, 0},   {255, 128, 0}, {128, 0, 128}, {0, 160, 160},
        {139, 69, 19}, {255, 0, 255}, {128, 128, 0}, {0, 0, 128},   {128, 0, 0},   {96, 96, 96},
    };
    for (std::size_t i = 0; i < m.titoli.size(); ++i) m.titoli[i].colore = lineColours[i];

    return s;
}

Rgb ParseColour(QStringView text) { return parseColourText(text); }

// Red comes from bits 0-7, green from bits 8-15 and blue from bits 16-23. For 0x00FF8000, red is
// 0, green is 128 and blue is 255.
Rgb ColourToRgb(std::uint32_t colour) {
    return Rgb{static_cast<std::int16_t>(colour & 0xFFu), static_cast<std::int16_t>((colour >> 8) & 0xFFu),
               static_cast<std::int16_t>((colour >> 16) & 0xFFu)};
}

}  // namespace kalviren::app
