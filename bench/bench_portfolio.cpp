// The return analysis of a portfolio of 100 securities with 2,000 operations (20 per security: 14
// buys, 6 of them closed by the 6 sales) and 1,000 daily values each, in a database file as the
// program keeps it. Also the operations export of the same portfolio, which writes 100 files.

#include "portfolio/returns.h"
#include "store/database.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace kalviren;
using namespace kalviren::store;

namespace {

// One Fixture, built on first use by fixture() and shared by both benchmarks, fills a temporary
// archive in one transaction with portfolio 1, its listed funds, their daily values and their
// operations. Both benchmarks only read it. The analysis must return one row per security and the
// export must report no failures, or the run throws.
constexpr int kSecurities = 100;
constexpr int kOperationsEach = 20;
constexpr int kDays = 1000;
constexpr int kFirstDay = 45000;

void check(const Result<void>& r) {
    if (!r) throw std::runtime_error(r.error().message);
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    Fixture() {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        db = std::make_unique<Database>((dir.path() + "/KalDatiV9.db").toStdString(), OpenMode::Create);
        check(createDataSchema(*db));
        Transaction tx(*db);
        db->exec("INSERT INTO Portafogli (RN, Nome) VALUES (1, 'Grande')");
        Statement security = db->prepare("INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (?1, ?2, ?3, 'FONDO')");
        Statement listed = db->prepare("INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, ?1, ?1)");
        Statement value = db->prepare("INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, 0)");
        Statement operation = db->prepare(
            "INSERT INTO Operazioni (Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, ValQuota, "
            "DtQuota, RNOperazione, DtAcquisto) VALUES (?1, 1, ?2, ?3, 'OPERAZIONE', ?4, ?5, ?6, ?1, ?7, ?1)");
        // The funds are spread over six groups by s % 6: security 1 goes to Bilanciati and
        // security 6 to Azionari.
        static const char* const panieri[] = {"Azionari", "Bilanciati", "Flessibili", "Obbligazionari", "Liquidità",
                                              "Sicav"};
        // rn counts the operations across all securities, so a closed buy stores rn + 1, the count
        // reached by the sale inserted right after it.
        std::int64_t rn = 0;
        for (int s = 1; s <= kSecurities; ++s) {
            security.bindAll(s, QStringLiteral("Fondo %1").arg(s), panieri[s % 6]).execute();
            listed.bindAll(s).execute();
            for (int d = 0; d < kDays; ++d)
                value.bindAll(s, kFirstDay + d, 10.0f + static_cast<float>((d + s) % 37) * 0.25f).execute();
            // Pairs buy / sale (the buy closed by the sale), then open buys.
            for (int k = 0; k < kOperationsEach; ++k) {
                // Operations lie 50 days apart (1000 / 20), so the 20 of a security span the
                // series: k = 19 falls on day 45950.
                const int day = kFirstDay + k * (kDays / kOperationsEach);
                // For k below 12, odd k are the 6 sales and even k the 6 buys they close; k from
                // 12 to 19 are 8 open buys, 14 buys in all.
                const bool sale = k < 12 && k % 2 == 1;
                const bool closed = k < 12 && k % 2 == 0;
                ++rn;
                operation.bindAll(day, s, sale ? "V" : "A", 100.0, 10.0, 10.0, closed ? rn + 1 : 0).execute();
            }
        }
        tx.commit();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void PortfolioReturns(benchmark::State& state) {
    auto& db = *fixture().db;
    for (auto _ : state) {
        // A fixed analysis date past every value and operation, so each iteration does the same
        // work.
        auto r = portfolio::analysePortfolioReturns(db, 1, QDate(2030, 1, 1));
        if (!r || r->rows.size() != kSecurities) throw std::runtime_error("analysis failed");
        benchmark::DoNotOptimize(r->totals.capital);
    }
}
BENCHMARK(PortfolioReturns)->Unit(benchmark::kMillisecond);

void OperationsExport(benchmark::State& state) {
    auto& f = fixture();
    // The output folder is made once, outside the loop, and every iteration writes its files into
    // it again.
    const QString out = f.dir.path() + "/Ascii/";
    QDir().mkpath(out);
    for (auto _ : state) {
        auto r = portfolio::ElabRendOpe(*f.db, 1, out, QDate(2030, 1, 1));
        if (!r || r->failures() != 0) throw std::runtime_error("export failed");
    }
}
BENCHMARK(OperationsExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
