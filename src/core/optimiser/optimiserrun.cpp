// A genetic run with its storage, log and report lines; the single evaluation's statistics.

#include "optimiser/optimiserrun.h"

#include "app/appstate.h"
#include "base/dates.h"
#include "base/texthelpers.h"
#include "store/securityparams.h"
#include "store/values.h"
#include "store/valueseries.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace kalviren::optimiser {

namespace {

// An 87-dash rule that opens the log and closes it.
const QString kDashes = QString(87, '-');

// Fifteen significant digits with no trailing zeros. For example, 0.01 gives "0.01" and 10000
// gives "10000".
QString plain(double v) { return QString::number(v, 'g', 15); }

// "#0.###": up to three decimals, no trailing zeros.
QString upToThreeDecimals(double v) {
    // For example, 0.8 gives "0.800" and then "0.8"; 1 gives "1.000", then "1.", then "1".
    QString t = QString::number(v, 'f', 3);
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.')) t.chop(1);
    return t;
}

// Each gene is rounded half to even, as paramsOf does, and the results are joined with spaces:
// {57.3, 12.8} gives "57 13".
QString roundedGenes(const std::array<double, kMaxGenes>& genes, int nvars) {
    QStringList parts;
    for (int j = 0; j < nvars; ++j) parts << plain(roundHalfEven(genes[static_cast<std::size_t>(j)]));
    return parts.join(' ');
}

// The run log: lines with CR LF; a log that cannot be opened is no log, and the run goes on.
class Log {
public:
    // When the file cannot be opened (for example, a missing folder, which QFile does not create),
    // every later line() writes nothing and path() returns an empty string.
    explicit Log(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) m_file.setFileName(QString());
    }
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.isOpen() ? m_file.fileName() : QString(); }
    void line(const QString& text = {}) {
        if (m_file.isOpen()) m_file.write((text + "\r\n").toUtf8());
    }

private:
    QFile m_file;
};

}  // namespace

// days and closes are filled in step, so index i of each refers to the same row, in the order
// forEachValue delivers them.
Result<LoadedSeries> loadCloses(store::Database& db, std::int32_t rn, std::int64_t fromDay, std::int64_t toDay) {
    LoadedSeries series;
    auto read = store::forEachValue(db, rn, {fromDay, toDay}, [&](const store::ValueRow& row) {
        series.days.push_back(row.data);
        series.closes.push_back(row.chiusura);
    });
    if (!read) return read.error();
    return series;
}

// This text is written to every stored row's Descrizione. For example, the default settings with
// capital 10000 and cumulative equity end in " Pop.=100 Gen.=50 P.C.=0.8 P.M.=0.01 Cap.=10000
// Eq.L.=C".
QString runDescription(std::int64_t firstDay, std::int64_t lastDay, const GeneticSettings& s) {
    return base::shortDateText(base::fromDaySerial(firstDay)) + "-" + base::shortDateText(base::fromDaySerial(lastDay)) +
           " Pop.=" + QString::number(s.popSize) + " Gen.=" + QString::number(s.maxGens) +
           " P.C.=" + upToThreeDecimals(s.pxover) + " P.M.=" + upToThreeDecimals(s.pmutation) +
           " Cap.=" + plain(s.simulation.capital) + (s.simulation.cumulative ? " Eq.L.=C" : " Eq.L.=S");
}

// Uses fixed Italian day and month tables rather than the system locale. dayOfWeek() counts Monday
// as 1, hence the - 1 index.
QString logDateText(const QDateTime& when) {
    static const char* const kDays[] = {"lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato", "domenica"};
    static const char* const kMonths[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                          "lug", "ago", "set", "ott", "nov", "dic"};
    const QDate d = when.date();
    return QString::fromUtf8(kDays[d.dayOfWeek() - 1]) + ", " + kMonths[d.month() - 1] + " " +
           QString::number(d.day()) + " " + QString::number(d.year()) + "  " + when.time().toString("hh:mm:ss");
}

