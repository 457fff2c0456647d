// Buy and sell operations: the linked boxes' arithmetic, buys, sales matched against the oldest open
// lots, deleting a sale, the grid's amount rules and the grid query.

#include "app/dates.h"
#include "portfolio/operations.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace kalviren;
using namespace kalviren::portfolio;
using namespace kalviren::store;

namespace {

// ---- Number texts ----------------------------------------------------------------------------

TEST(OperationNumbers, FormatsFollowTheBoxes) {
    struct Case {
        const char* name;
        double value;
        int minDec, maxDec;
        bool thousands;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"0.0 of a whole number", 5, 1, 1, false, "5.0"},
        {"0.00 rounds", 1.005, 2, 2, false, "1.00"},  // 1.005 is 1.00499... in binary
        {"0.0## keeps one decimal", 1000, 1, 3, false, "1000.0"},
        {"0.0## drops trailing zeros", 12.5, 1, 3, false, "12.5"},
        {"0.0## stops at three", 1.23456, 1, 3, false, "1.235"},
        {"0.000 pads", 2, 3, 3, false, "2.000"},
        {"#,##0.000 groups", 1234567.891, 3, 3, true, "1,234,567.891"},
        {"#,##0.000 below a thousand", 985, 3, 3, true, "985.000"},
        {"#,##0.000 negative", -1234.5, 3, 3, true, "-1,234.500"},
        {"no negative zero", -0.0001, 1, 3, false, "0.0"},
        {"plain drops the point", 98.0, 0, 9, false, "98"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.minDec, c.maxDec, c.thousands).toStdString(), c.expected) << c.name;
}

