// The ASCII import and export: the date layouts, the model file, the reader's rules for missing
// prices, tickers and skipped lines, the writer's one transaction per file, and the export lines.

#include "acquisition/asciiexport.h"
#include "acquisition/asciiformat.h"
#include "acquisition/asciiimport.h"
#include "base/dates.h"
#include "store/schema.h"
#include "store/securities.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using namespace kalviren::acquisition;
using kalviren::test::TempFolder;

namespace {

// Turns a calendar day into the day serial that `ValueRow::data` holds, so that expected rows can
// be compared field by field with what the reader and the archive return.
std::int64_t day(int y, int m, int d) { return base::toDaySerial(QDate(y, m, d)); }

// Finds a layout by its name in `asciiDateLayouts()`. A name that is not in the list gives -1,
// which the `ASSERT_GE` in the loop below catches before that index is used.
int layoutIndex(const char* text) { return static_cast<int>(asciiDateLayouts().indexOf(QString::fromLatin1(text))); }

// ---- Date layouts --------------------------------------------------------------------------------

TEST(AsciiDateLayout, EveryLayoutReadsItsOwnFormAndRefusesAnother) {
    // One row per date layout: a text that must read, the day it must give, and a text of the same
    // layout that must be refused.
    struct Case {
        const char* layout;
        const char* valid;    // 5 January 2007 (2 March 2029 where a month-day swap would hide a fault)
        QDate expected;
        const char* invalid;  // what must not read: a wrong month, a short text, letters, a long text
    };
    // The two-digit years show the century rule the layouts keep. "07" reads as 2007 and "29" as
    // 2029 (see "yy/dd/mm"), while the round trip below also needs "99" to read back as 1999.
    const QDate jan5(2007, 1, 5), mar2(2029, 3, 2);
    const std::vector<Case> cases = {
        {"mm/dd/yy", "01/05/07", jan5, "13/05/07"},         {"mm/dd/yyyy", "03/02/2029", mar2, "03/02/29"},
        {"dd/mm/yy", "05/01/07", jan5, "05/13/07"},         {"dd/mm/yyyy", "02/03/2029", mar2, "02/03/2029/"},
        {"yy/mm/dd", "07/01/05", jan5, "07/01/32"},         {"yy/dd/mm", "29/02/03", mar2, "29/02/13"},
        {"yyyy/mm/dd", "2007/01/05", jan5, "2007/1/5"},     {"yyyy/dd/mm", "2029/02/03", mar2, "2029/30/02"},
        {"mmddyy", "010507", jan5, "01x507"},               {"mmddyyyy", "03022029", mar2, "0302202"},
        {"ddmmyy", "050107", jan5, "310407"},               {"ddmmyyyy", "02032029", mar2, "02/03/29"},
        {"yymmdd", "070105", jan5, "070230"},               {"yyddmm", "290203", mar2, "290213"},
        {"yyyymmdd", "20070105", jan5, "2007010"},          {"yyyyddmm", "20290203", mar2, "2029 203"},
        {"dd-Mmm-yy", "05-Gen-07", jan5, "05-Xyz-07"},
    };
    // Pins the table to 17 rows, so a row dropped from `cases` fails here instead of leaving one
    // layout untested.
    ASSERT_EQ(cases.size(), 17u);
    // Each layout is checked three ways: its valid text gives the expected day, its invalid text
    // gives `std::nullopt`, and every day written by `layoutDateText` reads back unchanged.
    for (const Case& c : cases) {
        const int layout = layoutIndex(c.layout);
        ASSERT_GE(layout, 0) << c.layout;
        EXPECT_EQ(readLayoutDate(QString::fromLatin1(c.valid), layout), c.expected) << c.layout;
        EXPECT_EQ(readLayoutDate(QString::fromLatin1(c.invalid), layout), std::nullopt) << c.layout << " " << c.invalid;
        // What the export writes in a layout reads back as the same day.
        for (QDate d : {jan5, mar2, QDate(1999, 12, 31)})
            EXPECT_EQ(readLayoutDate(layoutDateText(d, layout), layout), d) << c.layout << " " << layoutDateText(d, layout).toStdString();
    }
}

// "5/01/07" is one character short of the eight that "dd/mm/yy" spans, and it reads as if it had a
// leading zero. "5/1/07" is two short and is refused, so the padding covers exactly one missing
// character.
TEST(AsciiDateLayout, PadsATextOneShortAndNothingElse) {
    const int dmy = layoutIndex("dd/mm/yy");
    EXPECT_EQ(readLayoutDate(u"5/01/07", dmy), QDate(2007, 1, 5));
    EXPECT_EQ(readLayoutDate(u"5/1/07", dmy), std::nullopt);
    // Blanks before and after the date are trimmed before it is matched against the layout.
    EXPECT_EQ(readLayoutDate(u" 05/01/07 ", dmy), QDate(2007, 1, 5));  // blanks around the field
    EXPECT_EQ(readLayoutDate(u"05/01/2007", dmy), std::nullopt);       // by position it would be 05/01/2020
    EXPECT_EQ(readLayoutDate(u"31/02/07", dmy), std::nullopt);         // no such day
    EXPECT_EQ(readLayoutDate(u"", dmy), std::nullopt);
    // The "dd-Mmm-yy" layout takes exactly nine characters, English names too.
    const int named = kMonthNameLayout;
    // Month names are read without regard to case, and the English abbreviation is accepted as
    // well as the Italian "Gen" from the table above.
    EXPECT_EQ(readLayoutDate(u"05-JAN-07", named), QDate(2007, 1, 5));
    EXPECT_EQ(readLayoutDate(u"5-Jan-07", named), std::nullopt);
    // Writing always uses the Italian abbreviation, so December comes out as "Dic" even though
    // reading also takes English names.
    EXPECT_EQ(layoutDateText(QDate(2007, 12, 5), named), "05-Dic-07");
    EXPECT_EQ(layoutDateText(QDate(2007, 12, 5), layoutIndex("mm/dd/yyyy")), "12/05/2007");  // "mm" is the month
}

// ---- Model file ----------------------------------------------------------------------------------

TEST(AsciiModelFile, WritesTwentyLinesAndReadsThemBack) {
    TempFolder tmp;
    AsciiModel m;
    // Every setting is moved away from its default before writing, so the equality at the end
    // proves that each one is written and read back, not just left at its default.
    m.operation = 2;
    m.fields[3] = AsciiField::Blank;
    m.fields[0] = AsciiField::Descrizione;
    m.dateLayout = kMonthNameLayout;
    m.tickerField = 4;
    m.create = false;
    m.alarmTests = false;
    m.extension = 2;
    m.delimiter = u';';
    m.tickerFromFileName = true;
    ASSERT_TRUE(writeAsciiModel(tmp.file("m.wie"), m).ok());
    const QByteArray text = test::readAll(tmp.file("m.wie"));
    // A model file is always 20 lines, each ending in CR LF.
    EXPECT_EQ(text.count("\r\n"), 20);
    EXPECT_TRUE(text.startsWith("2\r\nDescrizione Titolo\r\nPeriodo (verr\xC3\xA0 ignorato)\r\nData\r\n \r\n"));
    auto back = readAsciiModel(tmp.file("m.wie"));
    ASSERT_TRUE(back.ok()) << back.error().message;
    // Compares the whole model read back with the one written, so any setting that does not
    // survive the round trip fails here.
    EXPECT_EQ(*back, m);
}

// An older model of only 17 lines must still read. The settings it lacks (extension, delimiter and
// ticker-from-file-name, by this test) come from the `current` model passed as the second
// argument, while `dateLayout` comes from the file.
TEST(AsciiModelFile, AModelWithoutLines18To20KeepsTheCurrentSettings) {
    TempFolder tmp;
    AsciiModel written;
    written.dateLayout = 3;
    const QByteArray full = asciiModelText(written);
    // Splitting on '\n' leaves the '\r' at the end of each piece, so appending '\n' again below
    // rebuilds the CR LF ends.
    const QList<QByteArray> lines = full.split('\n');
    QByteArray seventeen;
    for (int i = 0; i < 17; ++i) seventeen += lines[i] + '\n';
    test::writeAll(tmp.file("old.wie"), seventeen);

    AsciiModel current;
    current.extension = 1;
    current.delimiter = u';';
    current.tickerFromFileName = true;
    auto read = readAsciiModel(tmp.file("old.wie"), current);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // `dateLayout` lies within the first 17 lines, so it comes from the file; the three checks
    // after it come from `current`.
    EXPECT_EQ(read->dateLayout, 3);
    EXPECT_EQ(read->extension, 1);
    EXPECT_EQ(read->delimiter, u';');
    EXPECT_TRUE(read->tickerFromFileName);
}

// Each case replaces one line of a default model with a text that no rule of that line accepts.
// The reader must refuse the file and quote the line as `riga N: "text"`, with N counted from 1.
TEST(AsciiModelFile, ALineThatMatchesNothingIsRefusedWithItsLine) {
    TempFolder tmp;
    struct Case {
        int line;
        QByteArray text;
    };
    const std::vector<Case> cases = {{1, "7"}, {5, "Prezzo"}, {13, "yyyy-mm-dd"}, {14, "Ticker 9"}, {16, "si"}, {19, "|"}};
    for (const Case& c : cases) {
        // `c.line - 1` turns the 1-based line number into the list index.
        QList<QByteArray> lines = asciiModelText({}).split('\n');
        // The whole piece is replaced, so its '\r' is added back to keep the CR LF end that the
        // other lines have.
        lines[c.line - 1] = c.text + '\r';
        test::writeAll(tmp.file("bad.wie"), lines.join('\n'));
        auto read = readAsciiModel(tmp.file("bad.wie"));
        ASSERT_FALSE(read.ok()) << c.line;
        EXPECT_NE(read.error().message.find("riga " + std::to_string(c.line) + ": \"" + c.text.toStdString() + "\""),
                  std::string::npos)
            << read.error().message;
    }
    // A file of only two lines is refused for its length, and the message gives the count it found
    // ("ha 2 righe").
    test::writeAll(tmp.file("short.wie"), "1\r\nTicker\r\n");
    auto shortModel = readAsciiModel(tmp.file("short.wie"));
    ASSERT_FALSE(shortModel.ok());
    EXPECT_NE(shortModel.error().message.find("ha 2 righe"), std::string::npos);
}

// The example line writes each field as its token and each `Blank` as a single space, with the
// delimiter after every field, the last one included. Here that is 11 fields and 11 semicolons:
// four named or blank fields, then seven " ;".
TEST(AsciiModelFile, TheExampleLineShowsTokensAndBlanks) {
    AsciiModel m;
    m.fields = {AsciiField::Ticker, AsciiField::Data, AsciiField::Blank, AsciiField::Chiusura, AsciiField::Blank,
                AsciiField::Blank, AsciiField::Blank, AsciiField::Blank, AsciiField::Blank, AsciiField::Blank,
                AsciiField::Blank};
    m.delimiter = u';';
    EXPECT_EQ(m.exampleLine(), "<ticker>;<date>; ;<close>; ; ; ; ; ; ; ;");
}

// ---- Reader and import ---------------------------------------------------------------------------

class AsciiImportTest : public ::testing::Test {
protected:
    // Each test gets a fresh in-memory archive with the data schema. The layout is set to
    // "dd/mm/yy" because the test lines put the day first.
    void SetUp() override {
        dbp = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(db()).ok());
        model.dateLayout = layoutIndex("dd/mm/yy");
    }
    // Reads `dbp` on every call, so after a test replaces the database the helpers below use the
    // new one.
    store::Database& db() { return *dbp; }

