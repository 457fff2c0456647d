// The downloads without the network: page lines in the four layouts, the error page, the timer's
// cyclic window, weekdays and daily launch, the history request and history files, and the writes.

#include "acquisition/download.h"
#include "base/dates.h"
#include "store/schema.h"
#include "store/securities.h"
#include "store/values.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kalviren;
using namespace kalviren::acquisition;

namespace {

// A fixed "today" makes the N/A dates and the weekday checks give the same result on every run.
const QDate kToday(2026, 12, 11);  // a Friday

// A delimiter right after another does not make an empty field: it becomes the first character of
// the next field, so "a;;b" splits as "a" and ";b". `filledFieldCount` counts only the fields that
// are not empty: "a,b," gives three fields, two of them filled.
TEST(SplitFields, DelimiterAfterDelimiterIsText) {
    struct Case {
        const char* name;
        QString line;
        QChar delimiter;
        QStringList fields;
        int filled;
    };
    const std::vector<Case> cases = {
        {"a;;b", "a;;b", ';', {"a", ";b"}, 2},
        {"plain", "a;b;c", ';', {"a", "b", "c"}, 3},
        {"trailing", "a,b,", ',', {"a", "b", ""}, 2},
        {"triple", "a,,,b", ',', {"a", ",,b"}, 2},
        {"other delimiter is text", "a;b,c", ',', {"a;b", "c"}, 2},
    };
    for (const Case& c : cases) {
        const QStringList f = SplitFields(c.line, c.delimiter);
        EXPECT_EQ(f, c.fields) << c.name;
        EXPECT_EQ(filledFieldCount(f), c.filled) << c.name;
    }
    // At most twenty fields: the twenty-first and later are dropped.
    QStringList many;
    // Twenty-five fields go in, and only the first twenty come back.
    for (int i = 1; i <= 25; ++i) many << QString::number(i);
    const QStringList f = SplitFields(many.join(u','), u',');
    ASSERT_EQ(f.size(), 20);
    EXPECT_EQ(f.last(), "20");
}

// The delimiter and the field count choose the layout. ',' pages read the date month first and use
// a dot for decimals. ';' pages read it day first and use a comma for decimals. Ten fields instead
// of nine move the date one position later.
TEST(QuoteLine, FourLayoutsAndTheirDates) {
    struct Case {
        const char* name;
        QString line;
        QDate date;
        float close, open, high, low, volume, differenza;
    };
    // Differenza = close / (close - change) * 100 - 100: 10.5 / 10 -> 5; 22 / 20 -> 10; 9 / 10 -> -10.
    const std::vector<Case> cases = {
        {"',' nine, month first", "\"ENI.MI\",10.5,\"6/29/2007\",\"17:35\",+0.5,10.2,10.6,10.1,123400",
         QDate(2007, 6, 29), 10.5f, 10.2f, 10.6f, 10.1f, 123400, 5},
        {"',' ten, month first", "ENI.MI,22,x,1/2/2008,17:35,+2,21,23,20.5,1000", QDate(2008, 1, 2), 22, 21, 23, 20.5f,
         1000, 10},
        {"';' nine, day first", "ENI.MI;9;x;1/2/2008;-1;9,5;9,8;8,9;1000", QDate(2008, 2, 1), 9, 9.5f, 9.8f, 8.9f,
         1000, -10},
        {"';' ten, day first", "ENI.MI;10,5;x;y;29/06/07;0,5;10,2;10,6;10,1;500", QDate(2007, 6, 29), 10.5f, 10.2f,
         10.6f, 10.1f, 500, 5},
        {"N/A date is today", "ENI.MI,10.5,N/A,17:35,0,N/A,N/A,N/A,N/A", kToday, 10.5f, 0, 0, 0, 0, 0},
    };
    // The ticker is the first field in all four layouts.
    for (const Case& c : cases) {
        const auto q = parseQuoteLine(c.line, kToday);
        ASSERT_TRUE(q) << c.name;
        EXPECT_EQ(q->ticker, "ENI.MI") << c.name;
        EXPECT_EQ(q->date, c.date) << c.name;
        EXPECT_FLOAT_EQ(q->close, c.close) << c.name;
        EXPECT_FLOAT_EQ(q->open, c.open) << c.name;
        EXPECT_FLOAT_EQ(q->high, c.high) << c.name;
        EXPECT_FLOAT_EQ(q->low, c.low) << c.name;
        EXPECT_FLOAT_EQ(q->volume, c.volume) << c.name;
        EXPECT_NEAR(q->differenza, c.differenza, 1e-4) << c.name;
    }
}

// Only nine or ten fields are accepted. A zero or non-numeric close and a date that is invalid in
// the page's order all yield no quote.
TEST(QuoteLine, LinesThatGiveNothing) {
    const std::vector<std::pair<const char*, QString>> cases = {
        {"eight fields", "ENI.MI,10.5,6/29/2007,17:35,+0.5,10.2,10.6,10.1"},
        {"eleven fields", "ENI.MI,10.5,x,y,6/29/2007,17:35,+0.5,10.2,10.6,10.1,5"},
        {"zero close", "ENI.MI,0,6/29/2007,17:35,+0.5,10.2,10.6,10.1,1"},
        {"close not a number", "ENI.MI,N/A,6/29/2007,17:35,+0.5,10.2,10.6,10.1,1"},
        {"month 13 on a ',' page", "ENI.MI,10.5,13/29/2007,17:35,+0.5,10.2,10.6,10.1,1"},
        {"day 31 of June on a ';' page", "ENI.MI;10,5;x;31/06/2007;0;1;1;1;1"},
        {"letters for a date", "ENI.MI,10.5,ieri,17:35,+0.5,10.2,10.6,10.1,1"},
        {"empty line", ""},
    };
    // Each case must give an empty result, not a quote with zeros.
    for (const auto& [name, line] : cases) EXPECT_FALSE(parseQuoteLine(line, kToday)) << name;
}

TEST(QuoteLine, DifferenzaEdges) {
    // The previous close is 10.5 - 0.5 = 10, and 10.5 / 10 gives +5.
    EXPECT_FLOAT_EQ(differenzaFromChange(10.5f, 0.5f), 5.0f);
    // When close minus change is 0 there is nothing to divide by, and the result is 0.
    EXPECT_EQ(differenzaFromChange(2.0f, 2.0f), 0.0f);  // close - change = 0
    EXPECT_NEAR(differenzaFromChange(4.0f, -1.0f), -20.0f, 1e-5);  // 4 / 5 * 100 - 100
}

// A page of 49 bytes or fewer, an empty one included, counts as an error page.
TEST(ErrorPage, FortyNineBytesOrFewer) {
    EXPECT_TRUE(isErrorPage(0));
    EXPECT_TRUE(isErrorPage(49));
    EXPECT_FALSE(isErrorPage(50));
    EXPECT_EQ(pageErrorText("B_SPMIB.TXT"), "Errore nello scaricamento della Pagina B_SPMIB.TXT !!!");
    const QString longAddress = "http://127.0.0.1/" + QString(100, u'x');
    EXPECT_EQ(pageStatusText("http://h/p"), "http://h/p ...");
    // A long address is shown as " ... " followed by its last 85 characters; a short one is shown
    // whole, followed by " ...".
    EXPECT_EQ(pageStatusText(longAddress), " ... " + longAddress.right(85));
}

// Only the last part of a path is kept, and ".." becomes "_", so a name taken from a page cannot
// point outside the download folder.
TEST(SafeLocalFileName, NeverLeavesTheFolder) {
    EXPECT_EQ(safeLocalFileName("B_SPMIB.TXT"), "B_SPMIB.TXT");
    EXPECT_EQ(safeLocalFileName("../../etc/passwd"), "passwd");
    EXPECT_EQ(safeLocalFileName(".."), "_");
    EXPECT_EQ(historyFileName("ENI.MI"), "Storico_ENI.MI.TXT");
    // History file names go through the same filter between "Storico_" and ".TXT"; the test
    // expects "../x*?" to give "x+_".
    EXPECT_EQ(historyFileName("../x*?"), "Storico_x+_.TXT");
}

// ---- Timer ------------------------------------------------------------------------------------------

QDateTime at(QDate d, const char* hhmm) { return QDateTime(d, QTime::fromString(hhmm, "HH:mm:ss")); }

// An empty text gives the default settings. The eight comma-separated fields are, in order: window
// limit, window start, window end, weekdays only, at startup, funds, timed launch and launch time.
TEST(Buy1, RoundTripAndDefaults) {
    const CyclicSettings empty = parseBuy1("");
    EXPECT_FALSE(empty.limitWindow);
    EXPECT_EQ(empty.windowFrom, "09:55");
    EXPECT_EQ(empty.windowTo, "17:50");
    EXPECT_EQ(empty.launchAt, "17:55");
    const QString text = "1,09:55,17:50,1,0,1,1,17:55";
    const CyclicSettings s = parseBuy1(text);
    EXPECT_TRUE(s.limitWindow && s.weekdaysOnly && s.funds && s.timedLaunch);
    EXPECT_FALSE(s.atStartup);
    // Writing the parsed settings gives back the original text.
    EXPECT_EQ(buy1Text(s), text);
}

// The start and end of the window are both inside it. A window time that does not read in "HH:mm"
// form blocks the cyclic run.
TEST(UpdateTimer, CyclicWindowAndWeekdays) {
    const QDate friday = kToday, saturday = kToday.addDays(1);
    struct Case {
        const char* name;
        QString buy1;
        QDateTime now;
        bool runs;
    };
    // The last run is 08:00 of the same day; the interval 10 minutes.
    const std::vector<Case> cases = {
        {"no limits", "0,09:55,17:50,0,0,0,0,17:55", at(friday, "18:00:00"), true},
        {"after the window", "1,09:55,17:50,0,0,0,0,17:55", at(friday, "18:00:00"), false},
        {"window start included", "1,09:55,17:50,0,0,0,0,17:55", at(friday, "09:55:00"), true},
        {"window end included", "1,09:55,17:50,0,0,0,0,17:55", at(friday, "17:50:00"), true},
        {"before the window", "1,09:55,17:50,0,0,0,0,17:55", at(friday, "09:54:59"), false},
        {"weekdays only, Saturday", "0,09:55,17:50,1,0,0,0,17:55", at(saturday, "12:00:00"), false},
        {"weekdays only, Friday", "0,09:55,17:50,1,0,0,0,17:55", at(friday, "12:00:00"), true},
        {"any day, Saturday", "0,09:55,17:50,0,0,0,0,17:55", at(saturday, "12:00:00"), true},
        {"window time unreadable", "1,9.55,17:50,0,0,0,0,17:55", at(friday, "12:00:00"), false},
    };
    for (const Case& c : cases) {
        // The last run is 08:00 of the same day, so the 10-minute interval has already passed in
        // every case and only the window and weekday rules decide.
        UpdateTimer timer(QDateTime(c.now.date(), QTime(8, 0)));
        EXPECT_EQ(timer.tick(c.now, parseBuy1(c.buy1), 10).cyclic, c.runs) << c.name;
    }
}

// The interval must be exceeded, not just reached. A run moves `lastRun` to the tick's time, so
// the next interval counts from 10:05:10.
TEST(UpdateTimer, CyclicIntervalCountsFromTheLastRun) {
    const CyclicSettings s = parseBuy1("");
    UpdateTimer timer(at(kToday, "10:00:00"));
    EXPECT_FALSE(timer.tick(at(kToday, "10:05:00"), s, 5).cyclic) << "exactly five minutes is not more";
    EXPECT_TRUE(timer.tick(at(kToday, "10:05:10"), s, 5).cyclic);
    EXPECT_EQ(timer.lastRun(), at(kToday, "10:05:10"));
    EXPECT_FALSE(timer.tick(at(kToday, "10:05:20"), s, 5).cyclic);
    // 10:10:20 is 5 minutes 10 seconds after the last run.
    EXPECT_TRUE(timer.tick(at(kToday, "10:10:20"), s, 5).cyclic);
}

// The timed launch fires only once in its minute, even though the timer ticks six times in it.
// `timedFunds` follows the funds setting.
TEST(UpdateTimer, TimedLaunchRunsOnceInItsMinute) {
    const CyclicSettings s = parseBuy1("0,09:55,17:50,0,0,1,1,17:55");
    UpdateTimer timer(at(kToday, "08:00:00"));
    int launches = 0;
    for (int sec = 0; sec < 60; sec += 10) {  // the six ticks of 17:55
        const auto due = timer.tick(QDateTime(kToday, QTime(17, 55, sec)), s, 1000);
        if (due.timed) {
            ++launches;
            EXPECT_TRUE(due.timedFunds);
        }
    }
    EXPECT_EQ(launches, 1);
    EXPECT_FALSE(timer.tick(QDateTime(kToday, QTime(17, 56)), s, 1000).timed);
    // Three days after Friday is Monday, and the launch fires again.
    EXPECT_TRUE(timer.tick(QDateTime(kToday.addDays(3), QTime(17, 55)), s, 1000).timed) << "next Monday";
    UpdateTimer weekend(at(kToday, "08:00:00"));
    // These settings have weekdays-only off, yet the timed launch still skips Saturday.
    EXPECT_FALSE(weekend.tick(QDateTime(kToday.addDays(1), QTime(17, 55)), s, 1000).timed) << "Saturday";
    const CyclicSettings off = parseBuy1("0,09:55,17:50,0,0,1,0,17:55");
    // With the timed launch off, nothing fires at the launch time.
    EXPECT_FALSE(UpdateTimer(at(kToday, "08:00:00")).tick(QDateTime(kToday, QTime(17, 55)), off, 1000).timed);
}

// ---- History ----------------------------------------------------------------------------------------

TEST(History, RequestParameters) {
    // Months are sent counted from zero (March gives a=2, December gives d=11), and years are
    // always four digits (999 gives 0999).
    EXPECT_EQ(historyQuery("ENI.MI", QDate(2002, 3, 5), QDate(2007, 12, 28)).toStdString(),
              "s=ENI.MI&a=2&b=5&c=2002&d=11&e=28&f=2007&g=d.csv");
    // A ticker read from a page reaches the address percent-encoded: it cannot add a parameter.
    EXPECT_EQ(historyQuery("^MIB&x=1", QDate(999, 1, 1), QDate(2000, 1, 31)).toStdString(),
              "s=%5EMIB%26x%3D1&a=0&b=1&c=0999&d=0&e=31&f=2000&g=d.csv");
    // The query is appended to the base address, and the space in the ticker is sent as %20.
    const QUrl url = historyUrl(QUrl("http://127.0.0.1:8080/table.csv"), "A B", QDate(2002, 3, 5), QDate(2007, 12, 28));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(),
              "http://127.0.0.1:8080/table.csv?s=A%20B&a=2&b=5&c=2002&d=11&e=28&f=2007&g=d.csv");
}

