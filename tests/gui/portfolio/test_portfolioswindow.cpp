// The portfolio windows in the main window: the open window and the active portfolio it sets, the
// archive with its asset allocation, and the list of a portfolio's securities.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "portfolio/openportfoliodialog.h"
#include "portfolio/operationcommands.h"
#include "portfolio/operationsgrid.h"
#include "portfolio/operationwindows.h"
#include "portfolio/portfoliocommands.h"
#include "portfolio/portfoliolistwindow.h"
#include "portfolio/portfolios.h"
#include "portfolio/portfolioswindow.h"
#include "store/securitypicker.h"
#include "support/testsupport.h"
#include "widgets/archivegrid.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::portfolio::FundClass;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

class PortfolioWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to the temporary folder, so each test starts from its own empty settings and
        // leaves nothing behind.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // The startup core gets a home folder inside the temporary folder, an empty second path
        // and today's date; the assert stops the test before a main window is built over a failed
        // start.
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // The tip runner returns true without showing anything, so no tip window can block a test.
        window->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        window->resize(1200, 800);
        window->show();
        // The commands are reused when the main window already owns them as a child; otherwise
        // they are registered here, so `commands` is set for every test after SetUp.
        commands = window->findChild<gui::PortfolioCommands*>();
        if (!commands) commands = &gui::registerPortfolioCommands(*window, state, prompter);
    }

    // Saves a portfolio with only its name and manager set and returns the key that the save gives
    // it.
    std::int32_t addPortfolio(const QString& nome, const QString& gestore) {
        portfolio::Portafoglio p;
        p.nome = nome;
        p.gestore = gestore;
        return portfolio::savePortfolio(*state.dataDb, p).value();
    }
    std::int32_t addSecurity(const QString& nome, const QString& paniere) {
        // Inserts the security with plain SQL as type 'TITOLO' and returns the new row id narrowed
        // to 32 bits; the group name is bound, so quotes in it need no escaping.
        store::Statement st(*state.dataDb, "INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES (?1, ?2, 'TITOLO')");
        st.bindAll(nome, paniere).execute();
        return static_cast<std::int32_t>(state.dataDb->lastInsertRowId());
    }
    // Runs the open window: picks the entry at `index` and presses "&Apri", or presses "A&nnulla".
    void answerOpenWindow(int index, bool open) {
        // The runner replaces running the dialog; `index` and `open` are copied into it, so each
        // call installs a new answer. Names, preselection and title are recorded before the
        // selection changes, so `preselected` is what the dialog chose by itself. An index of -1
        // keeps that choice, and the runner returns the dialog result set by the click.
        commands->setDialogRunner([=, this](gui::OpenPortfolioDialog& d) {
            seenNames.clear();
            for (int i = 0; i < d.nameList()->count(); ++i) seenNames << d.nameList()->itemText(i);
            preselected = d.nameList()->currentIndex();
            dialogTitle = d.windowTitle();
            if (index >= 0) d.nameList()->setCurrentIndex(index);
            (open ? d.openButton() : d.cancelButton())->click();
            return d.result();
        });
    }
    // Status panel 1 holds the active portfolio line, either the name with its manager in brackets
    // or the no-portfolio text.
    QString status() const { return window->statusPanel(1)->text(); }
    // `findChild` returns the first such window or null, which the tests use to tell whether a
    // window is open or closed.
    gui::PortfoliosWindow* archive() const { return window->findChild<gui::PortfoliosWindow*>(); }
    gui::PortfolioListWindow* list() const { return window->findChild<gui::PortfolioListWindow*>(); }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::PortfolioCommands* commands = nullptr;
    QStringList seenNames;
    // Stays -1 until the runner has run once.
    int preselected = -1;
    QString dialogTitle;
};

}  // namespace

