// "Impostazioni dei Grafici Lineari ...": the tab each command shows first, stored names selecting
// their list entries, the number rules of the boxes, bad numbers and dates refused with a message
// naming the box (nothing written, the window stays), colours written at once and kept by
// "&Annulla", the ".lst" buttons, and "&Ok" redrawing the open charts and opening the one asked for.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/dates.h"
#include "gui/scriptedprompter.h"
#include "linecharts/linechartoptions.h"
#include "linecharts/linechartwindow.h"
#include "store/securities.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::gui::LineChartKind;
using kalviren::gui::LineChartOptionsDialog;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Each test gets a fresh application: settings redirected into a temporary folder, the core
// started, the main window shown, and two securities with 60 daily closes that the study and
// multiple settings point at.
class LineChartOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the core starts so that settings read or written afterwards land under tmp,
        // away from the user's real ones and from other tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        main = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // Tips are answered at once by this runner, so no tip window has to be dismissed during a
        // test.
        main->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        // A fixed size shown on screen gives the dialogs and charts real geometry.
        main->resize(1200, 900);
        main->show();
        // The line-chart command object is looked up among the main window's children; every test
        // drives the options through it.
        commands = main->findChild<gui::LineChartCommands*>();
        ASSERT_NE(commands, nullptr);

        const auto eni = store::CreateSecurity(*state.dataDb, {"ENI", "TITOLO", "MIB30", 0, {}, {}}).value();
        const auto fiat = store::CreateSecurity(*state.dataDb, {"FIAT", "TITOLO", "MIB30", 0, {}, {}}).value();
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, 0)");
        // Day i runs from 1 January (i=0) to 29 February (i=59), since 2024 is a leap year. Both
        // securities get a close on every calendar day, weekends included.
        for (int i = 0; i < 60; ++i) {
            for (auto rn : {eni, fiat}) {
                // The close cycles through 10..16: day 9 gives 10 + 9 % 7 = 12.
                st.bindAll(rn, base::toDaySerial(QDate(2024, 1, 1).addDays(i)), static_cast<float>(10 + i % 7)).execute();
                // Reset after each execute so the same prepared statement can be bound again for
                // the next row.
                st.reset();
            }
        }
        app::ConfigSettings& c = state.config;
        for (app::StudyChartSettings* s : {static_cast<app::StudyChartSettings*>(&c.study1),
                                           static_cast<app::StudyChartSettings*>(&c.study2)}) {
            s->gestoreTitolo = "MIB30";
            s->nomeTitolo = "ENI";
            s->dataInizio = QDate(2024, 1, 1);
            s->dataFine = QDate(2024, 2, 29);
            // Stored in lower case; the list test expects the combo to show "VALORE" and writes
            // that spelling back.
            s->dato = "valore";
            s->mancanti = "LINEARI";
        }
        c.multiple.dataInizio = QDate(2024, 1, 1);
        c.multiple.dataFine = QDate(2024, 2, 29);
        // The list test expects this stored name to select "PERSONALIZZATA" and that entry to
        // replace it on "&Ok".
        c.linear.posizioneLegenda = "IN MEZZO";
        // Starting values that the number test overwrites and then reads back.
        c.study1.numeroGiorniMediaMobile1 = 20;
        c.study1.valoreMassimoScalaAsseY = 50;
    }
    void TearDown() override {
        // The window goes first, and the events it leaves queued run while state, regional and
        // prompter still exist.
        main.reset();
        QApplication::processEvents();
    }

    // Runs `command` with the options window driven by `drive`; its return is the dialog's result.
    void run(const QString& command, std::function<int(LineChartOptionsDialog&)> drive) {
        // Runs in place of showing the dialog, so each test acts on the real dialog without a
        // modal loop.
        commands->setOptionsRunner(std::move(drive));
        // An ASSERT inside a void helper returns only from the helper, and the calling test goes
        // on.
        ASSERT_TRUE(main->runCommand(command));
    }

    // Members are destroyed in reverse order, so tmp outlives the state and databases kept under
    // it.
    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> main;
    // Not owned; it lives inside main and is valid only while main does.
    gui::LineChartCommands* commands = nullptr;
};

