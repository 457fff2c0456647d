// Returns of open lots (one security and the whole portfolio) and the operations export with its
// buy/sell cycle walk.

#include "base/dates.h"
#include "portfolio/returns.h"
#include "store/schema.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::portfolio;
using namespace kalviren::store;

namespace {

// Turns a calendar day into the serial stored in the Data columns, so the rows inserted below
// carry the same day numbers the store reads back.
std::int64_t day(int y, int m, int d) { return base::toDaySerial(QDate(y, m, d)); }

// ---- One lot ----------------------------------------------------------------------------------------

TEST(LotFigures, ReturnsOfOneLot) {
    // One lot's inputs (amount, units, unit value and unit date), the close and day of the last
    // value, and the four figures lotFigures must return for them.
    struct Case {
        const char* name;
        double amount, units, unitValue;
        QDate unitDate;
        float close;
        QDate lastDay;
        double margin, capital, total, annual;
    };
    // Every unit date is an offset from this fixed day, so each holding period is an exact day
    // count.
    const QDate last(2024, 3, 14);
    // The cases follow margin = capital - amount and total = (close - unit value) / unit value *
    // 100. For "gain", 10 units at close 15 give capital 150, a margin of 150 - 100 = 50 and (15 -
    // 10) / 10 = 50 %. For "unit value 0", the amount 0 leaves all 150 as margin, while both
    // percentages stay 0 instead of dividing by zero.
    const std::vector<Case> cases = {
        // 73 days: 365 * 50 / 73 = 250.
        {"gain", 100, 10, 10, last.addDays(-73), 15, last, 50, 150, 50, 250},
        // 365 days: the annual return is the total.
        {"loss", 200, 10, 20, last.addDays(-365), 15, last, -50, 150, -25, -25},
        {"bought on the last day", 100, 10, 10, last, 15, last, 50, 150, 50, 0},
        // A lot dated after the last value: no holding period, never a flipped sign.
        {"dated after the last value", 100, 10, 10, last.addDays(10), 15, last, 50, 150, 50, 0},
        {"unit value 0", 0, 10, 0, last.addDays(-30), 15, last, 150, 150, 0, 0},
        {"no unit date", 100, 10, 10, QDate(), 15, last, 50, 150, 50, 0},
    };
    for (const auto& c : cases) {
        // The lot's first two fields (a date and a text) are left empty; the cases vary only the
        // amount, units, unit value and unit date.
        const auto f = lotFigures({QDate(), QString(), c.amount, c.units, c.unitValue, c.unitDate}, c.close, c.lastDay);
        EXPECT_DOUBLE_EQ(f.margin, c.margin) << c.name;
        EXPECT_DOUBLE_EQ(f.capital, c.capital) << c.name;
        // Percentages come from divisions, so they are compared within a tolerance. Margin and
        // capital are products and differences of exact values and use EXPECT_DOUBLE_EQ.
        EXPECT_NEAR(f.totalPct, c.total, 1e-12) << c.name;
        EXPECT_NEAR(f.annualPct, c.annual, 1e-9) << c.name;
    }
}

// ---- The database fixture -----------------------------------------------------------------------------

class Returns : public ::testing::Test {
protected:
    // Each test gets a fresh schema with portfolio 1, which holds every security added through
    // security(), and portfolio 2, which has no lots for the empty-portfolio case.
    void SetUp() override {
        ASSERT_TRUE(createDataSchema(db).ok());
        db.exec("INSERT INTO Portafogli (RN, Nome, Gestore, Tipologia) VALUES (1, 'Pensione', 'Banca', 'Fondi')");
        db.exec("INSERT INTO Portafogli (RN, Nome) VALUES (2, 'Vuoto')");
    }

