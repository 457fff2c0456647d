// The buy, sell and combined operation windows driven by typing, and the operations grid.

#include "app/appstate.h"
#include "base/dates.h"
#include "gui/scriptedprompter.h"
#include "portfolio/operations.h"
#include "portfolio/operationsgrid.h"
#include "portfolio/operationwindows.h"
#include "store/gridquery.h"
#include "store/schema.h"
#include "widgets/archivegrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using kalviren::gui::OperationKind;
using kalviren::gui::OperationWindow;
using kalviren::test::ScriptedPrompter;

namespace {

// The one date that has a value row. Every window opens on it, with a close of 10.
const QDate kDay(2024, 3, 15);

class OperationWindows : public ::testing::Test {
protected:
    // Each test gets a fresh in-memory database, so nothing touches disk.
    void SetUp() override {
        state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(db()).ok());
        // In a fresh database these inserts get RN 1. Both the context and the current portfolio
        // refer to that number.
        db().exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
        db().exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('Eni', 'Milano', 'Azione')");
        // A single close of 10 on kDay. Any other date has no value row.
        store::Statement st(db(), "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, ?1, 10)");
        st.bind(1, base::toDaySerial(kDay)).execute();
        // Sets the current portfolio directly instead of going through activation.
        state.currentPortfolio = {1, "Pensione", "Banca"};
    }

    store::Database& db() { return *state.dataDb; }

    // Only the commissions vary per test. price stays empty, except where the combined tests set
    // it to 12.5.
    gui::OperationContext context(double fixed, double percent) {
        return {.portfolioRN = 1, .securityRN = 1, .securityName = "Eni", .securityGroup = "Milano",
                .fixedCommission = fixed, .percentCommission = percent, .date = kDay, .price = std::nullopt,
                .today = QDate(2024, 6, 1)};
    }

    // Selects all and deletes before typing, so the box gets key events as from a user and any
    // earlier text is gone before the new text arrives.
    static void type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    // Writes an open lot through the same recordBuy the windows rely on, with amount = units ×
    // value. It yields 0 when the write fails, and the EXPECT flags the failure.
    std::int32_t buyLot(double units, double value, QDate date) {
        auto r = portfolio::recordBuy(db(), {.portfolioRN = 1, .securityRN = 1, .date = date, .units = units,
                                             .unitValue = value, .amount = units * value, .entered = date});
        EXPECT_TRUE(r.ok());
        return r ? r->rn : 0;
    }

    // Reads the first column of the first row. The result of step is not checked.
    std::int64_t scalar(const char* sql) {
        store::Statement st(db(), sql);
        st.step();
        return st.getInt64(0);
    }

    app::AppState state;
    ScriptedPrompter prompter;
};

TEST_F(OperationWindows, BuyWindowWorkedCaseAndSave) {
    OperationWindow w(OperationKind::Buy, db(), context(5, 1), prompter, nullptr);
    EXPECT_EQ(w.windowTitle(), "Crea una nuova Operazione di Acquisto ...");
    // The fixed commission is shown with one decimal and the percentage with two.
    EXPECT_EQ(w.fixedBox()->text(), "5.0");
    EXPECT_EQ(w.percentBox()->text(), "1.00");
    EXPECT_EQ(w.dateBox()->text(), "15/03/2024");
    // The unit value comes from the Valori row for the context date.
    EXPECT_EQ(w.unitValueBox()->text(), "10.000") << "the close of the day";

    // Net = gross × (1 − P/100) − F = 1000 × 0.99 − 5 = 985, and units = 985 / 10 = 98.5.
    type(w.grossBox(), "1000");
    EXPECT_EQ(w.netBox()->text(), "985.000");
    EXPECT_EQ(w.unitsBox()->text(), "98.500");
    // Going back the other way, gross = (net + F) / (1 − P/100) = (985 + 5) / 0.99 = 1000, shown
    // with a thousands separator.
    type(w.unitsBox(), "98.5");
    EXPECT_EQ(w.grossBox()->text(), "1,000.000");

    // Save must succeed. It also adds the security to the portfolio list, checked by the flag and
    // by the count at the end.
    ASSERT_TRUE(w.save());
    EXPECT_TRUE(w.addedToPortfolioList());
    store::Statement st(db(), "SELECT Tipo, Importo, Quote, ValQuota, DtQuota FROM Operazioni");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getString(0), "A");
    // A buy stores the net amount as its Importo, not the gross.
    EXPECT_DOUBLE_EQ(st.getDouble(1), 985);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 98.5);
    EXPECT_DOUBLE_EQ(st.getDouble(3), 10);
    EXPECT_EQ(st.getInt64(4), base::toDaySerial(kDay));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TitoliPortafoglio"), 1);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(OperationWindows, BuyWindowRefusesHundredPercent) {
    // With P = 100, the net-to-gross step would divide by 1 − 100/100 = 0. Typing units instead
    // raises a message about the percentage.
    OperationWindow w(OperationKind::Buy, db(), context(0, 100), prompter, nullptr);
    type(w.unitsBox(), "3");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown.back().text.contains("inferiore a 100"));
}