    // Writes the bytes into the temporary folder and returns the full path for the reader.
    QString write(const QString& name, const QByteArray& bytes) {
        test::writeAll(tmp.file(name), bytes);
        return tmp.file(name);
    }

    // Gives the RN of the security whose `Ticker1` equals the text, or 0 when there is none. Tests
    // use that 0 to show that a ticker was never created.
    std::int32_t rnOf(const QString& ticker1) {
        store::Statement st(db(), "SELECT RN FROM Titoli WHERE Ticker1 = ?1");
        st.bind(1, ticker1);
        return st.step() ? st.getInt(0) : 0;
    }

    // Reads every stored row of the ticker (the empty range `{}`). The `EXPECT_TRUE` records a
    // failed read without stopping the test.
    std::vector<store::ValueRow> values(const QString& ticker1) {
        std::vector<store::ValueRow> rows;
        EXPECT_TRUE(store::readValues(db(), rnOf(ticker1), {}, rows).ok());
        return rows;
    }

    // Dumps the chosen columns of `Titoli` and every column of `Valori` in a fixed order. Two
    // archive states can then be compared as plain text, so a change in any stored value shows up.
    QString snapshot() {
        QString out;
        for (const char* sql : {"SELECT RN, Nome, Paniere, Tipo, Ticker1, Aux1 FROM Titoli ORDER BY RN",
                                "SELECT * FROM Valori ORDER BY RNTitolo, Data"}) {
            store::Statement st(db(), sql);
            while (st.step()) {
                for (int c = 0; c < st.columnCount(); ++c) out += st.getText(c) + '|';
                out += '\n';
            }
        }
        return out;
    }

