// The archive grid frame and the record filter window, driven as the user drives them: header
// clicks with and without Shift, the filter window's rows and buttons, "&Annulla Filtro", "&Rileggi",
// "&Ordina", CANC on a whole selected row, cell editing, and what the owner's callbacks see.

#include "app/appstate.h"
#include "gui/scriptedprompter.h"
#include "store/gridquery.h"
#include "store/schema.h"
#include "store/securities.h"
#include "widgets/archivegrid.h"
#include "widgets/recordfilter.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Gives gtest a printable form for QString so that failed comparisons show the text in quotes,
// which keeps leading and trailing spaces such as those in " Like " visible.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace kalviren;
using gui::ArchiveGrid;
using gui::RecordFilterDialog;
using kalviren::test::ScriptedPrompter;

namespace {

// Each test gets a fresh archive with five securities and a prompter that records the messages
// shown and plays back scripted answers. The grid is only built when the test calls open(), so a
// test can first change the query or the archive.
class ArchiveGridWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // An in-memory archive, so every test starts from the same five records and nothing is
        // left behind for the next test.
        state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(*state.dataDb).ok());
        // Creation order fixes the RN values: Eni gets 1 and Enel gets 2, which the current-row
        // test checks. Three of the securities share the "Energia" basket, and one of those is a
        // FONDO, so the filter tests can tell them apart by Tipo.
        for (const auto& [nome, paniere, tipo] : {std::tuple{"Eni", "Energia", "TITOLO"},
                                                  std::tuple{"Enel", "Energia", "TITOLO"},
                                                  std::tuple{"Sant'Anna", "Sanità", "TITOLO"},
                                                  std::tuple{"FTSE MIB", "Indici", "INDICE"},
                                                  std::tuple{"Arca Bond", "Energia", "FONDO"}}) {
            // The names go through fromUtf8 because "Sanità" is not ASCII and would be garbled if
            // read as Latin-1.
            auto rn = store::CreateSecurity(*state.dataDb, {QString::fromUtf8(nome), tipo, QString::fromUtf8(paniere), 0, {}, {}});
            // A fatal failure here stops SetUp, and gtest then skips the test body instead of
            // running it against a partly filled archive.
            ASSERT_TRUE(rn.ok()) << rn.error().message;
        }
    }

    // The securities grid: RN hidden and locked, then four texts, widths in twips.
    static store::GridQuery securitiesQuery() {
        std::vector<store::GridColumn> columns;
        // Widths are in twips, at 1440 per inch. The grid turns them into pixels using the
        // screen's logical DPI, as the first test checks.
        const std::pair<const char*, int> layout[] = {{"RN", 300}, {"Nome", 3000}, {"Paniere", 1000}, {"Tipo", 2200},
                                                      {"Commento", 2000}};
        for (const auto& [name, width] : layout) {
            store::GridColumn c = store::schemaColumn("Titoli", name);
            c.widthTwips = width;
            columns.push_back(c);
        }
        // RN is hidden, so it neither shows in the grid nor appears among the filter window's
        // fields. It is also locked, so it never becomes editable even when an edit handler is
        // set.
        columns[0].hidden = columns[0].locked = true;
        return store::makeGridQuery(store::queries::kSecuritiesForLists, std::move(columns));
    }

    // A fatal assertion inside this helper returns only from open() and not from the test, so
    // tests that need a shown grid fail on their next checks instead.
    void open(store::GridQuery query = securitiesQuery()) {
        grid = std::make_unique<ArchiveGrid>(state, prompter, std::move(query));
        // A fixed size gives the headers and columns enough room that the computed click points
        // land inside the intended sections.
        grid->resize(900, 400);
        grid->show();
        // Waits until the window is exposed, because header section positions and sizes are not
        // valid before the first layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    int column(const char* name) const { return grid->query().columnIndex(QString::fromLatin1(name)); }

    // Reads one column's display text down the model's rows. The model order is the order the user
    // sees after a sort, a filter or a re-read.
    QStringList shown(const char* name) const {
        QStringList out;
        const int c = column(name);
        for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->model()->index(r, c).data().toString();
        return out;
    }

    // Clicks the middle of the section. sectionViewportPosition is given in viewport coordinates,
    // which is why the click goes to the header's viewport and not to the header itself.
    void clickHeader(const char* name, Qt::KeyboardModifiers modifiers = {}) {
        QHeaderView* header = grid->view()->horizontalHeader();
        const int c = column(name);
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
    }

    // A click on the vertical header selects the whole row. Delete only acts on a whole-row
    // selection, not on a single cell.
    void selectWholeRow(int row) {
        QHeaderView* header = grid->view()->verticalHeader();
        const QPoint at(header->width() / 2, header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Fills the filter window's rows as the user would and presses one of its buttons.
    struct UiRow {
        QString connector;
        QString field;
        QString op;
        QString value;
    };
    // The rows are captured by value because the runner is stored in the grid and runs later, when
    // the filter button is clicked. Row 0 has no connector box, so the null check skips it. The
    // value is typed key by key, as a user would type it.
    void runFilterWith(std::vector<UiRow> rows, bool select) {
        grid->setFilterDialogRunner([rows, select](RecordFilterDialog& d) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const int r = static_cast<int>(i);
                if (d.connectorBox(r)) d.connectorBox(r)->setCurrentText(rows[i].connector);
                d.fieldBox(r)->setCurrentText(rows[i].field);
                d.operatorBox(r)->setCurrentText(rows[i].op);
                QTest::keyClicks(d.valueBox(r), rows[i].value);
            }
            (select ? d.selectButton() : d.cancelButton())->click();
        });
    }

    // Counts the rows directly in the table, bypassing the grid, so a deletion is confirmed in the
    // archive and not only in the view.
    std::int64_t securitiesInArchive() {
        store::Statement st(*state.dataDb, "SELECT COUNT(*) FROM Titoli");
        st.step();
        return st.getInt64(0);
    }

    app::AppState state;
    ScriptedPrompter prompter;
    std::unique_ptr<ArchiveGrid> grid;
};

