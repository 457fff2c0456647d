// The configuration file: the key table, the writer byte for byte against a file written by hand,
// the reading rules, the colour rule, the date keys, encodings, saving, and the seeded default file.

#include "app/config.h"
#include "base/textfile.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kalviren::app {

// A failing comparison shows only the entries that differ from value-initialised settings.
static void PrintTo(const ConfigSettings& s, std::ostream* os) {
    // Both the baseline of value-initialised settings and the printed settings go through the
    // writer and are compared as text, index by index. This relies on the writer putting the same
    // keys in the same order whatever the values, so line i of each file names the same key.
    const QStringList zero = base::splitLines(base::decodeText(formatConfig(ConfigSettings{})));
    const QStringList lines = base::splitLines(base::decodeText(formatConfig(s)));
    *os << "{";
    // A line past the end of the baseline counts as different. simplified() collapses the blank
    // run between value and comment, which keeps the printed entry short.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i >= zero.size() || lines[i] != zero[i]) *os << "\n  " << lines[i].simplified().toStdString();
    }
    *os << " }";
}

// gtest finds this overload by argument-dependent lookup in Rgb's namespace, so a failing colour
// comparison prints r,g,b instead of raw bytes.
static void PrintTo(const Rgb& c, std::ostream* os) { *os << c.r << ',' << c.g << ',' << c.b; }

}  // namespace kalviren::app

