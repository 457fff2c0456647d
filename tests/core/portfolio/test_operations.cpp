// Buy and sell operations: the linked boxes' arithmetic, buys, sales matched against the oldest open
// lots, deleting a sale, the grid's amount rules and the grid query.

#include "base/dates.h"
#include "portfolio/operations.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace kalviren;
using namespace kalviren::portfolio;
using namespace kalviren::store;

namespace {

// ---- Number texts ----------------------------------------------------------------------------

TEST(OperationNumbers, FormatsFollowTheBoxes) {
    // Each case gives the minimum and maximum decimals, and whether thousands are grouped with
    // commas.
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
    // formatNumber pads to minDec and rounds at maxDec, dropping trailing zeros in between. A tiny
    // negative that rounds to zero shows no minus sign. With minDec 0 a whole number loses its
    // point.
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.minDec, c.maxDec, c.thousands).toStdString(), c.expected) << c.name;
}

// readBoxNumber takes a point or a comma as the decimal mark and accepts both grouping styles, so
// "7,771.300" and "7.771,3" both read 7771.3. It trims spaces. Empty or blank text, trailing
// letters and a value beyond double range ("1e400") give nullopt.
TEST(OperationNumbers, BoxTextsReadOrSayWhyNot) {
    const std::vector<std::pair<const char*, std::optional<double>>> numbers = {
        {"98.5", 98.5},         {" 10 ", 10},      {"-3.25", -3.25},         {"1,5", 1.5},
        {"7,771.300", 7771.3},  {"7.771,3", 7771.3}, {"abc", std::nullopt}, {"", std::nullopt},
        {"  ", std::nullopt},   {"12abc", std::nullopt}, {"1e400", std::nullopt},
    };
    for (const auto& [text, expected] : numbers) EXPECT_EQ(readBoxNumber(QString::fromUtf8(text)), expected) << text;
    // What a box shows reads back as the same number.
    for (double v : {0.0, 77.713, 7771.3, 1234567.891, -0.5}) EXPECT_EQ(amountText(*readBoxNumber(amountText(v))), amountText(v));

    // boxNumber takes the box's label and its text. The message quotes the label without its
    // trailing colon.
    const auto number = boxNumber({"Numero di Quote:", "dieci"});
    ASSERT_FALSE(number.ok());
    EXPECT_EQ(number.error().message, "Il valore \"dieci\" nel campo \"Numero di Quote\" non è un numero.");
    // Blank text gets its own "empty field" message instead of the "not a number" one.
    EXPECT_EQ(boxNumber({"Numero di Quote:", " "}).error().message,
              "Il campo \"Numero di Quote\" è vuoto: scrivere un numero.");
    // boxDate expects gg/mm/aaaa; day 32 is refused with a message naming the field and the
    // format.
    const auto day = boxDate({"Data di Vendita Quote:", "32/01/2024"});
    ASSERT_FALSE(day.ok());
    EXPECT_EQ(day.error().message,
              "La data \"32/01/2024\" nel campo \"Data di Vendita Quote\" non è valida: scrivere la data come gg/mm/aaaa.");
    EXPECT_EQ(*boxDate({"Data di Vendita Quote:", "15/03/2024"}), QDate(2024, 3, 15));
}

// ---- The linked boxes ---------------------------------------------------------------------------

TEST(OperationBoxesRules, BuyWorkedCase) {
    // G=1000, F=5, P=1, v=10: N = 1000 - 1000*1/100 - 5 = 985, q = 985/10 = 98.5.
    OperationBoxes b{.fixed = 5, .percent = 1, .unitValue = 10, .units = 0, .gross = 1000, .net = 0, .held = 0};
    // Editing the gross amount gives N = G - G * P / 100 - F = 1000 - 10 - 5 = 985, then units q =
    // N / v = 98.5.
    ASSERT_TRUE(applyBuyEdit(b, Box::Gross).ok());
    EXPECT_DOUBLE_EQ(b.net, 985);
    EXPECT_DOUBLE_EQ(b.units, 98.5);
    // Typing q = 98.5 back: N = 985, G = (985 + 5) / 0.99 = 1000, shown "1000.0".
    b.gross = 0;
    b.units = 98.5;
    // Editing units gives N = q * v = 985, then G = (N + F) / (1 - P / 100) = 990 / 0.99.
    ASSERT_TRUE(applyBuyEdit(b, Box::Units).ok());
    EXPECT_DOUBLE_EQ(b.net, 985);
    // EXPECT_NEAR is used because 990 / 0.99 is not exactly 1000 in binary.
    EXPECT_NEAR(b.gross, 1000, 1e-9);
    // With one to three decimals the near-1000 value is shown as "1000.0".
    EXPECT_EQ(formatNumber(b.gross, 1, 3).toStdString(), "1000.0");
}

