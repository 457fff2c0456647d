// The downloads over the network, against a small HTTP server of the test on 127.0.0.1: good pages,
// an error page, a stalled answer (times out, the job goes on), a truncated answer and an HTTP
// error; the credential travels only in the Authorization header; the historical download.

#include "acquisition/downloadjob.h"
#include "app/startup.h"
#include "base/dates.h"
#include "store/securities.h"
#include "store/values.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kalviren;
using namespace kalviren::acquisition;
using kalviren::test::TempFolder;

namespace {

// The counter and names are static because QCoreApplication keeps referring to argc and argv for
// as long as it lives, so they must outlive this call.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "kalviren_core_tests";
    static char* argv[] = {name, nullptr};
    // One application for the whole test program; Qt keeps it reachable as its instance.
    if (!QCoreApplication::instance()) (void)new QCoreApplication(argc, argv);
}

// Answers by path: "/stall" never answers, "/trunc" announces more than it sends and closes,
// "/missing" is a 404; any other path gets its body from `pages` (the path with its query).
class LocalServer {
public:
    LocalServer() {
        // Port 0 lets the system pick a free port, so parallel test runs do not collide; url()
        // reads the chosen port back through serverPort().
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is the connection's context object, so the handler goes away with the
                // socket. Every chunk of bytes that arrives is handed to answer().
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                m_sockets.push_back(socket);
            }
        });
    }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }

    std::map<QString, QByteArray> pages;
    QList<QByteArray> authorizations;  // the Authorization header of each request ("" when none)
    // Each request target, with its query, in arrival order. It is recorded before the path is
    // handled, so stalled and failing requests are listed too.
    QStringList requested;

private:
    // Bytes pile up per socket until the blank line that ends the headers has arrived; any request
    // body is ignored. The target is the second word of the first line, so "GET /a?x=1 HTTP/1.1"
    // gives "/a?x=1".
    void answer(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Headers that arrive in pieces wait for the next readyRead; the partial bytes stay in the
        // buffer until then.
        if (!buffer.contains("\r\n\r\n")) return;
        // Splitting on '\n' leaves a trailing '\r' on each line; trimmed() removes it from the
        // header value.
        const QList<QByteArray> lines = buffer.left(buffer.indexOf("\r\n\r\n")).split('\n');
        buffer.clear();
        const QString target = QString::fromLatin1(lines.value(0).split(' ').value(1));
        requested << target;
        QByteArray authorization;
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("authorization:")) authorization = l.mid(14).trimmed();
        authorizations << authorization;
        // Only the routing drops the query, for example "/stall?x=1" becomes "/stall"; the page
        // lookup below uses the whole target.
        const QString path = target.section(u'?', 0, 0);
        // No reply is written and the socket stays open, so the client can only give up by timing
        // out.
        if (path == "/stall") return;
        if (path == "/trunc") {
            // The answer promises 1000 bytes of body but sends 100 and closes, so the client
            // receives less than Content-Length.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
            socket->write(QByteArray(100, 'x'));
            socket->disconnectFromHost();
            return;
        }
        // The key includes the query, which is how the historical tests serve a different body for
        // each ticker's query string.
        const auto page = pages.find(target);
        const bool found = page != pages.end();
        const QByteArray body = found ? page->second : QByteArray("not found");
        // Each answer closes the connection after the body, so every request arrives on a new
        // socket with a fresh buffer.
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Length: ") + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::vector<QTcpSocket*> m_sockets;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

// Two quote rows. The first test derives ISP.MI's Differenza from this page's price 4 and change
// -1.
const QByteArray kPageA =
    "\"ENI.MI\",10.5,\"6/29/2007\",\"17:35\",+0.5,10.2,10.6,10.1,123400\r\n"
    "\"ISP.MI\",4,\"6/29/2007\",\"17:35\",-1,4.5,4.6,3.9,5000\r\n";
const QByteArray kPageB = "\"G.MI\",20,\"6/29/2007\",\"17:35\",0,20,20,20,100\r\n\"TIT.MI\",2,\"6/29/2007\",\"17:35\",0,2,2,2,1\r\n";

class DownloadJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed date makes the startup, and the times passed to the jobs below, independent of
        // the day the tests run.
        ASSERT_TRUE(app::startupCore(state, {folder.path() + "K/", QString(), QDate(2026, 12, 11)}).ok());
        state.config.startup.connessioneInternet = 1;
        state.updateSettings.importa = -1;
        state.updateSettings.creaTitoli = -1;
        state.updateSettings.testAllarmi = 0;
        state.updateSettings.cancellaTXT = 0;
        state.updateSettings.sell1 = "0";
        state.updateSettings.dwnldYahoo.fill(0);
        // Every test starts with these three pages served. "/short" returns text that is not quote
        // data.
        server.pages["/a"] = kPageA;
        server.pages["/b"] = kPageB;
        server.pages["/short"] = "Pagina non disponibile";
    }

    // Rebuilds the page list with numbers counting from 1, the name "Paniere " plus the file name,
    // and the server address. listaPagineT gets one '1' for each page, so three pages give "111".
    void pages(const std::vector<std::pair<QString, QString>>& paths) {
        state.pageListT.clear();
        std::int16_t n = 1;
        for (const auto& [file, path] : paths) state.pageListT.push_back({n++, "Paniere " + file, file, server.url(path)});
        state.updateSettings.listaPagineT = QString(static_cast<qsizetype>(paths.size()), u'1');
    }

    // The test lists are short: their first records are not the nine index pages.
    static UpdateOptions pagesOnly() {
        UpdateOptions o;
        o.indexPages = false;
        return o;
    }

    // Runs a single-value query and returns its first column. A query that yields no row fails the
    // test through EXPECT_TRUE.
    std::int64_t count(const std::string& sql) {
        store::Statement st(*state.dataDb, sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    // The application comes first: the server's sockets need its event loop from their start.
    struct Application {
        // Members are built in declaration order, so this member creates the application before
        // the LocalServer below is constructed.
        Application() { ensureApplication(); }
    } application;
    TempFolder folder;
    app::AppState state;
    LocalServer server;
    QStringList status, lines;
    // Collects every status text and output line, so tests can check their content and which came
    // last.
    JobCallbacks callbacks() {
        JobCallbacks cb;
        cb.status = [this](const QString& t) { status << t; };
        cb.line = [this](const QString& t) { lines << t; };
        return cb;
    }
};

TEST_F(DownloadJobTest, FailedPagesAreReportedAndTheJobGoesOn) {
    pages({{"B_A.TXT", "/a"}, {"B_STALL.TXT", "/stall"}, {"B_SHORT.TXT", "/short"}, {"B_TRUNC.TXT", "/trunc"},
           {"B_MISSING.TXT", "/missing"}, {"B_B.TXT", "/b"}});
    // A stale page from an earlier run must not be imported again when its download fails.
    test::writeAll(state.tempDir + "B_STALL.TXT", kPageB);
    // With 300 passed here, the /stall request, which never gets an answer, has to fail as
    // "nessuna risposta", and the remaining pages still run.
    PageFetcher fetcher(300);
    auto done = RunQuoteUpdate(state, pagesOnly(), fetcher, callbacks(), QDateTime(QDate(2026, 12, 11), QTime(18, 0)));
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_FALSE(state.batchJobRunning);
    // The four failures come in page-list order: stalled, short, cut and 404.
    EXPECT_EQ(done->pagesFetched, 2) << "a and b; the short page counts as not fetched";
    ASSERT_EQ(done->failures.size(), 4u);
    EXPECT_EQ(done->failures[0].fileName, "B_STALL.TXT");
    EXPECT_TRUE(done->failures[0].message.contains("nessuna risposta")) << done->failures[0].message.toStdString();
    EXPECT_EQ(done->failures[1].fileName, "B_SHORT.TXT");
    EXPECT_TRUE(done->failures[1].message.startsWith("Errore nello scaricamento della Pagina B_SHORT.TXT !!!"));
    EXPECT_EQ(done->failures[2].fileName, "B_TRUNC.TXT");
    EXPECT_EQ(done->failures[3].fileName, "B_MISSING.TXT");
    EXPECT_TRUE(done->failures[3].message.contains("404")) << done->failures[3].message.toStdString();
    EXPECT_EQ(test::readAll(state.tempDir + "B_STALL.TXT"), QByteArray());
    EXPECT_EQ(test::readAll(state.tempDir + "B_TRUNC.TXT"), QByteArray()) << "a cut page is not kept";
    // Four rows: two from /a and two from /b.
    EXPECT_EQ(done->rowsWritten, 4);
    EXPECT_EQ(done->securitiesCreated, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 4);
    EXPECT_EQ(status.last(), "Fine Elaborazione !");
    EXPECT_TRUE(status.contains(pageStatusText(server.url("/a"))));
    const QByteArray log = test::readAll(state.tempDir + "Scaricamenti.log");
    EXPECT_TRUE(log.contains("B_STALL.TXT") && log.contains("B_TRUNC.TXT") && log.contains("B_MISSING.TXT"));
    // Differenza from the page's change: 4 / (4 + 1) * 100 - 100 = -20.
    store::Statement st(*state.dataDb, "SELECT Differenza FROM Valori JOIN Titoli ON Titoli.RN = RNTitolo WHERE Ticker3 = 'ISP.MI'");
    ASSERT_TRUE(st.step());
    EXPECT_NEAR(st.getDouble(0), -20.0, 1e-4);
}

TEST_F(DownloadJobTest, OnlyWebAddressesAreFetched) {
    test::writeAll(folder.file("secret.txt"), kPageA);
    pages({{"B_FILE.TXT", "/a"}, {"B_EMPTY.TXT", "/a"}});
    state.pageListT[0].address = "file://" + folder.file("secret.txt");
    state.pageListT[1].address = "";
    PageFetcher fetcher(2000);
    auto done = RunQuoteUpdate(state, pagesOnly(), fetcher, callbacks(), QDateTime::currentDateTime());
    ASSERT_TRUE(done.ok());
    ASSERT_EQ(done->failures.size(), 2u);
    EXPECT_TRUE(done->failures[0].message.contains("indirizzo non valido")) << done->failures[0].message.toStdString();
    EXPECT_EQ(test::readAll(state.tempDir + "B_FILE.TXT"), QByteArray());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 0);
}