namespace kalviren::app {
namespace {

using test::readAll;
using test::TempFolder;
using test::testData;
using test::writeAll;

// A fixed day keeps the date keys reproducible, since parseConfig derives them from the day it is
// given rather than from the file.
const QDate kToday(2026, 12, 12);

// The value an entry was written with: the line minus its key, blanks and comment.
QString writtenValue(const QByteArray& file, const char* key) {
    // The key is looked up in the table first, to learn its blank count and comment. The first
    // line that starts with the key and ends with those blanks plus the comment is taken, and what
    // lies between is the value as written. Example: for "Valore Euro=" with a line of that key,
    // "1936.27", its blanks and its comment, mid returns "1936.27".
    for (const ConfigKey& k : configKeys()) {
        if (qstrcmp(k.key, key) != 0) continue;
        const QString prefix = QString::fromUtf8(k.key);
        const QString suffix = QString(k.blanks, u' ') + QString::fromUtf8(k.comment);
        for (const QString& line : base::splitLines(base::decodeText(file))) {
            if (line.startsWith(prefix) && line.endsWith(suffix)) {
                return line.mid(prefix.size(), line.size() - prefix.size() - suffix.size());
            }
        }
    }
    // Reached when the key is not in the table or no line carries it with its own blanks and
    // comment. The caller then gets an empty value, which fails its own comparison too.
    ADD_FAILURE() << "no entry " << key;
    return {};
}

// ---- The key table -----------------------------------------------------------------------------

TEST(ConfigKeys, TableHoldsEverySectionInOrderWithDistinctKeysAndFields) {
    // Sections in table order, each with its key count. The counts 13+38+22+52+21+54 make 200
    // entries, the number the flag test uses for the file's line total.
    const std::vector<std::pair<ConfigSection, int>> sections = {
        {ConfigSection::Startup, 13},        {ConfigSection::GraficoAnalisiTecnica, 38},
        {ConfigSection::GraficiLineari, 22}, {ConfigSection::StudioGrafico1, 52},
        {ConfigSection::StudioGrafico2, 21}, {ConfigSection::GraficoMultiplo, 54},
    };
    std::vector<std::pair<ConfigSection, int>> found;
    std::set<QString> names;
    std::set<const void*> fields;
    const ConfigSettings settings;
    for (const ConfigKey& k : configKeys()) {
        SCOPED_TRACE(k.key);
        // A new pair starts whenever the section changes, so a section that came back later in the
        // table would add an extra pair and fail the final comparison. This checks order and
        // contiguity together.
        if (found.empty() || found.back().first != k.section) found.push_back({k.section, 0});
        ++found.back().second;

        const QString key = QString::fromUtf8(k.key);
        // Each key ends in exactly one "=" with no outer blanks, so the reader's split at the
        // first "=" lands exactly at the key's end.
        EXPECT_TRUE(key.endsWith(u'=') && key.count(u'=') == 1 && key == key.trimmed());
        // Keys are compared without "=" and lower-cased because the reader ignores key case, so
        // two keys differing only in case would collide on reading.
        EXPECT_TRUE(names.insert(key.chopped(1).toLower()).second) << "key given twice";
        EXPECT_TRUE(QString::fromUtf8(k.comment).startsWith(u';'));
        // At least one blank must separate the written value from its comment.
        EXPECT_GT(k.blanks, 0);

        // The kind says how to convert, the field's type where to store: they must agree.
        const ConstConfigField f = k.field(settings);
        switch (k.kind) {
        case ConfigKind::Flag:
            EXPECT_TRUE(std::holds_alternative<const bool*>(f) || std::holds_alternative<const std::int16_t*>(f));
            // Only "[Startup]" flags are 16-bit integers, because they keep what the file said, as
            // the reading tests show. Chart flags are bools.
            EXPECT_EQ(std::holds_alternative<const std::int16_t*>(f), k.section == ConfigSection::Startup);
            break;
        case ConfigKind::Integer: EXPECT_TRUE(std::holds_alternative<const std::int16_t*>(f)); break;
        case ConfigKind::Number:
        case ConfigKind::Amount: EXPECT_TRUE(std::holds_alternative<const float*>(f)); break;
        case ConfigKind::Text: EXPECT_TRUE(std::holds_alternative<const QString*>(f)); break;
        case ConfigKind::Colour: EXPECT_TRUE(std::holds_alternative<const Rgb*>(f)); break;
        case ConfigKind::StartDate:
        case ConfigKind::EndDate: EXPECT_TRUE(std::holds_alternative<const QDate*>(f)); break;
        }
        // Every alternative points into the same settings object, so comparing addresses as void
        // pointers catches two keys aimed at one field whatever their types.
        const void* address = std::visit([](auto* p) { return static_cast<const void*>(p); }, f);
        EXPECT_TRUE(fields.insert(address).second) << "two keys fill one field";
    }
    EXPECT_EQ(found, sections);
}

// ---- Writing -----------------------------------------------------------------------------------

// Values of every kind, placed on keys with short and long blank runs and in every section.
ConfigSettings sampleSettings() {
    ConfigSettings s;
    s.startup.connessioneInternet = 1;
    s.startup.ultimoPortafoglio = "Azioni Italia";
    s.startup.valoreEuro = 1936.27f;
    s.startup.attivazioneTB = -3;
    s.startup.fileExcelImport = "/home/anna/Quote/Borsa Excel.xls";
    s.startup.intervalloAggiornamentoExcel = 30;
    s.startup.ultimoDatabase = "Archivio/KalDati2024.db";
    s.startup.scambiaImpostazioniInternazionali = 1;
    s.analysis.titoli.coloreGriglia = {192, 192, 192};
    s.analysis.titoli.stileGriglia = "PUNTEGGIATA";
    s.analysis.titoli.coloreValoreCandelaPositiva = {0, 160, 0};
    s.analysis.fondi.coloreBordo = {1, 2, 3};
    s.analysis.fondi.stileMM3 = "TRATTO PUNTO";
    s.analysis.fondi.coloreEquityLine = {128, 0, 128};
    s.linear.coloreStitoloGrafico = {255, 255, 255};  // a white chart and legend, as a new configuration has
    s.linear.coloreStitoloLegenda = {255, 255, 255};
    s.linear.spessoreLineaBordoGrafico = 2;
    s.linear.giustificazioneEtichettaAsseX = true;
    s.linear.coloreLineeSecondarieGrigliaY = {224, 224, 224};
    s.study1.valoreMassimoScalaAsseY = 0.1f;
    s.study1.valoreMinimoScalaAsseY = -1234.5f;
    // These dates are written out, but reading replaces them with today and the day four years
    // before, as the round trip below shows.
    s.study1.dataInizio = QDate(2021, 3, 15);
    s.study1.dataFine = QDate(2025, 3, 14);
    s.study1.estremiLineaTitolo = "ARROTONDATI";
    s.study1.lineaMediaMobile3 = true;
    s.study1.numeroGiorniMediaMobile3 = 200;
    s.study2.nomeTitolo = QString::fromUtf8("Generali Società");
    s.study2.valoreMassimoScalaAsseY = 100000.0f;
    s.multiple.dataInizio = QDate(2003, 2, 1);
    s.multiple.dataFine = QDate(2024, 2, 29);
    s.multiple.titoli[0].gestore = "Fondi";
    s.multiple.titoli[11].nome = "ENI";
    s.multiple.titoli[11].colore = {96, 96, 96};
    return s;  // the dates of study chart 2 stay at the zero date: written "30/12/99"
}

TEST(ConfigFormat, WritesTheHandWrittenFileByteForByteAndReadsItBack) {
    // The expected bytes come from a hand-written file in the test data. An empty read means the
    // file was not found, and the assert stops the test before comparing against nothing.
    const QByteArray expected = readAll(testData("config/sample.ini"));
    ASSERT_FALSE(expected.isEmpty());
    const ConfigSettings sample = sampleSettings();
    const QByteArray written = formatConfig(sample);
    EXPECT_EQ(written, expected);
    // EXPECT_EQ on QByteArrays prints whole files, so this loop names the first differing line
    // instead. It stops at the shorter file, so files that differ only in length name no line.
    if (written != expected) {  // name the first line that differs
        const QStringList a = base::splitLines(base::decodeText(written)), b = base::splitLines(base::decodeText(expected));
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i] != b[i]) {
                ADD_FAILURE() << "line " << i + 1 << "\n written: " << a[i].toStdString()
                              << "\nexpected: " << b[i].toStdString();
                break;
            }
        }
    }

    // Reading gives the same settings, except that the date keys follow today.
    ConfigSettings back = sample;
    // The cast gives both study structs a common StudyChartSettings pointer, so one initializer
    // list can hold both.
    for (StudyChartSettings* study : {static_cast<StudyChartSettings*>(&back.study1),
                                      static_cast<StudyChartSettings*>(&back.study2)}) {
        study->dataInizio = QDate(2022, 12, 12);
        study->dataFine = kToday;
    }
    back.multiple.dataInizio = QDate(2022, 12, 12);
    back.multiple.dataFine = kToday;
    // Only the date fields differ from the sample. Everything else must survive the write and read
    // exactly.
    EXPECT_EQ(parseConfig(base::decodeText(expected), kToday), back);
}