TEST(OperationBoxesRules, BuyRulesByEditedBox) {
    // The `before` boxes are positional, in the order fixed, percent, unitValue, units, gross,
    // net, held.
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
    // Worked traces. Net 490 gives 490 / 10 = 49 units and 495 / 0.99 = 500 gross. Unit value 20
    // with 49.25 units gives net 985 and gross 1000. A fixed-commission edit recomputes net from
    // gross 2000 - 20 - 5 = 1975, so units are 197.5. A zero unit value leaves the units unchanged
    // instead of dividing by it.
    for (const auto& c : cases) {
        auto b = c.before;
        ASSERT_TRUE(applyBuyEdit(b, c.edited).ok()) << c.name;
        EXPECT_NEAR(b.units, c.units, 1e-9) << c.name;
        EXPECT_NEAR(b.gross, c.gross, 1e-9) << c.name;
        EXPECT_NEAR(b.net, c.net, 1e-9) << c.name;
    }
}

// At 100 % or more, the buy rule's gross (N + F) / (1 - P / 100) has no usable value. Every edit
// path that needs it must fail.
TEST(OperationBoxesRules, PercentageOfHundredOrMoreIsRefused) {
    for (double p : {100.0, 150.0}) {
        OperationBoxes b{.fixed = 5, .percent = p, .unitValue = 10, .units = 3, .gross = 77, .net = 0, .held = 0};
        const auto r = applyBuyEdit(b, Box::Units);
        ASSERT_FALSE(r.ok()) << p;
        EXPECT_NE(r.error().message.find("inferiore a 100"), std::string::npos);
        // A refused edit leaves every box as it was.
        EXPECT_DOUBLE_EQ(b.gross, 77) << "the gross amount is left as it was";
        EXPECT_FALSE(grossFromNet(10, 0, p).ok());
        EXPECT_FALSE(applyBuyEdit(b, Box::Percent).ok());
    }
    // 99.99 % is just under the limit and is accepted.
    EXPECT_TRUE(grossFromNet(10, 0, 99.99).ok());
}

// In a sale, the units never go beyond the holding H. After any cap, gross = units * v and net = G
// - G * P / 100 - F are recomputed.
TEST(OperationBoxesRules, SellRulesNeverGoBeyondTheUnitsHeld) {
    struct Case {
        const char* name;
        OperationBoxes before;
        Box edited;
        double units, gross, net;
    };
    // H = 200, v = 10, F = 5, P = 1 unless said; N = G - G/100 - 5 afterwards in every case.
    const std::vector<Case> cases = {
        {"more units than held are capped, the amounts follow", {5, 1, 10, 250, 0, 0, 200}, Box::Units, 200, 2000, 1975},
        {"units within holding give gross and net", {5, 1, 10, 150, 0, 0, 200}, Box::Units, 150, 1500, 1480},
        {"exactly the holding is not capped", {5, 1, 10, 200, 0, 0, 200}, Box::Units, 200, 2000, 1975},
        {"gross above holding caps both", {5, 1, 10, 0, 3000, 0, 200}, Box::Gross, 200, 2000, 1975},
        {"gross within holding gives units", {5, 1, 10, 0, 1000, 0, 200}, Box::Gross, 100, 1000, 985},
        // G = (5000 + 5) / 0.99 = 5055.5..., 505.5 units: capped.
        {"net above holding caps all three", {5, 1, 10, 0, 0, 5000, 200}, Box::Net, 200, 2000, 1975},
        {"net within holding gives gross and units", {5, 1, 10, 0, 0, 490, 200}, Box::Net, 50, 500, 490},
        {"unit value gives gross and net", {5, 1, 20, 50, 0, 0, 200}, Box::UnitValue, 50, 1000, 985},
        {"percent applies the gross rule", {5, 2, 10, 100, 1000, 0, 200}, Box::Percent, 100, 1000, 975},
        {"fixed applies the gross rule and its cap", {0, 1, 10, 200, 2500, 0, 200}, Box::Fixed, 200, 2000, 1980},
        {"zero unit value keeps the units", {0, 0, 0, 30, 500, 0, 200}, Box::Gross, 30, 500, 500},
    };
    // Worked traces. 250 units are capped to 200, giving G 2000 and N 2000 - 20 - 5 = 1975. Net
    // 5000 implies G = 5005 / 0.99, about 5055.6, which is 505.6 units, so it is capped to 200.
    // Percent 2 on 1000 gives 1000 - 20 - 5 = 975. With F 0, gross 2500 is 250 units, capped to
    // 200, giving G 2000 and N 1980.
    for (const auto& c : cases) {
        auto b = c.before;
        ASSERT_TRUE(applySellEdit(b, c.edited).ok()) << c.name;
        EXPECT_NEAR(b.units, c.units, 1e-9) << c.name;
        EXPECT_NEAR(b.gross, c.gross, 1e-9) << c.name;
        EXPECT_NEAR(b.net, c.net, 1e-9) << c.name;
    }
    // A net edit at 100 % must fail and leave units and gross untouched.
    OperationBoxes hundred{.fixed = 0, .percent = 100, .unitValue = 10, .units = 5, .gross = 50, .net = 7, .held = 200};
    EXPECT_FALSE(applySellEdit(hundred, Box::Net).ok());
    EXPECT_DOUBLE_EQ(hundred.units, 5) << "the boxes stay as they were";
    EXPECT_DOUBLE_EQ(hundred.gross, 50);
}

