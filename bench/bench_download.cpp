// The securities update over 20 pages of 500 quotes each, served by a server on 127.0.0.1 in the
// same process: fetch, parse and store (one transaction per page); and the parse and store alone,
// from the page files already in the temporary folder.

#include "acquisition/downloadjob.h"
#include "app/startup.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

using namespace kalviren;

namespace {

constexpr int kPages = 20;
constexpr int kQuotes = 500;

// Quote codes are numbered across pages, p × 500 + q (page 2, quote 3 gives T1003.MI), so the 20
// pages hold 10,000 distinct securities.
QByteArray page(int p) {
    QByteArray out;
    for (int q = 0; q < kQuotes; ++q) {
        out += "\"T" + QByteArray::number(p * kQuotes + q) + ".MI\"," + QByteArray::number(10 + q % 7) +
               ",\"6/29/2007\",\"17:35\",+0.5,10.2,10.6,10.1," + QByteArray::number(1000 + q) + "\r\n";
    }
    return out;
}

struct Fixture {
    Fixture() {
        // Pages are keyed "/p0" to "/p19", the paths of the URLs built below.
        for (int p = 0; p < kPages; ++p) pages["/p" + QByteArray::number(p)] = page(p);
        // Port 0 lets the system choose a free port, which serverPort() reads back into each URL.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    // In "GET /p3 HTTP/1.1" the second token, /p3, is the path. An unknown path
                    // makes the map insert an empty body, which is answered with Content-Length 0.
                    const QByteArray path = request.split(' ').value(1);
                    const QByteArray body = pages[path];
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
                    // Qt writes any data still pending before it closes, so the reply is sent in
                    // full.
                    s->disconnectFromHost();
                });
            }
        });
        (void)app::startupCore(state, {dir.path() + "/K/", QString(), QDate::currentDate()});
        state.config.startup.connessioneInternet = 1;
        state.updateSettings.importa = -1;
        state.updateSettings.creaTitoli = -1;
        state.updateSettings.testAllarmi = 0;
        state.updateSettings.cancellaTXT = 0;
        state.updateSettings.sell1 = "0";
        state.pageListT.clear();
        // Each page entry takes a number from 1 to 20, a name, a local file name and the URL of
        // its page on the local server.
        for (int p = 0; p < kPages; ++p)
            state.pageListT.push_back({static_cast<std::int16_t>(p + 1), "P" + QString::number(p),
                                       "B_P" + QString::number(p) + ".TXT",
                                       QStringLiteral("http://127.0.0.1:%1/p%2").arg(server.serverPort()).arg(p)});
        // The string holds one '1' for each listed page.
        state.updateSettings.listaPagineT = QString(kPages, u'1');
    }

    QTemporaryDir dir;
    QTcpServer server;
    std::map<QByteArray, QByteArray> pages;
    app::AppState state;
};

void run(benchmark::State& bs, bool online) {
    // Each benchmark builds its own fixture: a new server, temporary folder and application state.
    Fixture f;
    acquisition::PageFetcher fetcher(10'000);
    acquisition::UpdateOptions o;
    o.indexPages = false;
    // The first run creates the 10 000 securities; the measured runs rewrite their day.
    if (!acquisition::RunQuoteUpdate(f.state, o, fetcher, {}, QDateTime::currentDateTime()).ok()) bs.SkipWithError("update");
    // The warm-up above fetched over the connection. With the flag at 0, the timed runs work from
    // the page files already in the temporary folder.
    f.state.config.startup.connessioneInternet = online ? 1 : 0;
    for (auto _ : bs) {
        auto done = acquisition::RunQuoteUpdate(f.state, o, fetcher, {}, QDateTime::currentDateTime());
        // Every timed update must write all 10,000 rows.
        if (!done || done->rowsWritten != kPages * kQuotes) bs.SkipWithError("update");
    }
    bs.SetItemsProcessed(bs.iterations() * kPages * kQuotes);
}

void BM_Update20PagesServedLocally(benchmark::State& bs) { run(bs, true); }
void BM_Update20PagesFromTemp(benchmark::State& bs) { run(bs, false); }

BENCHMARK(BM_Update20PagesServedLocally)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update20PagesFromTemp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The application object is created before the Fixture, whose Qt sockets it serves.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