    TempFolder tmp;
    std::unique_ptr<store::Database> dbp;
    AsciiModel model;  // the default fields: Ticker,Periodo,Data,Ora,Apertura,Massimo,Minimo,Chiusura,Volume,O/I,Descrizione
};

// Shows the order in which missing prices are filled. A missing open comes from the low, else the
// high, else the close, else the previous line's close. High and low then come from the open, not
// from the close: "11,,,12" gives high 11 even though the close is 12.
TEST_F(AsciiImportTest, MissingPricesAreFilledFromTheOthers) {
    struct Case {
        const char* name;
        QByteArray prices;  // open,high,low,close
        float open, high, low, close;
    };
    // The second line of each file; the first (close 10) gives the previous close.
    const std::vector<Case> cases = {
        {"all there", "11,13,10.5,12", 11, 13, 10.5f, 12},
        {"only the close", ",,,12", 12, 12, 12, 12},
        {"open from the low", ",,9,", 9, 9, 9, 9},
        {"open from the high", ",14,,", 14, 14, 14, 14},
        {"open from the previous close", ",,,", 10, 10, 10, 10},
        {"low and high from the open", "11,,,12", 11, 11, 11, 12},
    };
    for (const Case& c : cases) {
        // The first line, with close 10, is there only to give the second line its previous close.
        const QString path = write("p.txt", "X,D,04/01/07,00:00,10,10,10,10,100,0,\r\nX,D,05/01/07,00:00," + c.prices +
                                                ",200,0,\r\n");
        auto read = readAsciiFile(path, model);
        ASSERT_TRUE(read.ok()) << c.name;
        ASSERT_EQ(read->rows.size(), 2u) << c.name;
        // `rows[1]` is the second line of the file, the one that varies from case to case.
        const store::ValueRow& r = read->rows[1].values;
        EXPECT_EQ(r.data, day(2007, 1, 5)) << c.name;
        EXPECT_FLOAT_EQ(r.apertura, c.open) << c.name;
        EXPECT_FLOAT_EQ(r.massimo, c.high) << c.name;
        EXPECT_FLOAT_EQ(r.minimo, c.low) << c.name;
        EXPECT_FLOAT_EQ(r.chiusura, c.close) << c.name;
    }
}