TEST_F(DownloadJobTest, OneJobAtATimeAndCleanUp) {
    pages({{"B_A.TXT", "/a"}});
    state.updateSettings.cancellaTXT = -1;
    PageFetcher fetcher(2000);
    {
        // While this flag is held, a second job is refused before it sends any request; the flag
        // ends with this block.
        app::BatchJobFlag other(state);
        EXPECT_FALSE(RunQuoteUpdate(state, pagesOnly(), fetcher, callbacks(), QDateTime::currentDateTime()).ok());
        EXPECT_TRUE(server.requested.isEmpty());
    }
    test::writeAll(state.tempDir + "F_KEEP.TXT", "x");
    // After the block the flag is released, so the same job now runs. With cancellaTXT at -1, the
    // downloaded B_A.TXT is deleted afterwards.
    auto done = RunQuoteUpdate(state, pagesOnly(), fetcher, callbacks(), QDateTime::currentDateTime());
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done->rowsWritten, 2);
    EXPECT_FALSE(QFile::exists(state.tempDir + "B_A.TXT"));
    EXPECT_TRUE(QFile::exists(state.tempDir + "F_KEEP.TXT")) << "the securities update deletes only B_*.TXT";
}

TEST_F(DownloadJobTest, WithoutConnectionThePagesOnDiskAreImported) {
    pages({{"B_A.TXT", "/a"}});
    // Without a connection no request is made. B_A.TXT on disk holds kPageB's rows, so G.MI is
    // created from it.
    state.config.startup.connessioneInternet = 0;
    test::writeAll(state.tempDir + "B_A.TXT", kPageB);
    PageFetcher fetcher(2000);
    auto done = RunQuoteUpdate(state, pagesOnly(), fetcher, callbacks(), QDateTime::currentDateTime());
    ASSERT_TRUE(done.ok());
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Ticker3 = 'G.MI'"), 1);
}

