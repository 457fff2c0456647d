// The import/export wizard on a main window over a temporary program folder: its five pages and
// the controls each operation enables, an ASCII import of files the test writes (rows in the
// archive, the summary shown, the alarm tests run), an export of what was imported, a model saved
// and loaded back, and the export dates refused with a message naming their box.
// KALVIREN_GRAB_DIR set: each page is saved there as a PNG to look at.

#include "acquisition/wizardwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/database.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;
using Icon = gui::Prompter::Icon;

namespace {

// Each test gets a temp folder, a loaded main window and one wizard of its own over it. The
// wizard's after-import hook counts its calls in alarmRuns.
class WizardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        auto r = app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()});
        ASSERT_TRUE(r.ok()) << r.error().message;
        state.introFlags = {0, 0, 0, 0};
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        window->load();
        window->busy().setPauseLength(std::chrono::milliseconds(0));
        // Held as a raw pointer that the fixture never deletes; the last test tells it apart from
        // wizards opened by the main window's command.
        wizard = new gui::WizardWindow(*window, state, prompter, window.get());
        wizard->setAfterImport([this] { ++alarmRuns; });
    }

    // Writes the bytes to a file in the temp folder and returns its full name, so the prompter's
    // file windows can answer with it.
    QString write(const QString& name, const QByteArray& text) {
        QFile f(tmp.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    std::int64_t count(const std::string& sql) {
        store::Statement st(*state.dataDb, sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    // 0 when no security has that ticker.
    std::int32_t rnOf(const QString& ticker) {
        store::Statement st(*state.dataDb, "SELECT RN FROM Titoli WHERE Ticker1 = ?1");
        st.bind(1, ticker);
        return st.step() ? st.getInt(0) : 0;
    }

    // The ASCII import with the default fields and "dd/mm/yyyy".
    void chooseAsciiImport() {
        // Operation 1 is the ASCII import, as the action text "Scegli il file ed Importa" in the
        // page test shows.
        wizard->operationButton(1)->click();
        wizard->dateLayoutList()->setCurrentText("dd/mm/yyyy");
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::WizardWindow* wizard = nullptr;
    int alarmRuns = 0;
};

const QByteArray kEni = "<ticker>,<per>,<date>,<time>,<open>,<high>,<low>,<close>,<vol>,<o/i>,<name>\r\n"
                        "ENI,D,04/01/2007,00:00,16.1,16.6,16.0,16.5,1200,0,Eni SpA\r\n"
                        "ENI,D,05/01/2007,00:00,,,,17.0,1300,0,Eni SpA\r\n"
                        "ENI,D,31/02/2007,00:00,17,17,17,17,1,0,Eni SpA\r\n";
// One row ending in a bare LF, so both line endings are read; with ENI's two, that makes 3 rows in
// all.
const QByteArray kEnel = "ENEL,D,04/01/2007,00:00,5,5.2,4.9,5.1,900,0,Enel SpA\n";

}  // namespace

TEST_F(WizardWindowTest, PagesButtonsAndWhatEachOperationEnables) {
    EXPECT_EQ(wizard->windowTitle(), "Wizard di Import/Export dei Dati (Metastock e ASCII) ...");
    EXPECT_EQ(wizard->pageLabel()->text(), "scheda 1 di 5");
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    EXPECT_EQ(wizard->cancelButton()->text(), "Ann&ulla");
    const QString grabDir = qEnvironmentVariable("KALVIREN_GRAB_DIR");
    // Walks all five pages with Next. On page 5 Next is disabled and the cancel button becomes
    // "&Fine".
    for (int page = 1; page <= 5; ++page) {
        if (page > 1) wizard->nextButton()->click();
        EXPECT_EQ(wizard->pageLabel()->text(), QString("scheda %1 di 5").arg(page));
        if (!grabDir.isEmpty()) {
            // A fixed size, so every saved picture has the same dimensions.
            wizard->resize(680, 430);
            wizard->grab().save(QDir(grabDir).filePath(QString("wizard-%1.png").arg(page)));
        }
    }
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_EQ(wizard->cancelButton()->text(), "&Fine");
    wizard->backButton()->click();
    EXPECT_EQ(wizard->cancelButton()->text(), "Ann&ulla");

    struct Case {
        int operation;
        bool wholeBasket;
        bool fields, tickerFromName, basket, alarms, range;
        const char* action;
    };
    // Operation 0 is the MetaStock folder import, 1 the ASCII import and 2 the export, once for a
    // whole basket and once for one security. Only the export enables the date range and the
    // basket box, and only the imports enable the alarm tests.
    for (const Case& c : {Case{0, true, false, false, false, true, false, "Scegli la Cartella ed Importa"},
                          Case{1, true, true, true, false, true, false, "Scegli il file ed Importa"},
                          Case{2, true, true, false, true, false, true, "Scegli un Titolo del Paniere da Esportare"},
                          Case{2, false, true, false, true, false, true, "Scegli il Titolo da Esportare"}}) {
        wizard->operationButton(c.operation)->click();
        // Set even where the box is disabled; only the export cases show its effect on the action
        // text.
        wizard->wholeBasketCheck()->setChecked(c.wholeBasket);
        SCOPED_TRACE(c.action);
        EXPECT_EQ(wizard->fieldList(0)->isEnabled(), c.fields);
        EXPECT_EQ(wizard->dateLayoutList()->isEnabled(), c.fields);
        EXPECT_EQ(wizard->delimiterList()->isEnabled(), c.fields);
        EXPECT_EQ(wizard->tickerFromNameCheck()->isEnabled(), c.tickerFromName);
        EXPECT_EQ(wizard->wholeBasketCheck()->isEnabled(), c.basket);
        EXPECT_EQ(wizard->alarmTestsCheck()->isEnabled(), c.alarms);
        EXPECT_EQ(wizard->exportFrom()->isEnabled(), c.range);
        EXPECT_EQ(wizard->actionButton()->text(), c.action);
    }

    // The example line follows the fields and the delimiter; a blank field shows a blank.
    wizard->delimiterList()->setCurrentText(";");
    // Field 3 is the fourth one, <time> in the default fields, so the example shows a blank
    // between <date> and <open>.
    wizard->fieldList(3)->setCurrentIndex(static_cast<int>(acquisition::AsciiField::Blank));
    EXPECT_TRUE(wizard->exampleLabel()->text().startsWith("Es.: <ticker>;<per>;<date>; ;<open>;")) << wizard->exampleLabel()->text().toStdString();
}

TEST_F(WizardWindowTest, AsciiImportOfManyFilesWritesTheRowsRunsTheAlarmTestsAndReports) {
    chooseAsciiImport();
    const QString eni = write("ENI.TXT", kEni);
    const QString enel = write("ENEL.TXT", kEnel);
    prompter.fileLists.push_back(QStringList{eni, enel});
    wizard->actionButton()->click();

    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].caption, "Import Dati da File ASCII ...");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 3);
    ASSERT_NE(rnOf("ENI"), 0);
    {
        // Newest row first: 05/01/2007, the row that had only a close of 17.0.
        store::Statement st(*state.dataDb, "SELECT Apertura, Massimo, Minimo, Chiusura FROM Valori WHERE RNTitolo = ?1 ORDER BY Data DESC");
        st.bind(1, rnOf("ENI"));
        ASSERT_TRUE(st.step());
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(st.getDouble(c), 17.0) << "a missing price is the close";
    }
    EXPECT_EQ(alarmRuns, 1);
    // LastFolder becomes the folder of the chosen files.
    EXPECT_EQ(QDir(state.lastFolder), QDir(tmp.path()));
    ASSERT_EQ(prompter.shown.size(), 1u);
    const QString report = prompter.shown[0].text;
    EXPECT_EQ(prompter.shown[0].icon, Icon::Information);
    EXPECT_TRUE(report.contains("File importati: 2")) << report.toStdString();
    EXPECT_TRUE(report.contains("Righe scritte: 3")) << report.toStdString();
    EXPECT_TRUE(report.contains("Righe saltate: 1")) << report.toStdString();
    EXPECT_TRUE(report.contains("riga 4")) << "the skipped line is named: " << report.toStdString();

    // Again, without the alarm tests: nothing changes and the tests do not run.
    wizard->alarmTestsCheck()->setChecked(false);
    prompter.fileLists.push_back(QStringList{eni});
    wizard->actionButton()->click();
    // Importing the same rows again leaves the count at 3, and with the box cleared the hook is
    // not called.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 3);
    EXPECT_EQ(alarmRuns, 1);

    // A cancelled dialog imports nothing and shows nothing.
    const std::size_t shown = prompter.shown.size();
    // No file list is queued, so the file window answers as cancelled.
    wizard->actionButton()->click();
    EXPECT_EQ(prompter.shown.size(), shown);
}