// History lines can use ',' or ';', a quoted date, an English or Italian month name, and two- or
// four-digit years. N/A stands for today. Only lines with a readable close but an unreadable date
// go to `skippedLines`, as 1-based numbers (5 and 6). The header and the zero-close line are
// dropped without being listed.
TEST(History, FileLines) {
    const QStringList lines = {
        "Date,Open,High,Low,Close,Volume,Adj Close",  // header: close is not a number
        "28-Dec-07,10.1,10.9,9.9,10.5,1200,10.5",
        "\"27-DIC-2007\";9,9;10;9,8;9,95;0",
        "N/A,1,1,1,2,3,2",
        "30-Feb-07,1,1,1,2,3,2",  // no such day: skipped, never filed elsewhere
        "yesterday,1,1,1,2,3,2",
        "26-Dec-07,0,0,0,0,0,0",  // zero close: passed over
    };
    const HistoryFile h = parseHistoryLines(lines, kToday);
    ASSERT_EQ(h.rows.size(), 3u);
    EXPECT_EQ(h.rows[0], (store::ValueRow{base::toDaySerial(QDate(2007, 12, 28)), 10.1f, 10.9f, 9.9f, 10.5f, 1200, 0}));
    // The ';' line has six fields, so the volume is 0.
    EXPECT_EQ(h.rows[1], (store::ValueRow{base::toDaySerial(QDate(2007, 12, 27)), 9.9f, 10, 9.8f, 9.95f, 0, 0}));
    // The N/A line is stored on `kToday`.
    EXPECT_EQ(h.rows[2].data, base::toDaySerial(kToday));
    EXPECT_EQ(h.skippedLines, (std::vector<int>{5, 6}));
}