// The combined boxes tie units and net directly through net = units * v, with no commissions. Only
// a sale caps the units at the holding.
TEST(OperationBoxesRules, CombinedLinksUnitsAndNetAndCapsASale) {
    struct Case {
        const char* name;
        OperationBoxes before;
        Box edited;
        bool sale;
        double units, net;
    };
    // H = 10, v = 4 unless said.
    const std::vector<Case> cases = {
        {"a buy has no cap", {0, 0, 4, 500, 0, 0, 10}, Box::Units, false, 500, 2000},
        {"net gives units", {0, 0, 4, 0, 0, 100, 10}, Box::Net, false, 25, 100},
        {"unit value gives net", {0, 0, 2, 25, 0, 0, 10}, Box::UnitValue, false, 25, 50},
        {"a sale caps the units", {0, 0, 4, 500, 0, 0, 10}, Box::Units, true, 10, 40},
        {"a sale caps the units from the net", {0, 0, 4, 0, 0, 100, 10}, Box::Net, true, 10, 40},
        {"a sale within the holding", {0, 0, 4, 0, 0, 20, 10}, Box::Net, true, 5, 20},
        {"zero unit value keeps the units", {0, 0, 0, 3, 0, 100, 10}, Box::Net, true, 3, 100},
    };
    // Worked traces. 500 units at 4 give net 2000. Net 100 at 4 gives 25 units. In a sale, 25 or
    // 500 units are capped to 10, so net becomes 10 * 4 = 40. A zero unit value keeps the units
    // and leaves net as typed.
    for (const auto& c : cases) {
        auto b = c.before;
        applyCombinedEdit(b, c.edited, c.sale);
        EXPECT_NEAR(b.units, c.units, 1e-9) << c.name;
        EXPECT_NEAR(b.net, c.net, 1e-9) << c.name;
    }
}

// ---- Matching sales against lots ----------------------------------------------------------------

LotOperation lotOp(std::int32_t rn, double units, QDate bought) { return {rn, false, units, bought}; }
// A sale carries no purchase date; only buys are ordered by one.
LotOperation saleOp(std::int32_t rn, double units) { return {rn, true, units, QDate()}; }

