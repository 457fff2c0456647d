// The chart's exports: the CSV header for each combination of averages and switches, the number
// format, the position flag of "SegnaleTS", a known chart written and read back, and the proposed
// file names of the CSV file and the image.

#include "base/dates.h"
#include "chart/chartexport.h"
#include "store/schema.h"
#include "store/securityparams.h"
#include "support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace kalviren;
using namespace kalviren::chart;
using store::Database;
using store::OpenMode;
using store::Statement;

// Columns always run Data, Chiusura, then each active average in order MM1, MM2, MM3, then
// SegnaleTS, then Equity, and always end with Apertura, Minimo, Massimo, Volume. SegnaleTS appears
// only when both AttivazioneTSPr and the tsPrimario switch are set, as the two "one of the two"
// cases show.
TEST(ChartCsv, HeaderFollowsTheAveragesAndTheSwitches) {
    struct Case {
        const char* name;
        bool mm1, mm2, mm3, attivazioneTSPr, tsPrimario, equityLine;
        const char* header;
    };
    const std::vector<Case> cases = {
        {"nothing optional", false, false, false, false, false, false, "Data,Chiusura,Apertura,Minimo,Massimo,Volume"},
        {"MM2 alone", false, true, false, false, false, false,
         "Data,Chiusura,MediaM2,Apertura,Minimo,Massimo,Volume"},
        {"three averages", true, true, true, false, false, false,
         "Data,Chiusura,MediaM1,MediaM2,MediaM3,Apertura,Minimo,Massimo,Volume"},
        {"TS checked and active", false, false, false, true, true, false,
         "Data,Chiusura,SegnaleTS,Apertura,Minimo,Massimo,Volume"},
        {"TS checked, system not active", false, false, false, false, true, false,
         "Data,Chiusura,Apertura,Minimo,Massimo,Volume"},
        {"system active, TS unchecked", false, false, false, true, false, false,
         "Data,Chiusura,Apertura,Minimo,Massimo,Volume"},
        {"equity alone", false, false, false, false, false, true, "Data,Chiusura,Equity,Apertura,Minimo,Massimo,Volume"},
        {"MM1 and MM3 with the equity", true, false, true, false, false, true,
         "Data,Chiusura,MediaM1,MediaM3,Equity,Apertura,Minimo,Massimo,Volume"},
        {"everything", true, true, true, true, true, true,
         "Data,Chiusura,MediaM1,MediaM2,MediaM3,SegnaleTS,Equity,Apertura,Minimo,Massimo,Volume"},
    };
    // Each case builds fresh parameters and switches, so no flag carries over from the case
    // before.
    for (const Case& c : cases) {
        store::SecurityParameters security;
        security.AttivazioneMM1 = c.mm1;
        security.AttivazioneMM2 = c.mm2;
        security.AttivazioneMM3 = c.mm3;
        security.AttivazioneTSPr = c.attivazioneTSPr;
        DisplaySwitches switches;
        switches.tsPrimario = c.tsPrimario;
        switches.equityLine = c.equityLine;
        // The header is built in two steps, columns from the parameters and switches and then
        // their text, so both steps are checked together; the case name is printed on a mismatch.
        EXPECT_EQ(chartCsvHeader(csvColumns(security, switches)).toStdString(), c.header) << c.name;
    }
}

// csvNumber writes a point as the decimal sign, never an exponent, and no trailing zeros: 125000
// stays 125000, 0.00001 stays plain, 0.0 gives "0", and 1.2345678 keeps every digit.
TEST(ChartCsv, NumbersWithAPointAndNoExponent) {
    struct Case {
        float value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {20.5f, "20.5"}, {125000.0f, "125000"}, {0.1f, "0.1"},          {10000000.0f, "10000000"},
        {-3.25f, "-3.25"}, {0.00001f, "0.00001"}, {0.0f, "0"}, {1.2345678f, "1.2345678"},
    };
    for (const Case& c : cases) EXPECT_EQ(csvNumber(c.value).toStdString(), c.text) << c.text;
}