    // Adds a security to Titoli and lists it in portfolio 1. NP comes from the np counter, so
    // securities get NP 1, 2, 3 and so on in the order the test adds them.
    void security(std::int32_t rn, const char* nome, const char* paniere, const char* tipo = "FONDO") {
        Statement st(db, "INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (?1, ?2, ?3, ?4)");
        st.bindAll(rn, nome, paniere, tipo);
        st.execute();
        Statement list(db, "INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, ?1, ?2)");
        list.bindAll(rn, ++np);
        list.execute();
    }
    // Stores one daily close for a security; Differenza is fixed at 0, and no test here reads it.
    void value(std::int32_t rn, std::int64_t data, double close) {
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, 0)");
        st.bindAll(rn, data, close);
        st.execute();
    }
    // An operation as the operation windows store it; `closedBy` is RNOperazione.
    void operation(std::int32_t rn, const char* tipo, std::int64_t data, double units, double unitValue,
                   std::int32_t closedBy = 0, std::int32_t portfolio = 1) {
        // The date ?1 fills Data, DtQuota and DtAcquisto alike, so a lot's entry, unit and
        // purchase dates coincide. Importo is units times unit value: 10 units at 20 give 200.
        Statement st(db,
                     "INSERT INTO Operazioni (Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, "
                     "ValQuota, DtQuota, RNOperazione, DtAcquisto) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?1, ?9, ?1)");
        // Only "V" gets the sale description; every other type, "S" included, is described as a
        // purchase.
        st.bindAll(data, portfolio, rn, tipo, std::string(tipo) == "V" ? "VENDITA QUOTE" : "ACQUISTO QUOTE",
                   units * unitValue, units, unitValue, closedBy);
        st.execute();
    }

    // An in-memory database is created for each test object, so no rows carry over from one test
    // to another.
    Database db{":memory:", OpenMode::Create};
    // The last NP handed out in portfolio 1; security() increments it before binding, so the first
    // NP is 1.
    int np = 0;
};

// Two lots of equal size valued at one close of 15 show that the security's percentage is the
// plain mean of the lots' percentages. Weighting by amount (100 and 200) would give (5000 - 5000)
// / 300 = 0 %, not 12.5 %.
TEST_F(Returns, TwoLotsAt10And20WithClose15) {
    security(1, "Alfa Azioni", "Azionari Italia");
    operation(1, "A", day(2024, 1, 2), 10, 10);
    operation(1, "A", day(2024, 2, 1), 10, 20);
    value(1, day(2024, 3, 1), 15);

    // The valuation day 31/3 falls after the only value, so the close of 1/3 is the last value and
    // the day the holding periods end.
    const auto r = analysePortfolioReturns(db, 1, QDate(2024, 3, 31));
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->rows.size(), 1u);
    const auto& s = r->rows[0];
    EXPECT_EQ(s.number, 1);
    // The start is the earliest lot's date, not the latest one's.
    EXPECT_EQ(s.start, QDate(2024, 1, 2));
    EXPECT_EQ(s.lotCount, 2);
    ASSERT_TRUE(s.last);
    EXPECT_EQ(s.last->day, QDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(s.figures.amount, 300);
    EXPECT_DOUBLE_EQ(s.figures.units, 20);
    // Capital is the total units times the close, 20 * 15 = 300, which equals the 300 paid, hence
    // a margin of 0.
    EXPECT_DOUBLE_EQ(s.figures.capital, 300);
    EXPECT_DOUBLE_EQ(s.figures.margin, 0);
    EXPECT_DOUBLE_EQ(s.figures.totalPct, 12.5);  // (+50 - 25) / 2
    // 59 and 29 days to 1/3/2024: (365*50/59 + 365*(-25)/29) / 2.
    EXPECT_NEAR(s.figures.annualPct, (365.0 * 50 / 59 - 365.0 * 25 / 29) / 2, 1e-9);
    // The 11-character name is followed by six blanks, then the Paniere in parentheses.
    EXPECT_EQ(titleCell(s.nome, s.paniere), "Alfa Azioni      (Azionari Italia)");
}