TEST_F(OperationWindows, DateChangeLooksUpTheClose) {
    OperationWindow w(OperationKind::Buy, db(), context(0, 0), prompter, nullptr);
    type(w.unitsBox(), "4");
    // With no commissions, net = 4 × 10 = 40.
    EXPECT_EQ(w.netBox()->text(), "40.000");
    type(w.dateBox(), "16/03/2024");
    // The lookup of the close runs in dateChanged, which the test calls after typing.
    w.dateChanged();
    // Without a value row on the new date, the unit value becomes 0, and so does the net.
    EXPECT_EQ(w.unitValueBox()->text(), "0.000") << "no value row that day";
    EXPECT_EQ(w.netBox()->text(), "0.000");
}

TEST_F(OperationWindows, SellWindowCapsUnitsAndSplitsTheLot) {
    // Two open lots of 100 units each, the older one at 8.
    const auto first = buyLot(100, 8, QDate(2024, 1, 10));
    const auto second = buyLot(100, 9, QDate(2024, 2, 10));
    OperationWindow w(OperationKind::Sell, db(), context(0, 0), prompter, nullptr);
    ASSERT_TRUE(w.isUsable());
    // The units box starts at all 200 units held.
    EXPECT_EQ(w.heldBox()->text(), "200.000");
    EXPECT_EQ(w.unitsBox()->text(), "200.000");

    type(w.unitsBox(), "250");
    // 250 is cut back to the 200 held.
    EXPECT_EQ(w.unitsBox()->text(), "200.000") << "more than held is capped";
    type(w.unitsBox(), "150");
    // 150 × 10 = 1500, with no commissions.
    EXPECT_EQ(w.grossBox()->text(), "1,500.000");
    ASSERT_TRUE(w.save());

    store::Statement st(db(), "SELECT RN, Quote, Importo, RNOperazione FROM Operazioni ORDER BY RN");
    ASSERT_TRUE(st.step());
    // The older lot is closed first and points at the sale through RNOperazione.
    EXPECT_EQ(st.getInt(0), first);
    EXPECT_EQ(st.getInt(3), w.savedOperation());
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), second);
    // The newer lot keeps its 50 unsold units, with Importo 50 × 9 = 450, and stays open with
    // RNOperazione 0.
    EXPECT_DOUBLE_EQ(st.getDouble(1), 50);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 450);
    EXPECT_EQ(st.getInt(3), 0);
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.getDouble(2), 1500) << "the sale's Importo is the gross amount";
}

