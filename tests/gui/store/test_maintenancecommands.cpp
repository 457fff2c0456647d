// The maintenance commands of the "Archivio" menu on a main window over a temporary program folder:
// the refusal while data windows are open, the questions, the calendar and picker, the switch to
// another data database and the compaction that follows the large deletions.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/maintenance.h"
#include "store/maintenancecommands.h"
#include "store/schema.h"
#include "store/securities.h"
#include "store/securitypicker.h"
#include "support/testsupport.h"
#include "widgets/calendar.h"
#include "widgets/datawindow.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;
using Icon = gui::Prompter::Icon;

namespace {

// The captions and refusal text that the prompter records are compared with these. kAppCaption
// heads the warnings of a failed open, copy or compaction. kConfirmCaption heads every
// confirmation question. kCloseWindows is the refusal shared by the day, all-series and emptying
// commands.
const QString kAppCaption = "Applicazione Kalviren ...";
const QString kConfirmCaption = "Sei Sicuro ???";
const QString kCloseWindows = "Chiudere tutte le Finestre prima di effettuare operazioni sul DataBase ...";

// Each test gets a fresh program folder under a TempFolder and a core state started there. It also
// gets a main window and maintenance commands that both use the same ScriptedPrompter, so every
// question and dialog is answered from the script and recorded for the checks.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // User-scope native settings are given a path inside the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        home = tmp.path() + "home/";
        // An ASSERT in SetUp stops the test before any window is built, and the start-up error
        // message is printed with the failure.
        auto r = app::startupCore(state, {home, QString(), QDate::currentDate()});
        ASSERT_TRUE(r.ok()) << r.error().message;
        state.introFlags = {0, 0, 0, 0};  // no command tips
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // The commands take the window by reference, so they are created only once the window
        // exists and has loaded.
        window->load();
        commands = new gui::MaintenanceCommands(state, prompter, *window);
    }

    store::Database& db() { return *state.dataDb; }

    // Adds a security in group `paniere` with two values, on day serials 45000 and 45001 with
    // closes 1 and 2, so each call adds exactly two Valori rows: two calls give the 4 rows counted
    // later. EXPECT is used rather than ASSERT because gtest's ASSERT can only return from a void
    // function.
    std::int32_t addSecurity(const QString& nome, const QString& paniere) {
        auto rn = store::CreateSecurity(db(), {nome, "TITOLO", paniere, 0, {}, {}});
        EXPECT_TRUE(rn.ok());
        store::Statement st(db(), "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, 1), (?1, ?3, 2)");
        st.bindAll(*rn, 45000, 45001).execute();
        return *rn;
    }

    // Runs a query that yields one row and returns its first column as a 64-bit integer, for the
    // COUNT(*) checks.
    std::int64_t count(const std::string& sql) {
        store::Statement st(db(), sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    // The questions and messages shown, as "caption|text".
    QStringList shown() const {
        QStringList all;
        for (const auto& s : prompter.shown) all << s.caption + "|" + s.text;
        return all;
    }

    // Chooses the security shown under "Titoli" > group > name once the picker is up.
    void pickInTree(const QString& group, const QString& nome) {
        // With a zero timer, the callback runs the next time the event loop turns, which happens
        // while the command waits on the picker. It must therefore be queued before runCommand, or
        // the picker is never answered.
        QTimer::singleShot(0, window.get(), [this, group, nome] {
            gui::SecurityPicker& picker = window->picker();
            pickerTitles << picker.windowTitle();
            QTreeWidgetItem* leaf = nullptr;
            // Walks "Titoli", then each group, then each name under it, and stops once it finds a
            // leaf that matches both the group and the name.
            for (int i = 0; i < picker.tree()->topLevelItemCount() && !leaf; ++i) {
                QTreeWidgetItem* top = picker.tree()->topLevelItem(i);
                if (top->text(0) != "Titoli") continue;
                for (int g = 0; g < top->childCount() && !leaf; ++g)
                    for (int n = 0; n < top->child(g)->childCount(); ++n)
                        if (top->child(g)->text(0) == group && top->child(g)->child(n)->text(0) == nome)
                            leaf = top->child(g)->child(n);
            }
            // A failed ASSERT here only returns from the callback: the failure is recorded and no
            // button is clicked.
            ASSERT_NE(leaf, nullptr) << nome.toStdString();
            leaf->setSelected(true);
            picker.selectButton()->click();
        });
    }

    // A second data database in `file`, holding one security.
    void makeDataFile(const QString& file, const QString& nome) {
        // The folder is made first because the database is created at `file`. The new database
        // gets the data schema and one security named `nome` in group "Altrove".
        QDir().mkpath(QFileInfo(file).absolutePath());
        store::Database other(file.toStdString(), store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(other).ok());
        ASSERT_TRUE(store::CreateSecurity(other, {nome, "TITOLO", "Altrove", 0, {}, {}}).ok());
    }

    // Members are destroyed in reverse order, so the window goes before the prompter and state it
    // was given, and the temporary folder goes last.
    TempFolder tmp;
    QString home;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::MaintenanceCommands* commands = nullptr;  // owned by the window
    QStringList pickerTitles;  // the picker's caption at each pick, which tells its mode
};

}  // namespace