// Five securities in portfolio 1 check the row order, which securities are listed, and how a
// security without a value enters the totals.
TEST_F(Returns, PortfolioRowsTotalsAndWhatIsLeftOut) {
    security(1, "Zeta", "Obbligazionari", "FONDO");
    security(2, "Beta", "Azionari", "FONDO");
    security(3, "Senza Valori", "Bilanciati", "FONDO");
    security(4, "Venduto", "Azionari", "FONDO");
    security(5, "Acciaio", "Milano", "AZIONE");
    value(1, day(2024, 1, 10), 12);
    value(2, day(2024, 1, 10), 30);
    value(2, day(2024, 6, 10), 99);  // after the valuation day: not used
    value(4, day(2024, 1, 10), 5);
    value(5, day(2024, 1, 10), 2);
    operation(1, "A", day(2024, 1, 5), 10, 10);     // +20 %
    operation(2, "A", day(2024, 1, 5), 2, 40);      // -25 %
    operation(3, "A", day(2024, 1, 5), 3, 7);       // no value: listed, not valued
    operation(4, "A", day(2024, 1, 5), 1, 5, 99);   // closed lot: the security is not listed
    operation(5, "A", day(2024, 1, 5), 4, 1);       // +100 %
    // This lot of Zeta belongs to portfolio 2, so Zeta's units stay at 10 in the totals below.
    operation(1, "A", day(2024, 1, 5), 5, 12, 0, 2);  // another portfolio

    const auto r = analysePortfolioReturns(db, 1, QDate(2024, 2, 1));
    ASSERT_TRUE(r.ok()) << r.error().message;
    // By Tipo, Paniere, Nome: AZIONE first, then the funds by Paniere.
    std::vector<std::string> order;
    for (const auto& s : r->rows) order.push_back(s.nome.toStdString());
    // Tipo "AZIONE" sorts before "FONDO", and the funds follow Paniere: Azionari, Bilanciati,
    // Obbligazionari. Venduto is missing because its only lot is closed.
    EXPECT_EQ(order, (std::vector<std::string>{"Acciaio", "Beta", "Senza Valori", "Zeta"}));
    // The number follows the row order: Zeta, added first with NP 1, is row number 4.
    EXPECT_EQ(r->rows[3].number, 4);
    // Senza Valori has no close at all, so it has no last value and its capital is 0, while its
    // amount of 3 * 7 = 21 still counts.
    EXPECT_FALSE(r->rows[2].last);
    EXPECT_DOUBLE_EQ(r->rows[2].figures.amount, 21);
    EXPECT_DOUBLE_EQ(r->rows[2].figures.capital, 0);
    EXPECT_DOUBLE_EQ(r->rows[1].figures.capital, 60);  // the close of 10/1, not of 10/6

    // Amounts and units take every listed security, the unvalued one included. Capital and margin
    // take only the valued ones: the margin 4 - 20 + 20 = 4 leaves Senza Valori out, as the
    // capital 8 + 60 + 120 does.
    EXPECT_DOUBLE_EQ(r->totals.amount, 4 + 80 + 21 + 100);
    EXPECT_DOUBLE_EQ(r->totals.units, 4 + 2 + 3 + 10);
    EXPECT_DOUBLE_EQ(r->totals.capital, 8 + 60 + 120);
    EXPECT_DOUBLE_EQ(r->totals.margin, 4 - 20 + 20);
    // The mean over the three valued securities.
    EXPECT_NEAR(r->totals.totalPct, (100 - 25 + 20) / 3.0, 1e-12);
}

