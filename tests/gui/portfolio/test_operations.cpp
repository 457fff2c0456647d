// The buy, sell and combined operation windows driven by typing, and the operations grid.

#include "app/appstate.h"
#include "app/dates.h"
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
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using kalviren::gui::OperationKind;
using kalviren::gui::OperationWindow;
using kalviren::test::ScriptedPrompter;

namespace {

const QDate kDay(2024, 3, 15);

class OperationWindows : public ::testing::Test {
protected:
    void SetUp() override {
        state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(db()).ok());
        db().exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
        db().exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('Eni', 'Milano', 'Azione')");
        store::Statement st(db(), "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, ?1, 10)");
        st.bind(1, app::toDaySerial(kDay)).execute();
        state.currentPortfolio = {1, "Pensione", "Banca"};
    }

    store::Database& db() { return *state.dataDb; }

    gui::OperationContext context(double fixed, double percent) {
        return {.portfolioRN = 1, .securityRN = 1, .securityName = "Eni", .securityGroup = "Milano",
                .fixedCommission = fixed, .percentCommission = percent, .date = kDay, .price = std::nullopt,
                .today = QDate(2024, 6, 1)};
    }

    static void type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    std::int32_t buyLot(double units, double value, QDate date) {
        auto r = portfolio::recordBuy(db(), {.portfolioRN = 1, .securityRN = 1, .date = date, .units = units,
                                             .unitValue = value, .amount = units * value, .entered = date});
        EXPECT_TRUE(r.ok());
        return r ? r->rn : 0;
    }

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
    EXPECT_EQ(w.fixedBox()->text(), "5.0");
    EXPECT_EQ(w.percentBox()->text(), "1.00");
    EXPECT_EQ(w.dateBox()->text(), "15/03/2024");
    EXPECT_EQ(w.unitValueBox()->text(), "10") << "the close of the day";

    type(w.grossBox(), "1000");
    EXPECT_EQ(w.netBox()->text(), "985");
    EXPECT_EQ(w.unitsBox()->text(), "98.5");
    type(w.unitsBox(), "98.5");
    EXPECT_EQ(w.grossBox()->text(), "1000.0");

    ASSERT_TRUE(w.save());
    EXPECT_TRUE(w.addedToPortfolioList());
    store::Statement st(db(), "SELECT Tipo, Importo, Quote, ValQuota, DtQuota FROM Operazioni");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getString(0), "A");
    EXPECT_DOUBLE_EQ(st.getDouble(1), 985);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 98.5);
    EXPECT_DOUBLE_EQ(st.getDouble(3), 10);
    EXPECT_EQ(st.getInt64(4), app::toDaySerial(kDay));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TitoliPortafoglio"), 1);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(OperationWindows, BuyWindowRefusesHundredPercent) {
    OperationWindow w(OperationKind::Buy, db(), context(0, 100), prompter, nullptr);
    type(w.unitsBox(), "3");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown.back().text.contains("inferiore a 100"));
}

TEST_F(OperationWindows, DateChangeLooksUpTheClose) {
    OperationWindow w(OperationKind::Buy, db(), context(0, 0), prompter, nullptr);
    type(w.unitsBox(), "4");
    EXPECT_EQ(w.netBox()->text(), "40");
    type(w.dateBox(), "16/03/2024");
    w.dateChanged();
    EXPECT_EQ(w.unitValueBox()->text(), "0") << "no value row that day";
    EXPECT_EQ(w.netBox()->text(), "0");
}

TEST_F(OperationWindows, SellWindowCapsUnitsAndSplitsTheLot) {
    const auto first = buyLot(100, 8, QDate(2024, 1, 10));
    const auto second = buyLot(100, 9, QDate(2024, 2, 10));
    OperationWindow w(OperationKind::Sell, db(), context(0, 0), prompter, nullptr);
    ASSERT_TRUE(w.isUsable());
    EXPECT_EQ(w.heldBox()->text(), "200.000");
    EXPECT_EQ(w.unitsBox()->text(), "200");

    type(w.unitsBox(), "250");
    EXPECT_EQ(w.unitsBox()->text(), "200") << "more than held is capped";
    type(w.unitsBox(), "150");
    EXPECT_EQ(w.grossBox()->text(), "1500");
    ASSERT_TRUE(w.save());

    store::Statement st(db(), "SELECT RN, Quote, Importo, RNOperazione FROM Operazioni ORDER BY RN");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), first);
    EXPECT_EQ(st.getInt(3), w.savedOperation());
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), second);
    EXPECT_DOUBLE_EQ(st.getDouble(1), 50);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 450);
    EXPECT_EQ(st.getInt(3), 0);
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.getDouble(2), 1500) << "the sale's Importo is the gross amount";
}