// A fully taken lot keeps the units it had and records the sale's RN in closedBy. A partly taken
// lot stays open (closedBy 0) with fewer units left. Lots are taken by purchase date, and same-day
// ties go by entry order. A buy entered after a sale is out of its reach. Units beyond all lots go
// to unmatched, and zero or negative sales take nothing.
TEST(LotMatchingRules, SalesTakeTheOldestOpenLots) {
    const QDate d1(2024, 1, 1), d2(2024, 2, 1), d3(2024, 3, 1);
    struct Case {
        const char* name;
        std::vector<LotOperation> ops;
        std::vector<std::tuple<std::int32_t, double, std::int32_t>> lots;  // rn, units left, closed by
        std::vector<std::vector<LotTake>> takes;                            // per sale
        std::vector<double> unmatched;                                      // per sale
    };
    const std::vector<Case> cases = {
        {"whole lots", {lotOp(1, 100, d1), lotOp(2, 100, d2), lotOp(3, 40, d3), saleOp(4, 200)},
         {{1, 100, 4}, {2, 100, 4}, {3, 40, 0}}, {{{1, 100, true}, {2, 100, true}}}, {0}},
        {"a split lot", {lotOp(1, 100, d1), lotOp(2, 100, d2), saleOp(3, 150)},
         {{1, 100, 3}, {2, 50, 0}}, {{{1, 100, true}, {2, 50, false}}}, {0}},
        {"oldest purchase first, not first entered", {lotOp(1, 100, d2), lotOp(2, 100, d1), saleOp(3, 50)},
         {{1, 100, 0}, {2, 50, 0}}, {{{2, 50, false}}}, {0}},
        {"same day: the first entered", {lotOp(1, 10, d1), lotOp(2, 10, d1), saleOp(3, 15)},
         {{1, 10, 3}, {2, 5, 0}}, {{{1, 10, true}, {2, 5, false}}}, {0}},
        {"a buy entered after the sale is not taken", {lotOp(1, 100, d2), saleOp(2, 50), lotOp(3, 100, d1)},
         {{1, 50, 0}, {3, 100, 0}}, {{{1, 50, false}}}, {0}},
        {"two sales split one lot", {lotOp(1, 100, d1), saleOp(2, 30), saleOp(3, 20)},
         {{1, 50, 0}}, {{{1, 30, false}}, {{1, 20, false}}}, {0, 0}},
        {"a later sale closes the split lot", {lotOp(1, 100, d1), lotOp(2, 100, d2), saleOp(3, 150), saleOp(4, 50)},
         {{1, 100, 3}, {2, 50, 4}}, {{{1, 100, true}, {2, 50, false}}, {{2, 50, true}}}, {0, 0}},
        {"beyond the lots", {lotOp(1, 100, d1), saleOp(2, 250)}, {{1, 100, 2}}, {{{1, 100, true}}}, {150}},
        {"within the tolerance is the whole lot", {lotOp(1, 100, d1), lotOp(2, 5, d2), saleOp(3, 100 + 1e-10)},
         {{1, 100, 3}, {2, 5, 0}}, {{{1, 100, true}}}, {0}},
        {"a sale of no units takes nothing", {lotOp(1, 100, d1), saleOp(2, 0), saleOp(3, -50)},
         {{1, 100, 0}}, {{}, {}}, {0, 0}},
    };
    for (const auto& c : cases) {
        // The 1e-10 case shows the matching treats a sale within a tiny tolerance of a lot as
        // taking the whole lot. That lot closes and the next is untouched.
        const LotMatching m = matchLots(c.ops);
        // m.lots holds one entry per buy, in entry order, so the expected list follows the buys in
        // `ops`.
        ASSERT_EQ(m.lots.size(), c.lots.size()) << c.name;
        for (std::size_t i = 0; i < c.lots.size(); ++i) {
            const auto& [rn, left, closedBy] = c.lots[i];
            EXPECT_EQ(m.lots[i].rn, rn) << c.name;
            EXPECT_NEAR(m.lots[i].unitsLeft, left, 1e-9) << c.name << ", lot " << rn;
            EXPECT_EQ(m.lots[i].closedBy, closedBy) << c.name << ", lot " << rn;
        }
        // m.sales holds one entry per sale, in entry order, each with the lots it took in the
        // order taken.
        ASSERT_EQ(m.sales.size(), c.takes.size()) << c.name;
        for (std::size_t s = 0; s < c.takes.size(); ++s) {
            ASSERT_EQ(m.sales[s].takes.size(), c.takes[s].size()) << c.name << ", sale " << s;
            for (std::size_t t = 0; t < c.takes[s].size(); ++t) {
                EXPECT_EQ(m.sales[s].takes[t].lotRN, c.takes[s][t].lotRN) << c.name;
                EXPECT_NEAR(m.sales[s].takes[t].units, c.takes[s][t].units, 1e-9) << c.name;
                EXPECT_EQ(m.sales[s].takes[t].whole, c.takes[s][t].whole) << c.name;
            }
            EXPECT_NEAR(m.sales[s].unmatched, c.unmatched[s], 1e-9) << c.name;
        }
    }
}

// The rows as a replay leaves them, read back into the operations as entered: the same operations.
TEST(LotMatchingRules, TheOperationsAsEnteredComeBackFromTheStoredRows) {
    // Each history is replayed with matchLots and stored as the database would keep it.
    // operationsAsEntered must then give back every buy's original units.
    const QDate d1(2024, 1, 1), d2(2024, 2, 1), d3(2024, 3, 1);
    const std::vector<std::pair<const char*, std::vector<LotOperation>>> histories = {
        {"whole lots", {lotOp(1, 100, d1), lotOp(2, 100, d2), saleOp(3, 200)}},
        {"one split lot", {lotOp(1, 100, d1), lotOp(2, 100, d2), saleOp(3, 150)}},
        {"a split lot later closed", {lotOp(1, 100, d1), lotOp(2, 100, d2), saleOp(3, 150), saleOp(4, 50)}},
        {"two sales split one lot", {lotOp(1, 100, d1), saleOp(2, 30), saleOp(3, 20)}},
        {"buys between the sales", {lotOp(1, 100, d2), saleOp(2, 30), lotOp(3, 60, d1), saleOp(4, 100), lotOp(5, 7, d3),
                                    saleOp(6, 40)}},
        {"a sale beyond the lots, then more", {lotOp(1, 100, d1), saleOp(2, 120), lotOp(3, 50, d2), saleOp(4, 20)}},
        {"fractions", {lotOp(1, 10.125, d1), lotOp(2, 3.3, d2), saleOp(3, 11.2), saleOp(4, 1.1)}},
    };
    for (const auto& [name, ops] : histories) {
        const LotMatching m = matchLots(ops);
        std::vector<StoredOperation> stored;
        std::size_t lot = 0;
        // A buy row stores what matching left it: units left and the closing sale. A sale row
        // keeps its own units. `lot` walks m.lots in step with the buys.
        for (const LotOperation& op : ops) {
            if (op.sale) {
                stored.push_back({op.rn, true, op.units, QDate(), 0});
            } else {
                stored.push_back({op.rn, false, m.lots[lot].unitsLeft, op.purchaseDate, m.lots[lot].closedBy});
                ++lot;
            }
        }
        // The excess of a sale beyond the lots cannot come back to any lot; the rest must.
        const auto back = operationsAsEntered(stored);
        ASSERT_EQ(back.size(), ops.size()) << name;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            EXPECT_EQ(back[i].rn, ops[i].rn) << name;
            EXPECT_EQ(back[i].sale, ops[i].sale) << name;
            EXPECT_NEAR(back[i].units, ops[i].units, 1e-9) << name << ", operation " << ops[i].rn;
        }
    }
    // A lot closed by a sale that is not there (nothing can reopen it) is left out.
    const std::vector<StoredOperation> dangling = {{1, false, 100, d1, 99}, {2, false, 50, d2, 0}};
    const auto kept = operationsAsEntered(dangling);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rn, 2);
}

