// The trend-line break test and the primary trading-system test on archives as the program keeps
// them. Trend lines: 500 securities of 250 daily values with 4 armed lines each, tested over the
// last 90 days (each security's rows read once for the whole run; one line in four breaks). The
// trading system: 2,000 securities of 750 daily values with the system on (half the crossing
// averages, half RSI/ROC), each security's three years read once and the engine's workspace reused.
// Every iteration starts from armed lines and an empty Allarmi; restoring them is outside the timing.
// The expert grid: a portfolio of 40 securities of 750 daily values. The scan: 3,000 securities of
// 5,000 daily values each, scanned on the last day with the RSI and with the cyclic track (whose
// window is 30 weeks longer).

#include "alarms/signaltests.h"
#include "desk/expertgrid.h"
#include "desk/scan.h"
#include "base/dates.h"
#include "store/database.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

using namespace kalviren;
using namespace kalviren::store;

namespace {

const QDate kToday(2026, 3, 2);

void check(const Result<void>& r) {
    if (!r) throw std::runtime_error(r.error().message);
}

struct Archive {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    Archive(int securities, int days, int linesEach) {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        db = std::make_unique<Database>((dir.path() + "/KalDatiV9.db").toStdString(), OpenMode::Create);
        check(createDataSchema(*db));
        Transaction tx(*db);
        Statement security = db->prepare(
            "INSERT INTO Titoli (RN, Nome, Paniere, Tipo, AllarmePerfUp, AllarmePerfDown, AttivazioneTSPr, TipoTSPr, "
            "TSPrGGBaseRSI, TSPrSogliaRSI, TSPrGGBaseROC, TSPrGGMediaMROC, TSPrGGMediaM1, TSPrGGMediaM2) "
            "VALUES (?1, ?2, 'Milano', 'TITOLO', -1, -1, -1, ?3, 14, 50, 10, 10, 10, 30)");
        Statement value = db->prepare(
            "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume) VALUES (?1, ?2, ?3, ?4, ?5, ?3, 1000)");
        Statement line = db->prepare(
            "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, Testo, Colore, Spessore, "
            "TipoVisualizzazione) VALUES (?1, 'LINE', ?2, ?3, ?4, ?5, 'TRENDLINE', 255, 1, 0)");
        const std::int64_t last = base::toDaySerial(kToday);
        for (int s = 1; s <= securities; ++s) {
            security.bindAll(s, QStringLiteral("Titolo %1").arg(s), s % 2 == 0).execute();
            for (int d = 0; d < days; ++d) {
                const float close = 20.0f + 3.0f * static_cast<float>(std::sin((d + s) / 11.0));
                value.bindAll(s, last - days + 1 + d, close, close + 0.3f, close - 0.3f).execute();
            }
            // Flat lines at levels the wave crosses now and then, drawn before the tested days.
            for (int l = 0; l < linesEach; ++l) {
                const std::int64_t p1 = last - days + 1 + 10 * l;
                line.bindAll(s, p1, 18.0 + l, p1 + 20, 18.0 + l).execute();
            }
        }
        tx.commit();
    }
    void rearm() {
        Transaction tx(*db);
        db->exec("DELETE FROM Allarmi");
        db->exec("UPDATE ElementiGrafici SET Testo = 'TRENDLINE'");
        tx.commit();
    }
};

void BM_TestTrendlines(benchmark::State& state) {
    static Archive archive(500, 250, 4);
    const std::vector<QDate> days = alarms::trendlineTestDays(90, kToday);
    int fired = 0;
    for (auto _ : state) {
        state.PauseTiming();
        archive.rearm();
        state.ResumeTiming();
        const auto run = alarms::testTrendlines(*archive.db, days, QTime(18, 0));
        if (!run) {
            state.SkipWithError(run.error().message.c_str());
            break;
        }
        fired = run->fired;
    }
    state.counters["lines"] = 2000;
    state.counters["alarms"] = fired;
}
BENCHMARK(BM_TestTrendlines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TestPrimarySystems(benchmark::State& state) {
    static Archive archive(2000, 750, 0);
    int tested = 0;
    for (auto _ : state) {
        state.PauseTiming();
        archive.rearm();
        state.ResumeTiming();
        const auto run = alarms::testPrimarySystems(*archive.db, kToday, QTime(18, 0));
        if (!run) {
            state.SkipWithError(run.error().message.c_str());
            break;
        }
        tested = run->tested;
    }
    state.counters["securities"] = tested;
}
BENCHMARK(BM_TestPrimarySystems)->Unit(benchmark::kMillisecond)->Iterations(3);

// The expert grid of a 40-security portfolio: each security's three years read and its five
// oscillators, averages, verdicts and both systems computed.
void BM_ExpertGrid(benchmark::State& state) {
    static Archive archive(40, 750, 0);
    static const bool listed = [] {
        archive.db->exec("INSERT INTO Portafogli (RN, Nome, Gestore) VALUES (1, 'Alfa', 'Io')");
        archive.db->exec("INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) SELECT 1, RN, RN FROM Titoli");
        archive.db->exec("UPDATE Titoli SET GGBaseRSI=14, GGMediaMRSI=9, GGBaseROC=10, GGMediaMROC=10, GGMediaMMACD=9, "
                         "GGPistaC=20, GGMediaPistaC=10, GGBaseStocastico=14, GGMediaStocastico=3, GGMediaM1=20, "
                         "GGMediaM2=50, AttivazioneTSSec=-1");
        return true;
    }();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto grid = desk::loadExpertGrid(*archive.db, 1, kToday);
        if (!grid) {
            state.SkipWithError(grid.error().message.c_str());
            break;
        }
        rows = grid->size();
    }
    state.counters["rows"] = static_cast<double>(rows) + (listed ? 0 : 1);
}
BENCHMARK(BM_ExpertGrid)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
    static Archive archive(3000, 5000, 0);
    const int indicator = static_cast<int>(state.range(0));
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto scan = desk::runScan(*archive.db, kToday, indicator, {}, false);
        if (!scan) {
            state.SkipWithError(scan.error().message.c_str());
            break;
        }
        rows = scan->rows.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Scan)->Arg(0)->Arg(desk::kScanPistaCiclica)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