TEST_F(PortfolioWindows, OpenWindowActivatesTheChosenPortfolioAndCancelLeavesNoneActive) {
    const auto first = addPortfolio("Doppio", "Rossi");
    const auto second = addPortfolio("Doppio", "Bianchi");
    addPortfolio("Alfa", "Neri");

    // The picker is rebuilt for a new active portfolio.
    window->picker().showFor(gui::kPickPlain);
    window->picker().cancelButton()->click();
    ASSERT_TRUE(window->picker().isLoaded());

    // The names come in name order: "Alfa", then the two "Doppio" entries, so index 2 is the third
    // entry, the one managed by Bianchi.
    answerOpenWindow(2, true);  // the second "Doppio" in name order
    ASSERT_TRUE(window->runCommand("apriPortafoglio"));
    EXPECT_EQ(dialogTitle, "Apri ed attiva un Portafoglio Titoli ...");
    EXPECT_EQ(seenNames, QStringList({"Alfa", "Doppio", "Doppio"}));
    // Both entries share the name, so only the key tells them apart.
    EXPECT_EQ(state.currentPortfolio.rn, second) << "activation goes by key, not by name";
    // The startup config keeps only the name, not the key.
    EXPECT_EQ(state.config.startup.ultimoPortafoglio, "Doppio");
    EXPECT_EQ(status(), "Portafoglio Attivo:   Doppio   [Bianchi]");
    EXPECT_FALSE(window->picker().isLoaded());

    // On the second opening, the active portfolio's index 2 is preselected; choosing index 1
    // switches to the first "Doppio".
    answerOpenWindow(1, true);
    EXPECT_TRUE(commands->openPortfolio());
    EXPECT_EQ(preselected, 2) << "the active portfolio is preselected";
    EXPECT_EQ(state.currentPortfolio.rn, first);

    // Cancelling the open window does more than keep the state: it deactivates the portfolio, so
    // the key becomes 0 and the status shows none.
    answerOpenWindow(-1, false);
    EXPECT_FALSE(commands->openPortfolio());
    EXPECT_EQ(state.currentPortfolio.rn, 0);
    EXPECT_EQ(status(), "Nessun Portafoglio Attivo.");

    // The gate: no portfolio active, the open window first; the command goes on only with one.
    answerOpenWindow(0, true);
    // With none active, the gate runs the open window; the answer picks index 0, so "Alfa" becomes
    // active and the gate returns true.
    EXPECT_TRUE(commands->requireActivePortfolio());
    EXPECT_EQ(state.currentPortfolio.name, "Alfa");
}

