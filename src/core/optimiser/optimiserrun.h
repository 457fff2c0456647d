#pragma once
// A genetic run of one security as the optimiser window and kalviren-cli start it: loads the closes
// of the date range, runs the algorithm (genetic.h), stores the offered members in DatiGenetico one
// transaction per generation, writes the run log into "LogGenetico/" of the program folder and the
// report lines for the window's list. Also the single evaluation of one parameter set with its
// trade list and statistics, and the write-back of the commission boxes.
//
// The stored parameters are the rounded values that were simulated, so that a rerun on the same
// day with the same settings (same description) meets the unique key "kunico" and adds nothing.

#include "base/result.h"
#include "optimiser/genetic.h"
#include "optimiser/simulation.h"
#include "store/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace kalviren::optimiser {

// The closes of a security between two days (serials, both included), oldest first.
struct LoadedSeries {
    std::vector<std::int64_t> days;
    std::vector<float> closes;
};
Result<LoadedSeries> loadCloses(store::Database& db, std::int32_t rn, std::int64_t fromDay, std::int64_t toDay);

// The run description: "01/02/03-28/12/06 Pop.=100 Gen.=50 P.C.=0.8 P.M.=0.01 Cap.=3000 Eq.L.=S".
QString runDescription(std::int64_t firstDay, std::int64_t lastDay, const GeneticSettings& settings);

// A date as the log's brackets show it, in Italian: "domenica, dic 13 2026  16:30:05".
QString logDateText(const QDateTime& when);

struct OptimiserRequest {
    std::int32_t rn = 0;         // the security; its TipoTSPr and commissions are read here
    QDate from, to;              // the date range
    GeneticSettings settings;    // rsiRoc and simulation.commissions are taken from the security
    QString programDir;          // with a trailing "/"; the log goes into its "LogGenetico/"
    std::function<QDateTime()> clock;          // empty: the system clock
    std::function<double()> uniform;           // empty: UniformRandom(1)
    const std::atomic<bool>* stop = nullptr;
    std::function<void(const QString&)> listLine;            // the window's report list
    std::function<void(const GenerationReport&)> progress;   // once per generation
};

struct OptimiserOutcome {
    GeneticOutcome genetic;
    SystemParams best;           // the elite's genes rounded
    QString description;
    std::int64_t firstDay = 0, lastDay = 0;  // of the loaded series
    int storedRows = 0;          // rows added to DatiGenetico
    QString logPath;             // empty when no log could be written
    QStringList warnings;        // storing failures (the run goes on without them)
};

// Refused with an Italian message: settings that validateSettings refuses, a security that does not
// exist, no close in the range or a first close of 0.
Result<OptimiserOutcome> Optimise(store::Database& db, const OptimiserRequest& request);

// The single evaluation of one parameter set (the window's "calc"): the series of the range, the
// parameters as given (the two averages are not exchanged), the report lines: start, in simplified
// mode the heading and one line per closed trade, the statistics, "Simulazione completata" and the
// end. Nothing is stored and no log is written. Refused: parameters that add up to 0 (the window's
// "Parametri nulli !!!  Reinserire per poter calcolare la Fitness."), bad dates, a capital of 0 or
// less, no close in the range.
inline constexpr char kParametriNulli[] = "Parametri nulli !!!  Reinserire per poter calcolare la Fitness.";
struct Evaluation {
    double fitness = 0;
    QStringList lines;
};
Result<Evaluation> EvaluateParameters(store::Database& db, std::int32_t rn, QDate from, QDate to,
                                      const SystemParams& params, const SimulationOptions& options,
                                      const std::function<QDateTime()>& clock = {});

// The trade statistics of a simplified-mode single evaluation, as the report list shows them
// (long-and-short and cumulative runs give only the first line).
QStringList tradeStatistics(double fitness, const SimulationOptions& options, const SimulationDetail& detail,
                            std::size_t bars);
// The trade list line of one closed trade: number, date "dd/mm/yy", return "0.00".
QString tradeLine(const ClosedTrade& trade, std::int64_t day);

// Writes the four commission values into the security's record (TSCommissInFisse, TSCommissInPerc,
// TSCommissOutFisse, TSCommissOutPerc).
Result<void> writeCommissions(store::Database& db, std::int32_t rn, const Commissions& commissions);

}  // namespace kalviren::optimiser
