// The expert grid of a portfolio: its securities in portfolio order, the three years up to the
// reference date, and the texts of the cells (identity, value, change, the hidden numbers).

#include "desk/expertgrid.h"

#include "base/dates.h"
#include "store/schema.h"
#include "store/valueseries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace kalviren;
using namespace kalviren::desk;
using store::Database;
using store::OpenMode;
using store::Statement;

namespace {

// The expected close texts come from store::formatNumber with two decimals, so the float rounding
// is not written out by hand.
QString closeText(double v) { return store::formatNumber(static_cast<float>(v), 2, false); }

class ExpertGrid : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store::createDataSchema(db).ok());
        // Portfolio 2 holds only Eni, so any row of it in portfolio 1's grid would show a mix-up
        // by portfolio.
        db.exec("INSERT INTO Portafogli (RN, Nome, Gestore) VALUES (1, 'Alfa', 'Io'), (2, 'Beta', 'Io')");
        db.exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, FlagTrading, GGMediaM1, GGMediaM2, GGBaseRSI, GGMediaMRSI, "
                "GGBaseROC, GGMediaMROC, GGMediaMMACD, GGPistaC, GGMediaPistaC, GGBaseStocastico, GGMediaStocastico) VALUES "
                "(1, 'Eni ', 'Milano', 'TITOLO', -1, 5, 10, 14, 9, 10, 10, 9, 20, 10, 14, 3), "
                "(2, 'Grande', 'Milano', 'TITOLO', 0, 5, 10, 14, 9, 10, 10, 9, 20, 10, 14, 3), "
                "(3, 'Vuoto', 'Fondi', 'FONDO', 0, 5, 10, 14, 9, 10, 10, 9, 20, 10, 14, 3)");
        // The rows are inserted as 2, 1, 3 but with NP 2, 1, 3, so the grid order Eni, Grande,
        // Vuoto follows NP rather than insertion.
        db.exec("INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, 2, 2), (1, 1, 1), (1, 3, 3), (2, 1, 1)");
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, ?4)");
        // 300 days ending on kDate (i = 299). Eni swings around 10 by sin(i/7); Grande falls 20 a
        // day from 9000 to 3020. Vuoto gets no values.
        for (int i = 0; i < 300; ++i) {
            const QDate day = kDate.addDays(i - 299);
            st.bindAll(1, base::toDaySerial(day), 10.0 + std::sin(i / 7.0), 0.5).execute();
            st.reset();
            // A large price falling fast: its MACD goes far below −99.
            st.bindAll(2, base::toDaySerial(day), 9000.0 - 20.0 * i, -0.2).execute();
            st.reset();
        }
        // A value after the reference date is outside the window.
        st.bindAll(1, base::toDaySerial(kDate.addDays(1)), 99.0, 0.0).execute();
    }
    Database db{":memory:", OpenMode::Create};
    const QDate kDate{2026, 3, 2};
};

TEST_F(ExpertGrid, RowsInPortfolioOrderWithTheirCells) {
    const auto grid = loadExpertGrid(db, 1, kDate);
    ASSERT_TRUE(grid.ok()) << grid.error().message;
    ASSERT_EQ(grid->size(), 3u);
    // The stored name "Eni " comes back trimmed.
    EXPECT_EQ((*grid)[0].nome, "Eni");
    EXPECT_EQ((*grid)[1].nome, "Grande");
    EXPECT_FALSE((*grid)[2].row.hasValues);

    const auto eni = expertCells((*grid)[0]);
    EXPECT_EQ(eni[0], "1");
    EXPECT_EQ(eni[1], "Milano   (Eni)");
    EXPECT_EQ(eni[2], "TITOLO");
    EXPECT_EQ(eni[3], "02/03/26") << "the last value up to the reference date";
    EXPECT_TRUE(eni[4].startsWith("       ")) << eni[4].toStdString();
    EXPECT_EQ(eni[5], "0.50 %");
    EXPECT_EQ(eni[12], "1");
    EXPECT_EQ(eni[15], "0.00");
    EXPECT_FALSE(eni[7].isEmpty());
    EXPECT_EQ(eni[32], closeText(10.0 + std::sin(299 / 7.0)));
    EXPECT_TRUE((*grid)[0].flagTrading);

    const auto big = expertCells((*grid)[1]);
    // The last close of Grande, 9000 − 20·299 = 3020, is above 999, so it shows one decimal.
    EXPECT_EQ(big[4], "       3,020.0") << "above 999: one decimal";
    EXPECT_EQ(big[21], "0") << "a MACD minimum below -99 shows 0";
    // All 300 days fall within the three years up to kDate, so the highest close is the first
    // day's 9000.
    EXPECT_EQ(big[30], "9000.00") << "the highest close of the window, \"0.00\"";
    EXPECT_EQ(big[31], "3020.00") << "the lowest";

    const auto empty = expertCells((*grid)[2]);
    EXPECT_EQ(empty[1], "Fondi   (Vuoto)");
    EXPECT_TRUE(empty[3].isEmpty());
    EXPECT_EQ(expertHeaders()[1], "Titolo  -  Paniere");
    EXPECT_EQ(expertHeaders()[38], "Princ.");
}

TEST_F(ExpertGrid, ReportsProgressAfterEachSecurity) {
    std::vector<std::pair<int, int>> calls;
    // The callback runs once per security, the one with no values included, with the count done so
    // far and the total.
    const auto grid = loadExpertGrid(db, 1, kDate, [&](int done, int total) { calls.emplace_back(done, total); });
    ASSERT_TRUE(grid.ok());
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

}  // namespace