TEST(ConfigFormat, NumbersAreWrittenWithDotAndReadBackExactly) {
    // Qt's default locale must not matter (an Italian one writes "1936,27").
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));

    struct Case {
        float value;
        const char* chart;  // "Valore Massimo Scala Asse Y=": the shortest text that reads back the same
        const char* euro;   // "Valore Euro=": two decimals
    };
    // Worked: 1.0f / 3.0f needs eight significant digits, 0.33333334, to read back as the same
    // float, while the euro key rounds it to 0.33. 1e-7f shows the chart value is written without
    // an exponent, and the largest float is written as all its integer digits.
    const std::vector<Case> cases = {
        {1936.27f, "1936.27", "1936.27"},
        {0.1f, "0.1", "0.10"},
        {-1234.5f, "-1234.5", "-1234.50"},
        {100000.0f, "100000", "100000.00"},
        {1e-7f, "0.0000001", "0.00"},
        {1.0f / 3.0f, "0.33333334", "0.33"},
        {16777217.0f, "16777216", "16777216.00"},  // not a float: stored as its neighbour
        {3.4028235e38f, "340282346638528859811704183484516925440", "340282346638528859811704183484516925440.00"},
    };
    // Each case writes both keys into one file. Only the chart key is read back, since the euro
    // key's two decimals lose precision for most of these values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart);
        ConfigSettings s;
        s.study1.valoreMassimoScalaAsseY = c.value;
        s.startup.valoreEuro = c.value;
        const QByteArray file = formatConfig(s);
        EXPECT_EQ(writtenValue(file, "Valore Massimo Scala Asse Y="), QString::fromLatin1(c.chart));
        EXPECT_EQ(writtenValue(file, "Valore Euro="), QString::fromLatin1(c.euro));
        // Exact float equality is intended: the shortest text that reads back the same must give
        // back the very same value.
        EXPECT_EQ(parseConfig(base::decodeText(file), kToday).study1.valoreMassimoScalaAsseY, c.value);
    }
    QLocale::setDefault(previous);
}

TEST(ConfigFormat, FlagsAreOneOrZeroAndTextsStayOnTheirLine) {
    ConfigSettings s;
    s.startup.cancellaPagine = 5;   // "[Startup]" keeps what the file said; written as set
    s.startup.connessioneInternet = -1;
    // A CR LF inside a text would start a new line, which the reader would take as another entry.
    // The expected value shows one blank written for each of those two characters.
    s.startup.ultimoPortafoglio = "Primo\r\nTestata=1";
    s.multiple.operazioni = true;
    const QByteArray file = formatConfig(s);
    // Any nonzero flag is written as 1: here 5 and -1 in "[Startup]", and true in a chart section.
    EXPECT_EQ(writtenValue(file, "Cancella Pagine="), "1");
    EXPECT_EQ(writtenValue(file, "Connessione Internet="), "1");
    // Setting multiple.operazioni writes 1 under "Operazioni 3", while "Operazioni", a different
    // field left false, stays 0.
    EXPECT_EQ(writtenValue(file, "Operazioni 3="), "1");
    EXPECT_EQ(writtenValue(file, "Operazioni="), "0");
    EXPECT_EQ(writtenValue(file, "Ultimo Portafoglio="), "Primo  Testata=1");
    // The 200 entries of the key table plus, for each of the six sections, a header and an empty
    // line give 212 lines.
    EXPECT_EQ(base::splitLines(base::decodeText(file)).size(), 200 + 6 * 2);  // entries, headers and empty lines
}