TEST_F(OperationWindows, SellWithoutUnitsRefusesToOpen) {
    OperationWindow w(OperationKind::Sell, db(), context(0, 0), prompter, nullptr);
    EXPECT_FALSE(w.isUsable());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "Non sono presenti Quote del Titolo  Eni  in Portafoglio, \n"
              "ripetere l'operazione e selezionare un altro Titolo !!!");
}

TEST_F(OperationWindows, CombinedWindowSellsWithoutCapAndRefusesWithNoUnits) {
    auto ctx = context(0, 0);
    ctx.price = 12.5;
    {
        OperationWindow w(OperationKind::Combined, db(), ctx, prompter, nullptr);
        EXPECT_EQ(w.unitValueBox()->text(), "12.500");
        EXPECT_EQ(w.heldBox()->text(), "0.000");
        w.sellOption()->setChecked(true);
        EXPECT_FALSE(w.save());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni"), 0);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.endsWith("ripetere l'operazione selezionando un altro Titolo !!!"));
    }
    buyLot(10, 5, QDate(2024, 1, 10));
    OperationWindow w(OperationKind::Combined, db(), ctx, prompter, nullptr);
    EXPECT_EQ(w.unitsBox()->text(), "10");
    type(w.unitsBox(), "40");
    EXPECT_EQ(w.unitsBox()->text(), "40") << "no cap in the combined window";
    EXPECT_EQ(w.netBox()->text(), "500");
    w.sellOption()->setChecked(true);
    ASSERT_TRUE(w.save());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Operazioni WHERE Tipo = 'A' AND RNOperazione = 0"), 0);
}

TEST_F(OperationWindows, GridListsEditsAndDeletingASaleReopensLots) {
    buyLot(100, 10, QDate(2024, 1, 10));
    buyLot(100, 10, QDate(2024, 2, 10));
    auto sale = portfolio::recordSale(db(), {.portfolioRN = 1, .securityRN = 1, .date = kDay, .units = 150,
                                             .unitValue = 20, .amount = 3000, .entered = kDay});
    ASSERT_TRUE(sale.ok());

    gui::OperationsGrid grid(state, prompter);
    EXPECT_EQ(grid.windowTitle(), "Modifica/Inserimento delle Operazioni del Portafoglio corrente ...");
    EXPECT_EQ(grid.grid()->model()->rowCount(), 1) << "open lots only";
    grid.showAllBox()->setChecked(true);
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
    EXPECT_EQ(scalar("SELECT CAST(Importo AS INTEGER) FROM Operazioni WHERE RN = 2"), 600);

    // The amounts read "#,##0.000" (once the grid has read the linked cell again); editing starts
    // from the plain value; dates stay left-aligned.
    QCoreApplication::processEvents();
    const int importo = query.columnIndex(u"Importo");
    const int valQuota = query.columnIndex(u"ValQuota");
    EXPECT_EQ(model->index(openRow, quote).data().toString(), "60.000");
    EXPECT_EQ(model->index(openRow, valQuota).data().toString(), "10.000");
    EXPECT_EQ(model->index(openRow, importo).data(Qt::EditRole).toString(), "600");
    double sold = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, importo).data().toString() == "3,000.000") sold = 1;
    EXPECT_EQ(sold, 1) << "the sale's 3000 shows with its thousands separator";
    const int data = query.columnIndex(u"DtQuota");
    EXPECT_EQ(model->index(openRow, data).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft,
              Qt::AlignLeft);

    // Deleting the sale reopens the lot it closed.
    ASSERT_TRUE(portfolio::deleteOperation(db(), *sale).ok());
    grid.showAllBox()->setChecked(false);
    EXPECT_EQ(grid.grid()->model()->rowCount(), 2);
}

}  // namespace