TEST_F(DownloadJobTest, CredentialTravelsOnlyInTheHeader) {
    PageFetcher fetcher(300);
    const Credentials secret{"utente123", "Segreto!9"};
    auto ok = fetcher.fetch(QUrl(server.url("/a")), state.tempDir + "A_TRTB.TXT", secret);
    ASSERT_TRUE(ok.ok());
    ASSERT_EQ(server.authorizations.size(), 1);
    // A Basic header is "Basic " followed by base64 of "user:password"; mid(6) strips the prefix
    // before decoding.
    EXPECT_EQ(QByteArray::fromBase64(server.authorizations[0].mid(6)), "utente123:Segreto!9");
    EXPECT_TRUE(server.authorizations[0].startsWith("Basic "));

    // A failure names the address, never the credential; nor does an address that carries one.
    QUrl withUser(server.url("/stall"));
    // User and password placed inside the URL itself, on top of the separate credentials, so the
    // error text must hide both.
    withUser.setUserName("utente123");
    withUser.setPassword("Segreto!9");
    auto failed = fetcher.fetch(withUser, state.tempDir + "A_TRTB.TXT", secret);
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(QString::fromStdString(failed.error().message).contains("Segreto")) << failed.error().message;
    EXPECT_FALSE(QString::fromStdString(failed.error().message).contains("utente123")) << failed.error().message;
    EXPECT_FALSE(shownAddress(withUser).contains("Segreto"));

    // A page list address with a user name: status, report and log show it without.
    pages({{"B_STALL.TXT", "/stall"}});
    state.pageListT[0].address = withUser.toString();
    auto done = RunQuoteUpdate(state, pagesOnly(), fetcher, callbacks(), QDateTime::currentDateTime());
    ASSERT_TRUE(done.ok());
    // All text the job produced, joined into one string, so a single search covers status, output
    // lines, report and log.
    const QString all = status.join('\n') + lines.join('\n') + done->reportLines().join('\n') +
                        QString::fromUtf8(test::readAll(state.tempDir + "Scaricamenti.log"));
    EXPECT_FALSE(all.contains("Segreto") || all.contains("utente123")) << all.toStdString();
    EXPECT_TRUE(all.contains("B_STALL.TXT"));
}

TEST_F(DownloadJobTest, RealTimeUpdateSendsTheAccountAndImports) {
    ASSERT_TRUE(store::CreateSecurity(*state.dataDb, {"ENI", "TITOLO", "S&P/MIB", 4, "ENI", ""}).ok());
    // The key is the full path and query that realTimeRequestUrl appends to the host, as checked
    // at the end of this test.
    server.pages["/~wsapi/cligibwpsw.dll?app=bw&action=update&dodi=DO&typ=AM"] =
        "ENI,x,06/28/07,9,9.5,8.5,10,100\r\nENI,x,06/29/07,10,12.5,10,12,200\r\nXYZ,x,06/29/07,1,1,1,1,1\r\n";
    RealTimeSettings service{QUrl(server.url("")), {"utente123", "Segreto!9"}};
    PageFetcher fetcher(2000);
    state.config.startup.attivazioneTB = 0;
    // With attivazioneTB at 0 the update is refused; at 1 it runs.
    EXPECT_FALSE(RunRealTimeUpdate(state, service, fetcher, callbacks(), QDateTime::currentDateTime()).ok());
    state.config.startup.attivazioneTB = 1;
    auto done = RunRealTimeUpdate(state, service, fetcher, callbacks(), QDateTime::currentDateTime());
    ASSERT_TRUE(done.ok()) << done.error().message;
    ASSERT_EQ(server.authorizations.size(), 1);
    EXPECT_EQ(QByteArray::fromBase64(server.authorizations[0].mid(6)), "utente123:Segreto!9");
    // Two rows, both for ENI. The XYZ row writes none, as rowsWritten is 2.
    EXPECT_EQ(done->rowsWritten, 2);
    // 20 is consistent with 12 / 10 * 100 - 100, from the two ENI rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE abs(Differenza - 20) < 1e-4"), 1);
    const QString all = status.join('\n') + lines.join('\n') + done->reportLines().join('\n');
    EXPECT_FALSE(all.contains("Segreto") || all.contains("utente123")) << all.toStdString();
    EXPECT_EQ(status.last(), "Fine Elaborazione !");

    // The account is read from the user settings store.
    TempFolder settingsDir;
    QSettings settings(settingsDir.file("k.ini"), QSettings::IniFormat);
    settings.setValue("TempoReale/Indirizzo", "http://127.0.0.1:1");
    settings.setValue("TempoReale/Utente", "u");
    settings.setValue("TempoReale/Password", "p");
    settings.sync();
    // The file is made group- and world-readable first; reading the settings must take those
    // rights away again.
    QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    const RealTimeSettings read = readRealTimeSettings(settings);
    EXPECT_EQ(QFile::permissions(settings.fileName()) & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther),
              QFile::Permissions()) << "the file with the password is the owner's alone";
    EXPECT_EQ(read.host, QUrl("http://127.0.0.1:1"));
    EXPECT_EQ(read.credentials.user, "u");
    EXPECT_EQ(read.credentials.password, "p");
    EXPECT_EQ(realTimeRequestUrl(read.host).toString(),
              "http://127.0.0.1:1/~wsapi/cligibwpsw.dll?app=bw&action=update&dodi=DO&typ=AM");
}