// Every box of the three windows, typed into: afterwards the boxes agree with each other (a sale
// never goes beyond the units held), and "&Ok" stores what they show.
TEST_F(OperationWindows, EveryBoxLeavesTheBoxesConsistentAndStoresWhatTheyShow) {
    using BoxOf = QLineEdit* (OperationWindow::*)() const;
    // One typed entry. The box is a pointer to an OperationWindow getter, so one table can address
    // any box of any window.
    struct Step {
        BoxOf box;  // nullptr: choose the sell option of the combined window
        const char* text;
    };
    // One scenario: the window kind, the entries typed in order, the box texts expected
    // afterwards, and the Quote and Importo of the stored row.
    struct Case {
        const char* name;
        OperationKind kind;
        std::vector<Step> steps;
        const char* units;
        // Left null for the combined window, whose gross box is not compared.
        const char* gross;  // nullptr in the combined window
        const char* net;
        double quote, importo;  // stored
    };
    // Sale net = G × 0.99 − 5: 40 units give 400 − 4 − 5 = 391, and net 490 gives G = 495 / 0.99 =
    // 500. A sale stores its gross. In the combined window the net is units × 12.5 with no
    // commission taken off, so 160 units give 2000.
    const BoxOf q = &OperationWindow::unitsBox, g = &OperationWindow::grossBox, n = &OperationWindow::netBox,
                v = &OperationWindow::unitValueBox, f = &OperationWindow::fixedBox, p = &OperationWindow::percentBox;
    // Buy and sell: F = 5, P = 1, v = 10 (the close); the sale has one lot of 100 units. Combined: v = 12.5.
    const std::vector<Case> cases = {
        {"buy: units", OperationKind::Buy, {{q, "98.5"}}, "98.5", "1,000.000", "985.000", 98.5, 985},
        {"buy: gross", OperationKind::Buy, {{g, "1000"}}, "98.500", "1000", "985.000", 98.5, 985},
        {"buy: net", OperationKind::Buy, {{n, "985"}}, "98.500", "1,000.000", "985", 98.5, 985},
        // N = 50 x 20 = 1000, G = 1005 / 0.99 = 1015.1515...
        {"buy: unit value", OperationKind::Buy, {{q, "50"}, {v, "20"}}, "50", "1,015.152", "1,000.000", 50, 1000},
        {"buy: fixed commission", OperationKind::Buy, {{g, "1000"}, {f, "0"}}, "99.000", "1000", "990.000", 99, 990},
        {"buy: percent commission", OperationKind::Buy, {{g, "1000"}, {p, "2"}}, "97.500", "1000", "975.000", 97.5, 975},

        {"sell: more units than held", OperationKind::Sell, {{q, "160"}}, "100.000", "1,000.000", "985.000", 100, 1000},
        {"sell: units", OperationKind::Sell, {{q, "40"}}, "40", "400.000", "391.000", 40, 400},
        {"sell: gross beyond the units held", OperationKind::Sell, {{g, "5000"}}, "100.000", "1,000.000", "985.000",
         100, 1000},
        {"sell: gross", OperationKind::Sell, {{g, "500"}}, "50.000", "500", "490.000", 50, 500},
        // G = 5005 / 0.99 would sell 505 units: capped, and the net box shows the capped amount.
        {"sell: net beyond the units held", OperationKind::Sell, {{n, "5000"}}, "100.000", "1,000.000", "985.000",
         100, 1000},
        {"sell: net", OperationKind::Sell, {{n, "490"}}, "50.000", "500.000", "490", 50, 500},
        {"sell: unit value", OperationKind::Sell, {{q, "40"}, {v, "20"}}, "40", "800.000", "787.000", 40, 800},
        {"sell: fixed commission", OperationKind::Sell, {{q, "40"}, {f, "0"}}, "40", "400.000", "396.000", 40, 400},
        {"sell: percent commission", OperationKind::Sell, {{q, "40"}, {p, "0"}}, "40", "400.000", "395.000", 40, 400},
        {"sell: the opening amounts", OperationKind::Sell, {}, "100.000", "1,000.000", "985.000", 100, 1000},

        {"combined buy: units", OperationKind::Combined, {{q, "160"}}, "160", nullptr, "2,000.000", 160, 2000},
        {"combined buy: net", OperationKind::Combined, {{n, "250"}}, "20.000", nullptr, "250", 20, 250},
        {"combined buy: unit value", OperationKind::Combined, {{q, "10"}, {v, "20"}}, "10", nullptr, "200.000", 10, 200},
        {"combined sell: more units than held", OperationKind::Combined, {{nullptr, ""}, {q, "160"}}, "100.000", nullptr,
         "1,250.000", 100, 1250},
        {"combined sell: net beyond the units held", OperationKind::Combined, {{nullptr, ""}, {n, "5000"}}, "100.000",
         nullptr, "1,250.000", 100, 1250},
        {"combined sell: net", OperationKind::Combined, {{nullptr, ""}, {n, "250"}}, "20.000", nullptr, "250", 20, 250},
        {"combined: sell chosen after typing", OperationKind::Combined, {{q, "160"}, {nullptr, ""}}, "100.000", nullptr,
         "1,250.000", 100, 1250},
    };
    for (const auto& c : cases) {
        // Only Operazioni is emptied, so each case starts with the same single lot of 100 units at
        // 8.
        db().exec("DELETE FROM Operazioni");
        buyLot(100, 8, QDate(2024, 1, 10));
        prompter.shown.clear();
        auto ctx = context(5, 1);
        // The combined window takes its unit value from the context price.
        if (c.kind == OperationKind::Combined) ctx.price = 12.5;
        OperationWindow w(c.kind, db(), ctx, prompter, nullptr);
        ASSERT_TRUE(w.isUsable()) << c.name;
        for (const Step& step : c.steps) {
            // Calls the getter through its member pointer on this window, then types into the box
            // it returns.
            if (step.box) type((w.*step.box)(), QString::fromUtf8(step.text));
            else w.sellOption()->click();
        }
        // The box typed into keeps the exact text typed, for example "98.5", while the boxes
        // computed from it are shown with three decimals and thousands separators.
        EXPECT_EQ(w.unitsBox()->text(), c.units) << c.name;
        if (c.gross) {
            EXPECT_EQ(w.grossBox()->text(), c.gross) << c.name;
        }
        EXPECT_EQ(w.netBox()->text(), c.net) << c.name;

        // Each case must save without any message.
        ASSERT_TRUE(w.save()) << c.name;
        EXPECT_TRUE(prompter.shown.empty()) << c.name;
        // The newest row is compared with the case's stored Quote and Importo.
        store::Statement st(db(), "SELECT Quote, Importo FROM Operazioni ORDER BY RN DESC LIMIT 1");
        ASSERT_TRUE(st.step());
        EXPECT_DOUBLE_EQ(st.getDouble(0), c.quote) << c.name;
        EXPECT_DOUBLE_EQ(st.getDouble(1), c.importo) << c.name;
    }
}