// Two DataWindowGuard objects stand for open data windows. Each command is run with both open,
// then with one open, and must either refuse or stay silent. Only once both are gone does a
// deletion go through.
TEST_F(MaintenanceTest, DataWindowsOpenRefuseUntilBothAreGone) {
    struct Case {
        const char* command;
        QString refusal;  // empty: nothing at all is shown
    };
    const std::vector<Case> cases = {
        {"eliminaGiorno", kCloseWindows},
        {"eliminaTutteSerie", kCloseWindows},
        {"svuotaDatabase", kCloseWindows},
        {"compattaDatabase", "Chiudere tutte le Finestre prima di Compattare ..."},
        {"apriDatabase", ""},
        {"copiaDatabase", ""},
    };
    addSecurity("Eni", "Milano");
    auto first = std::make_unique<gui::DataWindowGuard>(state);
    auto second = std::make_unique<gui::DataWindowGuard>(state);
    // The first pass runs with two guards alive. Resetting `first` after it leaves one guard for
    // the second pass, which shows that a single open window is still enough to refuse.
    for (int open = 2; open >= 1; --open) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.command) + " with windows open: " + std::to_string(open));
            prompter.shown.clear();
            // A yes and a copy path are scripted so that a command that wrongly got past the
            // refusal would go on and show up in the counts or the dialog list below.
            prompter.answers = {true};
            prompter.paths = {tmp.file("copia.db")};
            ASSERT_TRUE(window->runCommand(c.command));
            // apriDatabase and copiaDatabase show nothing at all here, not even their question.
            // The other commands show one Critical message under the application title.
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(prompter.shown.empty());
            } else {
                ASSERT_EQ(prompter.shown.size(), 1u);
                EXPECT_EQ(prompter.shown[0].icon, Icon::Critical);
                EXPECT_EQ(prompter.shown[0].caption, state.appTitle);
                EXPECT_EQ(prompter.shown[0].text, c.refusal);
            }
        }
        if (open == 2) first.reset();
    }
    // Neither pass opened a dialog, and both tables still hold what addSecurity put in: two values
    // and one security.
    EXPECT_TRUE(prompter.dialogs.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 1);

    second.reset();
    prompter.shown.clear();
    prompter.answers = {true};
    ASSERT_TRUE(window->runCommand("eliminaTutteSerie"));
    ASSERT_EQ(prompter.shown.size(), 1u) << "only the question, then the deletion and the compaction";
    EXPECT_EQ(prompter.shown[0].text, "Verranno eliminate tutte le Serie Storiche dei Titoli.  Continuare ?");
    // All values are gone, while the security itself stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 1);
}