TEST_F(DownloadJobTest, HistoricalDownloadCreatesAndFillsTheSecurities) {
    pages({{"B_A.TXT", "/a"}, {"B_B.TXT", "/b"}});
    const QDate from(2007, 6, 26), to(2007, 6, 29);
    // Builds the exact target for one ticker, for example "/table.csv?" followed by historyQuery's
    // text for ENI.MI and the range 26 to 29 June.
    const auto history = [&](const QString& ticker) { return "/table.csv?" + historyQuery(ticker, from, to); };
    server.pages[history("ENI.MI")] =
        "Date,Open,High,Low,Close,Volume,Adj Close\n"
        "28-Jun-07,10,10.1,9.9,10,100,10\n"
        "27-Jun-07,8,8.1,7.9,8,100,8\n"
        "31-Jun-07,1,1,1,1,1,1\n";  // no such day: skipped
    server.pages[history("ISP.MI")] = "Date,Open,High,Low,Close,Volume,Adj Close\n";  // header only
    HistoryOptions o;
    o.from = from;
    o.to = to;
    o.endpoint = QUrl(server.url("/table.csv"));
    // Index 0 selects only B_A.TXT, so ENI.MI and ISP.MI are fetched and "/b" is not.
    o.pages = {0};
    PageFetcher fetcher(2000);
    auto done = RunHistoricalDownload(state, o, fetcher, callbacks(), QDateTime(QDate(2026, 12, 11), QTime(20, 0)));
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_TRUE(server.requested.contains(history("ENI.MI")));
    EXPECT_FALSE(server.requested.contains("/b")) << "only the selected page";
    EXPECT_EQ(done->securitiesCreated, 2);
    // ENI's 31-Jun-07 line is the single skipped line.
    EXPECT_EQ(done->historiesImported, 2) << "the header-only file is read too, and gives no row";
    EXPECT_EQ(done->historyLinesSkipped, 1);
    // The header-only history adds nothing, so ISP.MI keeps only the row from the page.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori JOIN Titoli ON Titoli.RN = RNTitolo WHERE Ticker3 = 'ISP.MI'"), 1);
    // ENI: 27/6 close 8, 28/6 close 10, 29/6 close 10.5 from the page; the changes recomputed at the end.
    store::Statement st(*state.dataDb,
                        "SELECT Data, Chiusura, Differenza FROM Valori JOIN Titoli ON Titoli.RN = RNTitolo "
                        "WHERE Ticker3 = 'ENI.MI' ORDER BY Data");
    std::vector<std::tuple<std::int64_t, double, double>> rows;
    while (st.step()) rows.emplace_back(st.getInt64(0), st.getDouble(1), st.getDouble(2));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<0>(rows[0]), base::toDaySerial(QDate(2007, 6, 27)));
    // Worked change: 10 / 8 * 100 - 100 = 25; the next row gives 10.5 / 10 * 100 - 100 = 5.
    EXPECT_NEAR(std::get<2>(rows[1]), 25.0, 1e-4);  // 10 / 8
    EXPECT_NEAR(std::get<2>(rows[2]), 5.0, 1e-4);   // 10.5 / 10
    EXPECT_TRUE(lines.last().endsWith("  Fine Elaborazione !"));
    EXPECT_TRUE(lines.filter("Elaborazione Paniere:   Paniere B_A.TXT").size() == 1);
}

TEST_F(DownloadJobTest, StoppingDuringThePageDownloadsSkipsTheImport) {
    pages({{"B_A.TXT", "/a"}});
    HistoryOptions o;
    o.from = QDate(2007, 6, 26);
    o.to = QDate(2007, 6, 29);
    o.endpoint = QUrl(server.url("/table.csv"));
    o.pages = {0};
    JobCallbacks cb = callbacks();
    // The stop request turns true as soon as the server has seen any request, so the job stops
    // during the page downloads and imports nothing.
    cb.stopRequested = [this] { return !server.requested.isEmpty(); };
    PageFetcher fetcher(2000);
    auto done = RunHistoricalDownload(state, o, fetcher, cb, QDateTime::currentDateTime());
    ASSERT_TRUE(done.ok());
    EXPECT_TRUE(done->stopped);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 0);
    EXPECT_TRUE(lines.last().endsWith("  Caricamento interrotto dall'Utente !"));

    // A "to" date before the "from" date makes the whole download fail.
    o.to = QDate(2007, 6, 1);  // before the start
    EXPECT_FALSE(RunHistoricalDownload(state, o, fetcher, callbacks(), QDateTime::currentDateTime()).ok());
}

}  // namespace