// The token header and the line with an empty ticker are dropped. The change comes from the line
// before only when it has the same ticker: ENI's 12 against 10 gives +20. Zero prices are filled
// from the close: ENI's open, high and low become 12, and ISP's open becomes 4 while its high
// stays 5.
TEST(RealTime, LinesChangesAndMissingPrices) {
    const QStringList lines = {
        "<ticker>,x,06/29/07,1,1,1,1,1",
        ",x,06/29/07,1,1,1,1,1",
        "ENI,x,06/28/07,9,9.5,8.5,10,100",
        "ENI,x,06/29/07,0,0,0,12,200",   // change from the line before: 12 / 10 -> 20
        "ISP,x,06/29/07,0,5,0,4,300",    // another ticker: no change; open from the close
        "ISP,x,13/29/07,1,1,1,1,1",      // month 13: skipped
        "MIB-30,x,06/29/07,1,1,1,1,250000000",
    };
    const auto q = parseRealTimeLines(lines);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].date, QDate(2007, 6, 28));
    EXPECT_EQ(q[0].differenza, 0.0f);
    EXPECT_NEAR(q[1].differenza, 20.0f, 1e-4);
    EXPECT_FLOAT_EQ(q[1].open, 12);
    EXPECT_FLOAT_EQ(q[1].low, 12);
    EXPECT_FLOAT_EQ(q[1].high, 12);
    EXPECT_EQ(q[2].differenza, 0.0f);
    EXPECT_FLOAT_EQ(q[2].open, 4);
    EXPECT_FLOAT_EQ(q[2].high, 5);
    EXPECT_FLOAT_EQ(q[3].volume, 2500);
}