// Every question is answered No. Each must be one Question with the confirmation caption and No as
// its default, and nothing after it may run.
TEST_F(MaintenanceTest, EachQuestionDefaultsToNoAndNoStopsTheCommand) {
    struct Case {
        const char* command;
        QString question;
    };
    const std::vector<Case> cases = {
        {"eliminaEntita", "Verranno eliminate tutte le Entità Grafiche dei Titoli.  Continuare ?"},
        {"eliminaGiorno", "Verranno eliminati tutti i valori di un determinato Giorno dalle Serie Storiche dei "
                          "Titoli.  Continuare ?"},
        {"eliminaSerie", "Verrà eliminata tutta la Serie Storica del Titolo selezionato.  Continuare ?"},
        {"eliminaTutteSerie", "Verranno eliminate tutte le Serie Storiche dei Titoli.  Continuare ?"},
        {"eliminaPaniere", "Verranno eliminati tutti i Titoli con i relativi Dati, Entità Grafiche, Parametri ed "
                           "Impostazioni, Continuare ?"},
        {"svuotaDatabase", "Verranno eliminati tutti i Portafogli ed i Titoli con i relativi Dati, Entità Grafiche, "
                           "Parametri, Impostazioni e Ticker per l'aggiornamento, Continuare ?"},
        {"apriDatabase", "Vuoi aprire ed utilizzare un altro Database Dati di Kalviren ?\nATTENZIONE: è possibile "
                         "collegare solo Files di Database uguali a KalDatiV9.db (in formato SQLite) !!!"},
        {"copiaDatabase", "Vuoi salvare il Database Dati corrente di Kalviren KalDatiV9.db su di un nuovo file "
                          "Database ?"},
    };
    addSecurity("Eni", "Milano");
    // A drawing row is added so that eliminaEntita would have something to delete if it went on.
    db().exec("INSERT INTO ElementiGrafici (RNTitolo) VALUES (1)");
    bool calendarOpened = false;
    // The calendar runner only raises a flag, so any command that got past its question to the day
    // calendar is caught.
    window->calendar().setRunner([&](gui::CalendarDialog&) { calendarOpened = true; });
    // The whole file's bytes are kept so that any write, a compaction included, shows in the final
    // comparison.
    const QByteArray file = test::readAll(state.dataDbPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        prompter.shown.clear();
        prompter.answers = {false};
        ASSERT_TRUE(window->runCommand(c.command));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].icon, Icon::Question);
        EXPECT_EQ(prompter.shown[0].caption, kConfirmCaption);
        EXPECT_EQ(prompter.shown[0].text, c.question);
        EXPECT_FALSE(prompter.shown[0].defaultYes);
    }
    EXPECT_FALSE(calendarOpened);
    EXPECT_FALSE(window->picker().isVisible());
    EXPECT_TRUE(prompter.dialogs.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ElementiGrafici"), 1);
    EXPECT_EQ(test::readAll(state.dataDbPath), file) << "not even compacted";
}

