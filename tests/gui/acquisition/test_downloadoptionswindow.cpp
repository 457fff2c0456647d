// The options window of the daily updates on a temporary program folder: it shows the saved
// settings, "&Ok" writes every box into the system archive and the program's state, "&Annulla"
// changes nothing, and a bad interval or time is refused naming its box, with nothing saved.

#include "acquisition/downloadcommands.h"
#include "acquisition/downloadoptionswindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/systemtables.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;
using Icon = gui::Prompter::Icon;

namespace {

// Each test gets a temp folder that holds both the user settings and the program home. It also
// gets a started program state with three security pages and one fund page, saved update settings
// with known values, and a main window built over them with the scripted prompter.
class DownloadOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QSettings::setPath sends user-scope native settings into the temp folder, so whatever
        // the window writes there stays inside it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        auto r = app::startupCore(state, {tmp.path() + "home/", QString(), QDate(2026, 12, 11)});
        ASSERT_TRUE(r.ok()) << r.error().message;
        // Zero flags keep command tips from interrupting the scripted steps.
        state.introFlags = {0, 0, 0, 0};
        // The second description is longer than 25 characters, which is where the row text cuts
        // it.
        state.pageListT = {{1, "Paniere A", "B_A.TXT", "http://127.0.0.1:1/a"},
                           {2, "Una descrizione molto lunga oltre venticinque", "B_B.TXT", "http://127.0.0.1:1/b"},
                           {3, "Paniere C", "B_C.TXT", "http://127.0.0.1:1/c"}};
        state.pageListF = {{1, "Fondi", "F_A.TXT", "http://127.0.0.1:1/f"}};
        app::UpdateSettings s = stored();
        s.minutiIntAgg = 15;
        s.importa = 1;
        s.creaTitoli = 0;
        s.testAllarmi = 1;
        s.cancellaTXT = 0;
        // Nine flags, one per index box: boxes 0 and 8 start checked and the others unchecked.
        s.dwnldYahoo = {1, 0, 0, 0, 0, 0, 0, 0, 1};
        // One character per page, in list order: "010" selects only the second security page.
        s.listaPagineT = "010";
        s.listaPagineF = "0";
        // The two 1s match the window and weekdays boxes shown checked, and the times fill the
        // from and launch boxes. The Ok test turns the three zeros into ones.
        s.buy1 = "1,09:30,17:00,1,0,0,0,18:00";
        s.sell1 = "0";
        // Saved before the main window is built, so the options window opens on these values.
        ASSERT_TRUE(store::writeUpdateSettings(*state.systemDb, s).ok());
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
    }

    // Reads the settings back from the system archive rather than from the program state, so a
    // test can tell what was saved from what is held in memory.
    app::UpdateSettings stored() {
        auto s = store::readSystemSettings(*state.systemDb);
        EXPECT_TRUE(s.ok());
        return s->update;
    }

    // Runs the options command with `steps` on its window; true when it was confirmed.
    bool openWith(std::function<void(gui::DownloadOptionsWindow&)> steps) {
        // Each call replaces the runner, so the steps apply only to this opening.
        window->downloads().setOptionsRunner(std::move(steps));
        return window->downloads().openOptions();
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
};

}  // namespace