// Tipo sorts FONDO before INDICE before TITOLO. Among the TITOLO rows, Energia comes before
// Sanità, and within Energia, Enel comes before Eni.
const QStringList kBaseOrder = {"Arca Bond", "FTSE MIB", "Enel", "Eni", "Sant'Anna"};  // Tipo, Paniere, Nome

}  // namespace

// The grid counts itself as an open data window while it exists. Clicking "&Chiudi" only hides it,
// and the counter is checked again after the grid is destroyed.
TEST_F(ArchiveGridWindow, FrameShowsItsButtonsHintAndColumnLayoutAndCountsAsADataWindow) {
    EXPECT_EQ(state.dataWindowsOpen, 0);
    open();
    EXPECT_EQ(state.dataWindowsOpen, 1);
    // In Fatal mode the tester aborts on any breach of the model's contract for the rest of the
    // test, including during the re-read.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    struct Button {
        QPushButton* button;
        const char* caption;
        const char* tip;
        bool visible;
    };
    // "&Ordina" exists with its caption and tooltip but is not visible. The user sorts by clicking
    // headers.
    for (const Button& b : {Button{grid->reloadButton(), "&Rileggi", "Rileggi l'Archivio e Riaggiorna la Griglia", true},
                            Button{grid->filterButton(), "Crea &Filtro", "Apri la Finestra dei Filtri sull'Archivio", true},
                            Button{grid->dropFilterButton(), "&Annulla Filtro", "Annulla il Filtro sui Record dell'Archivio", true},
                            Button{grid->sortButton(), "&Ordina", "Digitazione della Colonna secondo cui Ordinare", false},
                            Button{grid->closeButton(), "&Chiudi", "Chiudi la Finestra ed esci", true}}) {
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->toolTip(), b.tip);
        EXPECT_EQ(b.button->isVisible(), b.visible) << b.caption;
    }
    // An owner's button joins the row before "&Chiudi".
    auto* extra = new QPushButton("&Nuovo");
    grid->addButton(extra);
    QCoreApplication::processEvents();  // a widget joining a shown layout shows on a queued call
    grid->layout()->activate();
    EXPECT_EQ(extra->parentWidget(), grid.get());
    EXPECT_LT(grid->dropFilterButton()->x(), extra->x());
    EXPECT_LT(extra->x() + extra->width(), grid->closeButton()->x());

    EXPECT_EQ(grid->hintLabel()->text(),
              "Per Ordinare cliccare sulla Testata della Colonna (insieme a MAIUSC per l'ordine decrescente)      "
              "Per eliminare un Record selezionare tutta la Riga cliccando sulla testata grigia e premere CANC");

    EXPECT_EQ(shown("Nome"), kBaseOrder);
    EXPECT_TRUE(grid->view()->isColumnHidden(column("RN")));
    // For example, at 96 logical DPI there are 15 twips per pixel, so Nome's 3000 twips become 200
    // pixels and Tipo's 2200 become 146.67, which rounds to 147.
    const double twipsPerPixel = 1440.0 / grid->screen()->logicalDotsPerInch();
    EXPECT_EQ(grid->view()->columnWidth(column("Nome")), qRound(3000 / twipsPerPixel));
    EXPECT_EQ(grid->view()->columnWidth(column("Tipo")), qRound(2200 / twipsPerPixel));
    EXPECT_EQ(grid->model()->headerData(column("Paniere"), Qt::Horizontal).toString(), "Paniere");

    // The layout survives a re-read.
    grid->reloadButton()->click();
    EXPECT_TRUE(grid->view()->isColumnHidden(column("RN")));
    EXPECT_EQ(grid->view()->columnWidth(column("Nome")), qRound(3000 / twipsPerPixel));

    grid->closeButton()->click();
    EXPECT_FALSE(grid->isVisible());
    grid.reset();
    EXPECT_EQ(state.dataWindowsOpen, 0);
}

