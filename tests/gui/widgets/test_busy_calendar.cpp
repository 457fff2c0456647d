// The busy frame over a recording status surface, the two confirmations, and the calendar window
// with its service driven by real mouse and key events.

#include "gui/scriptedprompter.h"
#include "widgets/busyframe.h"
#include "widgets/calendar.h"
#include "widgets/confirm.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

// Failures name the day, not its bytes.
void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }

using namespace kalviren;
using kalviren::test::ScriptedPrompter;

namespace {

// Every call in order, as "text:...", "progress:N" or "pointer:on"/"pointer:off".
class RecordingSurface final : public gui::StatusSurface {
public:
    void setStatusText(const QString& text) override { calls.push_back("text:" + text); }
    void setProgress(int percent) override { calls.push_back("progress:" + QString::number(percent)); }
    void setBusyPointer(bool busy) override { calls.push_back(busy ? "pointer:on" : "pointer:off"); }
    // Each override appends one tagged entry to this single vector, so the pointer, progress and
    // text calls keep their order relative to one another and a test can compare the whole
    // sequence at once.
    std::vector<QString> calls;
};

const QString kNone = "Nessun Portafoglio Attivo.";

// ---- Busy frame --------------------------------------------------------------------------------

TEST(BusyFrame, BeginAndEndDriveThePointerProgressAndPanel) {
    RecordingSurface surface;
    app::CurrentPortfolio portfolio{1, "Pensione", "Banca Uno"};
    // The frame must read the portfolio when EndBusy runs, not when it is built: the next test
    // changes the portfolio after construction and expects the panel text to follow.
    gui::BusyFrame frame(surface, portfolio);

    frame.BeginBusy("Aggiornamento in corso ...");
    frame.EndBusy();
    // BeginBusy makes three calls: pointer on, progress reset to 0, then the job text. EndBusy
    // makes four: the panel text naming the portfolio, progress 100, pointer off, then progress
    // back to 0. The case loop below relies on this count of seven.
    const std::vector<QString> expected = {
        "pointer:on",   "progress:0",   "text:Aggiornamento in corso ...",
        "text:Portafoglio Attivo:   Pensione   [Banca Uno]", "progress:100", "pointer:off", "progress:0",
    };
    EXPECT_EQ(surface.calls, expected);
}

TEST(BusyFrame, EndNamesThePortfolioAsItIsWhenTheJobEnds) {
    struct Case {
        const char* what;
        app::CurrentPortfolio portfolio;
        QString text;
    };
    // An empty manager makes the text fall back to kNone. A manager of one blank does not, and is
    // shown between the brackets. A default-built portfolio also gives kNone.
    const std::vector<Case> cases = {
        {"open", {3, "Pensione", "Banca Uno"}, "Portafoglio Attivo:   Pensione   [Banca Uno]"},
        {"stored blank manager", {4, "Figli", " "}, "Portafoglio Attivo:   Figli   [ ]"},
        {"none", {}, kNone},
        {"name without manager", {5, "Pensione", ""}, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSurface surface;
        app::CurrentPortfolio portfolio;  // none when the frame is made; the job opens one
        gui::BusyFrame frame(surface, portfolio);
        frame.BeginBusy("Apertura ...");
        // The assignment comes between Begin and End, so only a frame that reads the portfolio at
        // EndBusy time sees the case's value.
        portfolio = c.portfolio;
        frame.EndBusy();
        ASSERT_EQ(surface.calls.size(), 7u);
        // Index 3 is the first call EndBusy makes, after the three from BeginBusy.
        EXPECT_EQ(surface.calls[3], "text:" + c.text);
        // The static portfolioText must produce the same text the panel receives.
        EXPECT_EQ(gui::BusyFrame::portfolioText(c.portfolio), c.text);
    }
}

TEST(BusyFrame, ScopeEndsTheFrameAlsoWhenTheJobThrows) {
    RecordingSurface surface;
    const app::CurrentPortfolio portfolio;
    gui::BusyFrame frame(surface, portfolio);
    // BusyScope begins the frame on construction and ends it in its destructor, so the end also
    // runs while the exception unwinds.
    EXPECT_THROW(
        {
            gui::BusyScope busy(frame, "Importazione ...");
            throw std::runtime_error("job failed");
        },
        std::runtime_error);
    ASSERT_FALSE(surface.calls.empty());
    EXPECT_EQ(surface.calls.front(), "pointer:on");
    EXPECT_EQ(surface.calls[2], "text:Importazione ...");
    EXPECT_EQ(surface.calls[3], "text:" + kNone);
    EXPECT_EQ(surface.calls.back(), "progress:0");
    // Exactly one "pointer:off" proves the unwinding ends the frame once and not a second time.
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "pointer:off"), 1);
}