TEST_F(PortfolioWindows, ArchiveComputesTheRiskClassAndSavesItWithThePercentages) {
    const auto rn = addPortfolio("Fondi", "G");
    ASSERT_TRUE(window->runCommand("archivioPortafogli"));
    gui::PortfoliosWindow* w = archive();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Archivio Portafogli Titoli ...");
    EXPECT_EQ(w->counterLabel()->text(), "Record: 1 di 1");

    struct Step {
        FundClass box;
        const char* text;
        const char* label;  // expected afterwards
    };
    // Each step types into one box, and the label reflects all six boxes at once. By the comments'
    // sums, each point weighs 4.69 for Azionari, 0.21 for Liquidita, 2.44 for Bilanciati and 1.3
    // for Flessibili. Sums of 0 and 21 give STATICO, 118.6 gives TRANQUILLO, 227.6 gives
    // EQUILIBRATO and 469 gives SPECULATIVO.
    const Step steps[] = {
        {FundClass::Azionari, "100", "SPECULATIVO"},        // 469
        {FundClass::Azionari, "0", "STATICO"},              // 0
        {FundClass::Liquidita, "100", "STATICO"},           // 21
        {FundClass::Bilanciati, "40", "TRANQUILLO"},        // 21 + 97.6 = 118.6
        {FundClass::Liquidita, "abc", "TRANQUILLO"},        // 97.6: not a number counts as 0
        {FundClass::Sicav, "-1000", "TRANQUILLO"},          // negative: label unchanged
        {FundClass::Sicav, "0", "TRANQUILLO"},
        {FundClass::Liquidita, "0", "TRANQUILLO"},
        {FundClass::Flessibili, "100", "EQUILIBRATO"},      // 97.6 + 130 = 227.6
    };
    for (const Step& s : steps) {
        // The label must change on `setText` alone, with no save in between.
        w->percentBox(s.box)->setText(s.text);
        EXPECT_EQ(w->analysisLabel()->text(), s.label) << s.text;
    }
    EXPECT_EQ(w->percentBox(FundClass::Azionari)->toolTip(), "Percentuale di Composizione dei Fondi Azionari");

    // Saving stores the label and the percentages, then shows the boxes again with two decimals,
    // so "40" reads "40.00" afterwards.
    w->button("salva")->click();
    auto stored = portfolio::loadPortfolio(*state.dataDb, rn).value();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->analisi, "EQUILIBRATO");
    EXPECT_FLOAT_EQ(stored->perc[static_cast<int>(FundClass::Bilanciati)], 40.0f);
    EXPECT_FLOAT_EQ(stored->perc[static_cast<int>(FundClass::Flessibili)], 100.0f);
    EXPECT_EQ(w->percentBox(FundClass::Bilanciati)->text(), "40.00");

    // A model keeps the six boxes; loading it names the file in the caption.
    const QString model = tmp.file("misto.maa");
    // The prompter hands out these paths in order, first to the save dialog and then to the open
    // dialog.
    prompter.paths = {model, model};
    w->button("salvaModello")->click();
    // One line per box with CRLF endings; the values show the box order Azionari, Bilanciati,
    // Flessibili, then the three zero boxes.
    EXPECT_EQ(test::readAll(model), QByteArray("0.00\r\n40.00\r\n100.00\r\n0.00\r\n0.00\r\n0.00\r\n"));
    // Only two lines with LF endings, so loading changes just the first two boxes.
    test::writeAll(model, "100\n0\n");
    w->button("caricaModello")->click();
    using Dialog = ScriptedPrompter::Dialog;
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_EQ(prompter.dialogs[0].kind, Dialog::SaveFile);
    EXPECT_EQ(prompter.dialogs[0].caption, "Salva l'Asset Allocation corrente su di un Modello ...");
    EXPECT_EQ(prompter.dialogs[1].kind, Dialog::OpenFile);
    EXPECT_EQ(prompter.dialogs[1].caption, "Carica un Asset Allocation da un File Modello ...");
    // Both file dialogs start in the "Modelli" folder under the program folder and use the same
    // filter.
    for (const auto& d : prompter.dialogs) {
        EXPECT_EQ(d.folder, state.programDir + "Modelli/");
        EXPECT_EQ(d.filter, "File Modello Asset Allocation (*.maa)");
    }
    EXPECT_EQ(w->windowTitle(), "Archivio Portafogli Titoli [misto.maa] ...");
    EXPECT_EQ(w->percentBox(FundClass::Azionari)->text(), "100");
    EXPECT_EQ(w->percentBox(FundClass::Bilanciati)->text(), "0");
    // Flessibili keeps its saved 100, so with Azionari at 100 the sum is 4.69 × 100 + 1.3 × 100 =
    // 599, which reads SPECULATIVO.
    EXPECT_EQ(w->percentBox(FundClass::Flessibili)->text(), "100.00") << "fewer lines fill fewer boxes";
    EXPECT_EQ(w->analysisLabel()->text(), "SPECULATIVO");
}