// Portfolio 2 has no lots and gives no rows and zero totals. Portfolio 77, which is absent from
// Portafogli, is still not an error.
TEST_F(Returns, EmptyPortfoliosAndSecuritiesWithoutValues) {
    const auto empty = analysePortfolioReturns(db, 2, QDate(2024, 1, 1));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->rows.empty());
    EXPECT_EQ(empty->totals.capital, 0);
    EXPECT_TRUE(analysePortfolioReturns(db, 77, QDate(2024, 1, 1)).ok());

    security(1, "Nuovo", "Azionari");
    operation(1, "A", day(2024, 1, 5), 10, 10);
    // One security has a lot but no close. It is listed, but with no valued security the totals'
    // percentage is 0 and only the amount is summed.
    const auto noValues = analysePortfolioReturns(db, 1, QDate(2024, 2, 1));
    ASSERT_TRUE(noValues.ok());
    ASSERT_EQ(noValues->rows.size(), 1u);
    EXPECT_EQ(noValues->totals.totalPct, 0);
    EXPECT_EQ(noValues->totals.amount, 100);

    // The lot list of security 1 in portfolio 1: without a close the last value is absent and the
    // lot's percentage is 0.
    const auto lots = CalcQuoteFondo(db, 1, 1, QDate(2024, 2, 1));
    ASSERT_TRUE(lots.ok());
    EXPECT_FALSE(lots->last);
    ASSERT_EQ(lots->rows.size(), 1u);
    EXPECT_EQ(lots->rows[0].figures.totalPct, 0);
    // Unlike the portfolio analysis, asking for a security that is not in Titoli is an error.
    EXPECT_FALSE(CalcQuoteFondo(db, 1, 42, QDate(2024, 2, 1)).ok());
}

// Lots of several types on one security. Purchases and "S" rows become lots and the "V" row does
// not; a zero unit value and a zero-day holding give 0 percentages instead of a division.
TEST_F(Returns, LotReturnsOfOneSecurity) {
    security(1, "Alfa", "Azionari", "FONDO");
    value(1, day(2024, 3, 1), 15);
    operation(1, "A", day(2024, 3, 1), 10, 10);   // bought on the last value's day
    operation(1, "A", day(2024, 1, 1), 10, 0);    // unit value 0
    operation(1, "S", day(2024, 2, 1), 10, 20);   // "S" is read as a lot
    operation(1, "V", day(2024, 2, 5), 1, 20);    // sales are not lots

    // The valuation day 5/3 comes after the only close, that of 1/3, so 15 prices every lot.
    const auto r = CalcQuoteFondo(db, 1, 1, QDate(2024, 3, 5));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->nome, "Alfa");
    ASSERT_TRUE(r->last);
    EXPECT_EQ(r->last->close, 15.0f);
    // Rows follow the entry date: 1/1 (unit value 0), then 1/2 ("S" at 20, 20 -> 15 = -25 %), then
    // 1/3 (10 -> 15 = +50 %).
    ASSERT_EQ(r->rows.size(), 3u);  // by entry date
    EXPECT_EQ(r->rows[0].lot.unitValue, 0);
    EXPECT_EQ(r->rows[0].figures.totalPct, 0);
    EXPECT_EQ(r->rows[0].figures.annualPct, 0);
    EXPECT_DOUBLE_EQ(r->rows[1].figures.totalPct, -25);
    EXPECT_DOUBLE_EQ(r->rows[2].figures.totalPct, 50);
    // This lot was bought on the last value's day, so it was held for zero days and the annual
    // figure is 0.
    EXPECT_EQ(r->rows[2].figures.annualPct, 0);
    // The mean covers every lot, the zero-value one included: (0 - 25 + 50) / 3, not (-25 + 50) /
    // 2.
    EXPECT_DOUBLE_EQ(r->totals.totalPct, (0 - 25 + 50) / 3.0);
    EXPECT_DOUBLE_EQ(r->totals.units, 30);
    // The sale's unit is not deducted: the three lots give 30 units, valued at 30 * 15 = 450.
    EXPECT_DOUBLE_EQ(r->totals.capital, 450);
}

// ---- The export -----------------------------------------------------------------------------------------

std::vector<ExportOperation> walk(std::initializer_list<std::tuple<char, int, float>> ops) {
    // Builds export operations from (type, days after 1/1/2024, close) triples. Each operation's
    // price is a LastValue with that day and close.
    std::vector<ExportOperation> out;
    for (const auto& [tipo, dayOfYear, close] : ops)
        out.push_back({QChar(tipo), LastValue{QDate(2024, 1, 1).addDays(dayOfYear), close}});
    return out;
}

