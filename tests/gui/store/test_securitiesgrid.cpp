// The grid view of the securities archive, opened from the archive window of the main window.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/securities.h"
#include "store/securitiesgrid.h"
#include "store/securitieswindow.h"
#include "support/testsupport.h"
#include "widgets/archivegrid.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Checks the grid view of the securities archive end to end, using a program folder created in a
// temporary folder. The fixture starts the core state, creates three securities and one value row,
// and shows a main window. The test opens the archive command and presses the window's grid
// button. It then edits, deletes and closes through the grid's model and its MDI subwindow, and
// checks that the dataWindowsOpen counter rises by one while the grid is open.
class SecuritiesGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sends user-scope QSettings into the temporary folder, so the test never reads or writes
        // the real settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        for (const char* name : {"ENI", "FIAT", "TELECOM"})
            rns.push_back(*store::CreateSecurity(*state.dataDb, {name, "TITOLO", "S&P/MIB", 3, QString(name) + ".MI", {}}));
        // RNTitolo is the literal 2, not a value from rns. The delete step expects this row to go
        // with the middle security, so it must match rns[1].
        state.dataDb->exec("INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (2, 45000, 1)");
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        window->resize(1200, 800);
        window->show();
    }

    gui::SecuritiesWindow* archive() const { return window->findChild<gui::SecuritiesWindow*>(); }
    gui::SecuritiesGrid* grid() const { return window->findChild<gui::SecuritiesGrid*>(); }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    // Members are destroyed in reverse order, so the window goes before the state, regional data
    // and prompter it was built with.
    std::unique_ptr<gui::MainWindow> window;
    std::vector<std::int32_t> rns;
};

}  // namespace

TEST_F(SecuritiesGridTest, OpensFromTheArchiveEditsDeletesAndPositionsTheArchiveOnClose) {
    ASSERT_TRUE(window->runCommand("archivioTitoli"));
    ASSERT_NE(archive(), nullptr);
    const int windowsBefore = state.dataWindowsOpen;
    archive()->button("inGriglia")->click();
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(grid()->windowTitle(), "Griglia dell'Archivio Titoli ...");
    EXPECT_EQ(state.dataWindowsOpen, windowsBefore + 1);

    gui::ArchiveGrid* g = grid()->grid();
    EXPECT_EQ(g->model()->rowCount(), 3);
    EXPECT_TRUE(g->view()->isColumnHidden(0)) << "RN is hidden";

    // Editing a name in place writes that field only.
    const QModelIndex nome = g->model()->index(1, 1);
    // Row 1 is FIAT, because all three securities share Tipo and Paniere and so sort by name. The
    // padded text is stored trimmed, and Ticker3 keeps "FIAT.MI", which shows that only Nome was
    // written.
    ASSERT_TRUE(g->model()->setData(nome, QStringLiteral("  FIAT AUTO  "), Qt::EditRole));
    store::Statement st(*state.dataDb, "SELECT Nome, Ticker3 FROM Titoli WHERE RN = ?1");
    st.bind(1, rns[1]);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), "FIAT AUTO");
    EXPECT_EQ(st.getText(1), "FIAT.MI");

    // Deleting the middle row removes the security with its values.
    g->setCurrentRow(1);
    // Deletion works on the selected rows, so the row is selected as well as made current.
    g->view()->selectRow(1);
    EXPECT_TRUE(g->deleteSelectedRows());
    EXPECT_EQ(state.dataDb->rowCount("Titoli"), 2);
    EXPECT_EQ(state.dataDb->rowCount("Valori"), 0);
    EXPECT_EQ(g->model()->rowCount(), 2);

    // Closing the grid positions the archive window on the grid's current security.
    g->setCurrentRow(1);
    // After the delete only ENI and TELECOM are left, so row 1 now holds TELECOM's RN.
    const auto currentRn = static_cast<std::int32_t>(g->currentValue("RN").toLongLong());
    for (QMdiSubWindow* sub : window->childArea()->subWindowList())
        if (sub->widget() == grid()) sub->close();
    // The grid is deleted later, so pending deletions are run before grid() is checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid(), nullptr);
    EXPECT_EQ(archive()->currentRN(), currentRn);
    EXPECT_EQ(state.dataWindowsOpen, windowsBefore);
}