TEST_F(PortfolioWindows, DeletingTheActivePortfolioDeactivatesItAndShowsTheNextRecord) {
    const auto a = addPortfolio("A", "1");
    const auto b = addPortfolio("B", "2");
    const auto c = addPortfolio("C", "3");
    const auto eni = addSecurity("Eni", "Milano");
    // Linking Eni to `b` lets the deletion below show that the link goes away while the security
    // stays.
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, b, eni, 1).ok());
    // `b` is active before the archive opens, so deleting it must also deactivate it.
    ASSERT_TRUE(commands->activate(b));

    ASSERT_TRUE(window->runCommand("archivioPortafogli"));
    gui::PortfoliosWindow* w = archive();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->currentRN(), a) << "the archive opens on the first record";

    w = archive();
    // Button 0 goes to the first record, and button 2 steps from `a` to `b`.
    w->navigationButton(0)->click();
    EXPECT_EQ(w->currentRN(), a);
    w->navigationButton(2)->click();
    EXPECT_EQ(w->currentRN(), b);
    EXPECT_EQ(w->counterLabel()->text(), "Record: 2 di 3");

    // The prompter gives its queued answers in order; false stands for No on the delete question.
    prompter.answers = {false};
    w->button("elimina")->click();
    // The delete question defaults to No.
    EXPECT_FALSE(prompter.shown.back().defaultYes);
    EXPECT_EQ(prompter.shown.back().text, "Il Portafoglio corrente sta per essere eliminato, Continuare ?");
    EXPECT_EQ(w->count(), 3) << "No keeps the portfolio";

    prompter.answers = {true};
    w->button("elimina")->click();
    // Deleting the active record shows the next one, `c`, clears the active portfolio, removes its
    // link rows and leaves the Titoli table untouched.
    EXPECT_EQ(w->count(), 2);
    EXPECT_EQ(w->currentRN(), c) << "the next record is shown";
    EXPECT_EQ(state.currentPortfolio.rn, 0);
    EXPECT_EQ(status(), "Nessun Portafoglio Attivo.");
    EXPECT_EQ(state.dataDb->rowCount("TitoliPortafoglio"), 0);
    EXPECT_EQ(state.dataDb->rowCount("Titoli"), 1);

    prompter.answers = {true};
    // When the last shown record is deleted, the one before it becomes current, here `a`.
    w->button("elimina")->click();  // the last record: the new last one is shown
    EXPECT_EQ(w->currentRN(), a);
}

TEST_F(PortfolioWindows, ArchiveActivatesFindsAndAddsNewRecords) {
    const auto a = addPortfolio("Alfa", "Uno");
    const auto b = addPortfolio("Beta", "Due");
    ASSERT_TRUE(window->runCommand("archivioPortafogli"));
    gui::PortfoliosWindow* w = archive();
    ASSERT_NE(w, nullptr);

    // The archive opens on `a`, so "rendiAttivo" makes `a` active and writes its status line.
    w->button("rendiAttivo")->click();
    EXPECT_EQ(state.currentPortfolio.rn, a);
    EXPECT_EQ(status(), "Portafoglio Attivo:   Alfa   [Uno]");

    // "&Cerca": choosing in the open window activates and moves the archive.
    answerOpenWindow(1, true);
    w->button("cerca")->click();
    EXPECT_EQ(state.currentPortfolio.rn, b);
    EXPECT_EQ(w->currentRN(), b);

    // Renaming the active portfolio updates its status text.
    w->field("Gestore")->selectAll();
    QTest::keyClicks(w->field("Gestore"), "Tre");
    w->button("salva")->click();
    EXPECT_EQ(status(), "Portafoglio Attivo:   Beta   [Tre]");

    w->button("nuovo")->click();
    // A new record shows its blank text fields as a single space.
    EXPECT_EQ(w->field("Nome")->text(), " ");
    EXPECT_EQ(w->field("Commento")->text(), " ");
    // Spaces around the name are trimmed on save, as the "Gamma" check below shows.
    w->field("Nome")->setText("  Gamma  ");
    w->button("salva")->click();
    EXPECT_FALSE(w->isNewRecord());
    EXPECT_EQ(w->count(), 3);
    EXPECT_EQ(w->field("Nome")->text(), "Gamma");
    EXPECT_EQ(w->field("Tipologia")->text(), " ");

    // A new record left without a name is dropped.
    w->button("nuovo")->click();
    w->field("Nome")->clear();
    w->navigationButton(0)->click();
    EXPECT_EQ(w->count(), 3);
    EXPECT_EQ(w->currentRN(), a);
}