// ---- Archive ----------------------------------------------------------------------------------------

class DownloadStoreTest : public ::testing::Test {
protected:
    // `db` is opened in memory when the fixture is built, and the schema is added before each
    // test.
    void SetUp() override { ASSERT_TRUE(store::createDataSchema(db).ok()); }

    // Reads the one day as a range from that day to itself. When no row is stored it returns a
    // default `ValueRow`.
    store::ValueRow row(std::int32_t rn, QDate d) {
        std::vector<store::ValueRow> rows;
        EXPECT_TRUE(store::readValues(db, rn, {base::toDaySerial(d), base::toDaySerial(d)}, rows).ok());
        return rows.empty() ? store::ValueRow{} : rows.front();
    }

    // Returns the first column of the first row. The `EXPECT_TRUE` flags a query that returns no
    // row.
    QString text(const std::string& sql) {
        store::Statement st(db, sql);
        EXPECT_TRUE(st.step());
        return st.getText(0);
    }

    store::Database db{":memory:", store::OpenMode::Create};
};

// The names map pads the name to 30 characters and then gives the quote code. A new security takes
// its name "ENI" from the map and stores the quote code in `Ticker3`. The "bad line" is ignored,
// so only one quote is counted.
TEST_F(DownloadStoreTest, PageCreatesWritesAndKeepsWhatThePageLacks) {
    app::TickerMap names;
    names.appendLines({QString("ENI").leftJustified(30) + "ENI.MI"});  // name, then quote code
    // The options carry the group that new securities join, whether to create them, the names map
    // and the day used for N/A dates.
    PageImportOptions o{"S&P/MIB", true, &names, kToday};
    auto first = ImportQuotePage(db, {"ENI.MI,10.5,6/29/2007,17:35,+0.5,10.2,10.6,10.1,1000", "bad line"}, o);
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first->quotes, 1);
    EXPECT_EQ(first->created, 1);
    ASSERT_EQ(first->securities.size(), 1u);
    const std::int32_t rn = first->securities[0].rn;
    EXPECT_EQ(text("SELECT Nome || '|' || Paniere || '|' || Tipo || '|' || Ticker3 || '|' || Aux1 FROM Titoli").toStdString(),
              "ENI|S&P/MIB|TITOLO|ENI.MI|Analisi Candlestick 6 Mesi");
    EXPECT_EQ(row(rn, QDate(2007, 6, 29)),
              (store::ValueRow{base::toDaySerial(QDate(2007, 6, 29)), 10.2f, 10.6f, 10.1f, 10.5f, 1000, 5}));

    // The same day again, with volume 0 and no change: the close is overwritten, the rest kept.
    auto again = ImportQuotePage(db, {"eni.mi,11,6/29/2007,17:40,0,0,0,0,0"}, o);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->created, 0);
    ASSERT_EQ(again->securities.size(), 1u);
    EXPECT_EQ(again->securities[0].name, "ENI") << "an existing security is named as the archive names it";
    EXPECT_EQ(row(rn, QDate(2007, 6, 29)),
              (store::ValueRow{base::toDaySerial(QDate(2007, 6, 29)), 10.2f, 10.6f, 10.1f, 11, 1000, 5}));

    // A new day with zeros: the open becomes the close, high and low the open.
    ASSERT_TRUE(ImportQuotePage(db, {"ENI.MI,12,7/2/2007,17:40,0,0,0,0,0"}, o).ok());
    // On a day not yet stored, the zeros are filled from the close, and the volume and change stay
    // 0.
    EXPECT_EQ(row(rn, QDate(2007, 7, 2)), (store::ValueRow{base::toDaySerial(QDate(2007, 7, 2)), 12, 12, 12, 12, 0, 0}));

    // Without creation a ticker the archive lacks is counted and left out.
    o.create = false;
    auto unknown = ImportQuotePage(db, {"XYZ.MI,1,6/29/2007,17:35,0,1,1,1,1"}, o);
    ASSERT_TRUE(unknown.ok());
    EXPECT_EQ(unknown->unknown, 1);
    // The unknown ticker is counted, and `Titoli` still holds only ENI.
    EXPECT_EQ(text("SELECT COUNT(*) FROM Titoli").toStdString(), "1");
}

