// The daily download commands on a main window over a temporary program folder, against a local
// HTTP server on 127.0.0.1: the securities and funds updates write the served pages and leave the
// status bar and the progress bar at rest, a busy archive refuses them in the status bar, the
// cyclic toggle keeps its menu check mark and toolbar button in step, and the timer's ticks at set
// clock times start the cyclic and the timed updates only when they are due.

#include "acquisition/downloadcommands.h"
#include "acquisition/downloadjob.h"
#include "acquisition/historywindows.h"
#include "store/systemtables.h"
#include "widgets/calendar.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProgressBar>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolBar>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Serves `pages` by path (with the query); "/stall" never answers; anything else is a 404.
class LocalServer {
public:
    // Listening on port 0 lets the system pick a free port, which url() then reads back.
    LocalServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        // Each accepted socket's readyRead handler uses the socket as its context object, so the
        // handler goes away with the socket.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }

    // Pages are keyed by the full request target, query string included. requested records every
    // target in arrival order, including "/stall" and ones that got a 404.
    std::map<QString, QByteArray> pages;
    QStringList requested;

private:
    // Bytes pile up per socket until the blank line that ends the headers. The target is the
    // second word of the request line, so "GET /titoli HTTP/1.1" gives "/titoli". "/stall" is
    // recorded but never answered, so the client has to give up on its own. Every other answer
    // closes the connection.
    void answer(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QString target = QString::fromLatin1(buffer.split('\n').value(0).split(' ').value(1));
        buffer.clear();
        requested << target;
        if (target == "/stall") return;
        const auto page = pages.find(target);
        const bool found = page != pages.end();
        const QByteArray body = found ? page->second : QByteArray("not found");
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Length: ") +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // Buffers are keyed by socket pointer and never erased while the server lives.
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

// Two quote lines, each with a quoted ticker, date and time. After import the tests expect two
// Valori rows and two Titoli rows with these tickers in the page's group.
const QByteArray kSecurities =
    "\"ENI.MI\",10.5,\"6/29/2007\",\"17:35\",+0.5,10.2,10.6,10.1,123400\r\n"
    "\"ISP.MI\",4,\"6/29/2007\",\"17:35\",-1,4.5,4.6,3.9,5000\r\n";
const QByteArray kFunds = "\"FONDO1\",7.25,\"6/29/2007\",\"17:35\",0.25,7,7.3,7,0\r\n";

// Friday 11 December 2026.
QDateTime at(int h, int m, int day = 11) { return QDateTime(QDate(2026, 12, day), QTime(h, m)); }

class DownloadCommandsTest : public ::testing::Test {
protected:
    // The QSettings path is redirected into the temporary folder so user-scope settings written by
    // the program stay there. The core starts up with a home folder under it and the date Friday
    // 11 December 2026.
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        auto r = app::startupCore(state, {tmp.path() + "home/", QString(), QDate(2026, 12, 11)});
        ASSERT_TRUE(r.ok()) << r.error().message;
        state.introFlags = {0, 0, 0, 0};  // no command tips
        state.config.startup.connessioneInternet = 1;
        // These update settings are set before the window is built, so the commands start from
        // them.
        auto& s = state.updateSettings;
        s.importa = -1;
        s.creaTitoli = -1;
        s.testAllarmi = 0;
        s.cancellaTXT = 0;
        s.sell1 = "0";
        s.dwnldYahoo.fill(0);
        // The cyclic interval in minutes; the timer-tick cases below depend on five-minute
        // spacing.
        s.minutiIntAgg = 5;
        server.pages["/titoli"] = kSecurities;
        server.pages["/fondi"] = kFunds;
        // The second securities page points at the path the server never answers.
        state.pageListT = {{1, "Paniere A", "B_A.TXT", server.url("/titoli")}, {2, "Lenta", "B_LENTA.TXT", server.url("/stall")}};
        state.pageListF = {{1, "Fondi", "F_A.TXT", server.url("/fondi")}};
        // One character per page in list order, where 1 selects the page. "10" picks only the
        // first securities page, and a later test sets "11" to add the stalled one.
        s.listaPagineT = "10";
        s.listaPagineF = "1";
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        window->load();
        // A zero pause length keeps the busy-wait steps from slowing the tests.
        window->busy().setPauseLength(std::chrono::milliseconds(0));
        // A short page timeout makes the stalled page fail quickly.
        downloads().setPageTimeout(300);
        // The fixed clock reads 9:00 on the Friday, which is the start time the cyclic cases count
        // from.
        downloads().setClock([] { return at(9, 0); });
    }

    gui::DownloadCommands& downloads() { return window->downloads(); }

    // Runs a single-value query on the data archive and returns its first column.
    std::int64_t count(const std::string& sql) {
        store::Statement st(*state.dataDb, sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    LocalServer server;
    std::unique_ptr<gui::MainWindow> window;
};

}  // namespace

TEST_F(DownloadCommandsTest, UpdateCommandsWriteTheServedPagesAndLeaveTheBarsAtRest) {
    ASSERT_TRUE(window->action("scaricaTitoli")->isEnabled());
    ASSERT_TRUE(window->action("scaricaFondi")->isEnabled());
    ASSERT_TRUE(window->runCommand("scaricaTitoli"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Ticker3 IN ('ENI.MI', 'ISP.MI') AND Paniere = 'Paniere A'"), 2);
    EXPECT_EQ(window->statusPanel(1)->text(), "Nessun Portafoglio Attivo.");
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_FALSE(state.batchJobRunning);
    // Only the selected page is fetched; the stalled second page is never requested.
    EXPECT_EQ(server.requested, QStringList{"/titoli"}) << "only the selected page";

    ASSERT_TRUE(window->runCommand("scaricaFondi"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori JOIN Titoli ON Titoli.RN = RNTitolo WHERE Ticker3 = 'FONDO1'"), 1);
    EXPECT_TRUE(prompter.shown.empty()) << "no box during an update";
}

TEST_F(DownloadCommandsTest, AStalledPageIsLoggedWithoutABoxAndTheOthersAreWritten) {
    // Both securities pages are selected, so the stalled one times out while the other is still
    // imported. The failure is reported by file name and written to Scaricamenti.log, with no box
    // shown.
    state.updateSettings.listaPagineT = "11";
    // KALVIREN_GRAB_DIR: a picture of the main window while it waits on the stalled page.
    if (const QString dir = qEnvironmentVariable("KALVIREN_GRAB_DIR"); !dir.isEmpty()) {
        window->resize(1000, 600);
        window->show();
        // The 150 ms timer fires inside the update's wait on the stalled page, so the picture
        // shows the window mid-download.
        QTimer::singleShot(150, window.get(), [this, dir] { window->grab().save(dir + "/scaricamento-in-corso.png"); });
    }
    const auto report = downloads().runUpdate(acquisition::QuoteKind::Securities);
    ASSERT_TRUE(report.has_value());
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(report->failures[0].fileName, "B_LENTA.TXT");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 2);
    EXPECT_TRUE(test::readAll(state.tempDir + "Scaricamenti.log").contains("B_LENTA.TXT"));
    EXPECT_TRUE(prompter.shown.empty());
}

// While another job holds the busy flag the update is refused in the status bar before any
// request, and the flag is left as it was.
TEST_F(DownloadCommandsTest, ABusyArchiveRefusesTheUpdateInTheStatusBar) {
    state.batchJobRunning = true;
    EXPECT_FALSE(downloads().runUpdate(acquisition::QuoteKind::Securities).has_value());
    EXPECT_TRUE(window->statusPanel(1)->text().startsWith("Un'altra elaborazione è in corso"));
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 0);
    EXPECT_TRUE(state.batchJobRunning) << "the running job keeps its flag";
}

// Checking either the menu action or the toolbar button checks the other. The toggle alone starts
// no download.
TEST_F(DownloadCommandsTest, CyclicToggleKeepsMenuAndToolbarInStep) {
    QAction* menu = window->action("scaricaCiclico");
    auto* button = window->toolBar()->findChild<QToolButton*>("bt_scaricaCiclico");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(menu->isEnabled() && menu->isCheckable() && button->isEnabled());
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(button->isChecked());
    menu->trigger();
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(button->isChecked());
    button->click();
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(downloads().cyclicOn());
    EXPECT_TRUE(server.requested.isEmpty()) << "the toggle itself downloads nothing";
}

TEST_F(DownloadCommandsTest, CyclicStartsCheckedWhenItsSettingAsks) {
    // Of the three buy1 strings in these tests, only this one has a 1 in its fifth field, and only
    // here does the new window open with the cyclic toggle checked.
    state.updateSettings.buy1 = "0,09:55,17:50,0,1,0,0,17:55";
    gui::MainWindow second(state, regional, prompter);
    EXPECT_TRUE(second.action("scaricaCiclico")->isChecked());
    EXPECT_TRUE(second.toolBar()->findChild<QToolButton*>("bt_scaricaCiclico")->isChecked());
}

// With the toggle off, a tick inside the window downloads nothing. After it is switched on, each
// case's count is a running total of requests, and each cyclic run fetches only "/titoli".
TEST_F(DownloadCommandsTest, TimerTicksRunTheCyclicUpdateOnlyWhenDue) {
    state.updateSettings.buy1 = "1,09:55,17:50,1,0,0,0,17:55";
    downloads().timerTick(at(10, 0));
    EXPECT_TRUE(server.requested.isEmpty()) << "the toggle is off";

    downloads().setCyclicOn(true);
    downloads().setClock([] { return at(9, 0); });
    struct Case {
        QDateTime now;
        int requests;  // total so far
        const char* why;
    };
    // Start 9:00 with interval 5 and window 09:55–17:50. So 9:04 is too soon and 9:30 too early.
    // 10:00 runs, 10:03 is only three minutes after it, 10:06 runs, 18:00 is past the window and
    // Saturday 12 is skipped.
    const Case cases[] = {
        {at(9, 4), 0, "not five minutes since the start"},
        {at(9, 30), 0, "before the window"},
        {at(10, 0), 1, "inside the window, due"},
        {at(10, 3), 1, "three minutes after the last run"},
        {at(10, 6), 2, "due again"},
        {at(18, 0), 2, "after the window"},
        {at(11, 0, 12), 2, "a Saturday"},
    };
    for (const Case& c : cases) {
        downloads().timerTick(c.now);
        EXPECT_EQ(server.requested.size(), c.requests) << c.why;
    }
    // KALVIREN_GRAB_DIR: the main window after the cyclic runs (status bar, the "Cicla" button held down).
    if (const QString dir = qEnvironmentVariable("KALVIREN_GRAB_DIR"); !dir.isEmpty()) {
        window->resize(1000, 600);
        window->show();
        // Processing events lets the shown window lay itself out before the grab.
        QCoreApplication::processEvents();
        window->grab().save(dir + "/ciclico.png");
    }
}

TEST_F(DownloadCommandsTest, TimedLaunchRunsOnceInItsMinuteWithTheFunds) {
    state.updateSettings.buy1 = "0,09:55,17:50,0,0,1,1,17:55";
    // Six ticks within 17:55 produce one run that fetches the securities page and then the funds
    // page. 17:56 and the Saturday's 17:55 add nothing.
    for (int second = 0; second < 60; second += 10)
        downloads().timerTick(QDateTime(QDate(2026, 12, 11), QTime(17, 55, second)));
    EXPECT_EQ(server.requested, (QStringList{"/titoli", "/fondi"}));
    downloads().timerTick(at(17, 56));
    downloads().timerTick(QDateTime(QDate(2026, 12, 12), QTime(17, 55)));
    EXPECT_EQ(server.requested.size(), 2) << "not again after the minute, not on a Saturday";
}

// ---- Historical download ---------------------------------------------------------------------------

TEST_F(DownloadCommandsTest, HistoryWindowRefusesBadDatesByNameAndSavesNothing) {
    ASSERT_TRUE(window->action("datiStorici")->isEnabled());
    struct Case {
        const char* from;
        const char* to;
        const char* named;
    };
    // The cases are an impossible day, a non-date, an empty box and an end before the start. Each
    // must show exactly one box that names the bad field or, for the order case, contains "segue".
    const Case cases[] = {{"32/01/2007", "28/12/2007", "Dal:"}, {"05/03/2002", "abc", "Al:"},
                          {"", "28/12/2007", "Dal:"},          {"28/12/2007", "05/03/2002", "segue"}};
    for (const Case& c : cases) {
        prompter.shown.clear();
        // The runner stands in for the dialog's modal run: it selects the second page, fills the
        // dates, presses start, checks the window did not accept, then rejects it. c is captured
        // by reference and stays alive through openHistory.
        downloads().setHistoryRunner([&c](gui::HistoryWindow& w) {
            w.pages()->item(1)->setSelected(true);
            w.fromBox()->setText(c.from);
            w.toBox()->setText(c.to);
            w.startButton()->click();
            EXPECT_NE(w.result(), QDialog::Accepted);
            w.reject();
        });
        downloads().openHistory();
        ASSERT_EQ(prompter.shown.size(), 1u) << c.from << " " << c.to;
        EXPECT_TRUE(prompter.shown[0].text.contains(c.named)) << prompter.shown[0].text.toStdString();
        // The second page's selection is not saved, so the list stays "10" and no progress window
        // is created.
        EXPECT_EQ(state.updateSettings.listaPagineT, "10") << "nothing saved";
        EXPECT_TRUE(server.requested.isEmpty());
        EXPECT_EQ(downloads().progressWindow(), nullptr);
    }
}

TEST_F(DownloadCommandsTest, HistoryRunFillsTheSecuritiesAndListsItsProgress) {
    const QDate from(2002, 3, 5), to(2007, 12, 28);
    // Months in the query count from zero (March is 2, December is 11), while days and years stay
    // as typed.
    const QString eni = "/table.csv?s=ENI.MI&a=2&b=5&c=2002&d=11&e=28&f=2007&g=d.csv";
    server.pages[eni] = "Date,Open,High,Low,Close,Volume,Adj Close\n28-Jun-07,10,10.1,9.9,10,100,10\n27-Jun-07,8,8.1,7.9,8,100,8\n";
    downloads().setHistoryEndpoint(QUrl(server.url("/table.csv")));
    // The first page is preselected from the "10" list. Dates typed with single-digit day and
    // month are accepted.
    downloads().setHistoryRunner([](gui::HistoryWindow& w) {
        EXPECT_EQ(w.windowTitle(), "Scaricamento ed importazione Dati Storici da Yahoo ...");
        EXPECT_TRUE(w.pages()->item(0)->isSelected());
        w.fromBox()->setText("5/3/2002");
        w.toBox()->setText("28/12/2007");
        w.startButton()->click();
    });
    ASSERT_TRUE(window->runCommand("datiStorici"));
    EXPECT_EQ(state.historyFrom, from);
    EXPECT_EQ(state.historyTo, to);
    EXPECT_EQ(store::readSystemSettings(*state.systemDb)->update.listaPagineT, "10");
    EXPECT_TRUE(server.requested.contains(eni)) << server.requested.join(' ').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori JOIN Titoli ON Titoli.RN = RNTitolo WHERE Ticker3 = 'ENI.MI'"), 3);
    // The progress window outlives the run. It opens with the start line and ends with "Fine
    // Elaborazione !", with only Close left enabled.
    gui::HistoryProgressWindow* progress = downloads().progressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Stato di avanzamento del Caricamento ...");
    ASSERT_GT(progress->lines()->count(), 2);
    EXPECT_TRUE(progress->lines()->item(0)->text().endsWith("  Inizio caricamento dati storici da fonte Yahoo ..."));
    EXPECT_TRUE(progress->lines()->item(progress->lines()->count() - 1)->text().endsWith("  Fine Elaborazione !"));
    EXPECT_TRUE(progress->closeButton()->isEnabled()) << "the run is over";
    EXPECT_FALSE(progress->stopButton()->isEnabled());
    EXPECT_FALSE(state.batchJobRunning);
    if (const QString dir = qEnvironmentVariable("KALVIREN_GRAB_DIR"); !dir.isEmpty()) {
        window->resize(1000, 600);
        window->show();
        progress->parentWidget()->resize(620, 400);
        window->grab().save(dir + "/storici-avanzamento.png");
    }
}

TEST_F(DownloadCommandsTest, HistoryStopButtonEndsTheRunBetweenPages) {
    state.pageListT[1].address = server.url("/titoli");
    state.updateSettings.listaPagineT = "11";
    downloads().setHistoryEndpoint(QUrl(server.url("/table.csv")));
    // The stop is pressed as soon as the progress window shows its first line.
    QTimer::singleShot(0, window.get(), [this] {
        if (auto* p = downloads().progressWindow()) p->stopButton()->click();
    });
    const auto report = downloads().runHistory({0, 1});
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->stopped);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 0) << "stopped during the downloads: nothing imported";
    EXPECT_TRUE(downloads().progressWindow()->lines()->findItems("Caricamento interrotto dall'Utente !", Qt::MatchEndsWith).size() == 1);
}

TEST_F(DownloadCommandsTest, HistoryDateBoxesOpenTheCalendarOnADoubleClick) {
    QDate openedOn;
    // The calendar runner records the date it opened on, picks 5 March 2002 and confirms with
    // Return. The double-click then writes that date back into the box as dd/MM/yyyy.
    window->calendar().setRunner([&](gui::CalendarDialog& d) {
        openedOn = d.calendar()->selectedDate();
        d.calendar()->setSelectedDate(QDate(2002, 3, 5));
        QTest::keyClick(d.calendar()->findChild<QTableView*>(), Qt::Key_Return);
    });
    downloads().setHistoryRunner([](gui::HistoryWindow& w) {
        w.fromBox()->setText("01/02/2001");
        QTest::mouseDClick(w.fromBox(), Qt::LeftButton);
        EXPECT_EQ(w.fromBox()->text(), "05/03/2002");
        w.reject();
    });
    downloads().openHistory();
    EXPECT_EQ(openedOn, QDate(2001, 2, 1)) << "the calendar opens on the box's date";
    EXPECT_TRUE(server.requested.isEmpty());
}

// ---- Real time ------------------------------------------------------------------------------------

TEST_F(DownloadCommandsTest, RealTimeUpdateNeverShowsTheAccount) {
    // The real-time account comes from user settings. The run must make exactly one request to the
    // fixed update path, and the password must appear neither in the status bar nor in the
    // download log.
    state.config.startup.attivazioneTB = 1;
    auto settings = app::openUserSettings();
    settings->setValue("TempoReale/Indirizzo", server.url(""));
    settings->setValue("TempoReale/Utente", "utentesg");
    settings->setValue("TempoReale/Password", "parolasgr");
    settings->sync();
    const QString request = "/~wsapi/cligibwpsw.dll?app=bw&action=update&dodi=DO&typ=AM";
    server.pages[request] = QByteArray("ENI,x,06/29/07,10,11,9,10.5,1000\r\n").repeated(3);
    ASSERT_TRUE(window->action("tbCiclico")->isCheckable());
    const auto report = downloads().runRealTime();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(server.requested, QStringList{request});
    EXPECT_FALSE(window->statusPanel(1)->text().contains("parolasgr"));
    EXPECT_FALSE(test::readAll(state.tempDir + "Scaricamenti.log").contains("parolasgr"));
    EXPECT_TRUE(prompter.shown.empty());
}