// Sorting always starts from the base order of kBaseOrder; nothing is stored between tests.
TEST_F(ArchiveGridWindow, HeaderClickSortsAscendingWithShiftDescendingThenAscendingAgain) {
    open();
    clickHeader("Nome");
    EXPECT_EQ(shown("Nome"), (QStringList{"Arca Bond", "Enel", "Eni", "FTSE MIB", "Sant'Anna"}));
    EXPECT_EQ(grid->view()->horizontalHeader()->sortIndicatorSection(), column("Nome"));

    clickHeader("Nome", Qt::ShiftModifier);
    EXPECT_EQ(shown("Nome"), (QStringList{"Sant'Anna", "FTSE MIB", "Eni", "Enel", "Arca Bond"}));
    EXPECT_EQ(grid->view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A plain click after a descending sort goes back to ascending; it does not toggle the current
    // order.
    clickHeader("Nome");
    EXPECT_EQ(shown("Nome"), (QStringList{"Arca Bond", "Enel", "Eni", "FTSE MIB", "Sant'Anna"}));

    // Another column, descending: ties keep the base order.
    clickHeader("Paniere", Qt::ShiftModifier);
    // Sanità sorts above Indici, which sorts above Energia. The three Energia rows keep their base
    // order, Arca Bond, Enel, Eni, which shows the sort is stable.
    EXPECT_EQ(shown("Nome"), (QStringList{"Sant'Anna", "FTSE MIB", "Arca Bond", "Enel", "Eni"}));
    EXPECT_TRUE(prompter.shown.empty());
}

// The dialog is built here directly from the grid's columns and not through the grid's runner, so
// its widgets can be inspected and driven one by one.
TEST_F(ArchiveGridWindow, FilterWindowListsTheVisibleFieldsAndBuildsTheCondition) {
    open();
    RecordFilterDialog d(grid->query().columns);
    EXPECT_EQ(d.windowTitle(), "Filtro di Selezione ...");
    EXPECT_TRUE(d.isModal());
    for (const char* caption : {"Campo (Colonna):", "Operatore:", "Valore di Riferimento:"}) {
        bool found = false;
        for (QLabel* l : d.findChildren<QLabel*>()) found = found || l->text() == caption;
        EXPECT_TRUE(found) << caption;
    }
    QStringList fields, ops, connectors;
    for (int i = 0; i < d.fieldBox(0)->count(); ++i) fields << d.fieldBox(0)->itemText(i);
    for (int i = 0; i < d.operatorBox(0)->count(); ++i) ops << d.operatorBox(0)->itemText(i);
    for (int i = 0; i < d.connectorBox(1)->count(); ++i) connectors << d.connectorBox(1)->itemText(i);
    // The blank first entry is how a row is marked unused.
    EXPECT_EQ(fields, (QStringList{" ", "Nome", "Paniere", "Tipo", "Commento"})) << "RN is hidden";
    EXPECT_EQ(ops, (QStringList{"=", ">=", "<=", ">", "<", "<>", " Like "}));
    EXPECT_EQ(connectors, (QStringList{"Or", "And"}));
    EXPECT_EQ(d.connectorBox(0), nullptr);
    // Every row after the first starts with the "And" connector, and every row's operator starts
    // at "=".
    for (int r = 1; r < RecordFilterDialog::kRows; ++r) EXPECT_EQ(d.connectorBox(r)->currentText(), "And");
    EXPECT_EQ(d.operatorBox(4)->currentText(), "=");
    EXPECT_TRUE(d.selectButton()->isDefault());
    EXPECT_EQ(d.selectButton()->toolTip(), "Attiva il Filtro e chiudi la Finestra");
    EXPECT_EQ(d.cancelButton()->toolTip(), "Annulla l'Operazione e chiudi la Finestra");

    // Row 3 is set while row 2 is blank: it is never used.
    d.fieldBox(0)->setCurrentText("Paniere");
    d.valueBox(0)->setText("Energia");
    d.fieldBox(2)->setCurrentText("Nome");
    d.connectorBox(2)->setCurrentText("Or");
    d.valueBox(2)->setText("Eni");
    d.selectButton()->click();
    // Only row 0 counts, because row 1 is blank. Reading stops at the first blank row, so row 2's
    // field, connector and value are never used.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(d.condition().rows.size(), 1u);
    // A value is written in single quotes with no spaces around the operator. That is the same
    // form the grid lists in filterTexts().
    EXPECT_EQ(d.conditionText(), "Paniere='Energia'");
}

TEST_F(ArchiveGridWindow, FiltersStackAnnullaLeavesTheGridAndAnnullaFiltroBringsEveryRowBack) {
    open();
    // The lowercase "energia" still matches the "Energia" rows, so the comparison ignores case.
    // The filter text keeps the value exactly as it was typed.
    runFilterWith({{"", "Paniere", "=", "energia"}, {"And", "Tipo", "<>", "FONDO"}}, true);
    grid->filterButton()->click();
    EXPECT_EQ(shown("Nome"), (QStringList{"Enel", "Eni"}));
    EXPECT_EQ(grid->filterTexts(), QStringList{"Paniere='energia' And Tipo<>'FONDO'"});

    // A second filter narrows what the first one left; an Or inside it reaches no further.
    runFilterWith({{"", "Nome", " Like ", "eni*"}, {"Or", "Tipo", "=", "INDICE"}}, true);
    grid->filterButton()->click();
    // On its own, the second filter would also match FTSE MIB through the Or. Applied on top of
    // the first filter, it only narrows that result, leaving Eni as the only name that matches
    // "eni*".
    EXPECT_EQ(shown("Nome"), QStringList{"Eni"});
    EXPECT_EQ(grid->filters().size(), 2u);

    // "&Annulla" in the filter window, and "&Seleziona" with row 1 blank: nothing changes.
    runFilterWith({{"", "Nome", "=", "Enel"}}, false);
    grid->filterButton()->click();
    // A blank field in row 1 means the condition is empty, so pressing "&Seleziona" adds no
    // filter.
    runFilterWith({{"", " ", "=", "Enel"}}, true);
    grid->filterButton()->click();
    EXPECT_EQ(shown("Nome"), QStringList{"Eni"});
    EXPECT_EQ(grid->filters().size(), 2u);

    // One click drops every stacked filter at once and reads the base order again.
    grid->dropFilterButton()->click();
    EXPECT_EQ(shown("Nome"), kBaseOrder);
    EXPECT_TRUE(grid->filters().empty());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ArchiveGridWindow, ARefusedFilterOrAFailingQueryIsShownAndTheRowsStay) {
    open();
    clickHeader("Nome", Qt::ShiftModifier);
    const QStringList before = shown("Nome");

    // "due" is refused as a value for the numeric RN column before any query runs. The message
    // counts rows from 1.
    store::FilterCondition wrong{{store::FilterRow{store::FilterConnector::And, "RN", store::FilterOperator::Greater, "due"}}};
    EXPECT_FALSE(grid->applyFilter(wrong));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Errore: Riga 1 del filtro: il valore \"due\" non è un numero per la colonna RN.\n"
                                      "Dove: filtro, riga 1");
    EXPECT_EQ(prompter.shown[0].caption, app::appTitle());
    // After the refusal the rows, the filter list and the descending sort indicator are all
    // unchanged.
    EXPECT_EQ(shown("Nome"), before);
    EXPECT_TRUE(grid->filters().empty());
    EXPECT_EQ(grid->view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The engine's own error, in the form the user sees it.
    grid.reset();
    store::GridQuery broken = securitiesQuery();
    // A default-built column with only a name, not taken from the schema, so the query asks the
    // engine for a column that does not exist.
    store::GridColumn missing;
    missing.name = "Inesistente";
    broken.columns.push_back(missing);
    prompter.shown.clear();
    // The engine error is shown while the grid is being built. The grid still opens, with no rows.
    open(broken);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Errore dell'archivio n. 1 (no such column: Inesistente)\nDove: griglia");
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(ArchiveGridWindow, RileggiReadsTheArchiveAgainKeepingTheFilter) {
    open();
    ASSERT_TRUE(grid->applyFilter({{{store::FilterConnector::And, "Paniere", store::FilterOperator::Equal, "Energia"}}}));
    // Both records are added behind the grid's back, so the view does not change until "&Rileggi"
    // is clicked.
    ASSERT_TRUE(store::CreateSecurity(*state.dataDb, {"Edison", "TITOLO", "Energia", 0, {}, {}}).ok());
    ASSERT_TRUE(store::CreateSecurity(*state.dataDb, {"Generali", "TITOLO", "Assicurazioni", 0, {}, {}}).ok());
    EXPECT_EQ(shown("Nome"), (QStringList{"Arca Bond", "Enel", "Eni"}));
    grid->reloadButton()->click();
    // Edison passes the kept Paniere filter and Generali does not. Edison falls between Arca Bond
    // and Enel because the base order puts FONDO first and then sorts by Nome.
    EXPECT_EQ(shown("Nome"), (QStringList{"Arca Bond", "Edison", "Enel", "Eni"}));
}

TEST_F(ArchiveGridWindow, OrdinaAsksForTheColumnAndStopsOnAnEmptyAnswer) {
    open();
    // The answers are used in order: a sort expression, an empty answer, a cancel (nullopt), and
    // an unknown column name.
    prompter.inputs = {QString("[Nome] desc"), QString(""), std::nullopt, QString("Pippo")};
    grid->sortButton()->click();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].prompt, "Immettere il Nome della Colonna secondo cui Ordinare:");
    const QStringList descending = {"Sant'Anna", "FTSE MIB", "Eni", "Enel", "Arca Bond"};
    EXPECT_EQ(shown("Nome"), descending);

    EXPECT_FALSE(grid->askSortColumn());  // empty answer
    EXPECT_FALSE(grid->askSortColumn());  // cancelled
    EXPECT_TRUE(prompter.shown.empty());
    // An unknown column is reported, while an empty or cancelled answer stops without any message.
    EXPECT_FALSE(grid->askSortColumn());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Errore: La colonna \"Pippo\" non è tra le colonne della griglia.");
    EXPECT_EQ(shown("Nome"), descending);
}