// The grid triple is importo, quote, val quota. Editing Importo gives quote = 1000 / 20 = 50.
// Editing Quote gives importo = 30 * 20 = 600. Editing ValQuota gives importo = 30 * 5 = 150.
TEST(OperationGrid, AmountRules) {
    const auto a = applyGridAmountEdit({1000, 1, 20}, GridAmountColumn::Importo);
    EXPECT_DOUBLE_EQ(a.quote, 50);
    const auto b = applyGridAmountEdit({1000, 30, 20}, GridAmountColumn::Quote);
    EXPECT_DOUBLE_EQ(b.importo, 600);
    const auto c = applyGridAmountEdit({1000, 30, 5}, GridAmountColumn::ValQuota);
    EXPECT_DOUBLE_EQ(c.importo, 150);
    const auto d = applyGridAmountEdit({1000, 30, 0}, GridAmountColumn::Importo);
    // A zero unit value leaves the quote as it was instead of dividing by zero.
    EXPECT_DOUBLE_EQ(d.quote, 30) << "a zero unit value leaves the units";

    // A typed value no operation can hold is refused naming the column typed in.
    struct Case {
        GridAmountColumn column;
        double typed;
        const char* named;  // empty: accepted
    };
    // Quote must be above zero, while Importo and Valore Quota may be zero but not negative. A
    // refusal quotes the column caption.
    const Case cases[] = {
        {GridAmountColumn::Quote, -50, "N. Quote"},   {GridAmountColumn::Quote, 0, "N. Quote"},
        {GridAmountColumn::Importo, -5, "Importo"},   {GridAmountColumn::ValQuota, -1, "Valore Quota"},
        {GridAmountColumn::Importo, 500, ""},         {GridAmountColumn::ValQuota, 0, ""},
    };
    for (const Case& e : cases) {
        const auto r = editGridAmount({1000, 100, 10}, e.column, e.typed);
        // An empty `named` marks a case that must be accepted.
        if (*e.named == 0) {
            EXPECT_TRUE(r.ok()) << e.typed;
            continue;
        }
        ASSERT_FALSE(r.ok()) << e.typed;
        EXPECT_NE(r.error().message.find(std::string("\"") + e.named + "\""), std::string::npos) << r.error().message;
    }
    // An accepted Importo of 500 at unit value 10 gives 50 units.
    EXPECT_DOUBLE_EQ(editGridAmount({1000, 100, 10}, GridAmountColumn::Importo, 500)->quote, 50);
}

// ---- Operations in the database ------------------------------------------------------------------

class Operations : public ::testing::Test {
protected:
    // Each test gets two portfolios and two securities in a fresh in-memory database. The tests
    // refer to them as RN 1 and 2: Eni is security 1 and Enel is security 2.
    void SetUp() override {
        ASSERT_TRUE(createDataSchema(db).ok());
        db.exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
        db.exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Altro', 'Banca')");
        db.exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('Eni', 'Milano', 'Azione')");
        db.exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('Enel', 'Milano', 'Azione')");
    }

    // The amount defaults to units * unitValue. `entered` is fixed at 1 June 2024 and is what a
    // buy writes as the row's Data.
    OperationInput input(double units, double unitValue, QDate date, std::int32_t security = 1) {
        return {.portfolioRN = 1, .securityRN = security, .date = date, .units = units, .unitValue = unitValue,
                .amount = units * unitValue, .entered = QDate(2024, 6, 1)};
    }

    // Returns the new operation's RN, or 0 after a failure already reported by EXPECT_TRUE.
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

    // Reads the first column of the first row, so it suits COUNT(*) queries.
    std::int64_t count(const char* sql) {
        Statement st(db, sql);
        st.step();
        return st.getInt64(0);
    }

    Database db{":memory:", OpenMode::Create};
};