TEST_F(PortfolioWindows, ListAddsAWholeGroupWithAnApostropheAndEditsRows) {
    const auto rn = addPortfolio("Lista", "L");
    // Both securities share a group whose name holds an apostrophe, and adding the group must find
    // both.
    const auto zeta = addSecurity("Zeta", "Piazza d'Affari");
    const auto alfa = addSecurity("Alfa", "Piazza d'Affari");
    const auto other = addSecurity("Altro", "Milano");
    // "Altro" is already in the portfolio, so the list opens with one row whose NP is 1.
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, rn, other, 1).ok());

    ASSERT_TRUE(window->runCommand("archivioPortafogli"));
    archive()->button("listaTitoli")->click();
    EXPECT_EQ(state.currentPortfolio.rn, rn) << "the list button activates the shown portfolio";
    gui::PortfolioListWindow* l = list();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->windowTitle(), "Modifica della Lista dei Titoli del Portafoglio ...");
    gui::ArchiveGrid* g = l->grid();
    ASSERT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(g->model()->headerData(2, Qt::Horizontal).toString(), "Nome Titolo");
    // Columns 4 to 6 are hidden; column 5 holds the security key and column 0 the NP, as the
    // checks below read them.
    for (int hidden : {4, 5, 6}) EXPECT_TRUE(g->view()->isColumnHidden(hidden)) << hidden;

    // No: the whole group of the picked security.
    prompter.answers = {false};
    l->addButton()->click();
    EXPECT_TRUE(prompter.shown.back().defaultYes);
    gui::SecurityPicker& picker = window->picker();
    ASSERT_TRUE(picker.isVisible());
    QComboBox* names = picker.alphabeticalList();
    const int zetaIndex = names->findData(zeta, Qt::UserRole);
    ASSERT_GE(zetaIndex, 0);
    names->setCurrentIndex(zetaIndex);
    QTest::keyClick(names, Qt::Key_Return);  // Enter in the list chooses

    // Picking "Zeta" adds both group members, "Alfa" first, with NP 2 and 3 following the existing
    // row's 1.
    ASSERT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(g->model()->rows()[1][5].toInt(), alfa);
    EXPECT_EQ(g->model()->rows()[1][0].toInt(), 2);
    EXPECT_EQ(g->model()->rows()[2][5].toInt(), zeta);
    EXPECT_EQ(g->model()->rows()[2][0].toInt(), 3);
    EXPECT_FALSE(picker.isLoaded()) << "rebuilt at its next use";

    // Yes: one security, appended after the rows shown.
    prompter.answers = {true};
    l->addButton()->click();
    names = picker.alphabeticalList();
    names->setCurrentIndex(names->findData(other, Qt::UserRole));
    QTest::keyClick(names, Qt::Key_Return);
    ASSERT_EQ(g->model()->rowCount(), 4);
    EXPECT_EQ(g->model()->rows()[3][0].toInt(), 4);

    // NP is edited in place; the names are not.
    EXPECT_FALSE(g->model()->flags(g->model()->index(0, 2)) & Qt::ItemIsEditable);
    // Editing the NP is saved at once: once row 0 has NP 9, the stored list ends with "Altro" at
    // NP 9.
    ASSERT_TRUE(g->model()->setData(g->model()->index(0, 0), QStringLiteral("9"), Qt::EditRole));
    auto rows = portfolio::loadPortfolioSecurities(*state.dataDb, rn).value();
    EXPECT_EQ(rows.back().rnTitolo, other);
    EXPECT_EQ(rows.back().np, 9);

    // Deleting a row removes the security from the portfolio only.
    g->setCurrentRow(0);
    g->view()->selectRow(0);
    prompter.answers = {true, true};
    EXPECT_TRUE(g->deleteSelectedRows());
    // Only the link row is deleted, 4 down to 3, while all three securities stay in Titoli.
    EXPECT_EQ(state.dataDb->rowCount("TitoliPortafoglio"), 3);
    EXPECT_EQ(state.dataDb->rowCount("Titoli"), 3);

    // Another active portfolio closes the list.
    const auto next = addPortfolio("Zeta", "Z");
    ASSERT_TRUE(commands->activate(next));
    // Closed windows are deleted later, so deferred deletes are flushed before checking that the
    // list is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list(), nullptr);
}