TEST_F(AsciiImportTest, TheChangeComesFromThePreviousLineOfTheSameTicker) {
    // 11 / 10 = +10 %; a new ticker starts at 0; 9.9 / 11 = -10 % only against X's own close.
    const QString path = write("c.txt", "X,D,04/01/07,,10,10,10,10,1,,\r\n"
                                        "X,D,05/01/07,,11,11,11,11,1,,\r\n"
                                        "Y,D,05/01/07,,50,50,50,50,1,,\r\n"
                                        "X,D,08/01/07,,9.9,9.9,9.9,9.9,1,,\r\n");
    auto read = readAsciiFile(path, model);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->rows.size(), 4u);
    // The first line of a file has no previous line, so its change is 0.
    EXPECT_EQ(read->rows[0].values.differenza, 0.0f);
    // 11 against the previous close 10 gives +10 %.
    EXPECT_NEAR(read->rows[1].values.differenza, 10.0f, 1e-4);
    EXPECT_EQ(read->rows[2].values.differenza, 0.0f);
    EXPECT_EQ(read->rows[3].values.differenza, 0.0f);  // the line before is Y's
}

TEST_F(AsciiImportTest, SkipRulesListTheLinesWithTheirNumbers) {
    const QString path = write("s.txt",
                               "<ticker>,<per>,<date>,<time>,<open>,<high>,<low>,<close>,<vol>,<o/i>,<name>\r\n"  // 1: silent
                               "Ticker,Per,Date,Time,Open,High,Low,Close,Vol,OI,Name\r\n"                         // 2: words
                               "X,D,05/01/07,,10,10,10,10,1,,\r\n"                                                // 3: taken
                               "\r\n"                                                                             // 4: blank, silent
                               "X,D,5/1/07,,10,10,10,10,1,,\r\n"                                                  // 5: short date
                               "X,D,06/01/07,,,,,,1,,\r\n"                                                        // 6: the previous close
                               "Z,D,06/01/07,,,,,,1,,\r\n"                                                        // 7: no price at all
                               "X,D,08/01/07,,1x,10,10,10,1,,\r\n"                                                // 8: letters
                               "X,D,09/01/07,,10,10,10,1e300,1,,\r\n"                                             // 9: no float holds it
                               "X,D,10/01/07,,10,10,10,10,1,,\n");                                                // 10: taken, LF end
    auto read = readAsciiFile(path, model);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_EQ(read->rows.size(), 3u);
    EXPECT_EQ(read->rows[0].line, 3);
    // Line 6 has no price: the previous line (5, skipped for its date) still gives its close 10.
    EXPECT_EQ(read->rows[1].line, 6);
    EXPECT_EQ(read->rows[1].values, (store::ValueRow{day(2007, 1, 6), 10, 10, 10, 10, 1, 0}));
    EXPECT_EQ(read->rows[2].line, 10);
    std::vector<int> lines;
    for (const SkippedLine& s : read->skipped) lines.push_back(s.line);
    // `skipped` keeps file order, so the reasons below are checked by their position in this list.
    EXPECT_EQ(lines, (std::vector<int>{2, 5, 7, 8, 9}));
    // Each reason quotes the field text that failed, in the reader's Italian messages.
    EXPECT_TRUE(read->skipped[0].reason.contains("\"Open\" non è un numero"));
    EXPECT_TRUE(read->skipped[1].reason.contains("\"5/1/07\" non si legge col Formato Data \"dd/mm/yy\""));
    EXPECT_TRUE(read->skipped[2].reason.contains("mancano la chiusura"));
    EXPECT_TRUE(read->skipped[3].reason.contains("\"1x\""));
    EXPECT_TRUE(read->skipped[4].reason.contains("fuori dai limiti"));
}