TEST_F(OperationWindows, ADateThatDoesNotReadIsRefusedNamingTheBox) {
    buyLot(100, 8, QDate(2024, 1, 10));
    struct Case {
        OperationKind kind;
        const char* caption;
    };
    // The buy and combined windows both name their date box "Data di Acquisto Quote".
    const Case cases[] = {{OperationKind::Buy, "\"Data di Acquisto Quote\""},
                          {OperationKind::Sell, "\"Data di Vendita Quote\""},
                          {OperationKind::Combined, "\"Data di Acquisto Quote\""}};
    for (const Case& c : cases) {
        for (const char* text : {"32/01/2024", "", "ieri"}) {
            prompter.shown.clear();
            OperationWindow w(c.kind, db(), context(0, 0), prompter, nullptr);
            // Units are typed first, so the date is the only thing wrong at save.
            type(w.unitsBox(), "10");
            const QString before = w.unitValueBox()->text();
            type(w.dateBox(), QString::fromUtf8(text));
            w.dateChanged();
            // A date that does not read leaves the unit value from kDay unchanged.
            EXPECT_EQ(w.unitValueBox()->text(), before) << text << ": the unit value stays";
            EXPECT_FALSE(w.save()) << c.caption << " " << text;
            ASSERT_EQ(prompter.shown.size(), 1u) << c.caption << " " << text;
            // Each refusal is a single critical message under the application title.
            EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
            EXPECT_EQ(prompter.shown[0].caption, app::appTitle());
            EXPECT_TRUE(prompter.shown[0].text.contains(QString::fromUtf8(c.caption))) << prompter.shown[0].text.toStdString();
            // Only the lot written at the start of the test is in the table.
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni"), 1) << "nothing stored";
        }
    }
    // A date typed with a two-digit year reads; so does the date picked back.
    OperationWindow w(OperationKind::Buy, db(), context(0, 0), prompter, nullptr);
    type(w.unitsBox(), "10");
    // "15/3/24" reads as 15 March 2024, so the close of 10 on kDay is found.
    type(w.dateBox(), "15/3/24");
    w.dateChanged();
    EXPECT_EQ(w.unitValueBox()->text(), "10.000");
    ASSERT_TRUE(w.save());
    // The stored date is kDay itself.
    EXPECT_EQ(scalar("SELECT DtQuota FROM Operazioni ORDER BY RN DESC LIMIT 1"), base::toDaySerial(kDay));
}