TEST_F(ArchiveGridWindow, CancOnAWholeSelectedRowDeletesItThroughTheOwnerAndReadsAgain) {
    open();
    std::vector<QVariant> seen;
    // The handler receives the whole record in query column order, hidden columns included, so
    // row[0] is the RN it uses to delete from the archive.
    grid->setDeleteHandler([&](const std::vector<QVariant>& row) -> Result<void> {
        seen = row;
        return store::DeleteSecurityRows(*state.dataDb, static_cast<std::int32_t>(row[0].toLongLong()));
    });
    // The grid is unsorted here, so a name's position in kBaseOrder is also its row in the model.
    const int eni = static_cast<int>(kBaseOrder.indexOf("Eni"));

    // A single cell selected is not a row: CANC does nothing.
    grid->view()->setCurrentIndex(grid->model()->index(eni, column("Nome")));
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    EXPECT_TRUE(seen.empty());

    selectWholeRow(eni);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    ASSERT_EQ(seen.size(), grid->query().columns.size());
    EXPECT_EQ(seen[static_cast<std::size_t>(column("Nome"))].toString(), "Eni");
    // After the owner succeeds, the grid reads the archive again, and the deleted row is gone.
    EXPECT_EQ(shown("Nome"), (QStringList{"Arca Bond", "FTSE MIB", "Enel", "Sant'Anna"}));
    EXPECT_EQ(securitiesInArchive(), 4);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ArchiveGridWindow, AFailingOrDecliningOwnerKeepsTheRowsAndNoOwnerMeansNoDeletion) {
    open();
    selectWholeRow(1);
    // With no delete handler set, Delete on a selected row changes nothing.
    QTest::keyClick(grid->view(), Qt::Key_Delete);  // no handler
    EXPECT_EQ(shown("Nome"), kBaseOrder);

    int calls = 0;
    grid->setDeleteHandler([&](const std::vector<QVariant>&) -> Result<void> {
        ++calls;
        return makeError("Errore: 5 database is locked");
    });
    selectWholeRow(1);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The owner's error text is shown exactly as returned, with no prefix added.
    EXPECT_EQ(prompter.shown[0].text, "Errore: 5 database is locked");
    EXPECT_EQ(shown("Nome"), kBaseOrder);

    // An error with an empty message means the owner declined. Nothing is shown and nothing is
    // deleted.
    grid->setDeleteHandler([&](const std::vector<QVariant>&) -> Result<void> { return makeError(""); });
    selectWholeRow(1);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    EXPECT_EQ(prompter.shown.size(), 1u) << "the owner declined: nothing more is shown";
    EXPECT_EQ(securitiesInArchive(), 5);
}