// ---- Reading -----------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* text;                              // UTF-8, lines joined by "\n"
    std::function<void(ConfigSettings&)> expected;  // applied to value-initialised settings
    // Cases that depend on the calendar, such as the leap-day ones, override the day.
    QDate today = kToday;
};

// Each case starts from value-initialised settings, not the defaults, because parseConfig fills
// only what the text names. The expected function applies just those changes, and an empty one
// means the text must leave every field at zero.
void checkReadCases(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigSettings expected;
        c.expected(expected);
        EXPECT_EQ(parseConfig(QString::fromUtf8(c.text), c.today), expected);
    }
}

TEST(ConfigRead, KeysAndValuesFollowTheReadingRules) {
    checkReadCases({
        {"key case and the blanks around key and value do not matter", "  cONNESSIONE internet \t=  1  ",
         [](ConfigSettings& s) { s.startup.connessioneInternet = 1; }},
        {"blanks inside a key do", "Connessione  Internet=1\nConnessioneInternet=1\nLegenda2=1",
         [](ConfigSettings&) {}},
        {"the first \"=\" splits", "Nome Titolo = a=b", [](ConfigSettings& s) { s.study1.nomeTitolo = "a=b"; }},
        {"\";\" ends the value, which is trimmed again", "Ultimo Portafoglio=  Azioni Italia  ;nome ; altro",
         [](ConfigSettings& s) { s.startup.ultimoPortafoglio = "Azioni Italia"; }},
        {"a value that is only a comment is an empty text", "Ultimo Portafoglio=Vecchio\nUltimo Portafoglio= ;vuoto",
         [](ConfigSettings&) {}},
        {"a key given twice takes the last value", "Attivazione TB=1\nattivazione tb=7\nColore Sfondo AT Titoli=1,1,1\n"
                                                   "COLORE SFONDO AT TITOLI=4,5,6",
         [](ConfigSettings& s) {
             // Keys match without regard to case, so each later line overrides the one before it.
             s.startup.attivazioneTB = 7;
             s.analysis.titoli.coloreSfondo = {4, 5, 6};
         }},
        {"a value that does not convert keeps the previous one",
         "Attivazione TB=3\nAttivazione TB=tre\nAttivazione TB=\nAttivazione TB=-\n"
         "Valore Euro=2.5\nValore Euro=euro\nValore Minimo Scala Asse Y 3=7\nValore Minimo Scala Asse Y 3=.",
         [](ConfigSettings& s) {
             // "tre", an empty value and a lone "-" do not convert, so each keeps the 3 read
             // first. "euro" keeps 2.5, and "." keeps 7.
             s.startup.attivazioneTB = 3;
             s.startup.valoreEuro = 2.5f;
             s.multiple.valoreMinimoScalaAsseY = 7;
         }},
        {"a number is the leading number, \".\" the only decimal separator",
         "Valore Euro=1936,27\nValore Massimo Scala Asse Y=-12.5e3\nValore Massimo Scala Asse Y 2=+.25 circa\n"
         "Intervallo Aggiornamento Excel=45 secondi",
         [](ConfigSettings& s) {
             // A comma stops the number, so "1936,27" reads as 1936. "-12.5e3" gives -12.5, so no
             // exponent is read. "+.25 circa" gives 0.25, and "45 secondi" gives 45.
             s.startup.valoreEuro = 1936;
             s.study1.valoreMassimoScalaAsseY = -12.5f;
             s.study2.valoreMassimoScalaAsseY = 0.25f;
             s.startup.intervalloAggiornamentoExcel = 45;
         }},
        {"a \"[Startup]\" flag keeps the integer, a chart flag is set when not 0",
         "Connessione Internet=5\nLegenda=2\nLegenda 2=1\nLegenda 2=0.4\nLegenda 3=1\nLegenda 3=no\n"
         "Griglia Verticale=-1",
         [](ConfigSettings& s) {
             // "[Startup]" keeps 5 as read. "Legenda 2=0.4" after a 1 ends false, so a chart flag
             // is first taken as a rounded integer, 0 here, and only then tested against 0.
             // "Legenda 3=no" does not convert and keeps the earlier true, and -1 counts as set.
             s.startup.connessioneInternet = 5;
             s.study1.legenda = true;
             s.multiple.legenda = true;
             s.linear.grigliaVerticale = true;
         }},
        {"a text is the trimmed value", "Gestore Titolo M12=\t Fondi  Pensione \t",
         [](ConfigSettings& s) { s.multiple.titoli[11].gestore = "Fondi  Pensione"; }},
        {"a colour follows the colour rule", "Colore Sfondo AT Fondi=255, 255 ,255\nColore Asse Y=0,128",
         [](ConfigSettings& s) {
             // Blanks around the parts are ignored, and a missing third part gives blue 0.
             s.analysis.fondi.coloreSfondo = {255, 255, 255};
             s.linear.coloreAsseY = {0, 128, 0};
         }},
        {"lines without \"=\", headers and unknown keys are ignored; sections do not matter",
         "[Grafico Multiplo]\nAttivazione TB 5\nColore Inesistente=1,2,3\nTB=4\n=5\n; Attivazione TB=6\n"
         "Connessione Internet=1",
         [](ConfigSettings& s) { s.startup.connessioneInternet = 1; }},
        {"CR LF, LF and CR all end a line", "Attivazione TB=1\rCancella Pagine=1\r\nApri Ultimo Portafoglio=1\n",
         [](ConfigSettings& s) {
             // A lone CR ends a line too. Otherwise the first two entries would read as one line,
             // with "Cancella Pagine=1" inside the value.
             s.startup.attivazioneTB = 1;
             s.startup.cancellaPagine = 1;
             s.startup.apriUltimoPortafoglio = 1;
         }},
    });
}