TEST_F(DownloadOptionsTest, ShowsTheSavedSettings) {
    ASSERT_TRUE(window->action("opzioniInternet")->isEnabled());
    // Worked row: "02" and two spaces, the description cut to 25 characters ("Una descrizione
    // molto lun"), four spaces, then the file in parentheses. "Paniere A" (9 characters) is padded
    // with 16 spaces to the same width.
    EXPECT_EQ(gui::DownloadOptionsWindow::pageRowText(state.pageListT[1]),
              "02  Una descrizione molto lun    (B_B.TXT)");
    openWith([](gui::DownloadOptionsWindow& w) {
        EXPECT_EQ(w.windowTitle(), "Opzioni per l'Aggiornamento dei Dati Odierni da Internet ...");
        EXPECT_TRUE(w.indexCheck(0)->isChecked());
        EXPECT_FALSE(w.indexCheck(1)->isChecked());
        EXPECT_TRUE(w.indexCheck(8)->isChecked());
        // The doubled ampersand is Qt's escape for a literal "&" in a button text, so the label
        // reads "S&P" with no shortcut.
        EXPECT_EQ(w.indexCheck(0)->text(), "Titoli del S&&P MIB");
        ASSERT_EQ(w.securityPages()->count(), 3);
        EXPECT_EQ(w.securityPages()->item(0)->text(), "01  Paniere A                    (B_A.TXT)");
        EXPECT_FALSE(w.securityPages()->item(0)->isSelected());
        EXPECT_TRUE(w.securityPages()->item(1)->isSelected());
        EXPECT_FALSE(w.fundPages()->item(0)->isSelected());
        EXPECT_TRUE(w.importCheck()->isChecked());
        EXPECT_FALSE(w.createCheck()->isChecked());
        EXPECT_TRUE(w.alarmsCheck()->isChecked());
        EXPECT_FALSE(w.systemCheck()->isChecked());
        EXPECT_EQ(w.minutesBox()->text(), "15");
        EXPECT_TRUE(w.windowCheck()->isChecked());
        EXPECT_EQ(w.fromBox()->text(), "09:30");
        EXPECT_TRUE(w.fromBox()->isEnabled());
        EXPECT_TRUE(w.weekdaysCheck()->isChecked());
        EXPECT_FALSE(w.timedCheck()->isChecked());
        EXPECT_FALSE(w.launchBox()->isEnabled()) << "the launch time only while the launch is on";
        // The time boxes follow their checks at once, before any Ok.
        w.timedCheck()->setChecked(true);
        EXPECT_TRUE(w.launchBox()->isEnabled());
        w.windowCheck()->setChecked(false);
        EXPECT_FALSE(w.fromBox()->isEnabled());
        EXPECT_FALSE(w.toBox()->isEnabled());
        // KALVIREN_GRAB_DIR: a picture of the window to look at.
        if (const QString dir = qEnvironmentVariable("KALVIREN_GRAB_DIR"); !dir.isEmpty()) {
            w.adjustSize();
            w.grab().save(dir + "/opzioni-internet.png");
        }
        // Cancelled, so none of the toggling above is saved; the result of openWith is not checked
        // here.
        w.cancelButton()->click();
    });
}

TEST_F(DownloadOptionsTest, OkSavesEveryBoxAndCancelNothing) {
    const app::UpdateSettings before = stored();
    EXPECT_FALSE(openWith([](gui::DownloadOptionsWindow& w) {
        w.allOnButton()->click();
        w.minutesBox()->setText("3");
        w.cancelButton()->click();
    }));
    // Neither the archive nor the program state takes the all-on or the "3" typed before the
    // cancel.
    EXPECT_EQ(stored().buy1, before.buy1);
    EXPECT_EQ(stored().minutiIntAgg, 15);
    EXPECT_EQ(state.updateSettings.importa, before.importa);

    EXPECT_TRUE(openWith([](gui::DownloadOptionsWindow& w) {
        w.allOnButton()->click();
        w.securityPages()->item(2)->setSelected(true);
        w.fundPages()->item(0)->setSelected(true);
        // Spaces around the number are accepted, and the archive holds 7.
        w.minutesBox()->setText(" 7 ");
        w.timedCheck()->setChecked(true);
        // A one-digit hour is accepted and kept as typed: the saved buy1 ends in "9:05", not
        // "09:05".
        w.launchBox()->setText("9:05");
        w.timedFundsCheck()->setChecked(true);
        w.startupCheck()->setChecked(true);
        w.okButton()->click();
    }));
    const app::UpdateSettings after = stored();
    EXPECT_EQ(after.minutiIntAgg, 7);
    for (std::int16_t f : after.dwnldYahoo) EXPECT_EQ(f, 1);
    EXPECT_EQ(after.importa, 1);
    EXPECT_EQ(after.creaTitoli, 1);
    EXPECT_EQ(after.cancellaTXT, 1);
    EXPECT_EQ(after.sell1, "1");
    // Row 1 stays selected from the saved "010" and row 2 is added, giving "011".
    EXPECT_EQ(after.listaPagineT, "011");
    EXPECT_EQ(after.listaPagineF, "1");
    // The window times are kept, the three fields that were 0 are now 1 after the three checks
    // above, and the launch time is the one typed.
    EXPECT_EQ(after.buy1, "1,09:30,17:00,1,1,1,1,9:05");
    EXPECT_EQ(state.updateSettings.buy1, after.buy1) << "the running program follows at once";

    EXPECT_TRUE(openWith([](gui::DownloadOptionsWindow& w) {
        w.allOffButton()->click();
        w.securityPages()->clearSelection();
        w.fundPages()->clearSelection();
        w.okButton()->click();
    }));
    // With a page selected the string had one character per row ("011" for three rows); with none
    // it is a fixed 100 zeros instead.
    EXPECT_EQ(stored().listaPagineT, QString(100, u'0')) << "nothing selected: one hundred zeros";
    EXPECT_EQ(stored().importa, 0);
    EXPECT_EQ(stored().sell1, "0");
}