TEST_F(Operations, BuyWritesTheRowAndAddsTheSecurityOnce) {
    // Enel already sits at NP 1 in portfolio 1's list before Eni is bought.
    db.exec("INSERT INTO TitoliPortafoglio (RNPortafoglio, NP, RNTitolo) VALUES (1, 1, 2)");
    const QDate day(2024, 3, 15);
    auto in = input(98.5, 10, day);
    in.amount = 985;
    auto first = recordBuy(db, in);
    ASSERT_TRUE(first.ok());
    // The first buy of a security adds it to the portfolio's list; a second buy of the same
    // security does not.
    EXPECT_TRUE(first->addedToPortfolioList);
    auto second = recordBuy(db, in);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->addedToPortfolioList);

    // The row's Data is the entered date, while DtQuota and DtAcquisto are both the operation
    // date. RNOperazione 0 marks an open lot. Every expense and commission column is zero.
    Statement st(db,
                 "SELECT Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, ValQuota, DtQuota, "
                 "RNOperazione, DtAcquisto, TipoAcquisto, SpeseIn + SpeseOut + SpeseSwitch + CommissioneIn + "
                 "CommissioneOut1 + CommissioneOut2 + CommissioneOut3 FROM Operazioni WHERE RN = ?1");
    st.bind(1, first->rn);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt64(0), base::toDaySerial(QDate(2024, 6, 1)));
    EXPECT_EQ(st.getInt(1), 1);
    EXPECT_EQ(st.getInt(2), 1);
    EXPECT_EQ(st.getString(3), "A");
    EXPECT_EQ(st.getString(4), "ACQUISTO QUOTE");
    EXPECT_DOUBLE_EQ(st.getDouble(5), 985);
    EXPECT_DOUBLE_EQ(st.getDouble(6), 98.5);
    EXPECT_DOUBLE_EQ(st.getDouble(7), 10);
    EXPECT_EQ(st.getInt64(8), base::toDaySerial(day));
    EXPECT_EQ(st.getInt(9), 0);
    EXPECT_EQ(st.getInt64(10), base::toDaySerial(day));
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
        // Each case starts from an empty Operazioni table and buys the three lots again, so cases
        // do not see each other's sales.
        db.exec("DELETE FROM Operazioni");
        const auto a = buy(100, 10, QDate(2024, 2, 1));
        const auto b = buy(100, 12, QDate(2024, 3, 1));
        const auto lotC = buy(40, 15, QDate(2024, 4, 1));
        // A 2023 buy of security 2 is older than every lot, so the check proves matching stays
        // within one security.
        buy(80, 9, QDate(2023, 1, 1), 2);  // another security: never touched
        const std::int32_t lots[] = {a, b, lotC};
        const double values[] = {10, 12, 15};

        auto sale = recordSale(db, input(c.sold, 20, QDate(2024, 5, 1)));
        ASSERT_TRUE(sale.ok()) << c.name;
        for (int i = 0; i < 3; ++i) {
            const auto [quote, importo, link] = row(lots[i]);
            EXPECT_NEAR(quote, c.expectedQuote[static_cast<size_t>(i)], 1e-9) << c.name << " lot " << i;
            // A closed lot links to the sale's RN; an open or split lot links 0.
            EXPECT_EQ(link, c.expectedClosed[static_cast<size_t>(i)] ? *sale : 0) << c.name << " lot " << i;
            // A split lot's Importo is rescaled to its unit value times the units left. For
            // example, selling 150 leaves lot b at 50 * 12 = 600, and selling 30 leaves lot a at
            // 70 * 10 = 700.
            if (quote != 100 && quote != 40) {
                EXPECT_NEAR(importo, values[i] * quote, 1e-9) << c.name << ": a split lot's Importo";
            }
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni WHERE RNTitolo = 2 AND RNOperazione = 0"), 1) << c.name;
        // The sale row keeps every unit sold, even 1000 beyond the holding, with Importo = units *
        // 20, and it links to nothing.
        const auto [saleQuote, saleImporto, saleLink] = row(*sale);
        EXPECT_DOUBLE_EQ(saleQuote, c.sold);
        EXPECT_DOUBLE_EQ(saleImporto, c.sold * 20);
        EXPECT_EQ(saleLink, 0);
    }
}

// Two lots share a purchase day, so openLots lists them by RN. A sale of 15 closes the first and
// leaves 5 in the second, and unitsHeld counts only those 5.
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

// The trigger aborts every UPDATE on Operazioni, so the lot update fails after the sale row is
// inserted. recordSale must then leave only the buy row and the lot's 100 units. Its message
// carries both its own text and the trigger's.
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
    // Deleting the sale sets both lots' links back to 0, so the full 200 units are held again.
    ASSERT_TRUE(deleteOperation(db, *sale).ok());
    EXPECT_EQ(std::get<2>(row(a)), 0);
    EXPECT_EQ(std::get<2>(row(b)), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 2);
    auto held = unitsHeld(db, 1, 1);
    ASSERT_TRUE(held.ok());
    EXPECT_DOUBLE_EQ(*held, 200);
    // Deleting a buy removes only that row.
    ASSERT_TRUE(deleteOperation(db, a).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 1);
}