// With ';' as the delimiter, numbers use a comma for decimals and a dot for thousands: "1.234,5"
// reads as 1234.5. Quotes around fields are removed before reading.
TEST_F(AsciiImportTest, QuotesAreDroppedAndCommaDecimalsReadWithTheSemicolon) {
    model.delimiter = u';';
    const QString path = write("q.csv", "\"X\";\"D\";\"05/01/07\";;\"1.234,5\";;;\"1.240,25\";\"1000\";;\"Xa\"\r\n");
    auto read = readAsciiFile(path, model);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->rows.size(), 1u);
    EXPECT_EQ(read->rows[0].ticker, "X");
    EXPECT_EQ(read->rows[0].description, "Xa");
    // High and low are empty, so they take the open 1234.5. The change is 0 because this is the
    // only line.
    EXPECT_EQ(read->rows[0].values, (store::ValueRow{day(2007, 1, 5), 1234.5f, 1234.5f, 1234.5f, 1240.25f, 1000, 0}));

    // Text beyond ASCII: UTF-8 when it is valid, else Windows-1252, with CR, LF or CR LF line ends.
    for (const QByteArray& name : {QByteArray("Societ\xC3\xA0 \xE2\x82\xAC"), QByteArray("Societ\xE0 \x80")}) {
        // The three lines end in CR, LF and CR LF, and each end still counts as one line.
        const QString mixed = write("m.csv", "X;D;05/01/07;;1;1;1;1;1;;" + name + "\rX;D;08/01/07;;2;2;2;2;1;;" + name +
                                                 "\nX;D;09/01/07;;3;3;3;3;1;;" + name + "\r\n");
        auto text = readAsciiFile(mixed, model);
        ASSERT_TRUE(text.ok());
        ASSERT_EQ(text->rows.size(), 3u);
        // Both byte forms of the description decode to the same text, so the encoding is detected
        // per file.
        EXPECT_EQ(text->rows[2].description, QString::fromUtf8("Società €"));
        EXPECT_EQ(text->rows[2].line, 3);
        // 3 against the previous close 2 gives +50 %.
        EXPECT_NEAR(text->rows[2].values.differenza, 50.0f, 1e-4);
    }
}