TEST(OperationNumbers, BoxTextReadsLeniently) {
    const std::vector<std::pair<const char*, double>> cases = {
        {"98.5", 98.5}, {" 10 ", 10}, {"-3.25", -3.25}, {"abc", 0}, {"", 0}, {"1,5", 0}, {"12abc", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(boxNumber(QString::fromUtf8(text)), expected) << text;
}

// ---- The linked boxes ---------------------------------------------------------------------------

TEST(OperationBoxesRules, BuyWorkedCase) {
    // G=1000, F=5, P=1, v=10: N = 1000 - 1000*1/100 - 5 = 985, q = 985/10 = 98.5.
    OperationBoxes b{.fixed = 5, .percent = 1, .unitValue = 10, .units = 0, .gross = 1000, .net = 0, .held = 0};
    ASSERT_TRUE(applyBuyEdit(b, Box::Gross).ok());
    EXPECT_DOUBLE_EQ(b.net, 985);
    EXPECT_DOUBLE_EQ(b.units, 98.5);
    // Typing q = 98.5 back: N = 985, G = (985 + 5) / 0.99 = 1000, shown "1000.0".
    b.gross = 0;
    b.units = 98.5;
    ASSERT_TRUE(applyBuyEdit(b, Box::Units).ok());
    EXPECT_DOUBLE_EQ(b.net, 985);
    EXPECT_NEAR(b.gross, 1000, 1e-9);
    EXPECT_EQ(formatNumber(b.gross, 1, 3).toStdString(), "1000.0");
}

TEST(OperationBoxesRules, BuyRulesByEditedBox) {
    struct Case {
        const char* name;
        OperationBoxes before;
        Box edited;
        double units, gross, net;
    };
    // F = 5, P = 1 in every case; (N + F) / 0.99 for the gross amount.
    const std::vector<Case> cases = {
        {"net gives units and gross", {5, 1, 10, 0, 0, 490, 0}, Box::Net, 49, 500, 490},
        {"unit value gives net and gross", {5, 1, 20, 49.25, 0, 0, 0}, Box::UnitValue, 49.25, 1000, 985},
        {"fixed commission recomputes net", {5, 1, 10, 0, 2000, 0, 0}, Box::Fixed, 197.5, 2000, 1975},
        {"zero unit value keeps the units", {5, 1, 0, 7, 1000, 0, 0}, Box::Gross, 7, 1000, 985},
        {"zero unit value on net keeps units", {5, 1, 0, 7, 0, 490, 0}, Box::Net, 7, 500, 490},
    };
    for (const auto& c : cases) {
        auto b = c.before;
        ASSERT_TRUE(applyBuyEdit(b, c.edited).ok()) << c.name;
        EXPECT_NEAR(b.units, c.units, 1e-9) << c.name;
        EXPECT_NEAR(b.gross, c.gross, 1e-9) << c.name;
        EXPECT_NEAR(b.net, c.net, 1e-9) << c.name;
    }
}

TEST(OperationBoxesRules, PercentageOfHundredOrMoreIsRefused) {
    for (double p : {100.0, 150.0}) {
        OperationBoxes b{.fixed = 5, .percent = p, .unitValue = 10, .units = 3, .gross = 77, .net = 0, .held = 0};
        const auto r = applyBuyEdit(b, Box::Units);
        ASSERT_FALSE(r.ok()) << p;
        EXPECT_NE(r.error().message.find("inferiore a 100"), std::string::npos);
        EXPECT_DOUBLE_EQ(b.gross, 77) << "the gross amount is left as it was";
        EXPECT_FALSE(grossFromNet(10, 0, p).ok());
        EXPECT_FALSE(applyBuyEdit(b, Box::Percent).ok());
    }
    EXPECT_TRUE(grossFromNet(10, 0, 99.99).ok());
}

TEST(OperationBoxesRules, SellRulesCapAtHolding) {
    struct Case {
        const char* name;
        OperationBoxes before;
        Box edited;
        double units, gross, net;
    };
    // H = 200, v = 10, F = 5, P = 1 unless said.
    const std::vector<Case> cases = {
        {"more units than held are capped", {5, 1, 10, 250, 0, 0, 200}, Box::Units, 200, 0, 0},
        {"units within holding give gross and net", {5, 1, 10, 150, 0, 0, 200}, Box::Units, 150, 1500, 1480},
        {"exactly the holding is not capped", {5, 1, 10, 200, 0, 0, 200}, Box::Units, 200, 2000, 1975},
        {"gross above holding caps both", {5, 1, 10, 0, 3000, 0, 200}, Box::Gross, 200, 2000, 1975},
        {"gross within holding gives units", {5, 1, 10, 0, 1000, 0, 200}, Box::Gross, 100, 1000, 985},
        {"unit value gives gross and net", {5, 1, 20, 50, 0, 0, 200}, Box::UnitValue, 50, 1000, 985},
        {"percent applies the gross rule", {5, 2, 10, 100, 1000, 0, 200}, Box::Percent, 100, 1000, 975},
        {"zero unit value keeps the units", {0, 0, 0, 30, 500, 0, 200}, Box::Gross, 30, 500, 500},
    };
    for (const auto& c : cases) {
        auto b = c.before;
        applySellEdit(b, c.edited);
        EXPECT_NEAR(b.units, c.units, 1e-9) << c.name;
        EXPECT_NEAR(b.gross, c.gross, 1e-9) << c.name;
        EXPECT_NEAR(b.net, c.net, 1e-9) << c.name;
    }
}

TEST(OperationBoxesRules, CombinedLinksUnitsAndNetWithoutCap) {
    OperationBoxes b{.fixed = 0, .percent = 0, .unitValue = 4, .units = 500, .gross = 0, .net = 0, .held = 10};
    applyCombinedEdit(b, Box::Units);
    EXPECT_DOUBLE_EQ(b.units, 500);
    EXPECT_DOUBLE_EQ(b.net, 2000);
    b.net = 100;
    applyCombinedEdit(b, Box::Net);
    EXPECT_DOUBLE_EQ(b.units, 25);
    b.unitValue = 2;
    applyCombinedEdit(b, Box::UnitValue);
    EXPECT_DOUBLE_EQ(b.net, 50);
}

TEST(OperationGrid, AmountRules) {
    const auto a = applyGridAmountEdit({1000, 1, 20}, GridAmountColumn::Importo);
    EXPECT_DOUBLE_EQ(a.quote, 50);
    const auto b = applyGridAmountEdit({1000, 30, 20}, GridAmountColumn::Quote);
    EXPECT_DOUBLE_EQ(b.importo, 600);
    const auto c = applyGridAmountEdit({1000, 30, 5}, GridAmountColumn::ValQuota);
    EXPECT_DOUBLE_EQ(c.importo, 150);
    const auto d = applyGridAmountEdit({1000, 30, 0}, GridAmountColumn::Importo);
    EXPECT_DOUBLE_EQ(d.quote, 30) << "a zero unit value leaves the units";
}

// ---- Operations in the database ------------------------------------------------------------------

class Operations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(createDataSchema(db).ok());
        db.exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
        db.exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Altro', 'Banca')");
        db.exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('Eni', 'Milano', 'Azione')");
        db.exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('Enel', 'Milano', 'Azione')");
    }

    OperationInput input(double units, double unitValue, QDate date, std::int32_t security = 1) {
        return {.portfolioRN = 1, .securityRN = security, .date = date, .units = units, .unitValue = unitValue,
                .amount = units * unitValue, .entered = QDate(2024, 6, 1)};
    }

    std::int32_t buy(double units, double unitValue, QDate date, std::int32_t security = 1) {
        auto r = recordBuy(db, input(units, unitValue, date, security));
        EXPECT_TRUE(r.ok());
        return r ? r->rn : 0;
    }

    // (Quote, Importo, RNOperazione) of one operation.
    std::tuple<double, double, std::int32_t> row(std::int32_t rn) {
        Statement st(db, "SELECT Quote, Importo, RNOperazione FROM Operazioni WHERE RN = ?1");
        st.bind(1, rn);
        EXPECT_TRUE(st.step());
        return {st.getDouble(0), st.getDouble(1), st.getInt(2)};
    }

    std::int64_t count(const char* sql) {
        Statement st(db, sql);
        st.step();
        return st.getInt64(0);
    }

    Database db{":memory:", OpenMode::Create};
};