// Deleting a sale leaves each lot as the remaining operations, matched oldest lot first in the
// order they were entered, give: the units a sale took from a lot it split come back too.
TEST_F(Operations, DeletingASaleLeavesTheLotsTheOtherOperationsGive) {
    // Each case describes lots, sales, which sale to delete, and the expected state of every lot
    // afterwards.
    struct Case {
        const char* name;
        std::vector<double> lots;      // bought a month apart, lot i at 10 + i euro
        std::vector<double> sales;     // entered after the lots, in this order
        std::size_t deleted;           // the sale deleted
        std::vector<double> quote;     // each lot's Quote afterwards
        std::vector<int> closedBy;     // -1 open, else the sale (index) that closes it
    };
    // For the last case: with 150 deleted, the 250 sale takes both lots whole, closing them as
    // sale index 1, with 50 unmatched. In "deleting the later sale", the 150 closes a and leaves b
    // at 50.
    const std::vector<Case> cases = {
        {"whole lots", {100, 100, 40}, {200}, 0, {100, 100, 40}, {-1, -1, -1}},
        {"one split lot", {100, 100}, {150}, 0, {100, 100}, {-1, -1}},
        // 150 closed a and left b at 50, then 30 left b at 20; without the 150, the 30 comes from a.
        {"a split lot with a later sale standing", {100, 100}, {150, 30}, 0, {70, 100}, {-1, -1}},
        {"two sales that split the same lot", {100}, {30, 20}, 0, {80}, {-1}},
        // The later sale had closed b (50 left); now it takes 50 of a and b is whole again.
        {"the later sale moves to the oldest lot", {100, 100}, {150, 50}, 0, {50, 100}, {-1, -1}},
        {"deleting the later sale", {100, 100}, {150, 30}, 1, {100, 50}, {0, -1}},
        {"a sale beyond the lots", {100, 100}, {150, 250}, 0, {100, 100}, {1, 1}},
    };
    for (const auto& c : cases) {
        db.exec("DELETE FROM Operazioni");
        std::vector<std::int32_t> lots;
        // Lot i is bought on the first of month i + 1 at 10 + i euro, so older lots always come
        // first.
        for (std::size_t i = 0; i < c.lots.size(); ++i)
            lots.push_back(buy(c.lots[i], 10.0 + static_cast<double>(i), QDate(2024, 1 + static_cast<int>(i), 1)));
        const auto other = buy(80, 9, QDate(2023, 1, 1), 2);  // another security: never touched
        std::vector<std::int32_t> sales;
        for (double units : c.sales) {
            auto sale = recordSale(db, input(units, 20, QDate(2024, 6, 1)));
            ASSERT_TRUE(sale.ok()) << c.name;
            sales.push_back(*sale);
        }
        ASSERT_TRUE(deleteOperation(db, sales[c.deleted]).ok()) << c.name;

        double held = 0;
        for (std::size_t i = 0; i < lots.size(); ++i) {
            const auto [quote, importo, link] = row(lots[i]);
            EXPECT_NEAR(quote, c.quote[i], 1e-9) << c.name << ", lot " << i;
            // Each lot's Importo is rescaled to its price times its units after the delete.
            EXPECT_NEAR(importo, (10.0 + static_cast<double>(i)) * quote, 1e-9) << c.name << ", lot " << i;
            const int closedBy = c.closedBy[i];
            EXPECT_EQ(link, closedBy < 0 ? 0 : sales[static_cast<std::size_t>(closedBy)]) << c.name << ", lot " << i;
            // Only open lots count toward what is held.
            if (closedBy < 0) held += c.quote[i];
        }
        auto units = unitsHeld(db, 1, 1);
        ASSERT_TRUE(units.ok());
        EXPECT_NEAR(*units, held, 1e-9) << c.name;
        // The other security's lot keeps 80 units and 80 * 9 = 720.
        EXPECT_EQ(row(other), std::make_tuple(80.0, 720.0, 0)) << c.name;
        // Exactly one sale row ('V') is gone.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni WHERE Tipo = 'V'"),
                  static_cast<std::int64_t>(c.sales.size() - 1)) << c.name;
    }
}