// The file is named "ENI.TXT", and the ticker taken from the name drops the extension. Without the
// option only the line whose ticker field is empty falls back to "ENI". With `tickerFromFileName`
// both lines go to "ENI", and "AAA" is never created.
TEST_F(AsciiImportTest, TheTickerComesFromTheFileNameWhenAskedOrWhenTheFieldIsEmpty) {
    const QByteArray lines = "<ticker>,<per>,<date>,<time>,<open>,<high>,<low>,<close>,<vol>,<o/i>,<name>\r\n"
                             "AAA,D,04/01/07,,1,1,1,1,1,,\r\n,D,05/01/07,,2,2,2,2,1,,\r\n";
    const QString path = write("ENI.TXT", lines);
    auto asIs = readAsciiFile(path, model);
    ASSERT_TRUE(asIs.ok());
    EXPECT_EQ(asIs->rows[0].ticker, "AAA");
    EXPECT_EQ(asIs->rows[1].ticker, "ENI");
    model.tickerFromFileName = true;
    // `importAsciiFile` uses `readAsciiFile`'s rules and also writes to the archive and fills the
    // summary counters.
    const AsciiImportSummary s = importAsciiFile(db(), path, model);
    EXPECT_EQ(s.rowsWritten, 2);
    EXPECT_EQ(s.linesSkipped, 0);  // the header of tokens is still known for one
    EXPECT_EQ(s.securitiesCreated, 1);
    EXPECT_EQ(values("ENI").size(), 2u);
    EXPECT_EQ(rnOf("AAA"), 0);
}

// The existing security has ticker "enel", and the "ENEL" line finds it without regard to case, so
// it counts as updated. The two new tickers count as created.
TEST_F(AsciiImportTest, CreatesWithTheDescriptionAndFindsWithoutRegardToCase) {
    auto existing = store::CreateSecurity(db(), {"Enel", "TITOLO", "Milano", 1, "enel", {}});
    ASSERT_TRUE(existing.ok());
    const QString path = write("n.txt", "ENEL,D,04/01/07,,5,5,5,5,1,,Enel SpA\r\n"
                                        "NEW,D,04/01/07,,7,7,7,7,1,, Nuova Srl \r\n"
                                        "BARE,D,04/01/07,,7,7,7,7,1,,\r\n");
    const AsciiImportSummary s = importAsciiFile(db(), path, model);
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(s.securitiesCreated, 2);
    EXPECT_EQ(s.securitiesUpdated, 1);
    store::Statement st(db(), "SELECT Nome, Paniere, Tipo, Aux1, GGBaseADX FROM Titoli WHERE Ticker1 = 'NEW'");
    ASSERT_TRUE(st.step());
    // The description is trimmed: " Nuova Srl " is stored as "Nuova Srl".
    EXPECT_EQ(st.getText(0), "Nuova Srl");
    // A created security takes fixed defaults for group, type, `Aux1` and `GGBaseADX`.
    EXPECT_EQ(st.getText(1), "Titoli Importati");
    EXPECT_EQ(st.getText(2), "TITOLO");
    EXPECT_EQ(st.getText(3), "Analisi Candlestick 6 Mesi");
    EXPECT_EQ(st.getInt(4), 14);
    store::Statement bare(db(), "SELECT Nome FROM Titoli WHERE Ticker1 = 'BARE'");
    ASSERT_TRUE(bare.step());
    // With an empty description, the ticker becomes the name.
    EXPECT_EQ(bare.getText(0), "BARE");
    EXPECT_EQ(values("enel").size(), 1u);
}

// With `create` off, the three lines of an unknown ticker become a single skipped entry that gives
// their range. Because nothing was written, the file is also listed in `emptyFiles`.
TEST_F(AsciiImportTest, WithoutCreationTheUnknownTickersAreReportedOnceWithTheirLines) {
    model.create = false;
    const QString path = write("u.txt", "ZZZ,D,04/01/07,,5,5,5,5,1,,\r\nZZZ,D,05/01/07,,5,5,5,5,1,,\r\n"
                                        "ZZZ,D,08/01/07,,5,5,5,5,1,,\r\n");
    const AsciiImportSummary s = importAsciiFile(db(), path, model);
    EXPECT_EQ(s.rowsWritten, 0);
    EXPECT_EQ(s.linesSkipped, 3);
    ASSERT_EQ(s.skipped.size(), 1u);
    EXPECT_NE(s.skipped[0].where.find("righe da 1 a 3"), std::string::npos);
    ASSERT_EQ(s.emptyFiles.size(), 1u);
    EXPECT_FALSE(s.complete());
    // The report text states that no security was updated.
    EXPECT_TRUE(s.reportLines().join('\n').contains("nessun Titolo è stato aggiornato !!!"));
    EXPECT_EQ(rnOf("ZZZ"), 0);
}

