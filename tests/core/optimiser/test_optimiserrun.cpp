// A genetic run against the archive: the description, the rows it stores (rounded parameters, none
// again on a rerun of the same day), the log named through CleanFileName, the refused inputs, and
// the commissions written back. The results grid's operations on the stored rows.

#include "base/dates.h"
#include "optimiser/optimiserrun.h"
#include "optimiser/results.h"
#include "store/schema.h"
#include "store/securityparams.h"
#include "support/testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kalviren::optimiser {
namespace {

using store::Database;
using store::Statement;

// Dates print as dd/MM/yy, and the defaults shown are population 100, generations 50, crossover
// 0.8 and mutation 0.01. Eq.L. is S for a non-cumulative simulation and C for a cumulative one.
// The mutation is rounded to at most three decimals (0.0125 shows as 0.013), while the capital
// 2500.5 keeps its one decimal.
TEST(OptimiserRun, Description) {
    GeneticSettings s;
    s.simulation.capital = 3000;
    const auto day = [](int d, int m, int y) { return base::toDaySerial(QDate(y, m, d)); };
    EXPECT_EQ(runDescription(day(1, 2, 2003), day(28, 12, 2006), s),
              "01/02/03-28/12/06 Pop.=100 Gen.=50 P.C.=0.8 P.M.=0.01 Cap.=3000 Eq.L.=S");
    s.popSize = 30;
    s.pxover = 0.8f;  // a single: still shown as 0.8
    s.pmutation = 0.0125;
    s.simulation.capital = 2500.5;
    s.simulation.cumulative = true;
    EXPECT_EQ(runDescription(day(1, 2, 2003), day(28, 12, 2006), s),
              "01/02/03-28/12/06 Pop.=30 Gen.=50 P.C.=0.8 P.M.=0.013 Cap.=2500.5 Eq.L.=C");
    // The log's date text is Italian: weekday name, abbreviated month, day and year, then two
    // spaces and the time with seconds.
    EXPECT_EQ(logDateText(QDateTime(QDate(2026, 12, 13), QTime(16, 30, 5))), QString::fromUtf8("domenica, dic 13 2026  16:30:05"));
}

// Each test gets a fresh in-memory archive and a temporary program folder holding LogGenetico.
// Security 1 has 500 daily closes from 1/1/2024 and security 2 has none.
class OptimiserStore : public ::testing::Test {
protected:
    Database db{":memory:", store::OpenMode::Create};
    test::TempFolder folder;
    QDate first{2024, 1, 1};

    void SetUp() override {
        ASSERT_TRUE(store::createDataSchema(db).ok());
        ASSERT_TRUE(QDir(folder.path()).mkpath("LogGenetico"));
        // Security 1's name holds '/' and '*', characters that the log's file name must not keep.
        db.exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, TipoTSPr, TSCommissInFisse, TSCommissInPerc) "
                "VALUES (1, 'Alfa/Beta*', 'Milano', 'TITOLO', -1, 1.5, 0.2), (2, 'Vuoto', 'Milano', 'TITOLO', 0, 0, 0)");
        std::mt19937 engine(9);
        std::normal_distribution<float> step(0.0f, 1.0f);
        float close = 40;
        Statement insert(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, ?1, ?2)");
        for (int i = 0; i < 500; ++i) {
            insert.reset();
            insert.bindAll(base::toDaySerial(first.addDays(i)), static_cast<double>(close));
            insert.execute();
            // A random walk from 40, floored at 1, so no close in the range is zero until a test
            // sets one.
            close = std::max(1.0f, close + step(engine));
        }
    }

    // The range opens ten days before the first stored close and ends on the 400th stored day. The
    // fixed clock makes the processing date, the description and the log name repeatable.
    OptimiserRequest request() const {
        OptimiserRequest r;
        r.rn = 1;
        r.from = first.addDays(-10);
        r.to = first.addDays(399);
        r.settings.popSize = 20;
        r.settings.maxGens = 5;
        r.settings.rsiRoc = true;
        setDefaultLimits(r.settings);
        r.programDir = folder.path();
        r.clock = [] { return QDateTime(QDate(2026, 12, 13), QTime(16, 30, 5)); };
        return r;
    }

    int rows() { return static_cast<int>(db.rowCount("DatiGenetico")); }
};