// Units must be a positive finite number. Unit value and amount must be finite and not negative.
// Both recordBuy and recordSale refuse otherwise, naming the column.
TEST_F(Operations, BuysAndSalesRefuseWhatNoOperationCanHold) {
    const auto lot = buy(100, 10, QDate(2024, 2, 1));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double units, unitValue, amount;
        const char* column;  // named in the message
    };
    const std::vector<Case> cases = {
        {"zero units", 0, 10, 0, "N. Quote"},
        {"negative units", -50, 10, -500, "N. Quote"},
        {"units that are no number", nan, 10, 10, "N. Quote"},
        {"a negative unit value", 5, -1, 5, "Valore Quota"},
        {"an endless unit value", 5, inf, 5, "Valore Quota"},
        {"a negative amount", 5, 10, -50, "Importo"},
    };
    for (const auto& c : cases) {
        auto in = input(c.units, c.unitValue, QDate(2024, 3, 1));
        in.amount = c.amount;
        auto bought = recordBuy(db, in);
        ASSERT_FALSE(bought.ok()) << c.name;
        EXPECT_NE(bought.error().message.find(c.column), std::string::npos) << c.name << ": " << bought.error().message;
        auto sold = recordSale(db, in);
        ASSERT_FALSE(sold.ok()) << c.name;
        EXPECT_NE(sold.error().message.find(c.column), std::string::npos) << c.name << ": " << sold.error().message;
    }
    // An operation with no date is refused by both.
    auto undated = input(5, 10, QDate());
    EXPECT_FALSE(recordBuy(db, undated).ok());
    EXPECT_FALSE(recordSale(db, undated).ok());

    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 1) << "nothing written";
    // Lot 1 is still 100 units at 1000: no refused sale, including the one of -50 units, changed
    // it.
    EXPECT_EQ(row(lot), std::make_tuple(100.0, 1000.0, 0)) << "a sale of -50 must not grow the lot";
    // Only the lot's buy added the security to the list; refused buys added nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TitoliPortafoglio"), 1);

    // A unit value or an amount of zero is an operation all the same.
    auto free = input(5, 0, QDate(2024, 3, 1));
    EXPECT_TRUE(recordBuy(db, free).ok());
}

// Portfolio RN 0 is refused by both calls and writes nothing.
TEST_F(Operations, NoPortfolioIsRefused) {
    auto in = input(1, 1, QDate(2024, 1, 1));
    in.portfolioRN = 0;
    EXPECT_FALSE(recordBuy(db, in).ok());
    EXPECT_FALSE(recordSale(db, in).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni"), 0);
}

// closeOnDate reads Chiusura for the security on that day serial. A day with no price gives 0
// rather than an error.
TEST_F(Operations, CloseOnDateIsZeroWhenMissing) {
    db.exec("INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, 45000, 12.5)");
    auto found = closeOnDate(db, 1, base::fromDaySerial(45000));
    ASSERT_TRUE(found.ok());
    EXPECT_DOUBLE_EQ(*found, 12.5);
    auto missing = closeOnDate(db, 1, base::fromDaySerial(45001));
    ASSERT_TRUE(missing.ok());
    EXPECT_DOUBLE_EQ(*missing, 0);
}

// The sale of 120 takes the January lot of 50 whole, then 70 from the February lot, leaving 30.
// Portfolio 2's buy must stay out of portfolio 1's grid.
TEST_F(Operations, GridListsOpenLotsOrEverything) {
    buy(100, 10, QDate(2024, 2, 1));
    buy(50, 10, QDate(2024, 1, 1));
    auto other = input(7, 1, QDate(2024, 1, 1));
    other.portfolioRN = 2;
    ASSERT_TRUE(recordBuy(db, other).ok());
    ASSERT_TRUE(recordSale(db, input(120, 20, QDate(2024, 5, 1))).ok());

    // The open-lots grid shows only the February lot; the closed lot and the sale row are left
    // out.
    const auto open = operationsGridQuery(1, false);
    auto openRows = readGridRows(db, open, {});
    ASSERT_TRUE(openRows.ok()) << openRows.error().message;
    ASSERT_EQ(openRows->size(), 1u);
    const int quote = open.columnIndex(u"Quote");
    ASSERT_GE(quote, 0);
    EXPECT_DOUBLE_EQ((*openRows)[0][static_cast<size_t>(quote)].toDouble(), 30);

    // The full grid shows portfolio 1's three rows, meaning both buys and the sale, in DtQuota
    // order, so the January buy comes first.
    const auto all = operationsGridQuery(1, true);
    auto allRows = readGridRows(db, all, {});
    ASSERT_TRUE(allRows.ok()) << allRows.error().message;
    ASSERT_EQ(allRows->size(), 3u);
    const int dt = all.columnIndex(u"DtQuota");
    EXPECT_EQ((*allRows)[0][static_cast<size_t>(dt)].toDate(), QDate(2024, 1, 1)) << "ordered by DtQuota";
    EXPECT_EQ(all.columns.size(), 20u);
    // Column 14 is captioned "N. Quote", and column 7 is both hidden and locked.
    EXPECT_EQ(all.columns[14].caption.toStdString(), "N. Quote");
    EXPECT_TRUE(all.columns[7].hidden && all.columns[7].locked);
}

// The security name is inserted as given, spaces included, followed by ", \n" and then the second
// text.
TEST(OperationMessages, NoUnitsNamesTheSecurity) {
    EXPECT_EQ(noUnitsMessage(QStringLiteral(" Eni  "), QStringLiteral("riprova")).toStdString(),
              "Non sono presenti Quote del Titolo  Eni  in Portafoglio, \nriprova");
}

}  // namespace