TEST_F(PortfolioWindows, APercentageThatDoesNotReadIsRefusedNamingTheBox) {
    const auto rn = addPortfolio("Fondi", "G");
    addPortfolio("Altri", "H");
    ASSERT_TRUE(window->runCommand("archivioPortafogli"));
    gui::PortfoliosWindow* w = archive();
    ASSERT_NE(w, nullptr);
    // Button 3 lands on `rn`'s record, which is checked before any typing.
    w->navigationButton(3)->click();
    ASSERT_EQ(w->currentRN(), rn);
    w->percentBox(FundClass::Bilanciati)->setText("40");
    // "dieci" cannot be read as a number, while the Bilanciati box holds a valid 40.
    w->percentBox(FundClass::Azionari)->setText("dieci");

    prompter.shown.clear();
    // The save is refused with one message that names the box by its label in quotes and repeats
    // the text; nothing is stored, not even the valid 40.
    w->button("salva")->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, app::appTitle());
    EXPECT_TRUE(prompter.shown[0].text.contains("\"Fondi Azionari (%)\"")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.contains("dieci"));
    auto stored = portfolio::loadPortfolio(*state.dataDb, rn).value();
    ASSERT_TRUE(stored.has_value());
    EXPECT_FLOAT_EQ(stored->perc[static_cast<int>(FundClass::Bilanciati)], 0.0f) << "nothing saved";

    // Leaving the record is refused too: it stays shown with what was typed.
    w->navigationButton(0)->click();
    EXPECT_EQ(w->currentRN(), rn);
    EXPECT_EQ(w->percentBox(FundClass::Azionari)->text(), "dieci");
    EXPECT_EQ(prompter.shown.size(), 2u);
    // Closing is refused with a third message; flushing deferred deletes shows that the window
    // still exists.
    w->button("chiudi")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(archive(), w) << "closing keeps the window, so that nothing typed is lost";
    EXPECT_EQ(prompter.shown.size(), 3u);

    // A value in parentheses reads as negative, so the save goes through without a message and
    // stores -10 and 40.
    w->percentBox(FundClass::Azionari)->setText("(10)");  // a negative percentage as the box shows it
    w->button("salva")->click();
    EXPECT_EQ(prompter.shown.size(), 3u);
    stored = portfolio::loadPortfolio(*state.dataDb, rn).value();
    EXPECT_FLOAT_EQ(stored->perc[static_cast<int>(FundClass::Azionari)], -10.0f);
    EXPECT_FLOAT_EQ(stored->perc[static_cast<int>(FundClass::Bilanciati)], 40.0f);
}