TEST(ConfigRead, IntegersAreTheLeadingNumberRoundedHalfToEven) {
    struct Case {
        const char* text;
        std::optional<int> value;  // nothing: does not convert
    };
    // Worked: 2.5 and -2.5 go to the even 2 and -2, and 3.5 to 4. 2.50001 is past half, so 3.
    // "1e3" gives 1 because no exponent is read. 32767.4 rounds into the 16-bit range, but 32767.5
    // rounds to 32768, outside it, so like 32768 and -32769 it does not convert.
    const std::vector<Case> cases = {
        {"2.5", 2},         {"3.5", 4},       {"-2.5", -2},     {"-3.5", -4},   {"2.50001", 3},
        {"2.4999", 2},      {"0.5", 0},       {".6", 1},        {"+7", 7},      {"12abc", 12},
        {"1e3", 1},         {"7.", 7},        {"00032767", 32767}, {"-32768", -32768},
        {"32767.4", 32767}, {"32767.5", {}},  {"32768", {}},    {"-32769", {}}, {"99999999999", {}},
        {"abc", {}},        {"", {}},         {".", {}},        {"- 5", {}},    {"0,9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One "[Startup]" integer and one chart integer, each over a previous 9.
        const QString text = QString("Attivazione TB=9\nAttivazione TB=%1\nSpessore Linea Titolo 2=9\n"
                                     "Spessore Linea Titolo 2=%1")
                                 .arg(QString::fromLatin1(c.text));
        // A value that does not convert must leave the 9 of the line before in both sections,
        // which value_or(9) encodes.
        const ConfigSettings s = parseConfig(text, kToday);
        EXPECT_EQ(s.startup.attivazioneTB, c.value.value_or(9));
        EXPECT_EQ(s.study2.spessoreLineaTitolo, c.value.value_or(9));
    }
}

TEST(ConfigRead, ColourRule) {
    struct Case {
        const char* text;
        Rgb colour;
    };
    // Worked: in "1,2,3,4" the first two commas split red and green, and later commas are dropped,
    // so "3" and "4" join into blue 34. "12.5,13.5,254.51" rounds half to even, giving 12 and 14,
    // and 254.51 goes up to 255. There is no clamp to 0..255: only 40000, beyond 16 bits, becomes
    // 0.
    const std::vector<Case> cases = {
        {"0,128,255", {0, 128, 255}},
        {"0,128", {0, 128, 0}},          // two numbers: blue 0
        {"1,2,3,4", {1, 2, 34}},         // further commas skipped: blue "3" + "4"
        {"1,2,3,,4,", {1, 2, 34}},
        {"7", {7, 0, 0}},
        {"", {0, 0, 0}},
        {",,7", {0, 0, 7}},              // empty parts are 0
        {" 10 , 20 , 30 ", {10, 20, 30}},
        {"12.5,13.5,254.51", {12, 14, 255}},
        {"rosso,2,x", {0, 2, 0}},        // a part without a number is 0
        {"40000,-5,300", {0, -5, 300}},  // kept as read within 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColourText(QString::fromLatin1(c.text)), c.colour);
    }
}

TEST(ConfigRead, DateKeysGiveTodayAndFourYearsBeforeWhateverTheirValue) {
    // Builds the expected function, which puts the same start and end on all three date pairs.
    const auto allDates = [](QDate start, QDate end) {
        return [=](ConfigSettings& s) {
            s.study1.dataInizio = s.study2.dataInizio = s.multiple.dataInizio = start;
            s.study1.dataFine = s.study2.dataFine = s.multiple.dataFine = end;
        };
    };
    // Six date keys whose values are a date, a word, empty, a far date with a comment, a letter
    // and a number. None of them affects the result.
    const char* sixKeys =
        "Data Inizio=01/01/99\nData Fine=domani\nData Inizio 2=\nData Fine 2=31/12/2030 ;fine\n"
        "data inizio grafico multiplo = x\nData Fine Grafico Multiplo=0";
    checkReadCases({
        {"any value", sixKeys, allDates(QDate(2022, 12, 12), kToday)},
        {"29 February of a leap year four years back", sixKeys, allDates(QDate(2020, 2, 29), QDate(2024, 2, 29)),
         QDate(2024, 2, 29)},
        {"29 February becomes 28 February when that year has none", sixKeys,
         allDates(QDate(2100, 2, 28), QDate(2104, 2, 29)), QDate(2104, 2, 29)},
        {"an absent key keeps the zero date", "Data Fine 2=",
         [](ConfigSettings& s) { s.study2.dataFine = kToday; }},
    });
}

TEST(ConfigRead, StartupOnlyFileLeavesTheChartsAtZero) {
    const ConfigSettings s = parseConfig("[Startup]\r\nApri Ultimo Portafoglio=1 ;riapri all'avvio\r\n", kToday);
    EXPECT_EQ(s.startup.apriUltimoPortafoglio, 1);
    EXPECT_EQ(s.analysis.titoli.coloreSfondo, (Rgb{0, 0, 0}));
    EXPECT_EQ(s.multiple.titoli[5].colore, (Rgb{0, 0, 0}));
    EXPECT_TRUE(s.study1.stileLineaTitolo.isEmpty());
    // A file without date keys does not get today: the dates stay at the zero date of
    // value-initialised settings.
    EXPECT_EQ(s.multiple.dataInizio, QDate(1899, 12, 30));
    ConfigSettings expected;
    expected.startup.apriUltimoPortafoglio = 1;
    // Beyond the spot checks, the whole settings must differ from value-initialised ones in that
    // one field alone.
    EXPECT_EQ(s, expected);
}

// ---- Files -------------------------------------------------------------------------------------

TEST(ConfigLoad, ReadsUtf8AndWindows1252AndMissingFileGivesTheSettingsOfANewFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The same text in three encodings must decode to the same string. The Windows-1252 bytes are
    // not valid UTF-8, yet they must still give the accented letter and the euro sign. The mark
    // case also lacks a header and a comment, which must not matter.
    const std::vector<Case> cases = {
        {"UTF-8", QByteArray("[Startup]\r\nUltimo Portafoglio=Liquidit\xC3\xA0 \xE2\x82\xAC ;conto\r\n")},
        {"UTF-8 with a byte order mark",
         QByteArray("\xEF\xBB\xBFUltimo Portafoglio=Liquidit\xC3\xA0 \xE2\x82\xAC\r\n")},
        {"Windows-1252", QByteArray("[Startup]\r\nUltimo Portafoglio=Liquidit\xE0 \x80 ;conto\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        writeAll(tmp.file("Kalviren.ini"), c.bytes);
        EXPECT_EQ(LoadConfig(tmp.file("Kalviren.ini"), kToday).startup.ultimoPortafoglio,
                  QString::fromUtf8("Liquidità €"));
    }
    TempFolder empty;
    // A missing file loads as the defaults of a new file, not as zero settings, and readConfigFile
    // reports it as not found.
    EXPECT_EQ(LoadConfig(empty.file("Kalviren.ini"), kToday), defaultConfigSettings(kToday));
    EXPECT_FALSE(readConfigFile(empty.file("Kalviren.ini"), kToday).found);
}

TEST(ConfigLoad, KeysAbsentOrUnreadableTakeTheValueOfANewFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::function<void(ConfigSettings&)> expected;  // applied to the settings of a new file
    };
    // Unlike parseConfig, loading starts from the defaults, so any key that is absent or does not
    // convert keeps its default value.
    const std::vector<Case> cases = {
        {"a file of one key leaves the charts as a new file has them",
         "[Startup]\r\nApri Ultimo Portafoglio=1 ;riapri all'avvio\r\n",
         [](ConfigSettings& s) { s.startup.apriUltimoPortafoglio = 1; }},
        {"values that do not read", "Intervallo Aggiornamento Grafico=sessanta\nColore Sfondo AT Titoli=\n"
                                    "Colore Griglia AT Fondi=grigio\nValore Euro=\nLegenda 3=forse\n",
         [](ConfigSettings&) {}},
        {"a value that reads replaces the new file's one; a later one that does not read keeps it",
         "Colore Sfondo AT Titoli=0,0,0\nIntervallo Aggiornamento Grafico=30\nIntervallo Aggiornamento Grafico=x\n",
         [](ConfigSettings& s) {
             s.analysis.titoli.coloreSfondo = {0, 0, 0};
             s.startup.intervalloAggiornamentoGrafico = 30;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        writeAll(tmp.file("Kalviren.ini"), c.bytes);
        ConfigSettings expected = defaultConfigSettings(kToday);
        c.expected(expected);
        const LoadedConfig loaded = readConfigFile(tmp.file("Kalviren.ini"), kToday);
        EXPECT_EQ(loaded.settings, expected);
        // Known keys were present, even where their values failed, so the file is not unreadable.
        EXPECT_FALSE(loaded.unreadable());
    }
}

TEST(ConfigLoad, AFileWithNoKnownKeyIsUnreadable) {
    QByteArray binary;
    // 37 and 256 share no factor, so the formula cycles through all 256 byte values, 16 times in
    // 4096 bytes.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) % 256);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool unreadable;
    };
    // A file is unreadable when no line carries a known key. One known key is enough even if its
    // value does not read.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), true},
        {"binary", binary, true},
        {"text of something else", "[Desktop Entry]\nName=Editor\nExec=editor %f\n", true},
        {"one known key whose value does not read", "Valore Euro=molto\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        writeAll(tmp.file("Kalviren.ini"), c.bytes);
        const LoadedConfig loaded = readConfigFile(tmp.file("Kalviren.ini"), kToday);
        EXPECT_TRUE(loaded.found);
        EXPECT_EQ(loaded.unreadable(), c.unreadable);
        // Whether or not it was unreadable, a found file with nothing usable gives the settings of
        // a new file.
        EXPECT_EQ(loaded.settings, defaultConfigSettings(kToday));
    }
}

TEST(ConfigSave, IntoAMissingFolderFailsAndLeavesNothing) {
    TempFolder tmp;
    // The folder "manca" does not exist, so saving must fail with a message and create neither the
    // folder nor any other entry.
    const Result<void> saved = SaveConfig(tmp.file("manca/Kalviren.ini"), defaultConfigSettings(kToday));
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().message.empty());
    // Hidden entries are listed too, so a leftover temporary file would fail the check.
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(ConfigSave, RewritesTheFileWhateverItsSpellingAndANewFileIsKalvirenIni) {
    TempFolder tmp;
    // With no file present, the path is the file name a new file gets.
    EXPECT_EQ(configFilePath(tmp.path()), tmp.file("Kalviren.ini"));

    writeAll(tmp.file("Kalviren.INI"), "[Startup]\r\nUltimo Portafoglio=Vecchio\r\n");
    const QString path = configFilePath(tmp.path());
    // An existing file whose name differs only in case is found and reused, so saving never leaves
    // two files that differ only in case.
    EXPECT_EQ(path, tmp.file("Kalviren.INI"));
    EXPECT_EQ(LoadConfig(path, kToday).startup.ultimoPortafoglio, "Vecchio");

    ConfigSettings s = defaultConfigSettings(kToday);
    s.startup.ultimoPortafoglio = "Nuovo";
    ASSERT_TRUE(SaveConfig(path, s).ok());
    // Afterwards that one file is the only one, hidden files included, and it holds exactly what
    // the writer makes of the settings.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kalviren.INI"});
    EXPECT_EQ(readAll(tmp.file("Kalviren.INI")), formatConfig(s));
    EXPECT_EQ(LoadConfig(configFilePath(tmp.path()), kToday), s);
}

// ---- Defaults and the seeded file --------------------------------------------------------------

const QDate kSeedDate(2026, 1, 1);  // the date resources/seed/Kalviren.ini was written with

TEST(ConfigDefaults, SeedFileIsWhatTheWriterMakesOfTheDefaults) {
    const QByteArray seed = readAll(testData("../../resources/seed/Kalviren.ini"));
    ASSERT_FALSE(seed.isEmpty());
    // The seed must be, byte for byte, what the writer makes of the defaults on the day the seed
    // was written.
    EXPECT_EQ(seed, formatConfig(defaultConfigSettings(kSeedDate)));
    const QDate today(2030, 6, 15);
    // Read on any other day, the seed gives that day's defaults, because the date keys follow the
    // day passed in.
    EXPECT_EQ(parseConfig(base::decodeText(seed), today), defaultConfigSettings(today));
}

TEST(ConfigDefaults, StyleNamesComeFromTheirLists) {
    const QStringList lineStyles = {"CONTINUA", "TRATTEGGIATA", "PUNTEGGIATA", "TRATTO PUNTO", "TRATTO PUNTO PUNTO"};
    const QStringList borders = {"NESSUNA", "SINGOLA", "DOPPIA"};
    const QStringList legend = {"ALTO A SINISTRA",  "ALTO",  "ALTO A DESTRA",  "SINISTRA",
                                "DESTRA",           "BASSO A SINISTRA", "BASSO", "BASSO A DESTRA"};
    const QStringList ticks = {"NESSUNA", "CENTRATA", "INTERNA", "ESTERNA"};
    const QStringList lineEnds = {"SQUADRATI", "ARROTONDATI", "APPUNTITI"};
    const QStringList markers = {"CROCE",          "X",           "STELLA",         "CERCHIO",
                                 "QUADRATO",       "ROMBO",       "TRIANGOLO",      "CERCHIO PIENO",
                                 "QUADRATO PIENO", "ROMBO PIENO", "TRIANGOLO PIENO"};

    const ConfigSettings d = defaultConfigSettings(kToday);
    struct Named {
        const char* field;
        // The members are references into d and into the local lists, all of which outlive the
        // vector.
        const QString& value;
        const QStringList& names;
    };
    std::vector<Named> fields = {
        {"tipoLineaBordoGrafico", d.linear.tipoLineaBordoGrafico, borders},
        {"tipoLineaBordoLegenda", d.linear.tipoLineaBordoLegenda, borders},
        {"posizioneLegenda", d.linear.posizioneLegenda, legend},
        {"estensioneLineeAsseX", d.linear.estensioneLineeAsseX, ticks},
        {"estensioneLineeAsseY", d.linear.estensioneLineeAsseY, ticks},
        {"study1.estremiLineaTitolo", d.study1.estremiLineaTitolo, lineEnds},
        {"study2.estremiLineaTitolo", d.study2.estremiLineaTitolo, lineEnds},
        {"estremiLineaTitoli", d.multiple.estremiLineaTitoli, lineEnds},
        {"simboloOperazioni", d.study1.simboloOperazioni, markers},
        {"study1.stileLineaTitolo", d.study1.stileLineaTitolo, lineStyles},
        {"study2.stileLineaTitolo", d.study2.stileLineaTitolo, lineStyles},
        {"stileLineaTitoli", d.multiple.stileLineaTitoli, lineStyles},
        {"stileLineaMedia", d.study1.stileLineaMedia, lineStyles},
        {"stileLineaRegressione", d.study1.stileLineaRegressione, lineStyles},
        {"stileLineaMassimo", d.study1.stileLineaMassimo, lineStyles},
        {"stileLineaMinimo", d.study1.stileLineaMinimo, lineStyles},
        {"stileLineaDeviazione", d.study1.stileLineaDeviazione, lineStyles},
        {"stileMediaMobile1", d.study1.stileMediaMobile1, lineStyles},
        {"stileMediaMobile2", d.study1.stileMediaMobile2, lineStyles},
        {"stileMediaMobile3", d.study1.stileMediaMobile3, lineStyles},
    };
    // Each analysis chart set adds its grid style and four moving-average styles.
    for (const AnalysisChartSet* set : {&d.analysis.titoli, &d.analysis.fondi}) {
        for (const QString* style : {&set->stileGriglia, &set->stileMM1, &set->stileMM2, &set->stileMM3,
                                     &set->stileMMIndicatore}) {
            fields.push_back({"analysis chart style", *style, lineStyles});
        }
    }
    for (const Named& f : fields) EXPECT_TRUE(f.names.contains(f.value)) << f.field << " = " << f.value.toStdString();

    // The twelve lines of the multiple chart can be told apart.
    std::set<std::tuple<int, int, int>> colours;
    // The colours go into a set as tuples, so duplicates collapse. A size equal to the number of
    // lines means that every colour differs.
    for (const MultipleChartSecurity& t : d.multiple.titoli) colours.insert({t.colore.r, t.colore.g, t.colore.b});
    EXPECT_EQ(colours.size(), d.multiple.titoli.size());
}

}  // namespace
}  // namespace kalviren::app