// Validates the dates, loads the security and takes its system type and commissions, validates the
// settings, loads the closes, writes the log header, runs the algorithm with storage and report
// callbacks, and finally writes the summary.
Result<OptimiserOutcome> Optimise(store::Database& db, const OptimiserRequest& request) {
    // An injected clock lets the time stamps in the log and list be fixed; without one, the
    // current time is used.
    const auto clock = request.clock ? request.clock : [] { return QDateTime::currentDateTime(); };
    const auto list = [&](const QString& text) {
        if (request.listLine) request.listLine(text);
    };
    if (!request.from.isValid() || !request.to.isValid()) return makeError("Data Iniziale o Data Finale non valida.");
    if (request.from > request.to) return makeError("La Data Iniziale è successiva alla Data Finale.");
    auto security = store::LoadSecurityParams(db, request.rn);
    if (!security) return security.error();

    GeneticSettings settings = request.settings;
    // The security's TipoTSPr overrides the request, so the requested limits are read as that
    // type's genes. Validation comes after this override so it checks the right gene count.
    settings.rsiRoc = security->TipoTSPr;
    settings.simulation.commissions = {security->TSCommissInFisse, security->TSCommissInPerc,
                                       security->TSCommissOutFisse, security->TSCommissOutPerc};
    if (auto valid = validateSettings(settings); !valid) return valid.error();

    auto series = loadCloses(db, request.rn, base::toDaySerial(request.from), base::toDaySerial(request.to));
    if (!series) return series.error();
    // An empty range and a first close of 0 are both refused before any log file is created.
    if (series->closes.empty() || series->closes.front() == 0.0f)
        return makeError("Nessuna quotazione del Titolo tra la Data Iniziale e la Data Finale (o la prima chiusura "
                         "è 0): nessuna elaborazione.");

    OptimiserOutcome outcome;
    outcome.firstDay = series->days.front();
    outcome.lastDay = series->days.back();
    outcome.description = runDescription(outcome.firstDay, outcome.lastDay, settings);
    const QDateTime started = clock();
    // Every stored row gets the day the run started, whichever generation produced it.
    const std::int64_t runDay = base::toDaySerial(started.date());
    const int nvars = settings.nvars();

    // The log, named after the security (made fit for a file name) and the minute of the start.
    Log log(QDir(request.programDir).filePath("LogGenetico/" + base::CleanFileName(security->name) + "_" +
                                              started.toString("yyyyMMdd_hh-mm") + ".log"));
    // Empty when the log could not be opened.
    outcome.logPath = log.path();
    log.line(kDashes);
    log.line("Kalviren  Version " + QString::number(app::kMajorVersion) + "." + QString::number(KALVIREN_VERSION_MINOR));
    log.line("Algoritmo Genetico per l'Ottimizzazione dei Parametri del Trading System di Kalviren");
    log.line(kDashes);
    log.line();
    log.line("Paniere: " + security->group);
    log.line("Titolo: " + security->name);
    log.line("Data Inizio: " + base::dateText(request.from));
    log.line("Data Fine: " + base::dateText(request.to));
    log.line("Capitale Iniziale: " + plain(settings.simulation.capital));
    log.line();
    const auto limits = [&](int j) {
        return plain(settings.lower[static_cast<std::size_t>(j)]) + " - " + plain(settings.upper[static_cast<std::size_t>(j)]);
    };
    if (settings.rsiRoc) {
        log.line("Sistema basato su RSI/ROC:");
        log.line(" - Limiti Base RSI: " + limits(0));
        log.line(" - Limiti Soglia RSI: " + limits(1));
        log.line(" - Limiti Base ROC: " + limits(2));
        log.line(" - Limiti MM ROC: " + limits(3));
    } else {
        log.line("Sistema basato su due Medie Mobili:");
        log.line(" - Limiti MM1: " + limits(0));
        log.line(" - Limiti MM2: " + limits(1));
    }
    log.line();
    const QString begin = "Inizio Elaborazione   [" + logDateText(started) + "]";
    log.line(begin);
    list(begin);
    log.line();
    log.line();
    log.line("Impostazioni Algoritmo Genetico:   [" + started.toString("dd/MM/yyyy  hh:mm:ss") + "]");
    log.line("POPSIZE:  " + QString::number(settings.popSize));
    log.line("MAXGENS:  " + QString::number(settings.maxGens));
    log.line("NVARS:  " + QString::number(nvars));
    log.line("PXOVER:  " + plain(settings.pxover));
    log.line("PMUTATION:  " + plain(settings.pmutation));
    log.line();
    // The log header is in English and the list header in Italian; each header matches the report
    // line format it introduces below.
    log.line("generation     best                        average                     standard");
    log.line("number         value                       fitness                     deviation");
    list("numero    valore      fitness    deviazione");
    list("gener.     migliore     media     standard");

    // Storage: one transaction per generation, a duplicate key is not an error (the row is not
    // added), a failing write is noted and the run goes on.
    GeneticCallbacks callbacks;
    callbacks.stop = request.stop;
    // One transaction per generation. INSERT OR IGNORE leaves a duplicate key unadded, and then
    // changes() adds 0, so storedRows counts only new rows. A failed transaction becomes a warning
    // and the run continues.
    callbacks.candidates = [&](int generation, std::span<const Candidate> candidates) {
        if (candidates.empty()) return;
        auto written = store::inTransaction(db, "DatiGenetico", [&]() -> int {
            store::Statement insert(
                db,
                "INSERT OR IGNORE INTO DatiGenetico (RNTitolo, TipoTSPr, DataElaborazione, Descrizione, Iterazione, "
                "Fitness, TSPrGGBaseRSI, TSPrSogliaRSI, TSPrGGBaseROC, TSPrGGMediaMROC, TSPrGGMediaM1, TSPrGGMediaM2) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
            int added = 0;
            for (const Candidate& c : candidates) {
                insert.reset();
                // The threshold is widened to double for binding. The unused system's fields are
                // bound with whatever defaults SystemParams gives them.
                insert.bindAll(request.rn, settings.rsiRoc, runDay, outcome.description, generation, c.fitness,
                               c.params.baseRSI, static_cast<double>(c.params.sogliaRSI), c.params.baseROC,
                               c.params.mediaROC, c.params.mediaM1, c.params.mediaM2);
                insert.execute();
                added += db.changes();
            }
            return added;
        });
        if (written) outcome.storedRows += *written;
        else outcome.warnings << QString::fromStdString(written.error().message);
    };
    callbacks.report = [&](const GenerationReport& r) {
        const QString time = clock().toString("hh:mm:ss");
        const QString genes = roundedGenes(r.eliteGenes, nvars);
        // The list line pads the generation to three digits ("007") and shows one decimal. The log
        // line below keeps full precision.
        list(QString("%1").arg(r.generation, 3, 10, QChar('0')) + QString(9, ' ') + store::formatNumber(r.best, 1, false) +
             QString(5, ' ') + store::formatNumber(r.mean, 1, false) + QString(5, ' ') +
             store::formatNumber(r.deviation, 1, false) + QString(8, ' ') + "(" + genes + ")       [" + time + "]");
        log.line(QString::number(r.generation) + "              " + plain(r.best) + "              " + plain(r.mean) +
                 "              " + plain(r.deviation) + "   (" + genes + ")       [" + time + "]");
        if (request.progress) request.progress(r);
    };

    IndicatorCache cache(series->closes);
    // Without a generator in the request, a copy of this seed-1 engine is captured, so each such
    // call to Optimise repeats the same draws. The lambda is mutable so it can advance its own
    // copy.
    const UniformRandom seeded(1);
    std::function<double()> uniform = request.uniform;
    if (!uniform) uniform = [engine = seeded]() mutable { return engine(); };
    outcome.genetic = runGenetic(cache, settings, uniform, callbacks);
    outcome.best = paramsOf(outcome.genetic.best, settings.rsiRoc);

    // A stopped run adds an interruption line but still writes the full summary with the elite
    // found so far.
    if (outcome.genetic.stopped) {
        const QString stopped = "Interruzione Elaborazione   [" + logDateText(clock()) + "]";
        log.line();
        log.line(stopped);
        list(stopped);
        log.line();
    }
    const QString genes = roundedGenes(outcome.genetic.best.genes, nvars);
    log.line();
    log.line("Simulation completed");
    list("Simulation completed");
    log.line("Best member: ");
    list("Best fitness = " + plain(outcome.genetic.best.fitness) + "    Best member:  (" + genes + ")");
    for (int j = 0; j < nvars; ++j) {
        const double gene = outcome.genetic.best.genes[static_cast<std::size_t>(j)];
        // Each gene is shown raw and then rounded, for example "Var(0) = 12.8       [13]".
        log.line("Var(" + QString::number(j) + ") = " + plain(gene) + "       [" + plain(roundHalfEven(gene)) + "]");
    }
    log.line();
    log.line("Best fitness = " + plain(outcome.genetic.best.fitness));
    log.line("Success");
    const QString end = "Fine Elaborazione   [" + logDateText(clock()) + "]";
    log.line(end);
    list(end);
    log.line(kDashes);
    return outcome;
}

// Parameters that sum to 0 are refused before the dates are even checked. The trade list and the
// statistics after it are built from one simulate() call that fills `detail`.
Result<Evaluation> EvaluateParameters(store::Database& db, std::int32_t rn, QDate from, QDate to,
                                      const SystemParams& params, const SimulationOptions& options,
                                      const std::function<QDateTime()>& clock) {
    const auto now = [&] { return clock ? clock() : QDateTime::currentDateTime(); };
    const double sum = params.rsiRoc ? params.baseRSI + static_cast<double>(params.sogliaRSI) + params.baseROC + params.mediaROC
                                     : params.mediaM1 + params.mediaM2;
    if (sum == 0) return makeError(kParametriNulli);
    if (!from.isValid() || !to.isValid()) return makeError("Data Iniziale o Data Finale non valida.");
    if (from > to) return makeError("La Data Iniziale è successiva alla Data Finale.");
    if (!(options.capital > 0) || !std::isfinite(options.capital))
        return makeError("Il Capitale Iniziale deve essere un numero maggiore di 0.");
    auto series = loadCloses(db, rn, base::toDaySerial(from), base::toDaySerial(to));
    if (!series) return series.error();
    if (series->closes.empty() || series->closes.front() == 0.0f)
        return makeError("Nessuna quotazione del Titolo tra la Data Iniziale e la Data Finale (o la prima chiusura "
                         "è 0): nessuna elaborazione.");
    Evaluation e;
    e.lines << "Inizio Elaborazione   [" + logDateText(now()) + "]";
    // Trade lines and the per-trade statistics appear only without cumulative equity.
    const bool tradeList = !options.cumulative;
    if (tradeList) e.lines << "Operaz.        Data              Rendimento %";
    IndicatorCache cache(series->closes);
    Scratch scratch;
    SimulationDetail detail;
    e.fitness = simulate(cache, params, options, scratch, &detail);
    if (tradeList) {
        // t.bar indexes the loaded closes, so it picks the matching day from the parallel days
        // vector.
        for (const ClosedTrade& t : detail.trades) e.lines << tradeLine(t, series->days[t.bar]);
    }
    e.lines << tradeStatistics(e.fitness, options, detail, series->closes.size());
    e.lines << "Simulazione completata";
    e.lines << "Fine elaborazione   [" + logDateText(now()) + "]";
    return e;
}

// The number column is padded or cut to 15 characters. For example, trade 7 becomes " 7" followed
// by 13 spaces.
QString tradeLine(const ClosedTrade& trade, std::int64_t day) {
    QString number = " " + QString::number(trade.number);
    number = number.leftJustified(15, ' ', true);
    return number + base::shortDateText(base::fromDaySerial(day)) + QString(10, ' ') +
           store::formatNumber(trade.returnPercent, 2, false);
}

QStringList tradeStatistics(double fitness, const SimulationOptions& options, const SimulationDetail& detail,
                            std::size_t bars) {
    QStringList lines;
    // fitness is compared with the starting capital. For example, capital 10000 and fitness 11250
    // give 12.50. Cumulative mode stops after this line.
    lines << "Percentuale Totale di Rendimento:  " + store::formatNumber(fitness / options.capital * 100.0 - 100.0, 2, false);
    if (options.cumulative) return lines;
    int positives = 0, negatives = 0;
    double positiveSum = 0, negativeSum = 0;
    for (const ClosedTrade& t : detail.trades) {
        if (t.positive) ++positives, positiveSum += t.returnPercent;
        else ++negatives, negativeSum += t.returnPercent;
    }
    const double meanPositive = positives > 0 ? positiveSum / positives : 0.0;
    // A nonzero sum of losses implies at least one losing trade, so this division never divides by
    // 0.
    const double meanNegative = negativeSum != 0.0 ? negativeSum / negatives : 0.0;
    lines << "Numero Operazioni Positive:  " + QString::number(positives) + "    Media Rendimenti:  " +
                 store::formatNumber(meanPositive, 2, false) + " %";
    lines << "Numero Operazioni Negative:  " + QString::number(negatives) + "    Media Rendimenti:  " +
                 store::formatNumber(meanNegative, 2, false) + " %";
    // Without a losing trade (or with losses that average 0) the ratio has no divisor: shown as 0.
    const double ratio = negatives > 0 && meanNegative != 0.0
                             ? (static_cast<double>(positives) / negatives) * (std::abs(meanPositive) / std::abs(meanNegative))
                             : 0.0;
    lines << "Rapporto Gain/Loss totale G/L:  " + store::formatNumber(ratio, 2, false);
    // With both kinds present, the share equals 100·p / (p + n): for 6 and 3 that is 66.67. With
    // no trades at all it stays 50.
    double share = 50;
    if (positives > 0 && negatives == 0) share = 100;
    else if (positives == 0 && negatives > 0) share = 0;
    else if (positives > 0) share = 100.0 - 100.0 / (1.0 + static_cast<double>(positives) / negatives);
    lines << "Percentuale Operazioni Positive:  " + store::formatNumber(share, 2, false) + " %";
    double liquidity = 0;
    // Long-short mode always shows 0. Otherwise, for example, 100 bars in the market out of 250
    // give 100 - 100 / 2.5 = 60.
    if (!options.longShort)
        liquidity = detail.barsInMarket == 0 || bars == 0
                        ? 100.0
                        : 100.0 - detail.barsInMarket / (static_cast<double>(bars) / 100.0);
    lines << QString::fromUtf8("Percentuale Periodo di Liquidità:  ") + store::formatNumber(liquidity, 2, false) + " %";
    return lines;
}

// Reads the whole security record, replaces the four commission fields, and writes back only those
// four fields.
Result<void> writeCommissions(store::Database& db, std::int32_t rn, const Commissions& c) {
    auto record = store::readSecurityRecord(db, rn);
    if (!record) return record.error();
    record->TSCommissInFisse = c.inFisse;
    record->TSCommissInPerc = c.inPerc;
    record->TSCommissOutFisse = c.outFisse;
    record->TSCommissOutPerc = c.outPerc;
    return store::writeSecurityFields(db, rn, *record,
                                      {"TSCommissInFisse", "TSCommissInPerc", "TSCommissOutFisse", "TSCommissOutPerc"});
}

}  // namespace kalviren::optimiser