TEST(BusyFrame, ProgressCallbackClampsAndSkipsRepeats) {
    RecordingSurface surface;
    const app::CurrentPortfolio portfolio;
    gui::BusyFrame frame(surface, portfolio);
    const std::function<void(int)> progress = frame.progressCallback();
    // Traced: -5 is clamped to 0 and recorded as the first call, which also shows that building
    // the frame made no calls. The following 0 repeats that value and is skipped. The first 10 is
    // recorded and the second is skipped. 55 is recorded. 250 is clamped to 100 and recorded, and
    // the final 100 is then a repeat. That leaves four calls.
    for (int p : {-5, 0, 10, 10, 55, 250, 100}) progress(p);
    const std::vector<QString> expected = {"progress:0", "progress:10", "progress:55", "progress:100"};
    EXPECT_EQ(surface.calls, expected);
}

TEST(BusyFrame, PauseShowsTheTextAndKeepsTheEventLoopRunning) {
    RecordingSurface surface;
    const app::CurrentPortfolio portfolio;
    gui::BusyFrame frame(surface, portfolio);
    // A short pause keeps the test quick; the elapsed check below is set against this length.
    frame.setPauseLength(std::chrono::milliseconds(150));

    bool timerRan = false;
    // The 10 ms timer can only fire if the pause keeps processing events while it waits.
    QTimer::singleShot(10, [&] { timerRan = true; });
    QElapsedTimer clock;
    clock.start();
    frame.ShowStatusPause("Fine Elaborazione !");
    // The check uses 140 rather than 150 to leave room for timer granularity.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_TRUE(timerRan) << "a busy wait would have starved the timer";
    const std::vector<QString> expected = {"text:Fine Elaborazione !"};
    // A pause only sets the text: it makes no pointer or progress calls.
    EXPECT_EQ(surface.calls, expected);
}

// ---- Confirmations -----------------------------------------------------------------------------

TEST(Confirm, AsksSeiSicuroWithTheRightDefaultAndReturnsTheAnswer) {
    struct Case {
        const char* what;
        // ConfirmYes and ConfirmNo share this signature, so one loop can drive both.
        bool (*ask)(gui::Prompter&, QWidget*, const QString&);
        bool answer;
        bool defaultYes;
    };
    const std::vector<Case> cases = {
        {"ConfirmYes, yes", gui::ConfirmYes, true, true},
        {"ConfirmYes, no", gui::ConfirmYes, false, true},
        {"ConfirmNo, yes", gui::ConfirmNo, true, false},
        {"ConfirmNo, no", gui::ConfirmNo, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter scripted;
        // A single scripted answer. The returned value must be that answer whatever the default
        // is; only defaultYes differs between the two functions.
        scripted.answers = {c.answer};
        EXPECT_EQ(c.ask(scripted, nullptr, "Cancellare il Titolo ?"), c.answer);
        ASSERT_EQ(scripted.shown.size(), 1u);
        EXPECT_EQ(scripted.shown[0].caption, "Sei Sicuro ???");
        EXPECT_EQ(scripted.shown[0].text, "Cancellare il Titolo ?");
        EXPECT_EQ(scripted.shown[0].icon, gui::Prompter::Icon::Question);
        EXPECT_EQ(scripted.shown[0].defaultYes, c.defaultYes);
    }
}

// ---- Calendar ----------------------------------------------------------------------------------

QTableView* dayGrid(const gui::CalendarDialog& dialog) {
    // The first QTableView child of the calendar is taken as its day grid; mouse and key events go
    // to it or to its viewport.
    return dialog.calendar()->findChild<QTableView*>();
}

// The centre of the cell that shows `day` in the month on view, found through the grid itself.
QPoint cellOf(const gui::CalendarDialog& dialog, QDate day) {
    // The date is selected for a moment so that the grid's current index lands on its cell. The
    // old selection is then restored, so finding a cell never changes the date a test checks
    // afterwards.
    const QDate selected = dialog.calendar()->selectedDate();
    dialog.calendar()->setSelectedDate(day);
    QTableView* grid = dayGrid(dialog);
    const QPoint centre = grid->visualRect(grid->currentIndex()).center();
    dialog.calendar()->setSelectedDate(selected);
    return centre;
}

// A user's double click as the window system delivers it: press, release, press, double click,
// release.
void doubleClickDay(const gui::CalendarDialog& dialog, QDate day) {
    QWidget* cells = dayGrid(dialog)->viewport();
    const QPoint at = cellOf(dialog, day);
    QTest::mousePress(cells, Qt::LeftButton, {}, at);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, at);
    QTest::mousePress(cells, Qt::LeftButton, {}, at);
    QTest::mouseDClick(cells, Qt::LeftButton, {}, at);
    // The double click may accept and hide the dialog, so the last release is only sent while the
    // viewport is still visible.
    if (cells->isVisible()) QTest::mouseRelease(cells, Qt::LeftButton, {}, at);
}