TEST_F(LineChartOptionsTest, EachCommandShowsItsTabFirst) {
    const std::pair<const char*, const char*> cases[] = {
        {"opzioniLineari", "Generale"},
        {"studio1", "Studio Grafico 1"},
        {"studio2", "Studio Grafico 2"},
        {"multiplo", "Grafico Multiplo"},
    };
    // Each pass is cancelled, so no settings change between commands.
    for (const auto& [command, tab] : cases) {
        SCOPED_TRACE(command);
        QString shown;
        // The lambda fills `shown` by reference; the check runs after the dialog has closed.
        run(command, [&shown](LineChartOptionsDialog& d) {
            shown = d.tabs()->tabText(d.tabs()->currentIndex());
            EXPECT_EQ(d.windowTitle(), "Impostazioni dei Grafici Lineari ...");
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(shown, tab);
    }
    // Cancelled: no chart opened.
    EXPECT_EQ(commands->window(LineChartKind::Study1), nullptr);
}

TEST_F(LineChartOptionsTest, StoredNamesSelectTheirEntriesAndOkWritesTheEntry) {
    run("opzioniLineari", [](LineChartOptionsDialog& d) {
        // Stored as "valore", so the match against the entries ignores case.
        EXPECT_EQ(d.box<QComboBox>("Dato")->currentText(), "VALORE");
        EXPECT_EQ(d.box<QComboBox>("Posizione Legenda")->currentText(), "PERSONALIZZATA");
        // The stored QDate is shown as dd/MM/yyyy.
        EXPECT_EQ(d.box<QLineEdit>("Data Inizio")->text(), "01/01/2024");
        // Set KALVIREN_GRAB_DIR to a folder to get a picture of every tab there.
        if (const char* dir = std::getenv("KALVIREN_GRAB_DIR")) {
            d.show();
            for (int t = 0; t < d.tabs()->count(); ++t) {
                d.tabs()->setCurrentIndex(t);
                QApplication::processEvents();
                d.grab().save(QStringLiteral("%1/opzioni-%2.png").arg(QString::fromLocal8Bit(dir)).arg(t));
            }
        }
        // confirm() returning true means every box passed and the values were written; the
        // returned Accepted only closes the dialog.
        EXPECT_TRUE(d.confirm());
        return int(QDialog::Accepted);
    });
    // The entry's own spelling is what gets stored, not the lower-case name it was chosen by.
    EXPECT_EQ(state.config.study1.dato, "VALORE");
    EXPECT_EQ(state.config.linear.posizioneLegenda, "PERSONALIZZATA");
    EXPECT_EQ(state.config.study1.dataInizio, QDate(2024, 1, 1));
}

TEST_F(LineChartOptionsTest, NumberBoxesFollowTheirRules) {
    struct Case {
        const char* period;
        const char* maximum;
        std::int16_t periodStored;
        float maximumStored;
    };
    // Periods are rounded half to even: 20.5 gives 20 and 21.5 gives 22. The maximum reads the
    // leading number and ignores what follows: "12.5abc" gives 12.5, " 7" skips the space, and
    // "-3e2x" reads the exponent to give -300.
    const Case cases[] = {
        {"20.5", "12.5abc", 20, 12.5f},
        {"21.5", " 7", 22, 7.0f},
        {"3", "-3e2x", 3, -300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        run("opzioniLineari", [&c](LineChartOptionsDialog& d) {
            d.box<QLineEdit>("Numero Giorni Media Mobile 1")->setText(c.period);
            d.box<QLineEdit>("Valore Massimo Scala Asse Y")->setText(c.maximum);
            EXPECT_TRUE(d.confirm());
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(state.config.study1.numeroGiorniMediaMobile1, c.periodStored);
        EXPECT_FLOAT_EQ(state.config.study1.valoreMassimoScalaAsseY, c.maximumStored);
    }
    // None of these texts raises a message, so they all count as valid input.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LineChartOptionsTest, BadBoxesAreRefusedByNameAndNothingIsWritten) {
    struct Case {
        const char* key;
        const char* text;
        const char* named;   // the box the message names
        const char* tab;     // the tab shown with the box
    };
    // The box key and the name in the message can differ, as with "Valore Massimo Scala Asse Y"
    // and "Valore Massimo della Scala Y". The texts are refused for different reasons: a word, an
    // empty box, commas, a number out of range, day 32, a word for a date, and a year-first date.
    const Case cases[] = {
        {"Numero Giorni Media Mobile 1", "venti", "Giorni Media Mobile 1", "Statistiche"},
        {"Numero Giorni Media Mobile 2", "", "Giorni Media Mobile 2", "Statistiche"},
        {"Spessore Media Mobile 3", "1,2,3", "Spessore Media Mobile 3", "Statistiche"},
        {"Spessore Linea Bordo Grafico", "40000", "Spessore Linea Bordo", "Generale"},
        {"Valore Massimo Scala Asse Y", "abc", "Valore Massimo della Scala Y", "Studio Grafico 1"},
        {"Data Inizio", "32/01/2024", "Data Inizio Grafico", "Studio Grafico 1"},
        {"Data Fine 2", "ieri", "Data Fine Grafico", "Studio Grafico 2"},
        {"Data Inizio Grafico Multiplo", "2024-13-01", "Data Inizio Grafico", "Grafico Multiplo"},
    };
    // A full copy of the settings. Every case is refused, so this single copy stays the expected
    // state for all of them.
    const app::ConfigSettings before = state.config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared so that each case must raise exactly one message of its own.
        prompter.shown.clear();
        run("opzioniLineari", [&c](LineChartOptionsDialog& d) {
            // Another box changed too: it must not be written either.
            d.box<QLineEdit>("Nome Titolo")->setText("FIAT");
            d.box<QLineEdit>(c.key)->setText(c.text);
            EXPECT_FALSE(d.confirm());
            // The dialog switches to the tab that holds the refused box.
            EXPECT_EQ(d.tabs()->tabText(d.tabs()->currentIndex()), c.tab);
            return int(QDialog::Rejected);
        });
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
        // The box name appears in double quotes inside the message.
        EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("\"%1\"").arg(c.named)))
            << prompter.shown[0].text.toStdString();
        EXPECT_TRUE(state.config == before);
    }
}

TEST_F(LineChartOptionsTest, RangeThatRunsBackwardsIsRefused) {
    const app::ConfigSettings before = state.config;
    // Start 1 March after end 1 February; each date is valid alone.
    run("studio1", [](LineChartOptionsDialog& d) {
        d.box<QLineEdit>("Data Inizio")->setText("01/03/2024");
        d.box<QLineEdit>("Data Fine")->setText("01/02/2024");
        EXPECT_FALSE(d.confirm());
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The message quotes the start date.
    EXPECT_TRUE(prompter.shown[0].text.contains("01/03/2024")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(state.config == before);
    // A refused "&Ok" on the study command opens no chart.
    EXPECT_EQ(commands->window(LineChartKind::Study1), nullptr);
}

TEST_F(LineChartOptionsTest, ColoursAreWrittenAtOnceAndCancelKeepsThem) {
    // Queued for the prompter to return from the colour picker.
    prompter.colours.push_back(QColor(12, 34, 56));
    run("opzioniLineari", [](LineChartOptionsDialog& d) {
        // The colour is written when the picker returns, before and apart from the dialog's
        // result.
        d.box<QPushButton>("Colore Stitolo Grafico")->click();
        return int(QDialog::Rejected);
    });
    // Kept although the dialog itself was cancelled.
    EXPECT_EQ(state.config.linear.coloreStitoloGrafico, (app::Rgb{12, 34, 56}));
    // A cancelled colour dialog changes nothing.
    const app::Rgb before = state.config.study1.coloreMediaMobile2;
    // No colour is left queued for this click.
    run("opzioniLineari", [](LineChartOptionsDialog& d) {
        d.box<QPushButton>("Colore Media Mobile 2")->click();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(state.config.study1.coloreMediaMobile2, before);
}

TEST_F(LineChartOptionsTest, SecurityListsLoadSaveAndClear) {
    const QString four = tmp.path() + "quattro.lst";
    {
        QFile f(four);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four lines: one valid, one blank, one with no ";" and one valid. FIAT lands in position
        // 2, so the blank and separator-less lines are skipped without taking a position.
        f.write("MIB30;ENI\r\n   \r\nsenza separatore\r\nMIB30;FIAT\r\n");
    }
    // Position 3 (index 2), which the four-line file does not reach.
    state.config.multiple.titoli[2] = {"ALTRO", "TERZO", {1, 2, 3}};
    const QString saved = tmp.path() + "salvata.lst";
    // Served in order: the first path to the load, the second to the save.
    prompter.paths = {four, saved};
    run("multiplo", [](LineChartOptionsDialog& d) {
        d.loadList();
        EXPECT_EQ(d.box<QLineEdit>("Gestore Titolo M1")->text(), "MIB30");
        EXPECT_EQ(d.box<QLineEdit>("Nome Titolo M1")->text(), "ENI");
        EXPECT_EQ(d.box<QLineEdit>("Nome Titolo M2")->text(), "FIAT");
        EXPECT_EQ(d.box<QLineEdit>("Nome Titolo M3")->text(), "TERZO");  // beyond the lines read
        d.saveList();
        d.clearList();
        EXPECT_TRUE(d.box<QLineEdit>("Nome Titolo M1")->text().isEmpty());
        EXPECT_TRUE(d.confirm());
        return int(QDialog::Accepted);
    });
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Positions 1 to 3, then an empty position saved as a bare ";".
    EXPECT_TRUE(text.startsWith("MIB30;ENI\r\nMIB30;FIAT\r\nALTRO;TERZO\r\n;\r\n"));
    // One line for each of the twelve positions, empty ones included.
    EXPECT_EQ(text.count("\r\n"), 12);
    // Cleared names, colours kept; the multiple chart opened with no series.
    EXPECT_TRUE(state.config.multiple.titoli[2].nome.isEmpty());
    // Clearing empties gestore and nome but leaves each position's colour.
    EXPECT_EQ(state.config.multiple.titoli[2].colore, (app::Rgb{1, 2, 3}));
    ASSERT_NE(commands->window(LineChartKind::Multiple), nullptr);
}

TEST_F(LineChartOptionsTest, OkRedrawsTheOpenChartAndOpensTheOneAskedFor) {
    // Accepting from the "studio2" command opens study chart 2.
    run("studio2", [](LineChartOptionsDialog& d) {
        EXPECT_TRUE(d.confirm());
        return int(QDialog::Accepted);
    });
    gui::LineChartWindow* two = commands->window(LineChartKind::Study2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->windowTitle(), "Studio Grafico 2:  ENI  [MIB30]");
    run("studio1", [](LineChartOptionsDialog& d) {
        // A box on study chart 2's tab, edited from the study 1 command.
        d.box<QLineEdit>("Nome Titolo 2")->setText("FIAT");
        EXPECT_TRUE(d.confirm());
        return int(QDialog::Accepted);
    });
    // The already open study chart 2 is redrawn with the new security.
    EXPECT_EQ(two->windowTitle(), "Studio Grafico 2:  FIAT  [MIB30]");
    ASSERT_NE(commands->window(LineChartKind::Study1), nullptr);
    EXPECT_EQ(commands->window(LineChartKind::Study1)->windowTitle(), "Studio Grafico 1:  ENI  [MIB30]");
    // "&Annulla" writes nothing and redraws nothing.
    run("studio1", [](LineChartOptionsDialog& d) {
        d.box<QLineEdit>("Nome Titolo 2")->setText("ENI");
        return int(QDialog::Rejected);
    });
    // Still FIAT from the accepted run; the cancelled edit back to ENI is not stored.
    EXPECT_EQ(state.config.study2.nomeTitolo, "FIAT");
    EXPECT_EQ(two->windowTitle(), "Studio Grafico 2:  FIAT  [MIB30]");
}

}  // namespace