// positionFlags returns one flag per code from index first onward, 1 while the primary system
// holds a position. Only the units digit counts: 1 opens, giving 1 on that bar, and 2 closes,
// giving 0 on the sell bar itself.
TEST(ChartCsv, PositionFlagFromThePrimaryDigit) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> codes;
        std::size_t first;
        std::vector<int> flags;
    };
    const std::vector<Case> cases = {
        {"warm-up, buy, hold, sell", {-1, -1, 1, 0, 0, 2, 0}, 0, {0, 0, 1, 1, 1, 0, 0}},
        // The buy at bar 1 lies before the window: the window reads 0 until its own buy.
        {"window inside a long position", {1, 0, 0, 2, 0, 1, 0}, 1, {0, 0, 0, 0, 1, 1}},
        // Secondary digits (8 - j) do not move the primary position.
        {"secondary signals ignored", {10, 100000, 11, 20000000, 22}, 0, {0, 0, 1, 1, 0}},
        {"window past the end", {1, 2}, 2, {}},
    };
    // Tracing the first case, the codes -1, -1, 1, 0, 0, 2, 0 give 0, 0, then 1 at the buy, 1, 1
    // while holding, then 0 at the sell and after it.
    for (const Case& c : cases) EXPECT_EQ(positionFlags(c.codes, c.first), c.flags) << c.name;
}

namespace {

// The fixture is an in-memory store with six daily bars for security 1, two of them before the
// chart window so the average has data to warm up on.
class ChartCsvStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store::createDataSchema(db).ok());
        // Six weekdays from 11/03/2024, closes 2, 4, ... 12; every column different so that a swap
        // shows: open = close - 1, low = close - 1.5, high = close + 0.5, volume 1000.5 * n.
        const QDate days[] = {QDate(2024, 3, 11), QDate(2024, 3, 12), QDate(2024, 3, 13),
                              QDate(2024, 3, 14), QDate(2024, 3, 15), QDate(2024, 3, 18)};
        for (int i = 0; i < 6; ++i) {
            const float close = 2.0f * static_cast<float>(i + 1);
            // Every bar is stored with Differenza 0. The bound values follow the column list, so
            // ?2 is the open, ?3 the high, ?4 the low and ?5 the close.
            Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, "
                             "Differenza) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, 0)");
            // The day goes in as its day serial. For the first bar, with close 2, this binds open
            // 1, high 2.5, low 0.5 and volume 1000.5.
            st.bindAll(static_cast<std::int64_t>(base::toDaySerial(days[i])), close - 1, close + 0.5f, close - 1.5f, close,
                       1000.5f * static_cast<float>(i + 1))
                .execute();
        }
        // rn 1 matches the RNTitolo of the inserted rows.
        inputs.security.rn = 1;
        inputs.security.name = "Eni";
        inputs.security.GGMediaM2 = 3;
        inputs.security.AttivazioneMM2 = true;
        // 13 to 18 March takes in the last four of the six bars, since the weekend of 16 and 17
        // March has no rows.
        inputs.start = QDate(2024, 3, 13);
        inputs.end = QDate(2024, 3, 18);
    }

    // Google Test builds a new fixture for each test, so each test gets its own empty ":memory:"
    // database.
    Database db{":memory:", OpenMode::Create};
    ChartInputs inputs;
    ChartData data;
};

}  // namespace

// The last four bars of the window with MM2 over 3 days: the average of 2, 4, 6 at the third bar
// is 4, then 0.5·8 + 0.5·4 = 6, 0.5·10 + 0.5·6 = 8, 0.5·12 + 0.5·8 = 10.
TEST_F(ChartCsvStore, AKnownChartIsWrittenAndReadBack) {
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    ASSERT_EQ(data.bars().displayed, 4u);
    test::TempFolder folder;
    const QString path = folder.file("20240318_ENI.csv");
    ASSERT_TRUE(writeChartCsv(path, data).ok());
    // Each line ends in CRLF and the date is quoted with slashes. On 13/03 the close is 6, open 5,
    // low 4.5, high 6.5 and volume 1000.5 · 3 = 3001.5.
    EXPECT_EQ(test::readAll(path).toStdString(),
              "Data,Chiusura,MediaM2,Apertura,Minimo,Massimo,Volume\r\n"
              "\"2024/03/13\",6,4,5,4.5,6.5,3001.5\r\n"
              "\"2024/03/14\",8,6,7,6.5,8.5,4002\r\n"
              "\"2024/03/15\",10,8,9,8.5,10.5,5002.5\r\n"
              "\"2024/03/18\",12,10,11,10.5,12.5,6003\r\n");
}