// The same file imported twice reports the same 3 rows written, now as an update, and leaves the
// snapshot unchanged. The last line has no line end and is still taken, because all its fields are
// there.
TEST_F(AsciiImportTest, TheSameFileTwiceChangesNothingAndAKnownDayKeepsItsChangeAndVolume) {
    const QString path = write("t.txt", "X,D,04/01/07,,10,10,10,10,100,,\r\nX,D,05/01/07,,11,11,11,11,200,,\r\n"
                                        "X,D,08/01/07,,12,12,12,12,300,,");  // the last line without its line end
    AsciiImportSummary first = importAsciiFile(db(), path, model);
    ASSERT_EQ(first.rowsWritten, 3);
    const QString once = snapshot();
    AsciiImportSummary second = importAsciiFile(db(), path, model);
    EXPECT_EQ(second.rowsWritten, 3);
    EXPECT_EQ(second.securitiesCreated, 0);
    EXPECT_EQ(second.securitiesUpdated, 1);
    EXPECT_EQ(snapshot(), once);

    // A file with only 05/01 (change 0, volume 0): the stored change and volume stay.
    const QString alone = write("a.txt", "X,D,05/01/07,,11.5,11.5,11.5,11.5,0,,\r\n");
    // On a day already stored, a volume of 0 and a change of 0 are treated as not given: the close
    // changes to 11.5, while the stored volume 200 and change +10 % stay.
    ASSERT_EQ(importAsciiFile(db(), alone, model).rowsWritten, 1);
    const std::vector<store::ValueRow> rows = values("X");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FLOAT_EQ(rows[1].chiusura, 11.5f);
    EXPECT_FLOAT_EQ(rows[1].volume, 200);
    EXPECT_NEAR(rows[1].differenza, 10.0f, 1e-4);
}