TEST_F(OperationWindows, AmountsShowAsTheGridShowsThemAndAreStoredAsShown) {
    // A close stored as a Single: 77.712715149 reads back as 77.71271514892578.
    store::Statement st(db(), "UPDATE Valori SET Chiusura = ?1");
    // Binding a float stores the single-precision value, which widens to 77.71271514892578.
    st.bind(1, 77.712715149f).execute();
    OperationWindow w(OperationKind::Buy, db(), context(0, 0), prompter, nullptr);
    // The box rounds the close to three decimals.
    EXPECT_EQ(w.unitValueBox()->text(), "77.713");
    type(w.unitsBox(), "100");
    // 100 × 77.713 = 7771.3. The shown value is used, not the stored 77.7127151…, which would give
    // 7,771.272.
    EXPECT_EQ(w.netBox()->text(), "7,771.300");
    EXPECT_EQ(w.grossBox()->text(), "7,771.300");
    ASSERT_TRUE(w.save());

    // Read back, the grid shows the very texts of the boxes.
    const auto query = portfolio::operationsGridQuery(1, true);
    // The grid's own query reads back the saved row.
    auto rows = store::readGridRows(db(), query, {});
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    // Finds a column by name and formats its value the way the grid cell would show it.
    const auto cell = [&](const char* column) {
        const auto at = static_cast<std::size_t>(query.columnIndex(QString::fromLatin1(column)));
        return store::cellText(query.columns[at], (*rows)[0][at]);
    };
    EXPECT_EQ(cell("ValQuota"), "77.713");
    EXPECT_EQ(cell("Importo"), "7,771.300");
    EXPECT_EQ(cell("Quote"), "100.000");
    store::Statement stored(db(), "SELECT ValQuota, Importo FROM Operazioni");
    ASSERT_TRUE(stored.step());
    // The stored unit value is the rounded 77.713, not the float from Valori.
    EXPECT_DOUBLE_EQ(stored.getDouble(0), 77.713);
    EXPECT_DOUBLE_EQ(stored.getDouble(1), 7771.3);

    // Units typed with more decimals than a box shows are stored as the box shows them, and the
    // amounts agree with those units. 98.12345 x 10 = 981.2345 while typing; 98.123 x 10 stored.
    OperationWindow more(OperationKind::Buy, db(), context(0, 0), prompter, nullptr);
    type(more.unitValueBox(), "10");
    type(more.unitsBox(), "98.12345");
    // While typing, 98.12345 × 10 = 981.2345 is shown rounded as 981.235.
    EXPECT_EQ(more.netBox()->text(), "981.235");
    // Called directly, standing in for focus leaving the units box. This rounds the units to three
    // decimals.
    more.boxFinished(portfolio::Box::Units);  // the user leaves the box
    EXPECT_EQ(more.unitsBox()->text(), "98.123");
    // The net is recomputed from the rounded units: 98.123 × 10 = 981.23.
    EXPECT_EQ(more.netBox()->text(), "981.230");
    ASSERT_TRUE(more.save());
    store::Statement last(db(), "SELECT Quote, Importo FROM Operazioni ORDER BY RN DESC LIMIT 1");
    ASSERT_TRUE(last.step());
    // Formatted back with amountText, the stored values match the box texts.
    EXPECT_EQ(portfolio::amountText(last.getDouble(0)), "98.123");
    EXPECT_EQ(portfolio::amountText(last.getDouble(1)), "981.230");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(OperationWindows, NumberBoxesThatDoNotReadAreRefusedNamingTheBox) {
    // One open lot is written first, so the sale and combined windows have units to show.
    buyLot(100, 8, QDate(2024, 1, 10));
    struct Case {
        OperationKind kind;
        QLineEdit* (OperationWindow::*box)() const;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {OperationKind::Buy, &OperationWindow::unitsBox, "dieci", "Numero di Quote"},
        {OperationKind::Buy, &OperationWindow::unitsBox, "0", "Numero di Quote"},
        {OperationKind::Buy, &OperationWindow::unitsBox, "-5", "Numero di Quote"},
        {OperationKind::Buy, &OperationWindow::fixedBox, "x", "Commissioni Fisse di Acquisto"},
        {OperationKind::Buy, &OperationWindow::unitValueBox, "-1", "Valore Quota alla Data di Acquisto"},
        {OperationKind::Sell, &OperationWindow::percentBox, "%%", "Commissioni % di Vendita"},
        {OperationKind::Sell, &OperationWindow::unitValueBox, "abc", "Valore Quota alla Data di Vendita"},
        {OperationKind::Combined, &OperationWindow::netBox, "", "Controvalore Netto di Acquisto"},
    };
    for (const Case& c : cases) {
        prompter.shown.clear();
        OperationWindow w(c.kind, db(), context(0, 0), prompter, nullptr);
        // Valid units go in first, so only the case's box makes the save fail.
        type(w.unitsBox(), "10");
        type((w.*c.box)(), QString::fromUtf8(c.text));
        EXPECT_FALSE(w.save()) << c.caption << " " << c.text;
        // The last message is checked, since more than one message may be shown.
        ASSERT_FALSE(prompter.shown.empty()) << c.caption << " " << c.text;
        EXPECT_TRUE(prompter.shown.back().text.contains(QString::fromUtf8(c.caption)))
            << prompter.shown.back().text.toStdString();
        // A refused save writes nothing.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni"), 1) << c.caption << " " << c.text;
    }
}

TEST_F(OperationWindows, SellingAllTheUnitsShownClosesLotsWithMoreDecimals) {
    // A lot written with more decimals than a box shows (985 / 2.955 = 333.3333...).
    const auto lot = buyLot(985 / 2.955, 2.955, QDate(2024, 1, 10));
    // The same lot is sold by each window kind in turn. The sale is deleted after each pass so the
    // lot is open again.
    for (OperationKind kind : {OperationKind::Sell, OperationKind::Combined}) {
        OperationWindow w(kind, db(), context(0, 0), prompter, nullptr);
        // The box shows the held 333.3333… as 333.333.
        EXPECT_EQ(w.unitsBox()->text(), "333.333");
        // Only the combined window has a sell option. In the plain sale window it is null.
        if (w.sellOption()) w.sellOption()->click();
        ASSERT_TRUE(w.save());
        // Selling the 333.333 shown still closes the lot, with no open purchase left for the few
        // units beyond three decimals.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni WHERE Tipo = 'A' AND RNOperazione = 0"), 0);
        ASSERT_TRUE(portfolio::deleteOperation(db(), w.savedOperation()).ok());
        // Deleting the sale sets the lot's RNOperazione back to 0.
        EXPECT_EQ(scalar("SELECT RNOperazione FROM Operazioni WHERE RN = 1"), 0);
    }
    // After both passes only the original lot remains.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni"), 1);
    EXPECT_EQ(lot, 1);
}

TEST_F(OperationWindows, SellWithoutUnitsRefusesToOpen) {
    OperationWindow w(OperationKind::Sell, db(), context(0, 0), prompter, nullptr);
    // A sale with no units held cannot open. The single message names the security.
    EXPECT_FALSE(w.isUsable());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "Non sono presenti Quote del Titolo  Eni  in Portafoglio, \n"
              "ripetere l'operazione e selezionare un altro Titolo !!!");
}