// "Equity Line del TS" checked without any signal in the window: 0 on every line; the "TS Primario"
// column is 0 too while the system never buys.
TEST_F(ChartCsvStore, EquityWithoutSignalsIsZeroOnEveryLine) {
    inputs.security.AttivazioneMM2 = false;
    inputs.security.AttivazioneTSPr = true;
    inputs.switches.tsPrimario = true;
    inputs.switches.equityLine = true;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    // SkipEmptyParts drops the empty piece after the final CRLF, which leaves the header plus four
    // bars.
    const QStringList lines = QString::fromUtf8(chartCsvText(data)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "Data,Chiusura,SegnaleTS,Equity,Apertura,Minimo,Massimo,Volume");
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(',');
        ASSERT_EQ(fields.size(), 8) << lines[i].toStdString();
        // Fields 2 and 3 are SegnaleTS and Equity, since MM2 is off here.
        EXPECT_EQ(fields[2], "0") << lines[i].toStdString();
        EXPECT_EQ(fields[3], "0") << lines[i].toStdString();
    }
}

TEST_F(ChartCsvStore, EmptyDataGivesTheHeaderAndAnUnwritableFileIsAnError) {
    // The window falls wholly before the stored bars, so refresh succeeds with no rows.
    inputs.start = QDate(2023, 1, 1);
    inputs.end = QDate(2023, 6, 30);
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    // MediaM2 is still in the header, because the fixture turned MM2 on. The header depends only
    // on the settings, not on the rows.
    EXPECT_EQ(chartCsvText(data).toStdString(), "Data,Chiusura,MediaM2,Apertura,Minimo,Massimo,Volume\r\n");

    test::TempFolder folder;
    // The write fails because the subfolder is missing. The error must name the file, and no
    // partial file may be left behind.
    const QString missing = folder.file("Export/Ascii/dati.csv");  // the folder does not exist
    const Result<void> written = writeChartCsv(missing, data);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("dati.csv"), std::string::npos) << written.error().message;
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(ChartExportNames, CsvNameFromTheDayAndTheDisplayCode) {
    // The display code is trimmed and the day written as yyyyMMdd. A slash becomes "-", so "../x"
    // turns into "..-x" and cannot leave the folder.
    EXPECT_EQ(csvFileName(QDate(2024, 3, 5), "  ENI ").toStdString(), "20240305_ENI.csv");
    EXPECT_EQ(csvFileName(QDate(2024, 12, 31), "FTSE/MIB").toStdString(), "20241231_FTSE-MIB.csv");
    EXPECT_EQ(csvFileName(QDate(2024, 12, 31), "../x").toStdString(), "20241231_..-x.csv");
}

// Period indices 0 to 9 map to months, so 0 gives 1M and 9 gives 10M. From 10 they map to years,
// with 10 giving 1A, 11 giving 2A and 15 giving 6A, then 16 gives 8A and 17 gives 10A.
TEST(ChartExportNames, ImageNameFromTheDisplayCodeAndThePeriod) {
    // The display code as the current-security record makes it: Ticker1, else Ticker3.
    const auto code = [](const QString& ticker1, const QString& ticker3) {
        store::SecurityRecord record;
        record.rn = 1;
        record.nome = "Titolo";
        record.ticker1 = ticker1;
        record.ticker3 = ticker3;
        // The display code is taken from securityParamsFrom, so the test follows whatever rule
        // that function applies instead of repeating it.
        return store::securityParamsFrom(record, {}).displayCode;
    };
    struct Case {
        QString ticker1, ticker3;
        int period;
        const char* extension;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"ENI", "ENI.MI", 0, "bmp", "ENI_1M.bmp"},
        {"ENI", "", 5, "bmp", "ENI_6M.bmp"},
        {"ENI", "", 9, "bmp", "ENI_10M.bmp"},
        {"ENI", "", 10, "bmp", "ENI_1A.bmp"},
        {"", " FTSEMIB.MI ", 11, "bmp", "FTSEMIB.MI_2A.bmp"},  // empty Ticker1: the trimmed Ticker3
        {"ENI", "", 15, "bmp", "ENI_6A.bmp"},
        {"ENI", "", 16, "bmp", "ENI_8A.bmp"},
        {"ENI", "", 17, "png", "ENI_10A.png"},
        {"A/B*C?", "", 1, "bmp", "A-B+C__2M.bmp"},
    };
    // In the last case "/" becomes "-", "*" becomes "+" and "?" becomes "_", so "A/B*C?" plus
    // "_2M" gives "A-B+C__2M".
    for (const Case& c : cases)
        EXPECT_EQ(bitmapFileName(code(c.ticker1, c.ticker3), c.period, QString::fromLatin1(c.extension)).toStdString(),
                  c.name)
            << c.name;
}