TEST_F(WizardWindowTest, AFileWithNothingToWriteIsReportedAsAWarning) {
    chooseAsciiImport();
    // A single line that is not a data row: nothing is written and the report becomes a warning.
    prompter.fileLists.push_back(QStringList{write("vuoto.txt", "nessun dato qui\r\n")});
    wizard->actionButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, Icon::Warning);
    EXPECT_TRUE(prompter.shown[0].text.contains("nessun Titolo è stato aggiornato")) << prompter.shown[0].text.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 0);
}

TEST_F(WizardWindowTest, ExportsOneSecurityAndItsGroupInTheDescribedLayout) {
    chooseAsciiImport();
    prompter.fileLists.push_back(QStringList{write("ENI.TXT", kEni), write("ENEL.TXT", kEnel)});
    wizard->actionButton()->click();
    prompter.shown.clear();
    prompter.dialogs.clear();

    wizard->operationButton(2)->click();
    wizard->delimiterList()->setCurrentText(";");
    // Fields 3 to 10 are blank and fields 1 and 2 hold the date and close, while field 0 stays the
    // ticker. Blank fields are left out of the file, giving "<ticker>;<date>;<close>".
    for (int i = 3; i < 11; ++i) wizard->fieldList(i)->setCurrentIndex(static_cast<int>(acquisition::AsciiField::Blank));
    wizard->fieldList(1)->setCurrentIndex(static_cast<int>(acquisition::AsciiField::Data));
    wizard->fieldList(2)->setCurrentIndex(static_cast<int>(acquisition::AsciiField::Chiusura));
    wizard->exportFrom()->setText("01/01/2007");
    wizard->exportTo()->setText("31/12/2007");
    int asked = 0;
    // Counts how often a security is asked for and always answers with ENI's RN.
    wizard->setSecurityChooser([&] { ++asked; return rnOf("ENI"); });

    wizard->wholeBasketCheck()->setChecked(false);
    const QString single = tmp.file("eni.prn");
    prompter.paths.push_back(single);
    wizard->actionButton()->click();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].caption, "Esporta i Dati del Titolo su File ASCII ...");
    // The proposed file is ENI.PRN under Export/Ascii, named from the ticker.
    EXPECT_TRUE(prompter.dialogs[0].folder.endsWith("Export/Ascii/ENI.PRN")) << prompter.dialogs[0].folder.toStdString();
    // Only two ENI rows, since the 31/02 line was never imported; closes are written with four
    // decimals.
    EXPECT_EQ(test::readAll(single), "<ticker>;<date>;<close>\r\nENI;04/01/2007;16.5000\r\nENI;05/01/2007;17.0000\r\n");

    wizard->wholeBasketCheck()->setChecked(true);
    const QString group = tmp.file("gruppo.prn");
    prompter.paths.push_back(group);
    wizard->actionButton()->click();
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_EQ(prompter.dialogs[1].caption, "Esporta i Dati dei Titoli del Paniere su File ASCII ...");
    EXPECT_TRUE(prompter.dialogs[1].folder.endsWith("Titoli Importati.PRN")) << prompter.dialogs[1].folder.toStdString();
    // The group file holds ENI's 2 rows and ENEL's 1 under the "Titoli Importati" name proposed
    // for it.
    EXPECT_EQ(test::readAll(group).count("\r\n"), 4) << "the header and the three rows of the group";
    EXPECT_EQ(alarmRuns, 1) << "an export runs no alarm test";
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown.back().text.contains("Righe scritte: 3")) << prompter.shown.back().text.toStdString();
}