TEST(CalendarDialog, IsAFramelessModalCalendarOnTheGivenDay) {
    gui::CalendarDialog dialog(QDate(2004, 1, 5));
    EXPECT_EQ(dialog.windowTitle(), "Selezione Data dal Calendario ...");
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.calendar()->toolTip(), "Effettuare un Doppio Click per selezionare la Data");
    EXPECT_EQ(dialog.calendar()->selectedDate(), QDate(2004, 1, 5));
    // monthShown() returns the month on view as 1–12, so 1 means the dialog opened on January
    // 2004.
    EXPECT_EQ(dialog.calendar()->monthShown(), 1);
    // No date is picked until a double click or Enter accepts.
    EXPECT_FALSE(dialog.pickedDate());

    // Braces are needed here: with parentheses, `noDate(QDate())` would parse as a function
    // declaration.
    gui::CalendarDialog noDate{QDate()};
    // An invalid date makes the dialog open on today.
    EXPECT_EQ(noDate.calendar()->selectedDate(), QDate::currentDate());
}

TEST(CalendarDialog, OneClickSelectsADoubleClickPicks) {
    gui::CalendarDialog dialog(QDate(2004, 1, 5));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* cells = dayGrid(dialog)->viewport();

    // One click only moves the selection; the dialog stays open and nothing is picked.
    QTest::mouseClick(cells, Qt::LeftButton, {}, cellOf(dialog, QDate(2004, 1, 20)));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.pickedDate());
    EXPECT_EQ(dialog.calendar()->selectedDate(), QDate(2004, 1, 20));

    // A double click on a different day accepts the dialog with that day, not with the earlier
    // selection.
    doubleClickDay(dialog, QDate(2004, 1, 14));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.pickedDate(), QDate(2004, 1, 14));
}

class CalendarServiceTest : public ::testing::Test {
protected:
    // Runs the real dialog without its modal loop: shows it and lets `drive` act on it.
    void runWith(std::function<void(gui::CalendarDialog&)> drive) {
        // The service hands each dialog it builds to this runner in place of a modal run. The
        // dialog is shown and exposed so that real input events reach it, and the day it opened on
        // is noted before `drive` acts. A failed ASSERT returns only from this lambda, so `drive`
        // is then skipped. The runner stays set across later PickDate calls.
        service.setRunner([drive = std::move(drive), this](gui::CalendarDialog& dialog) {
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            // The tests compare this against what the caller gave, the shared date, or a date
            // field's text, to see which of them wins.
            openedOn = dialog.calendar()->selectedDate();
            drive(dialog);
        });
    }

    gui::CalendarService service;
    QDate openedOn;
    std::vector<std::pair<int, QDate>> delivered;  // (mode, date) in order
    // Tags each delivered date with its mode, so a test can tell which registered target received
    // it.
    std::function<void(QDate)> recorder(int mode) {
        return [this, mode](QDate d) { delivered.emplace_back(mode, d); };
    }
};

TEST_F(CalendarServiceTest, ADoubleClickGoesToTheTargetOfTheMode) {
    service.registerTarget(1, recorder(1));
    service.registerTarget(2, recorder(2));
    runWith([](gui::CalendarDialog& d) { doubleClickDay(d, QDate(2004, 2, 17)); });

    // Only the target of mode 2 receives the day. It is also returned and kept as the shared
    // pickedDate.
    EXPECT_EQ(service.PickDate(2, QDate(2004, 2, 3)), QDate(2004, 2, 17));
    EXPECT_EQ(openedOn, QDate(2004, 2, 3));
    EXPECT_EQ(service.pickedDate(), QDate(2004, 2, 17));
    const std::vector<std::pair<int, QDate>> expected = {{2, QDate(2004, 2, 17)}};
    EXPECT_EQ(delivered, expected);
}

TEST_F(CalendarServiceTest, EnterPicksTheSelectedDay) {
    service.registerTarget(26, recorder(26));
    // Return with no click picks the day the dialog opened on, 30/06/2010.
    runWith([](gui::CalendarDialog& d) { QTest::keyClick(dayGrid(d), Qt::Key_Return); });
    EXPECT_EQ(service.PickDate(26, QDate(2010, 6, 30)), QDate(2010, 6, 30));
    const std::vector<std::pair<int, QDate>> expected = {{26, QDate(2010, 6, 30)}};
    EXPECT_EQ(delivered, expected);
}