TEST_F(OperationWindows, CombinedWindowCapsASaleAndRefusesWithNoUnits) {
    auto ctx = context(0, 0);
    ctx.price = 12.5;
    {
        OperationWindow w(OperationKind::Combined, db(), ctx, prompter, nullptr);
        EXPECT_EQ(w.unitValueBox()->text(), "12.500");
        // No lots have been written yet, so 0 units are held.
        EXPECT_EQ(w.heldBox()->text(), "0.000");
        // setChecked switches to the sale here, where the table test clicks the option instead.
        w.sellOption()->setChecked(true);
        EXPECT_FALSE(w.save());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni"), 0);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.endsWith("ripetere l'operazione selezionando un altro Titolo !!!"));
    }
    // One lot of 10 units, so the combined window now has something to sell.
    buyLot(10, 5, QDate(2024, 1, 10));
    OperationWindow w(OperationKind::Combined, db(), ctx, prompter, nullptr);
    // The units box starts at the 10 units held.
    EXPECT_EQ(w.unitsBox()->text(), "10.000");
    type(w.unitsBox(), "40");
    EXPECT_EQ(w.unitsBox()->text(), "40") << "no cap on a buy";
    // 40 × 12.5 = 500.
    EXPECT_EQ(w.netBox()->text(), "500.000");
    w.sellOption()->setChecked(true);
    // Switching to the sale after typing cuts the units to 10 and the net to 10 × 12.5 = 125.
    EXPECT_EQ(w.unitsBox()->text(), "10.000") << "a sale never goes beyond the units held";
    EXPECT_EQ(w.netBox()->text(), "125.000");
    ASSERT_TRUE(w.save());
    // The sale closes the whole lot.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni WHERE Tipo = 'A' AND RNOperazione = 0"), 0);
    EXPECT_EQ(scalar("SELECT CAST(Quote AS INTEGER) FROM Operazioni WHERE Tipo = 'V'"), 10);
}

