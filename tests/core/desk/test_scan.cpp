// The scan: the window before the date, the computed cells of a row, and a scan of a small archive
// with its identity and computed filters.

#include "desk/scan.h"

#include "base/dates.h"
#include "store/parametertable.h"
#include "store/schema.h"

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::desk;
using store::Database;
using store::OpenMode;
using store::Statement;

namespace {

// Builds one bar per close, with open, high, low and close all equal, on consecutive day serials
// from 45000; volumes needs at least as many entries as closes.
analysis::BarSeries bars(const std::vector<float>& closes, const std::vector<float>& volumes) {
    analysis::BarSeries s;
    for (std::size_t i = 0; i < closes.size(); ++i)
        s.push_back({static_cast<std::int32_t>(45000 + i), closes[i], closes[i], closes[i], closes[i], volumes[i], 0});
    return s;
}

// Copies the default security parameters into the SecurityParameters base of the analysis
// parameters; the other members keep their default construction.
analysis::AnalysisParams usual() {
    analysis::AnalysisParams p;
    static_cast<store::SecurityParameters&>(p) = store::newSecurityParameters();
    return p;
}

TEST(Scan, TheWindowBeforeTheDate) {
    store::SecurityParameters p = store::newSecurityParameters();
    p.GGBaseRSI = p.GGBaseROC = p.GGPistaC = p.GGBaseStocastico = p.GGBaseVolatilita = p.GGBaseADX = 14;
    // With every period at 14 the warm-up is 26 bars; raising only the ADX period to 40 makes that
    // period the result.
    EXPECT_EQ(scanWarmUp(p), 26);
    p.GGBaseADX = 40;
    EXPECT_EQ(scanWarmUp(p), 40);
    const QDate d(2026, 3, 2);
    EXPECT_EQ(scanWindowStart(d, 26, 0), d.addDays(-7 * 7)) << "26 div 5 + 2 weeks";
    // The cyclic-track flag widens the window from 49 to 245 days before the date.
    EXPECT_EQ(scanWindowStart(d, 26, kScanPistaCiclica), d.addDays(-7 * 35)) << "30 weeks more for the cyclic track";
}

TEST(Scan, TheCellsOfARow) {
    analysis::Workspace ws;
    const analysis::AnalysisParams p = usual();
    // Traced: the last close 16.5 goes into c[0]; 16.5 against 15 is +10%; five bars back the
    // close is 11; the last volume 150 against 100 is +50%.
    ComputedCells c = scanCells(bars({10, 11, 12, 13, 14, 15, 16.5f}, {100, 100, 100, 100, 100, 100, 150}), p, 0, ws);
    EXPECT_FLOAT_EQ(static_cast<float>(c[0]), 16.5f);
    EXPECT_NEAR(c[1], 10, 1e-9);              // 16.5 / 15
    EXPECT_NEAR(c[2], 100 * (16.5 / 11 - 1), 1e-6);  // five bars back
    EXPECT_EQ(c[3], 150);
    EXPECT_NEAR(c[4], 50, 1e-9);
    EXPECT_EQ(c[5], 0) << "the RSI is 0 while it warms up";

    // Fewer than six bars: no five-bar change; a zero close or volume gives no change.
    c = scanCells(bars({10, 0, 12}, {0, 100, 100}), p, 1, ws);
    EXPECT_EQ(c[2], 0);
    // The bar before the last closes at 0, so the one-bar change would divide by zero and reads 0
    // instead.
    EXPECT_EQ(c[1], 0);
    c = scanCells(bars({10, 12}, {0, 100}), p, 1, ws);
    // The earlier volume is 0, so the volume change stays 0.
    EXPECT_EQ(c[4], 0);
    // An empty series yields value-initialised cells.
    EXPECT_EQ(scanCells(bars({}, {}), p, 0, ws), ComputedCells{});
}

TEST(Scan, AScanWithItsFilters) {
    Database db{":memory:", OpenMode::Create};
    ASSERT_TRUE(store::createDataSchema(db).ok());
    // Security 4 gets no rows in Valori, so it counts towards securities but never produces a row.
    db.exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, GGBaseRSI, GGBaseROC) VALUES "
            "(1, 'Eni', 'Milano', 'TITOLO', 14, 10), (2, 'Enel', 'Midex', 'TITOLO', 14, 10), "
            "(3, 'Arca', 'Fondi', 'FONDO', 14, 10), (4, 'Senza', 'Milano', 'TITOLO', 14, 10)");
    const QDate date(2026, 3, 2);
    Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Volume) VALUES (?1, ?2, ?3, 1000)");
    for (int rn = 1; rn <= 3; ++rn) {
        for (int i = 0; i < 60; ++i) {
            // Sixty daily rows end on date, and the close rises by 0.1·rn a day, so the last
            // closes are 15.9, 21.8 and 27.7.
            st.bindAll(rn, base::toDaySerial(date.addDays(i - 59)), 10.0f + static_cast<float>(rn * i) * 0.1f).execute();
            // Reset before the next bindAll so the same prepared statement serves every row.
            st.reset();
        }
    }
    // Nothing on a day without values.
    auto scan = runScan(db, date.addDays(1), 0, {}, false);
    ASSERT_TRUE(scan.ok());
    EXPECT_TRUE(scan->rows.empty());
    // securities counts every Titoli row even when no row is returned.
    EXPECT_EQ(scan->securities, 4);

    scan = runScan(db, date, 0, {}, false);
    ASSERT_TRUE(scan.ok());
    ASSERT_EQ(scan->rows.size(), 3u);
    EXPECT_EQ(scan->rows[0].nome, "Arca") << "by Tipo, Paniere, Nome";
    EXPECT_EQ(scan->rows[1].nome, "Enel");
    EXPECT_EQ(scan->rows[2].nome, "Eni");
    EXPECT_GT(scan->rows[2].cells[5], 50) << "a rising close: RSI high";

    // The identity entry drops Arca (Fondi) in the query, and the computed entry keeps Eni at 15.9
    // and Enel at 21.8; that leaves two rows, with Enel first because Midex sorts before Milano.
    const std::vector<ScanCondition> filters{*parseScanCondition(u"Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'"),
                                             *parseScanCondition(u"Valori.Valore>=15")};
    scan = runScan(db, date, 0, filters, false);
    EXPECT_EQ(scan->rows.size(), 3u) << "with the switch off the filters do nothing";
    scan = runScan(db, date, 0, filters, true);
    ASSERT_TRUE(scan.ok());
    ASSERT_EQ(scan->rows.size(), 2u);
    EXPECT_EQ(scan->rows[0].nome, "Enel");
    // No last close exceeds 1000, so every row is filtered out while the security count still
    // covers all four.
    const std::vector<ScanCondition> none{*parseScanCondition(u"Valori.Valore>1000")};
    scan = runScan(db, date, 1, none, true);
    EXPECT_TRUE(scan->rows.empty());
    EXPECT_EQ(scan->securities, 4);

    // The progress callback hears every row; answering false stops the scan where it is.
    std::vector<std::pair<std::size_t, std::size_t>> heard;
    // The total is 2, not 3, because the SQL already excluded Arca; the callback hears only the
    // rows the query returned.
    scan = runScan(db, date, 0, filters, true, [&](std::size_t done, std::size_t total) {
        heard.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(scan.ok());
    EXPECT_FALSE(scan->stopped);
    EXPECT_EQ(heard, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}})) << "after the query's filter";
    // Returning false once done reaches 2 stops the scan after the second row; the result still
    // holds three rows, the last with zero cells.
    scan = runScan(db, date, 0, {}, false, [](std::size_t done, std::size_t) { return done < 2; });
    ASSERT_TRUE(scan.ok());
    EXPECT_TRUE(scan->stopped);
    EXPECT_EQ(scan->rows[1].cells[0], 10.0f + 2 * 59 * 0.1f) << "the second row was computed before the stop";
    EXPECT_EQ(scan->rows[2].cells[0], 0) << "the third never was";
}

}  // namespace