TEST_F(MaintenanceTest, DayComesFromTheCalendarOpenedOnToday) {
    addSecurity("Eni", "Milano");
    addSecurity("Sap", "Xetra");
    QDate openedOn;
    std::optional<QDate> pick = base::fromDaySerial(45000);
    // The runner shows the real calendar and records the date it opened on. It then presses Escape
    // when `pick` is empty, or selects `pick` and presses Return.
    window->calendar().setRunner([&](gui::CalendarDialog& d) {
        d.show();
        // A failed ASSERT inside the runner returns from the runner only.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        openedOn = d.calendar()->selectedDate();
        QTableView* days = d.calendar()->findChild<QTableView*>();
        if (!pick) {
            QTest::keyClick(days, Qt::Key_Escape);
            return;
        }
        d.calendar()->setSelectedDate(*pick);
        QTest::keyClick(days, Qt::Key_Return);
    });

    // In the first run no day is picked. The two securities hold four values, and Escape must
    // leave all four.
    pick.reset();
    prompter.answers = {true};
    ASSERT_TRUE(window->runCommand("eliminaGiorno"));
    EXPECT_EQ(openedOn, QDate::currentDate());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 4) << "no day picked: nothing deleted";

    // The second run picks serial 45000, which removes one value per security: 4 - 2 = 2 left,
    // none of them on that day.
    pick = base::fromDaySerial(45000);
    prompter.answers = {true};
    ASSERT_TRUE(window->runCommand("eliminaGiorno"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE Data = 45000"), 0);
    EXPECT_EQ(window->statusPanel(1)->text(), "Nessun Portafoglio Attivo.") << "the busy frame has ended";
    EXPECT_EQ(prompter.shown.size(), 2u) << "two questions, no message";
}

// Three securities give six values: two are in "Piazza d'Affari" and one is in "Xetra". Eni also
// gets a drawing, to show which deletions take drawings with them.
TEST_F(MaintenanceTest, SeriesAndGroupComeFromThePicker) {
    const std::int32_t eni = addSecurity("Eni", "Piazza d'Affari");
    const std::int32_t enel = addSecurity("Enel", "Piazza d'Affari");
    const std::int32_t sap = addSecurity("Sap", "Xetra");
    db().exec("INSERT INTO ElementiGrafici (RNTitolo) VALUES (" + std::to_string(eni) + ")");

    // One security's values; its drawings stay.
    prompter.answers = {true};
    // The pick is queued before the command because the picker waits inside runCommand.
    pickInTree("Piazza d'Affari", "Eni");
    ASSERT_TRUE(window->runCommand("eliminaSerie"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(eni)), 0);
    // Only Eni's two values went: six minus two leaves four, and its drawing remains.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ElementiGrafici"), 1);
    EXPECT_FALSE(window->picker().isLoaded()) << "unloaded after the deletion";

    // A cancelled picker stops the group deletion.
    prompter.answers = {true};
    // This run has no pickInTree, so the cancelled picker adds no title to pickerTitles.
    QTimer::singleShot(0, window.get(), [this] { window->picker().cancelButton()->click(); });
    ASSERT_TRUE(window->runCommand("eliminaPaniere"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 3);

    prompter.answers = {true};
    // Picking Enel removes its whole group, Eni included, along with Eni's drawing. Sap, in
    // "Xetra", keeps both of its values.
    pickInTree("Piazza d'Affari", "Enel");
    ASSERT_TRUE(window->runCommand("eliminaPaniere"));
    const QStringList titles = {"Selezionare il Titolo Desiderato ...",
                                "Selezionare un Titolo qualunque del Paniere da Eliminare ..."};
    // Only the two picks that were made are recorded. Their titles differ by mode: one security
    // for the series, or any security of the group for the group deletion.
    EXPECT_EQ(pickerTitles, titles);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE RN IN (" + std::to_string(eni) + ", " + std::to_string(enel) +
                    ")"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ElementiGrafici"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(sap)), 2);
    EXPECT_EQ(state.currentSecurityRN, 0) << "the chosen security is gone";
    EXPECT_EQ(window->statusPanel(1)->text(), "Nessun Portafoglio Attivo.");
    // No message appeared across the three runs: every entry shown is a question.
    for (const auto& s : prompter.shown) EXPECT_EQ(s.icon, Icon::Question) << s.text.toStdString();
}

TEST_F(MaintenanceTest, EmptyingClearsTheArchiveThePortfolioAndCompacts) {
    // Fifty securities give a hundred values, enough that the emptied and compacted file ends up
    // smaller than `before`.
    for (int i = 0; i < 50; ++i) addSecurity(QString("Titolo %1").arg(i), "Milano");
    db().exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
    // A current portfolio is set so the test can see it cleared once its row is deleted.
    state.currentPortfolio = {1, "Pensione", "Banca"};
    const qint64 before = QFileInfo(state.dataDbPath).size();

    prompter.answers = {true};
    ASSERT_TRUE(window->runCommand("svuotaDatabase"));
    // state.dataDb must be set again after the compaction before the row counts below use it.
    ASSERT_NE(state.dataDb, nullptr) << "reopened after the compaction";
    for (const char* t : {"Titoli", "Valori", "Portafogli"}) EXPECT_EQ(db().rowCount(t), 0) << t;
    EXPECT_LT(QFileInfo(state.dataDbPath).size(), before);
    // The compaction's temporary file does not remain afterwards.
    EXPECT_FALSE(QFileInfo::exists(store::compactionTempPath(state.dataDbPath)));
    EXPECT_EQ(state.currentPortfolio.rn, 0);
    EXPECT_EQ(window->statusPanel(1)->text(), "Nessun Portafoglio Attivo.");
    EXPECT_EQ(prompter.shown.size(), 1u);
}

// A bad file must leave everything as it was: the current database still open, the portfolio kept,
// and panel 2 still naming the current file. Each run shows the question and then one Warning.
TEST_F(MaintenanceTest, SwitchingToABadFileKeepsTheCurrentOneAndSaysWhy) {
    addSecurity("Eni", "Milano");
    state.currentPortfolio = {7, "Pensione", "Banca"};
    window->statusPanel(1)->setText("Portafoglio Attivo:   Pensione   [Banca]");
    const QString current = state.dataDbPath;
    struct Case {
        const char* name;
        QString file;
        QString message;  // how the message begins
    };
    // 4096 bytes of 'x' make a file that SQLite cannot open as a database.
    test::writeAll(tmp.file("rotto.db"), QByteArray(4096, 'x'));
    const std::vector<Case> cases = {
        {"not a database", tmp.file("rotto.db"),
         "Apertura del Database non eseguibile.\nErrore: impossibile aprire il Data Base " + tmp.file("rotto.db") +
             ": Il file non è un archivio di dati valido (file is not a database)"},
        {"the system database", state.systemDbPath,
         "Apertura del Database non autorizzata. Non è possibile aprire il Database di Sistema come Database Dati !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        prompter.answers = {true};
        // Each run scripts a yes and the path that the open dialog will return.
        prompter.paths = {c.file};
        ASSERT_TRUE(window->runCommand("apriDatabase"));
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[1].icon, Icon::Warning);
        EXPECT_EQ(prompter.shown[1].caption, kAppCaption);
        EXPECT_TRUE(prompter.shown[1].text.startsWith(c.message)) << prompter.shown[1].text.toStdString();
        EXPECT_EQ(state.dataDbPath, current);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Nome = 'Eni'"), 1) << "the current database still open";
        EXPECT_EQ(state.currentPortfolio.rn, 7);
        EXPECT_EQ(window->statusPanel(2)->text(), "KalDatiV9.db");
    }
    // There is one open dialog per case, both with the same caption, start folder (the program
    // folder) and filter; the first one is checked.
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_EQ(prompter.dialogs[0].kind, ScriptedPrompter::Dialog::OpenFile);
    EXPECT_EQ(prompter.dialogs[0].caption, "Carica un Database Dati di Kalviren ...");
    EXPECT_EQ(prompter.dialogs[0].folder, home);
    EXPECT_EQ(prompter.dialogs[0].filter, "File Database Dati di Kalviren (*.db)");

    // Cancelling the dialog ends the command quietly.
    prompter.shown.clear();
    // With no path scripted, the open dialog returns nothing, so the command ends after its
    // question with no message.
    prompter.answers = {true};
    prompter.paths.clear();
    ASSERT_TRUE(window->runCommand("apriDatabase"));
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(state.dataDbPath, current);
}

// Each case makes a one-security data file and switches to it. Panel 2 shows the path relative to
// the program folder when the file lies inside it, and the full path otherwise. The remembered
// database follows the new name only when one was remembered before.
TEST_F(MaintenanceTest, SwitchingToAGoodFileMakesItTheDataDatabase) {
    struct Case {
        const char* name;
        QString file;
        QString shown;        // panel 2 and, when remembered, "Ultimo Database"
        QString rememberedBefore;
    };
    const QString outside = tmp.file("Altrove/Dati.db");
    const std::vector<Case> cases = {
        {"inside the program folder, remembered", home + "Archivi/Vecchio.db", "Archivi/Vecchio.db", "KalDatiV9.db"},
        {"outside, remembered", outside, outside, "KalDatiV9.db"},
        {"inside, not remembered", home + "Terzo.db", "Terzo.db", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The security is named after the case, so the count below can find it only in the newly
        // opened file.
        makeDataFile(c.file, c.name);
        state.config.startup.ultimoDatabase = c.rememberedBefore;
        state.currentPortfolio = {7, "Pensione", "Banca"};
        state.currentSecurityRN = 3;
        window->statusPanel(1)->setText("Portafoglio Attivo:   Pensione   [Banca]");
        prompter.shown.clear();
        prompter.answers = {true};
        prompter.paths = {c.file};
        ASSERT_TRUE(window->runCommand("apriDatabase"));
        EXPECT_EQ(prompter.shown.size(), 1u) << "only the question";
        EXPECT_EQ(state.dataDbPath, c.file);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Nome = '" + std::string(c.name) + "'"), 1);
        EXPECT_EQ(window->statusPanel(2)->text(), c.shown);
        // For example, the first case starts with "KalDatiV9.db" remembered and ends with
        // "Archivi/Vecchio.db", while the third starts empty and stays empty.
        EXPECT_EQ(state.config.startup.ultimoDatabase, c.rememberedBefore.isEmpty() ? QString() : c.shown);
        // The portfolio and chosen security set before the switch are both cleared.
        EXPECT_EQ(state.currentPortfolio.rn, 0);
        EXPECT_TRUE(state.currentPortfolio.name.isEmpty());
        EXPECT_EQ(state.currentSecurityRN, 0);
        EXPECT_EQ(window->statusPanel(1)->text(), "Nessun Portafoglio Attivo.");
    }
}

// The copy is made through a save dialog and then becomes the data database, while the original
// keeps its data.
TEST_F(MaintenanceTest, CopyWritesTheNewFileAndWorksOnIt) {
    addSecurity("Eni", "Milano");
    const QString original = state.dataDbPath;
    const QString copy = home + "Copia.db";
    prompter.paths = {copy};
    prompter.answers = {true};
    ASSERT_TRUE(window->runCommand("copiaDatabase"));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].kind, ScriptedPrompter::Dialog::SaveFile);
    EXPECT_EQ(prompter.dialogs[0].caption, "Copia il Database Dati corrente su file ...");
    EXPECT_EQ(prompter.dialogs[0].folder, home);
    EXPECT_EQ(prompter.dialogs[0].filter, "File Database Dati di Kalviren (*.db)");
    EXPECT_EQ(prompter.dialogs[0].suffix, "db") << "a name typed without \".db\" gets it";
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(state.dataDbPath, copy);
    EXPECT_EQ(window->statusPanel(2)->text(), "Copia.db");
    // Deleting on the current database now touches only the copy; the original, opened read-only,
    // still has both values.
    db().exec("DELETE FROM Valori");  // now working on the copy

    store::Database first(original.toStdString(), store::OpenMode::ReadOnly);
    EXPECT_EQ(first.rowCount("Valori"), 2);

    // The system database is refused with its message, and nothing changes.
    prompter.shown.clear();
    prompter.answers = {true};
    prompter.paths = {state.systemDbPath};
    const QByteArray system = test::readAll(state.systemDbPath);
    ASSERT_TRUE(window->runCommand("copiaDatabase"));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].caption, kAppCaption);
    EXPECT_EQ(prompter.shown[1].icon, Icon::Warning);
    EXPECT_EQ(prompter.shown[1].text, "Copia del Database non autorizzata. Non è possibile copiare il Database Dati sul "
                                      "Database di Sistema !!!\nDove: " +
                                          state.systemDbPath);
    EXPECT_EQ(test::readAll(state.systemDbPath), system);
    EXPECT_EQ(state.dataDbPath, copy);
}

TEST_F(MaintenanceTest, FailedCompactionReopensTheUntouchedFileAndSaysWhy) {
    addSecurity("Eni", "Milano");
    QDir().mkpath(store::compactionTempPath(state.dataDbPath) + "/dentro");  // in the way of the new file
    // compattaDatabase asks no question here, so the one entry shown is the failure message.
    // Afterwards the database is open again with both values.
    ASSERT_TRUE(window->runCommand("compattaDatabase"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, kAppCaption);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Compattazione del Database non eseguibile: "))
        << prompter.shown[0].text.toStdString();
    ASSERT_NE(state.dataDb, nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 2);
}