TEST_F(OperationWindows, GridListsEditsAndDeletingASaleReopensLots) {
    buyLot(100, 10, QDate(2024, 1, 10));
    buyLot(100, 10, QDate(2024, 2, 10));
    // 150 units take the first lot whole and 50 from the second, leaving 50 open.
    auto sale = portfolio::recordSale(db(), {.portfolioRN = 1, .securityRN = 1, .date = kDay, .units = 150,
                                             .unitValue = 20, .amount = 3000, .entered = kDay});
    ASSERT_TRUE(sale.ok());

    gui::OperationsGrid grid(state, prompter);
    EXPECT_EQ(grid.windowTitle(), "Modifica/Inserimento delle Operazioni del Portafoglio corrente ...");
    // By default the grid lists only that open remainder.
    EXPECT_EQ(grid.grid()->model()->rowCount(), 1) << "open lots only";
    grid.showAllBox()->setChecked(true);
    // With all rows shown, the list is the closed lot, the open lot and the sale.
    ASSERT_EQ(grid.grid()->model()->rowCount(), 3);

    // Editing N. Quote of the open lot recomputes its Importo.
    auto* model = grid.grid()->model();
    const auto& query = grid.grid()->query();
    const int quote = query.columnIndex(u"Quote");
    int openRow = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->rows()[static_cast<size_t>(r)][static_cast<size_t>(quote)].toDouble() == 50) openRow = r;
    ASSERT_GE(openRow, 0);
    ASSERT_TRUE(model->setData(model->index(openRow, quote), QStringLiteral("60")));
    // Importo follows the edit: 60 × 10 = 600, stored on the second lot, RN 2.
    EXPECT_EQ(scalar("SELECT CAST(Importo AS INTEGER) FROM Operazioni WHERE RN = 2"), 600);

    // The amounts read "#,##0.000" (once the grid has read the linked cell again); editing starts
    // from the plain value; dates stay left-aligned.
    QCoreApplication::processEvents();
    const int importo = query.columnIndex(u"Importo");
    const int valQuota = query.columnIndex(u"ValQuota");
    // The display role formats with three decimals, while the edit role returns the plain "600".
    EXPECT_EQ(model->index(openRow, quote).data().toString(), "60.000");
    EXPECT_EQ(model->index(openRow, valQuota).data().toString(), "10.000");
    EXPECT_EQ(model->index(openRow, importo).data(Qt::EditRole).toString(), "600");
    double sold = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, importo).data().toString() == "3,000.000") sold = 1;
    // A double is used here as a simple found flag.
    EXPECT_EQ(sold, 1) << "the sale's 3000 shows with its thousands separator";
    const int data = query.columnIndex(u"DtQuota");
    // Dates are left-aligned, unlike the amounts checked above.
    EXPECT_EQ(model->index(openRow, data).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft,
              Qt::AlignLeft);

    // Deleting the sale reopens the lot it closed.
    ASSERT_TRUE(portfolio::deleteOperation(db(), *sale).ok());
    grid.showAllBox()->setChecked(false);
    // With the sale gone, both lots are open again, so the open-only view lists two rows.
    EXPECT_EQ(grid.grid()->model()->rowCount(), 2);
}