TEST_F(Operations, BuyWritesTheRowAndAddsTheSecurityOnce) {
    db.exec("INSERT INTO TitoliPortafoglio (RNPortafoglio, NP, RNTitolo) VALUES (1, 1, 2)");
    const QDate day(2024, 3, 15);
    auto in = input(98.5, 10, day);
    in.amount = 985;
    auto first = recordBuy(db, in);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first->addedToPortfolioList);
    auto second = recordBuy(db, in);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->addedToPortfolioList);

    Statement st(db,
                 "SELECT Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, ValQuota, DtQuota, "
                 "RNOperazione, DtAcquisto, TipoAcquisto, SpeseIn + SpeseOut + SpeseSwitch + CommissioneIn + "
                 "CommissioneOut1 + CommissioneOut2 + CommissioneOut3 FROM Operazioni WHERE RN = ?1");
    st.bind(1, first->rn);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt64(0), app::toDaySerial(QDate(2024, 6, 1)));
    EXPECT_EQ(st.getInt(1), 1);
    EXPECT_EQ(st.getInt(2), 1);
    EXPECT_EQ(st.getString(3), "A");
    EXPECT_EQ(st.getString(4), "ACQUISTO QUOTE");
    EXPECT_DOUBLE_EQ(st.getDouble(5), 985);
    EXPECT_DOUBLE_EQ(st.getDouble(6), 98.5);
    EXPECT_DOUBLE_EQ(st.getDouble(7), 10);
    EXPECT_EQ(st.getInt64(8), app::toDaySerial(day));
    EXPECT_EQ(st.getInt(9), 0);
    EXPECT_EQ(st.getInt64(10), app::toDaySerial(day));
    EXPECT_EQ(st.getString(11), "NO LOAD");
    EXPECT_DOUBLE_EQ(st.getDouble(12), 0);

    // The list had Enel at NP 1: Eni comes next, once.
    Statement list(db, "SELECT RNTitolo, NP FROM TitoliPortafoglio WHERE RNPortafoglio = 1 ORDER BY NP");
    std::vector<std::pair<int, int>> rows;
    while (list.step()) rows.emplace_back(list.getInt(0), list.getInt(1));
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{2, 1}, {1, 2}}));
}