TEST_F(PortfolioWindows, ArchiveReportsDataErrorsInItalian) {
    addPortfolio("Fondi", "G");
    ASSERT_TRUE(window->runCommand("archivioPortafogli"));
    gui::PortfoliosWindow* w = archive();
    ASSERT_NE(w, nullptr);
    // The trigger aborts every update of Portafogli with the text 'bloccato', so the save fails
    // inside the database.
    state.dataDb->exec("CREATE TRIGGER nosave BEFORE UPDATE ON Portafogli BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
    prompter.shown.clear();
    w->button("salva")->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The message begins with the Italian prefix and passes on the database's own text.
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Errore nei dati: ")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.contains("bloccato"));
}

// The commands that work on the active portfolio open the open window first when none is active.
TEST_F(PortfolioWindows, OperationCommandsOpenAPortfolioFirst) {
    addPortfolio("Alfa", "Uno");
    addSecurity("Eni", "Milano");

    // "A&nnulla" in the open window: buy and sell stop without a word; the grid says why.
    for (const char* command : {"acquisto", "vendita"}) {
        answerOpenWindow(-1, false);
        prompter.shown.clear();
        ASSERT_TRUE(window->runCommand(command));
        EXPECT_EQ(dialogTitle, "Apri ed attiva un Portafoglio Titoli ...") << command;
        EXPECT_TRUE(prompter.shown.empty()) << command;
        EXPECT_FALSE(window->picker().isVisible()) << command;
    }
    // The operations command instead explains the refusal in one message and opens no grid.
    answerOpenWindow(-1, false);
    ASSERT_TRUE(window->runCommand("operazioni"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, app::appTitle());
    EXPECT_EQ(prompter.shown[0].text, "Accesso non consentito, Prima è necessario aprire un Portafoglio.");
    EXPECT_EQ(window->findChild<gui::OperationsGrid*>(), nullptr);

    // A portfolio chosen there: the command goes on (the picker comes up; cancelled here).
    int pickerMode = -1;
    for (const char* command : {"acquisto", "vendita"}) {
        // Deactivating first makes each command meet the gate again.
        commands->deactivate();
        answerOpenWindow(0, true);
        prompter.shown.clear();
        pickerMode = -1;
        // A zero-delay timer fires only once events are processed inside `runCommand`, so it can
        // see the picker while it is up and cancel it; `pickerMode` stays -1 if no picker was
        // visible.
        QTimer::singleShot(0, window.get(), [this, &pickerMode] {
            if (window->picker().isVisible()) pickerMode = window->picker().mode();
            window->picker().cancelButton()->click();
        });
        ASSERT_TRUE(window->runCommand(command));
        EXPECT_EQ(state.currentPortfolio.name, "Alfa") << command;
        EXPECT_EQ(pickerMode, gui::kPickOperation) << command;
        EXPECT_TRUE(prompter.shown.empty()) << command;
    }
    commands->deactivate();
    answerOpenWindow(0, true);
    // With a portfolio chosen in the open window, the operations grid opens.
    ASSERT_TRUE(window->runCommand("operazioni"));
    EXPECT_NE(window->findChild<gui::OperationsGrid*>(), nullptr);
}

TEST_F(PortfolioWindows, ChartBuySellToolOpensAPortfolioFirst) {
    addPortfolio("Alfa", "Uno");
    const auto eni = addSecurity("Eni", "Milano");
    const QDate day(2024, 3, 15);

    // Cancelling the open window stops the chart tool with one message and a false result.
    answerOpenWindow(-1, false);
    EXPECT_FALSE(gui::runCombinedOperation(*window, state, prompter, eni, day, 12.5));
    EXPECT_EQ(dialogTitle, "Apri ed attiva un Portafoglio Titoli ...");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, app::appTitle());
    EXPECT_EQ(prompter.shown[0].text, "Non è stato aperto alcun Portafoglio quindi non è possibile creare Operazioni "
                                      "Buy/Sell.\nripetere l'operazione e selezionare un Portafoglio !!!");

    answerOpenWindow(0, true);
    prompter.shown.clear();
    QString seen;
    // The timer rejects the operation window if it is the active modal widget; otherwise `seen`
    // stays empty and the title check fails.
    QTimer::singleShot(0, window.get(), [&seen] {
        if (auto* w = qobject_cast<gui::OperationWindow*>(QApplication::activeModalWidget())) {
            seen = w->windowTitle();
            w->reject();
        }
    });
    // Rejecting the operation window makes the call return false, although the portfolio chosen in
    // the open window stays active.
    EXPECT_FALSE(gui::runCombinedOperation(*window, state, prompter, eni, day, 12.5)) << "cancelled: nothing saved";
    EXPECT_EQ(state.currentPortfolio.name, "Alfa");
    EXPECT_EQ(seen, "Crea una nuova Operazione Acquisto/Vendita ...");
    EXPECT_TRUE(prompter.shown.empty());
}