TEST_F(OptimiserStore, StoresRoundedParametersOnceAndWritesTheLog) {
    QStringList list;
    OptimiserRequest r = request();
    r.listLine = [&](const QString& line) { list << line; };
    const auto run = Optimise(db, r);
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_GT(run->storedRows, 0);
    EXPECT_EQ(rows(), run->storedRows);
    EXPECT_EQ(run->firstDay, base::toDaySerial(first));  // the series' own first day
    EXPECT_TRUE(run->warnings.isEmpty());

    // Every stored parameter is a whole number, the one that was simulated; the run's identity.
    Statement st(db, "SELECT COUNT(*) FROM DatiGenetico WHERE TSPrGGBaseRSI <> ROUND(TSPrGGBaseRSI) OR "
                     "TSPrSogliaRSI <> ROUND(TSPrSogliaRSI) OR TSPrGGBaseROC <> ROUND(TSPrGGBaseROC) OR "
                     "TSPrGGMediaMROC <> ROUND(TSPrGGMediaMROC) OR TSPrGGMediaM1 <> 0 OR TSPrGGMediaM2 <> 0 OR "
                     "TipoTSPr <> -1 OR DataElaborazione <> ?1 OR Descrizione <> ?2");
    st.bindAll(base::toDaySerial(QDate(2026, 12, 13)), run->description);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 0);

    // A rerun the same day with the same settings and the same draws adds nothing.
    const auto again = Optimise(db, request());
    ASSERT_TRUE(again.ok());
    // The same day and description already hold these rows, so none is stored twice.
    EXPECT_EQ(again->storedRows, 0);
    EXPECT_EQ(rows(), run->storedRows);

    // The log, named after the security made fit for a file name.
    EXPECT_EQ(QFileInfo(run->logPath).fileName(), "Alfa-Beta+_20261213_16-30.log");
    const QString log = QString::fromUtf8(test::readAll(run->logPath));
    // The log opens with a line of 87 dashes and uses CRLF line ends in every line checked.
    EXPECT_TRUE(log.startsWith(QString(87, '-') + "\r\nKalviren  Version "));
    EXPECT_TRUE(log.contains("\r\nTitolo: Alfa/Beta*\r\n"));
    EXPECT_TRUE(log.contains("\r\n - Limiti Soglia RSI: 40 - 90\r\n"));
    EXPECT_TRUE(log.contains("\r\nPOPSIZE:  20\r\n"));
    EXPECT_TRUE(log.contains("\r\nSuccess\r\n"));
    // The list: start, two headings, one line per generation, the end lines.
    ASSERT_EQ(list.size(), 1 + 2 + 5 + 3);
    EXPECT_EQ(list[1], "numero    valore      fitness    deviazione");
    // list[3] is the first generation's line: the start line and the 2 headings come before it,
    // and its number is padded to three digits.
    EXPECT_TRUE(list[3].startsWith("001         ")) << list[3].toStdString();
    // Index 8 follows the 1 + 2 + 5 lines before it.
    EXPECT_EQ(list[8], "Simulation completed");
    EXPECT_TRUE(list[9].startsWith("Best fitness = ")) << list[9].toStdString();

    // Without the log folder the run goes on without a log.
    ASSERT_TRUE(QDir(folder.path() + "LogGenetico").removeRecursively());
    const auto noLog = Optimise(db, request());
    ASSERT_TRUE(noLog.ok());
    EXPECT_TRUE(noLog->logPath.isEmpty());
}

// Each case spoils one field of a valid request. Every refusal must explain itself, and none may
// store a row, which is checked once after the loop.
TEST_F(OptimiserStore, RefusedRuns) {
    const struct {
        const char* name;
        std::function<void(OptimiserRequest&)> change;
    } cases[] = {
        {"no values in the range", [](OptimiserRequest& r) { r.from = QDate(2030, 1, 1), r.to = QDate(2030, 12, 31); }},
        {"security without values", [](OptimiserRequest& r) { r.rn = 2; }},
        {"no such security", [](OptimiserRequest& r) { r.rn = 99; }},
        {"dates crossed", [](OptimiserRequest& r) { std::swap(r.from, r.to); }},
        {"invalid date", [](OptimiserRequest& r) { r.from = QDate(); }},
        {"capital 0", [](OptimiserRequest& r) { r.settings.simulation.capital = 0; }},
        {"population 1", [](OptimiserRequest& r) { r.settings.popSize = 1; }},
    };
    for (const auto& c : cases) {
        OptimiserRequest r = request();
        c.change(r);
        const auto run = Optimise(db, r);
        ASSERT_FALSE(run.ok()) << c.name;
        EXPECT_FALSE(run.error().message.empty()) << c.name;
    }
    EXPECT_EQ(rows(), 0);
    // A first close of 0 in the range: nothing to run on.
    Statement zero(db, "UPDATE Valori SET Chiusura = 0 WHERE Data = ?1");
    zero.bind(1, base::toDaySerial(first));
    zero.execute();
    // With the range starting before that day, the zero close is the first close met, and the run
    // is refused.
    EXPECT_FALSE(Optimise(db, request()).ok());
    OptimiserRequest later = request();
    later.from = first.addDays(1);  // from the next day the series is usable
    EXPECT_TRUE(Optimise(db, later).ok());
    // This successful run is the first in the test to store anything.
    EXPECT_GT(rows(), 0);
}