TEST_F(WizardWindowTest, ExportDatesThatDoNotReadAreRefusedNamingTheirBox) {
    wizard->operationButton(2)->click();
    int asked = 0;
    wizard->setSecurityChooser([&] { ++asked; return 1; });
    struct Case {
        const char* from;
        const char* to;
        const char* box;
    };
    // The cases are day 32, a word, an empty end date, an overlong number, and a start after the
    // end. That last case is reported on the from box.
    for (const Case& c : {Case{"32/01/2007", "31/12/2007", "Esporta Dati dal:"}, Case{"abc", "31/12/2007", "Esporta Dati dal:"},
                          Case{"01/01/2007", "", "al:"}, Case{"01/01/2007", "99999999999", "al:"},
                          Case{"31/12/2007", "01/01/2007", "Esporta Dati dal:"}}) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        prompter.shown.clear();
        wizard->exportFrom()->setText(c.from);
        wizard->exportTo()->setText(c.to);
        wizard->actionButton()->click();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].icon, Icon::Critical);
        EXPECT_TRUE(prompter.shown[0].text.contains(c.box)) << prompter.shown[0].text.toStdString();
        // A refused date is neither cleared nor reformatted.
        EXPECT_EQ(wizard->exportFrom()->text(), c.from) << "the text typed stays to be corrected";
    }
    EXPECT_EQ(asked, 0) << "no security is asked for while a date is wrong";
}