// A cycle runs from a buy to the next sale; the second cycle is still open, so a final "V" line at
// the last value closes it.
TEST(ExportCycles, BuySellBuyOpenAt15) {
    const auto ops = walk({{'A', 0, 10}, {'V', 30, 12}, {'A', 60, 12}});
    // Day 73 after 1/1 is 14/3/2024, since 2024 is a leap year; the close that day is 15.
    const auto lines = exportCycles(ops, LastValue{QDate(2024, 1, 1).addDays(73), 15});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(exportLineText(lines[0]), "\"A\",\"2024/01/01\",10");
    // A sale line adds its cycle's percentage, here 10 -> 12 = 20 %; buy lines carry only the
    // close.
    EXPECT_EQ(exportLineText(lines[1]), "\"V\",\"2024/01/31\",12,20");
    EXPECT_EQ(exportLineText(lines[2]), "\"A\",\"2024/03/01\",12");
    const auto& last = lines[3];
    // On the closing line, the operation is 12 -> 15 = 25 %. The total adds up the cycles, 20 + 25
    // = 45. The fund percentage compares the last close with the first buy, 10 -> 15 = 50 %.
    EXPECT_DOUBLE_EQ(last.operationPct, 25);
    EXPECT_DOUBLE_EQ(last.totalPct, 45);
    EXPECT_DOUBLE_EQ(last.fundPct, 50);
    // 73 days from the first buy: 365*45/73 = 225, 365*50/73 = 250.
    EXPECT_EQ(exportLineText(last), "\"V\",\"2024/03/14\",15,25,45,50,225,250");
}