TEST_F(CalendarServiceTest, EscDeliversNothingAndKeepsThePickedDate) {
    service.setPickedDate(QDate(2003, 3, 3));
    service.registerTarget(19, recorder(19));
    bool closed = false;
    runWith([&](gui::CalendarDialog& d) {
        QTest::mouseClick(dayGrid(d)->viewport(), Qt::LeftButton, {}, cellOf(d, QDate(2004, 1, 9)));
        QTest::keyClick(dayGrid(d), Qt::Key_Escape);
        closed = !d.isVisible() && d.result() == QDialog::Rejected;
    });
    // Esc rejects the dialog, so no date is returned even though a day was clicked first.
    EXPECT_EQ(service.PickDate(19, QDate(2004, 1, 5)), std::nullopt);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(delivered.empty());
    // A rejected pick leaves the shared date as it was.
    EXPECT_EQ(service.pickedDate(), QDate(2003, 3, 3));
}

TEST_F(CalendarServiceTest, WithoutATargetTheDateIsOnlyReturnedAndShared) {
    runWith([](gui::CalendarDialog& d) { doubleClickDay(d, QDate(2004, 1, 30)); });
    // Mode 3 was never registered.
    EXPECT_FALSE(service.hasTarget(3));
    EXPECT_EQ(service.PickDate(3, QDate(2004, 1, 5)), QDate(2004, 1, 30));
    EXPECT_EQ(service.pickedDate(), QDate(2004, 1, 30));

    // No initial day: the calendar opens on the shared date.
    runWith([](gui::CalendarDialog& d) { QTest::keyClick(dayGrid(d), Qt::Key_Return); });
    // An invalid initial day opens the calendar on the date shared by the previous pick.
    EXPECT_EQ(service.PickDate(15, QDate()), QDate(2004, 1, 30));
    EXPECT_EQ(openedOn, QDate(2004, 1, 30));
}

// The calendar of a date field opens on the date the field holds, as shown or as typed; a field
// that holds no date leaves it on the last pick.
TEST_F(CalendarServiceTest, ADateFieldsCalendarOpensOnTheFieldsDate) {
    QLineEdit field;
    // A QLineEdit can be registered as a target instead of a callback.
    service.registerTarget(30, &field);
    service.setPickedDate(QDate(2004, 1, 30));
    // The dialog is rejected at once; only the day it opens on matters here.
    runWith([](gui::CalendarDialog& d) { d.reject(); });
    const struct {
        const char* text;
        QDate opened;
    } cases[] = {
        {"05/03/2021", QDate(2021, 3, 5)},
        {"5/3/21", QDate(2021, 3, 5)},
        {"31/02/2021", QDate(2004, 1, 30)},
        {"", QDate(2004, 1, 30)},
    };
    for (const auto& c : cases) {
        field.setText(c.text);
        // Each run is rejected, so every call returns no date.
        EXPECT_FALSE(service.PickDate(30, QDate()));
        EXPECT_EQ(openedOn, c.opened) << c.text;
    }
    // A day the caller gives comes first.
    field.setText("05/03/2021");
    // A valid day from the caller overrides the date in the field.
    service.PickDate(30, QDate(2010, 6, 1));
    EXPECT_EQ(openedOn, QDate(2010, 6, 1));
}

TEST_F(CalendarServiceTest, ADateFieldReceivesTheDayUntilItIsGone) {
    auto field = std::make_unique<QLineEdit>();
    service.registerTarget(29, field.get());
    runWith([](gui::CalendarDialog& d) { doubleClickDay(d, QDate(2004, 1, 7)); });
    ASSERT_TRUE(service.PickDate(29, QDate(2004, 1, 5)));
    // The field receives the day as dd/MM/yyyy: 7 January 2004 becomes "07/01/2004".
    EXPECT_EQ(field->text(), "07/01/2004");

    // Destroying the field removes its registration.
    field.reset();  // the window that registered it closed
    EXPECT_FALSE(service.hasTarget(29));
    // The runner still double-clicks 7 January, so the pick is returned and shared but written
    // nowhere.
    EXPECT_EQ(service.PickDate(29, QDate(2004, 1, 5)), QDate(2004, 1, 7));

    service.registerTarget(29, recorder(29));
    // removeTarget drops a callback target as well, so the recorder below receives nothing.
    service.removeTarget(29);
    EXPECT_EQ(service.PickDate(29, QDate(2004, 1, 5)), QDate(2004, 1, 7));
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