TEST_F(ArchiveGridWindow, EditingACellGoesThroughTheOwnerAndLockedColumnsNeverEdit) {
    open();
    const QModelIndex nome = grid->model()->index(0, column("Nome"));
    const QModelIndex rn = grid->model()->index(0, column("RN"));
    EXPECT_FALSE(grid->model()->flags(nome) & Qt::ItemIsEditable) << "no handler: read-only";

    struct Edit {
        qlonglong rn;
        int column;
        QVariant value;
    };
    std::vector<Edit> edits;
    bool fail = false;
    // The handler gets the full record, the model column index and the new value. Returning an
    // error stops the change from reaching the model.
    grid->setEditHandler([&](const std::vector<QVariant>& row, int c, const QVariant& value) -> Result<void> {
        if (fail) return makeError("Errore: 19 constraint failed");
        edits.push_back({row[0].toLongLong(), c, value});
        return {};
    });
    EXPECT_TRUE(grid->model()->flags(nome) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(rn) & Qt::ItemIsEditable);

    // As the user types it: the editor opens on a key, Enter commits.
    grid->view()->setCurrentIndex(nome);
    grid->view()->setFocus();
    // F2 is the edit key in QAbstractItemView's default edit triggers, so the delegate opens a
    // line editor on the current cell.
    QTest::keyClick(grid->view(), Qt::Key_F2);
    auto* line = qobject_cast<QLineEdit*>(grid->view()->indexWidget(nome));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "Arca Obbligazioni");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits on a queued call
    ASSERT_EQ(edits.size(), 1u);
    // The RN comes from the model's own row 0, checking that the handler received the record of
    // the edited row.
    EXPECT_EQ(edits[0].rn, grid->model()->rows()[0][0].toLongLong());
    EXPECT_EQ(edits[0].column, column("Nome"));
    EXPECT_EQ(edits[0].value, QVariant(QString("Arca Obbligazioni")));
    EXPECT_EQ(nome.data().toString(), "Arca Obbligazioni");

    fail = true;
    // A failing owner makes setData return false. The error is shown with the prefix "Si è
    // verificato il seguente errore: ", and the cell keeps its previous text.
    EXPECT_FALSE(grid->model()->setData(nome, "Altro"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Si è verificato il seguente errore: Errore: 19 constraint failed");
    EXPECT_EQ(nome.data().toString(), "Arca Obbligazioni");
}

TEST_F(ArchiveGridWindow, TheCurrentRowIsReportedWithItsRecord) {
    open();
    // The signal carries the model row that became current.
    QSignalSpy moved(grid.get(), &ArchiveGrid::currentRowChanged);
    const int enel = static_cast<int>(kBaseOrder.indexOf("Enel"));
    const QModelIndex cell = grid->model()->index(enel, column("Tipo"));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(cell).center());
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), enel);
    EXPECT_EQ(grid->currentValue("Nome").toString(), "Enel");
    EXPECT_EQ(grid->currentValue("rn").toLongLong(), 2) << "Enel was the second security created";

    // A sort shows other rows: the first one becomes current, and is reported once.
    moved.clear();
    // A sort shows the rows in a new order, so row 0 becomes current and is reported once.
    // Descending by Nome puts Sant'Anna first.
    clickHeader("Nome", Qt::ShiftModifier);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.last().at(0).toInt(), 0);
    EXPECT_EQ(grid->currentValue("Nome").toString(), "Sant'Anna");
}