// On a day already stored, the history row's zeros keep the stored open, high, low, volume and
// change, and only the close becomes 10.5. On a new day the gaps are filled: the open comes from
// the close 10, the high 11 is kept, and the low comes from the open.
TEST_F(DownloadStoreTest, HistoryKeepsTheStoredChangeAndFillsNewDays) {
    auto rn = store::CreateSecurity(db, {"ENI", "TITOLO", "S&P/MIB", 3, "ENI.MI", ""});
    ASSERT_TRUE(rn.ok());
    const QDate d(2007, 12, 28);
    // Stores a full row first, so that the import below has values it must keep.
    ASSERT_TRUE(store::ValueWriter(db).upsert(*rn, {base::toDaySerial(d), 1, 2, 0.5f, 1.5f, 100, 3}).ok());
    const HistoryFile h = parseHistoryLines({"28-Dec-07,0,0,0,10.5,0", "27-Dec-07,0,11,0,10,0"}, kToday);
    auto n = ImportHistory(db, *rn, h.rows);
    ASSERT_TRUE(n.ok());
    // Both history rows count as written: the one merged into an existing day and the new one.
    EXPECT_EQ(*n, 2);
    EXPECT_EQ(row(*rn, d), (store::ValueRow{base::toDaySerial(d), 1, 2, 0.5f, 10.5f, 100, 3}));
    EXPECT_EQ(row(*rn, d.addDays(-1)), (store::ValueRow{base::toDaySerial(d.addDays(-1)), 10, 11, 10, 10, 0, 0}));
}

}  // namespace