TEST_F(OperationWindows, GridRefusesImpossibleAmountsAndNamesTheColumnsAsShown) {
    buyLot(100, 10, QDate(2024, 1, 10));
    gui::OperationsGrid grid(state, prompter);
    auto* model = grid.grid()->model();
    const auto& query = grid.grid()->query();
    ASSERT_EQ(model->rowCount(), 1);
    struct Case {
        const char* column;
        const char* text;
        const char* named;  // in the message
    };
    const Case cases[] = {
        {"Quote", "-50", "N. Quote"},    {"Quote", "0", "N. Quote"},        {"ValQuota", "-1", "Valore Quota"},
        {"Importo", "-5", "Importo"},    {"Importo", "tanto", "Importo"},   {"DtQuota", "32/01/2024", "Data Quota"},
    };
    for (const Case& c : cases) {
        prompter.shown.clear();
        const int column = query.columnIndex(QString::fromLatin1(c.column));
        EXPECT_FALSE(model->setData(model->index(0, column), QString::fromUtf8(c.text))) << c.column << " " << c.text;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.column << " " << c.text;
        EXPECT_EQ(prompter.shown[0].caption, app::appTitle());
        EXPECT_TRUE(prompter.shown[0].text.contains(QString::fromUtf8(c.named))) << prompter.shown[0].text.toStdString();
        EXPECT_FALSE(prompter.shown[0].text.contains(QStringLiteral("colonna DtQuota")));
    }
    store::Statement st(db(), "SELECT Quote, ValQuota, Importo, DtQuota FROM Operazioni");
    ASSERT_TRUE(st.step());
    // After the refusals the row still holds its original units, value, amount and date.
    EXPECT_DOUBLE_EQ(st.getDouble(0), 100);
    EXPECT_DOUBLE_EQ(st.getDouble(1), 10);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 1000);
    EXPECT_EQ(st.getInt64(3), base::toDaySerial(QDate(2024, 1, 10)));
}

TEST_F(OperationWindows, GridDeletingASaleShowsTheRebuiltLotsAndReportsDataErrorsInItalian) {
    buyLot(100, 10, QDate(2024, 1, 10));
    buyLot(100, 10, QDate(2024, 2, 10));
    auto sale = portfolio::recordSale(db(), {.portfolioRN = 1, .securityRN = 1, .date = kDay, .units = 150,
                                             .unitValue = 20, .amount = 3000, .entered = kDay});
    ASSERT_TRUE(sale.ok());
    gui::OperationsGrid grid(state, prompter);
    grid.showAllBox()->setChecked(true);
    gui::ArchiveGrid* g = grid.grid();
    // The sale's row is found by its RN, which recordSale returned.
    const int rnColumn = g->query().columnIndex(u"RN");
    const int quote = g->query().columnIndex(u"Quote");
    int saleRow = -1;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->rows()[static_cast<size_t>(r)][static_cast<size_t>(rnColumn)].toInt() == *sale) saleRow = r;
    ASSERT_GE(saleRow, 0);

    // A deletion the archive refuses: the message is Italian and the rows stay.
    db().exec("CREATE TRIGGER nodelete BEFORE DELETE ON Operazioni BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
    // The current row and the view's selection are both set, since deleteSelectedRows acts on the
    // selection.
    g->setCurrentRow(saleRow);
    g->view()->selectRow(saleRow);
    EXPECT_FALSE(g->deleteSelectedRows());
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The trigger's abort reaches the user behind an Italian prefix, and the English text of the
    // error does not appear.
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("Errore nei dati: "))) << prompter.shown[0].text.toStdString();
    EXPECT_FALSE(prompter.shown[0].text.contains(QStringLiteral("event hit")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni"), 3);
    // The refused delete changes nothing. The open units are still the 50 left after the sale.
    EXPECT_EQ(scalar("SELECT SUM(Quote) FROM Operazioni WHERE Tipo = 'A' AND RNOperazione = 0"), 50);

    // Without the trigger the same delete goes through.
    db().exec("DROP TRIGGER nodelete");
    g->setCurrentRow(saleRow);
    g->view()->selectRow(saleRow);
    ASSERT_TRUE(g->deleteSelectedRows());
    ASSERT_EQ(g->model()->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(g->model()->index(r, quote).data().toString(), "100.000") << "both lots whole again, as shown";
}

}  // namespace