TEST_F(DownloadOptionsTest, BadBoxesAreRefusedByNameAndNothingIsSaved) {
    struct Case {
        const char* minutes;
        const char* from;
        const char* launch;
        const char* named;
    };
    // Each case has one bad box, so the box named in the warning shows which check refused it. The
    // minutes fail as a word, zero, too large or empty; the from time fails with hour 25 or a dot;
    // the launch time fails empty or in words.
    const Case cases[] = {
        {"abc", "09:30", "18:00", "Minuti"},   {"0", "09:30", "18:00", "Minuti"},
        {"99999", "09:30", "18:00", "Minuti"}, {"", "09:30", "18:00", "Minuti"},
        {"5", "25:00", "18:00", "dalle"},      {"5", "9.30", "18:00", "dalle"},
        {"5", "09:30", "", "Orario di lancio"}, {"5", "09:30", "diciotto", "Orario di lancio"},
    };
    for (const Case& c : cases) {
        // Cleared each round so the count below covers this case only.
        prompter.shown.clear();
        EXPECT_FALSE(openWith([&c](gui::DownloadOptionsWindow& w) {
            w.minutesBox()->setText(c.minutes);
            w.fromBox()->setText(c.from);
            // The launch time is checked even though the timed launch stays off in these settings
            // and its box is disabled.
            w.launchBox()->setText(c.launch);
            // Ok with a bad box leaves the window open, so the steps close it themselves with
            // reject().
            w.okButton()->click();
            EXPECT_FALSE(w.result() == QDialog::Accepted);
            w.reject();
        })) << c.minutes << " " << c.from << " " << c.launch;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.minutes << " " << c.from << " " << c.launch;
        EXPECT_EQ(prompter.shown[0].icon, Icon::Warning);
        EXPECT_TRUE(prompter.shown[0].text.contains(c.named)) << prompter.shown[0].text.toStdString();
        // Still the fixture's values: nothing is written when a box is refused.
        EXPECT_EQ(stored().minutiIntAgg, 15);
        EXPECT_EQ(stored().buy1, "1,09:30,17:00,1,0,0,0,18:00");
    }
}

TEST_F(DownloadOptionsTest, LeavingATimeBoxWithABadTimeSaysSo) {
    openWith([this](gui::DownloadOptionsWindow& w) {
        // Minute 61 is out of range while the hour is valid.
        w.toBox()->setText("17:61");
        QFocusEvent out(QEvent::FocusOut);
        // sendEvent delivers the focus-out at once, as leaving the box would, without moving
        // focus; the time check runs on that event.
        QApplication::sendEvent(w.toBox(), &out);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, "Ora non valida !!!  Reinserire ...");
        w.toBox()->setText("17:45");
        QApplication::sendEvent(w.toBox(), &out);
        EXPECT_EQ(prompter.shown.size(), 1u) << "a good time passes";
        w.reject();
    });
}