TEST_F(WizardWindowTest, AModelSavedLoadsBackAndABadOneChangesNothing) {
    chooseAsciiImport();
    wizard->delimiterList()->setCurrentText(";");
    wizard->tickerFromNameCheck()->setChecked(true);
    wizard->fieldList(10)->setCurrentIndex(static_cast<int>(acquisition::AsciiField::Blank));
    // Snapshot of the wizard's settings before saving, to compare after loading.
    const acquisition::AsciiModel saved = wizard->model();
    const QString path = tmp.file("mio.wie");
    prompter.paths.push_back(path);
    wizard->showPage(5);
    wizard->saveModel();
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].caption, "Salva le opzioni del Wizard di Import/Export su Modello ...");
    EXPECT_TRUE(prompter.dialogs[0].folder.endsWith("Modelli/"));
    // After a save the title names the model file.
    EXPECT_EQ(wizard->windowTitle(), "Wizard Import/Export [mio.wie] ...");

    // A default model, so the load has something to change back.
    wizard->setModel(acquisition::AsciiModel{});
    ASSERT_NE(wizard->model(), saved);
    prompter.paths.push_back(path);
    wizard->loadModel();
    EXPECT_EQ(wizard->model(), saved);
    EXPECT_TRUE(prompter.shown.empty());

    // Three lines, the third of which is not a field name.
    const QString bad = write("rotto.wie", "1\r\nTicker\r\nNon un campo\r\n");
    prompter.paths.push_back(bad);
    wizard->loadModel();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, Icon::Critical);
    // A bad model changes neither the settings nor the title, and shows one critical message.
    EXPECT_EQ(wizard->model(), saved);
    EXPECT_EQ(wizard->windowTitle(), "Wizard Import/Export [mio.wie] ...");
}

TEST_F(WizardWindowTest, TheMainWindowCommandOpensOneWizard) {
    ASSERT_TRUE(window->action("wizard")->isEnabled());
    // Run twice; counting the wizards other than the fixture's shows that the second run opened no
    // new one.
    EXPECT_TRUE(window->runCommand("wizard"));
    EXPECT_TRUE(window->runCommand("wizard"));
    int open = 0;
    for (auto* w : window->findChildren<gui::WizardWindow*>())
        if (w != wizard) ++open;
    EXPECT_EQ(open, 1);
}