TEST_F(OptimiserStore, SingleEvaluation) {
    db.exec("DELETE FROM Valori");
    // The worked example: averages 1 and 2, buy at 10 on 05/01/2024, sell at 11 on 07/01/2024.
    const float closes[] = {12, 12, 12, 8, 10, 13, 11};
    Statement insert(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, ?1, ?2)");
    for (int i = 0; i < 7; ++i) {
        insert.reset();
        insert.bindAll(base::toDaySerial(first.addDays(i)), static_cast<double>(closes[i]));
        insert.execute();
    }
    SystemParams p;
    p.rsiRoc = false;
    p.mediaM1 = 1;
    p.mediaM2 = 2;
    SimulationOptions options;
    const auto clock = [] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 0)); };
    // The range runs past the seventh and last close; the clock only stamps the end line.
    const auto e = EvaluateParameters(db, 1, first, first.addDays(30), p, options, clock);
    ASSERT_TRUE(e.ok()) << e.error().message;
    EXPECT_NEAR(e->fitness, 3299.8, 1e-9);
    // Eleven lines: lines[1] holds the column headings, lines[2] the one trade, lines[9] the
    // completion notice and lines[10] the end with the clock's time.
    ASSERT_EQ(e->lines.size(), 1 + 1 + 1 + 6 + 2);
    EXPECT_EQ(e->lines[1], "Operaz.        Data              Rendimento %");
    EXPECT_EQ(e->lines[2], " 1             07/01/24          9.86");  // 3295.8 / 3000
    EXPECT_EQ(e->lines[9], "Simulazione completata");
    EXPECT_EQ(e->lines[10], QString::fromUtf8("Fine elaborazione   [domenica, dic 13 2026  09:05:00]"));

    options.cumulative = true;  // no trade list, only the total
    const auto c = EvaluateParameters(db, 1, first, first.addDays(30), p, options, clock);
    ASSERT_TRUE(c.ok());
    EXPECT_NEAR(c->fitness, 3295.8, 1e-9);
    EXPECT_EQ(c->lines.size(), 4);

    SystemParams none;
    none.rsiRoc = false;
    // A SystemParams left as constructed is refused with the shared kParametriNulli message
    // instead of being evaluated.
    const auto refused = EvaluateParameters(db, 1, first, first.addDays(30), none, options, clock);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, kParametriNulli);
    options.capital = 0;
    // A zero capital is refused here as it is in the genetic run's settings.
    EXPECT_FALSE(EvaluateParameters(db, 1, first, first.addDays(30), p, options, clock).ok());
}

TEST_F(OptimiserStore, CommissionsWrittenBack) {
    // The four commissions are given as fixed in, percentage in, fixed out and percentage out, the
    // order in which the checks below read them back.
    ASSERT_TRUE(writeCommissions(db, 1, {3.5f, 0.25f, 4, 0.5f}).ok());
    const auto p = store::LoadSecurityParams(db, 1);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->TSCommissInFisse, 3.5f);
    EXPECT_EQ(p->TSCommissInPerc, 0.25f);
    EXPECT_EQ(p->TSCommissOutFisse, 4.0f);
    EXPECT_EQ(p->TSCommissOutPerc, 0.5f);
    // Only the commission columns change; the name reads back as inserted.
    EXPECT_EQ(p->name, "Alfa/Beta*");
}

// Adds results by hand for security 1. The fitness is also written as the first average's period
// and the RSI base follows rsi, so the rows of one run differ in their parameters.
class Results : public OptimiserStore {
protected:
    void add(bool tipo, std::int64_t day, const char* description, double fitness, double rsi = 14) {
        Statement st(db, "INSERT INTO DatiGenetico (RNTitolo, TipoTSPr, DataElaborazione, Descrizione, Iterazione, "
                         "Fitness, TSPrGGBaseRSI, TSPrSogliaRSI, TSPrGGBaseROC, TSPrGGMediaMROC, TSPrGGMediaM1, "
                         "TSPrGGMediaM2) VALUES (1, ?1, ?2, ?3, 0, ?4, ?5, 50, 10, 9, ?6, 20)");
        st.bindAll(tipo, day, description, fitness, rsi, fitness);
        st.execute();
    }
};