// A file that fails is rejected as a whole: none of its lines are written, not even the complete
// ones before the bad one. The first import gives the archive content to compare against.
TEST_F(AsciiImportTest, TruncatedAndBinaryFilesLeaveTheArchiveAsItWas) {
    ASSERT_EQ(importAsciiFile(db(), write("base.txt", "X,D,04/01/07,,10,10,10,10,100,,\r\n"), model).rowsWritten, 1);
    const QString before = snapshot();
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // A last line that stops before all its fields is reported as cut at its own line number. A
    // byte zero marks the file as binary.
    const std::vector<Case> cases = {
        {"cut in a field", "X,D,05/01/07,,11,11,11,11,1,,\r\nY,D,05/01/07,,1,1,1,1,1,,\r\nX,D,08/0", "troncato alla riga 3"},
        {"cut after a delimiter", "X,D,05/01/07,,11,11,11,11,1,,\r\nX,D,08/01/07,,12,", "troncato alla riga 2"},
        {"a lone cut line", "X,D,05/0", "troncato alla riga 1"},
        {"binary", QByteArray("X,D,05/01/07,,11,11,11,11,1,,\r\n\x7f" "ELF\x02\x01\x00\x00\xff\xfe", 46), "byte nullo alla riga 2"},
    };
    for (const Case& c : cases) {
        const AsciiImportSummary s = importAsciiFile(db(), write("bad.txt", c.bytes), model);
        EXPECT_EQ(s.filesFailed, 1) << c.name;
        EXPECT_EQ(s.rowsWritten, 0) << c.name;
        ASSERT_EQ(s.failures.size(), 1u) << c.name;
        EXPECT_NE(s.failures[0].reason.find(c.message), std::string::npos) << c.name << ": " << s.failures[0].reason;
        // `where` names the file and the line.
        EXPECT_NE(s.failures[0].where.find("bad.txt, riga"), std::string::npos) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    // A file of many: the others are imported all the same.
    const AsciiImportSummary many = importAsciiFiles(
        db(), {write("bad.txt", "X,D,05/0"), write("good.txt", "X,D,05/01/07,,11,11,11,11,1,,\r\n")}, model);
    // `files` counts only the files that were imported, so one good file and one failed file give
    // 1 and 1.
    EXPECT_EQ(many.files, 1);
    EXPECT_EQ(many.filesFailed, 1);
    EXPECT_EQ(many.rowsWritten, 1);
}

// A file that does not exist fails, and the reason names it.
TEST_F(AsciiImportTest, AFileThatCannotBeOpenedIsNamed) {
    const AsciiImportSummary s = importAsciiFile(db(), tmp.file("manca.txt"), model);
    EXPECT_EQ(s.filesFailed, 1);
    // The failure is reported in the summary; it does not stop the import of other files.
    EXPECT_NE(s.failures[0].reason.find("manca.txt"), std::string::npos);
}

// ---- Export --------------------------------------------------------------------------------------

TEST_F(AsciiImportTest, ExportWritesTheHeaderOfTokensAndTheChosenFieldsOnly) {
    // Two rows are imported first so that the export has something to read.
    const QString src = write("e.txt", "EXP,D,04/01/07,,10,10.5,9.75,10.25,1500,,Esempio\r\n"
                                       "EXP,D,05/01/07,,10.25,11,10,10.75,0,,\r\n");
    ASSERT_EQ(importAsciiFile(db(), src, model).rowsWritten, 2);
    AsciiModel out;
    out.fields = {AsciiField::Ticker, AsciiField::Data, AsciiField::Chiusura, AsciiField::Blank, AsciiField::Volume,
                  AsciiField::Blank, AsciiField::Blank, AsciiField::Blank, AsciiField::Blank, AsciiField::Blank,
                  AsciiField::Blank};
    out.delimiter = u';';
    out.dateLayout = layoutIndex("yyyymmdd");
    // The exported fields stop at the first `Blank`: `Volume`, which comes after it, is neither in
    // the header nor in the rows.
    EXPECT_EQ(asciiHeaderLine(out), "<ticker>;<date>;<close>");
    auto set = store::exportSecurity(db(), rnOf("EXP"));
    ASSERT_TRUE(set.ok());
    auto done = exportAscii(db(), *set, {}, out, tmp.file("out.prn"));
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(done->rows, 2);
    // The header line comes first, every line ends in CR LF, the date follows `yyyymmdd`, and
    // prices are written with four decimals.
    EXPECT_EQ(test::readAll(tmp.file("out.prn")),
              "<ticker>;<date>;<close>\r\nEXP;20070104;10.2500\r\nEXP;20070105;10.7500\r\n");

    // Every field kind with its export value.
    const QString all = asciiExportLine(AsciiModel{}, set->front(), values("EXP").front());
    // With the default model all eleven fields are written. The date uses the default month-first
    // two-digit layout, the time is "00:00", the O/I is 0 without decimals, and the description is
    // taken from the security.
    EXPECT_EQ(all, "EXP,D,01/04/07,00:00,10.0000,10.5000,9.7500,10.2500,1500.0000,0,Esempio");

    // A range with no rows writes no file.
    auto none = exportAscii(db(), *set, {day(2010, 1, 1), day(2010, 12, 31)}, out, tmp.file("none.prn"));
    // A range that selects no rows is an error, and no file is created.
    EXPECT_FALSE(none.ok());
    EXPECT_FALSE(QFile::exists(tmp.file("none.prn")));
}

TEST_F(AsciiImportTest, AnExportedGroupImportsBackIntoAnEmptyArchiveWithTheSameValues) {
    const QString src = write("g.txt", "AAA,D,04/01/07,,10,10.5,9.75,10.25,1500,,Alfa\r\n"
                                       "AAA,D,05/01/07,,10.25,11,10,10.75,10,,\r\n"
                                       "BBB,D,05/01/07,,3,3.5,2.5,3.25,7,,Beta\r\n");
    ASSERT_EQ(importAsciiFile(db(), src, model).rowsWritten, 3);
    // The group name is matched without regard to case and leading blanks, so " titoli importati"
    // finds the group that the import created.
    auto group = store::exportPaniere(db(), " titoli importati");
    ASSERT_TRUE(group.ok());
    ASSERT_EQ(group->size(), 2u);
    // The '/' in the group name becomes '-', and the default model gives the ".PRN" extension.
    EXPECT_EQ(asciiExportFileName("Titoli Importati/Estero", model), "Titoli Importati-Estero.PRN");
    ASSERT_TRUE(exportAscii(db(), *group, {}, model, tmp.file("g.prn")).ok());

    const std::vector<store::ValueRow> a = values("AAA"), b = values("BBB");
    // Replaces the archive with an empty one; `db()` follows the new pointer, so the import below
    // fills the new archive.
    dbp = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
    ASSERT_TRUE(store::createDataSchema(db()).ok());
    const AsciiImportSummary s = importAsciiFile(db(), tmp.file("g.prn"), model);
    EXPECT_EQ(s.rowsWritten, 3);
    // `linesSkipped` stays 0 because the token header of the exported file is not counted as a
    // skipped line.
    EXPECT_EQ(s.linesSkipped, 0);  // the header of tokens is passed over
    // The whole stored rows must match, change and volume included, so export and import lose
    // nothing between them.
    EXPECT_EQ(values("AAA"), a);
    EXPECT_EQ(values("BBB"), b);
}

}  // namespace