// Edge cases of the cycle walk, each with the exact lines expected.
TEST(ExportCycles, WalkCases) {
    struct Case {
        const char* name;
        std::vector<ExportOperation> ops;
        std::optional<LastValue> last;
        std::vector<std::string> expected;
    };
    // 10/2/2024 is day 40 after 1/1. In the first case, 10 -> 11 is 10 % over 40 days, and 365 *
    // 10 / 40 = 91.25. In the closed case, the final line takes the last sale's day and close (15
    // after 10 days), so 365 * 50 / 10 = 1825.
    const LastValue end{QDate(2024, 2, 10), 11};
    const std::vector<Case> cases = {
        {"two buys in a row: only the first", walk({{'A', 0, 10}, {'A', 5, 8}}), end,
         {"\"A\",\"2024/01/01\",10", "\"V\",\"2024/02/10\",11,10,10,10,91.25,91.25"}},
        {"a sale while flat is ignored", walk({{'V', 0, 10}}), end, {}},
        {"closed at the end: last sale's day, R 0", walk({{'A', 0, 10}, {'V', 10, 15}}), end,
         {"\"A\",\"2024/01/01\",10", "\"V\",\"2024/01/11\",15,50", "\"V\",\"2024/01/11\",15,0,50,50,1825,1825"}},
        {"bought on the last day: annual 0", walk({{'A', 40, 10}}), end,
         {"\"A\",\"2024/02/10\",10", "\"V\",\"2024/02/10\",11,10,10,10,0,0"}},
        {"zero entry close: no division", walk({{'A', 0, 0}}), end,
         {"\"A\",\"2024/01/01\",0", "\"V\",\"2024/02/10\",11,0,0,0,0,0"}},
        {"an operation without a price is skipped", {{QChar('A'), std::nullopt}}, end, {}},
        {"\"S\" is no buy here", walk({{'S', 0, 10}}), end, {}},
    };
    // Lines are compared as text, so their order, fields and number format are all checked.
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& l : exportCycles(c.ops, c.last)) got.push_back(exportLineText(l).toStdString());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Exports portfolio 1 to a temporary folder, writing one CSV per listed security whether or not it
// has anything to export.
TEST_F(Returns, ExportWritesOneFilePerSecurity) {
    test::TempFolder dir;
    // The "/" in this name becomes "-" in the file name.
    security(1, "Fondo A/B", "Azionari");
    // This name and the next differ only in case; both files get a suffix, _2 and _3, so neither
    // file overwrites the other.
    security(2, "Doppio", "Azionari");
    security(3, "doppio", "Bilanciati");
    security(4, "Quieto", "Azionari");
    {
        // Security 1 listed a second time: one file.
        Statement list(db, "INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, 1, 9)");
        // Security 1, now listed a second time with NP 9, still yields a single file, so there are
        // four files in all.
        list.execute();
    }
    value(1, day(2003, 12, 1), 9);
    value(1, day(2024, 1, 2), 10);  // first value on or after the buy of 1/1
    value(1, day(2024, 1, 31), 12);
    value(1, day(2024, 3, 1), 12);
    value(1, day(2024, 3, 14), 15);
    value(1, day(2024, 4, 1), 30);  // after the valuation day
    operation(1, "A", day(2003, 12, 1), 1, 9, 5);  // before 2004: never exported
    // RNOperazione 1 does not keep this buy out of the export, as the expected file shows.
    operation(1, "A", day(2024, 1, 1), 1, 10, 1);
    operation(1, "V", day(2024, 1, 31), 1, 12);
    operation(1, "A", day(2024, 3, 1), 1, 12);
    operation(2, "A", day(2024, 1, 1), 1, 1);      // no value: skipped, header only
    operation(3, "A", day(2024, 5, 1), 1, 1);      // after the valuation day

    // The valuation day is 20/3, so the close of 1/4 (30) is ignored and the close of 14/3 (15)
    // ends the open cycle.
    const auto report = ElabRendOpe(db, 1, dir.path(), QDate(2024, 3, 20));
    ASSERT_TRUE(report.ok()) << report.error().message;
    ASSERT_EQ(report->files.size(), 4u);
    EXPECT_EQ(report->failures(), 0);
    // Files follow the securities' listing order.
    EXPECT_EQ(report->files[0].path, dir.file("Fondo A-B.csv"));
    EXPECT_EQ(report->files[1].path, dir.file("Doppio_2.csv"));
    EXPECT_EQ(report->files[2].path, dir.file("doppio_3.csv"));
    EXPECT_EQ(report->files[3].path, dir.file("Quieto.csv"));

    // Every line ends in CRLF. With the entry on 2/1, the annual figures are 365 * 45 / 72 =
    // 228.125 and 365 * 50 / 72.
    const QByteArray header =
        "<tipo>,<data>,<valore>,<% operazione>,<% totale>,<% totale fondo>,<% totale annua>,<% totale fondo annua>\r\n";
    // 2/1 to 14/3/2024 is 72 days.
    EXPECT_EQ(test::readAll(dir.file("Fondo A-B.csv")),
              header + "\"A\",\"2024/01/02\",10\r\n\"V\",\"2024/01/31\",12,20\r\n\"A\",\"2024/03/01\",12\r\n"
                       "\"V\",\"2024/03/14\",15,25,45,50,228.125,253.47222222222223\r\n");
    // Doppio has no close on or after its buy, doppio's buy falls after the valuation day, and
    // Quieto has no operations; each of these files holds only the header.
    EXPECT_EQ(test::readAll(dir.file("Doppio_2.csv")), header);
    EXPECT_EQ(test::readAll(dir.file("doppio_3.csv")), header);
    EXPECT_EQ(test::readAll(dir.file("Quieto.csv")), header);
}

// The destination folder does not exist. The export as a whole still succeeds; the file it could
// not write is reported with written false and an error text, and failures() counts it.
TEST_F(Returns, ExportReportsFilesItCannotWrite) {
    security(1, "Alfa", "Azionari");
    const auto report = ElabRendOpe(db, 1, QDir::tempPath() + "/kalviren-missing-folder-xyz/", QDate(2024, 3, 20));
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report->files.size(), 1u);
    EXPECT_FALSE(report->files[0].written);
    EXPECT_FALSE(report->files[0].error.isEmpty());
    EXPECT_EQ(report->failures(), 1);
}

}  // namespace