TEST_F(Results, OrderPruneAndDeletes) {
    for (int i = 1; i <= 25; ++i) add(true, 46000, "run A", 3000 + i, i);  // parameters differ: 25 rows
    for (int i = 1; i <= 3; ++i) add(true, 46000, "run B", 4000 + i, i);
    for (int i = 1; i <= 12; ++i) add(true, 45990, "run A", 5000 + i, i);  // same text, older day: another run
    for (int i = 1; i <= 12; ++i) add(false, 46000, "run A", 2000 + i, i);  // the other kind

    // Kind true holds 25 + 3 + 12 = 40 rows. They come newest processing day first, then by
    // description, then best fitness first, so run A's 3025 leads, run B starts at index 25 and
    // the older run A at 28.
    auto rows = loadResults(db, 1, true);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 40u);
    EXPECT_EQ(rows->front().descrizione, "run A");  // newest day first, then description, best first
    EXPECT_EQ(rows->front().fitness, 3025);
    EXPECT_EQ((*rows)[25].descrizione, "run B");
    EXPECT_EQ((*rows)[28].dataElaborazione, 45990);
    EXPECT_EQ(rows->front().nome, "Alfa/Beta*");

    // Pruning keeps the ten best rows of each run, a run being a day and description of one kind.
    // Run A loses 15 of 25, run B keeps its 3 and the older run A loses 2 of 12, 17 in all.
    const auto pruned = pruneResults(db, 1, true);
    ASSERT_TRUE(pruned.ok());
    EXPECT_EQ(*pruned, 15 + 2);
    rows = loadResults(db, 1, true);
    ASSERT_EQ(rows->size(), 10u + 3 + 10);
    // Run A's ten best go from 3025 down to 3016, and the older run's from 5012 down to 5003.
    EXPECT_EQ((*rows)[9].fitness, 3016);   // the ten best of run A stay
    EXPECT_EQ((*rows)[10].fitness, 4003);  // all of run B
    EXPECT_EQ(rows->back().fitness, 5003);
    EXPECT_EQ(loadResults(db, 1, false)->size(), 12u);  // the other kind untouched

    // Deleting the leading row by rowid leaves 3024 in front.
    ASSERT_TRUE(deleteResult(db, rows->front().rowid).ok());
    EXPECT_EQ(loadResults(db, 1, true)->front().fitness, 3024);
    const auto all = deleteAllResults(db, 1, true);
    ASSERT_TRUE(all.ok());
    // The 23 rows left after pruning, less the one deleted, give 22, all of kind true.
    EXPECT_EQ(*all, 22);
    EXPECT_TRUE(loadResults(db, 1, true)->empty());
    EXPECT_EQ(loadResults(db, 1, false)->size(), 12u);
}

TEST_F(Results, ApplyRoundsHalfToEven) {
    ResultRow rsiRoc;
    rsiRoc.tipoTSPr = true;
    rsiRoc.baseRSI = 14.5;
    rsiRoc.sogliaRSI = 55.5;
    rsiRoc.baseROC = 10.5;
    rsiRoc.mediaROC = 9.4;
    store::SecurityParameters p;
    const auto set = applyResult(rsiRoc, p);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set->size(), 4u);
    EXPECT_EQ(p.TSPrGGBaseRSI, 14);
    EXPECT_EQ(p.TSPrSogliaRSI, 56.0f);
    EXPECT_EQ(p.TSPrGGBaseROC, 10);
    EXPECT_EQ(p.TSPrGGMediaMROC, 9);

    ResultRow averages;
    averages.mediaM1 = 2.5;
    averages.mediaM2 = 3.5;
    const auto two = applyResult(averages, p);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(*two, (std::vector<std::string>{"TSPrGGMediaM1", "TSPrGGMediaM2"}));
    EXPECT_EQ(p.TSPrGGMediaM1, 2);
    EXPECT_EQ(p.TSPrGGMediaM2, 4);

    // A period that rounds to 0 does not fit its field: refused, nothing changed.
    averages.mediaM1 = 0.5;
    averages.mediaM2 = 30;
    // Refusal is all or nothing: TSPrGGMediaM2 keeps 4 even though 30 would have fitted.
    EXPECT_FALSE(applyResult(averages, p).ok());
    EXPECT_EQ(p.TSPrGGMediaM2, 4);
}

}  // namespace
}  // namespace kalviren::optimiser