TEST_F(Operations, SaleMatchesOldestLotsFirst) {
    struct Case {
        const char* name;
        double sold;
        std::vector<double> expectedQuote;    // of lots a, b, c
        std::vector<bool> expectedClosed;
    };
    // Lots: a = 100 units @ 10 on 1/2, b = 100 @ 12 on 1/3, c = 40 @ 15 on 1/4.
    const std::vector<Case> cases = {
        {"150 closes the oldest and splits the next", 150, {100, 50, 40}, {true, false, false}},
        {"exactly two lots closes both, the later untouched", 200, {100, 100, 40}, {true, true, false}},
        {"part of the first lot", 30, {70, 100, 40}, {false, false, false}},
        {"more than held closes every lot", 1000, {100, 100, 40}, {true, true, true}},
        {"within the tolerance counts as the whole lot", 100 + 1e-10, {100, 100, 40}, {true, false, false}},
    };
    for (const auto& c : cases) {
        db.exec("DELETE FROM Operazioni");
        const auto a = buy(100, 10, QDate(2024, 2, 1));
        const auto b = buy(100, 12, QDate(2024, 3, 1));
        const auto lotC = buy(40, 15, QDate(2024, 4, 1));
        buy(80, 9, QDate(2023, 1, 1), 2);  // another security: never touched
        const std::int32_t lots[] = {a, b, lotC};
        const double values[] = {10, 12, 15};

        auto sale = recordSale(db, input(c.sold, 20, QDate(2024, 5, 1)));
        ASSERT_TRUE(sale.ok()) << c.name;
        for (int i = 0; i < 3; ++i) {
            const auto [quote, importo, link] = row(lots[i]);
            EXPECT_NEAR(quote, c.expectedQuote[static_cast<size_t>(i)], 1e-9) << c.name << " lot " << i;
            EXPECT_EQ(link, c.expectedClosed[static_cast<size_t>(i)] ? *sale : 0) << c.name << " lot " << i;
            if (quote != 100 && quote != 40) {
                EXPECT_NEAR(importo, values[i] * quote, 1e-9) << c.name << ": a split lot's Importo";
            }
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni WHERE RNTitolo = 2 AND RNOperazione = 0"), 1) << c.name;
        const auto [saleQuote, saleImporto, saleLink] = row(*sale);
        EXPECT_DOUBLE_EQ(saleQuote, c.sold);
        EXPECT_DOUBLE_EQ(saleImporto, c.sold * 20);
        EXPECT_EQ(saleLink, 0);
    }
}

TEST_F(Operations, LotsOfTheSameDayMatchInKeyOrder) {
    const QDate day(2024, 2, 1);
    const auto first = buy(10, 1, day);
    const auto second = buy(10, 1, day);
    auto lots = openLots(db, 1, 1);
    ASSERT_TRUE(lots.ok());
    ASSERT_EQ(lots->size(), 2u);
    EXPECT_EQ((*lots)[0].rn, first);
    auto sale = recordSale(db, input(15, 2, QDate(2024, 3, 1)));
    ASSERT_TRUE(sale.ok());
    EXPECT_EQ(std::get<2>(row(first)), *sale);
    EXPECT_DOUBLE_EQ(std::get<0>(row(second)), 5);
    auto held = unitsHeld(db, 1, 1);
    ASSERT_TRUE(held.ok());
    EXPECT_DOUBLE_EQ(*held, 5);
}

TEST_F(Operations, FailedSaleRecordsNothing) {
    const auto lot = buy(100, 10, QDate(2024, 2, 1));
    // Make the lot update fail after the sale row is written.
    db.exec("CREATE TRIGGER nosplit BEFORE UPDATE ON Operazioni BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
    auto sale = recordSale(db, input(40, 20, QDate(2024, 3, 1)));
    ASSERT_FALSE(sale.ok());
    EXPECT_NE(sale.error().message.find("non è stata registrata"), std::string::npos);
    EXPECT_NE(sale.error().message.find("bloccato"), std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 1);
    EXPECT_DOUBLE_EQ(std::get<0>(row(lot)), 100);
}

TEST_F(Operations, DeletingASaleReopensItsLots) {
    const auto a = buy(100, 10, QDate(2024, 2, 1));
    const auto b = buy(100, 12, QDate(2024, 3, 1));
    db.exec("INSERT INTO Portafogli (Nome) VALUES ('x')");
    auto sale = recordSale(db, input(200, 20, QDate(2024, 5, 1)));
    ASSERT_TRUE(sale.ok());
    auto later = recordSale(db, input(0, 20, QDate(2024, 5, 2)));  // another sale closes nothing
    ASSERT_TRUE(later.ok());
    ASSERT_TRUE(deleteOperation(db, *sale).ok());
    EXPECT_EQ(std::get<2>(row(a)), 0);
    EXPECT_EQ(std::get<2>(row(b)), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 3);
    auto held = unitsHeld(db, 1, 1);
    ASSERT_TRUE(held.ok());
    EXPECT_DOUBLE_EQ(*held, 200);
    // Deleting a buy removes only that row.
    ASSERT_TRUE(deleteOperation(db, a).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 2);
}

TEST_F(Operations, NoPortfolioIsRefused) {
    auto in = input(1, 1, QDate(2024, 1, 1));
    in.portfolioRN = 0;
    EXPECT_FALSE(recordBuy(db, in).ok());
    EXPECT_FALSE(recordSale(db, in).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 0);
}

TEST_F(Operations, CloseOnDateIsZeroWhenMissing) {
    db.exec("INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, 45000, 12.5)");
    auto found = closeOnDate(db, 1, app::fromDaySerial(45000));
    ASSERT_TRUE(found.ok());
    EXPECT_DOUBLE_EQ(*found, 12.5);
    auto missing = closeOnDate(db, 1, app::fromDaySerial(45001));
    ASSERT_TRUE(missing.ok());
    EXPECT_DOUBLE_EQ(*missing, 0);
}

TEST_F(Operations, GridListsOpenLotsOrEverything) {
    buy(100, 10, QDate(2024, 2, 1));
    buy(50, 10, QDate(2024, 1, 1));
    auto other = input(7, 1, QDate(2024, 1, 1));
    other.portfolioRN = 2;
    ASSERT_TRUE(recordBuy(db, other).ok());
    ASSERT_TRUE(recordSale(db, input(120, 20, QDate(2024, 5, 1))).ok());

    const auto open = operationsGridQuery(1, false);
    auto openRows = readGridRows(db, open, {});
    ASSERT_TRUE(openRows.ok()) << openRows.error().message;
    ASSERT_EQ(openRows->size(), 1u);
    const int quote = open.columnIndex(u"Quote");
    ASSERT_GE(quote, 0);
    EXPECT_DOUBLE_EQ((*openRows)[0][static_cast<size_t>(quote)].toDouble(), 30);

    const auto all = operationsGridQuery(1, true);
    auto allRows = readGridRows(db, all, {});
    ASSERT_TRUE(allRows.ok()) << allRows.error().message;
    ASSERT_EQ(allRows->size(), 3u);
    const int dt = all.columnIndex(u"DtQuota");
    EXPECT_EQ((*allRows)[0][static_cast<size_t>(dt)].toDate(), QDate(2024, 1, 1)) << "ordered by DtQuota";
    EXPECT_EQ(all.columns.size(), 20u);
    EXPECT_EQ(all.columns[14].caption.toStdString(), "N. Quote");
    EXPECT_TRUE(all.columns[7].hidden && all.columns[7].locked);
}

TEST(OperationMessages, NoUnitsNamesTheSecurity) {
    EXPECT_EQ(noUnitsMessage(QStringLiteral(" Eni  "), QStringLiteral("riprova")).toStdString(),
              "Non sono presenti Quote del Titolo  Eni  in Portafoglio, \nriprova");
}

}  // namespace
