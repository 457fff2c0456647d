#pragma once
// The optimiser's trading simulation: the fitness of one parameter set of the primary system is the
// final capital of trading the closes with it. The indicators start fresh at the first close, the
// first bar that may trade is the one after the largest period, and the optimiser keeps its own
// capital accounting (not the chart's equity line). Called by the genetic run (one evaluation per
// member, from several threads), by the single evaluation and by kalviren-cli.
//
// Worked example, averages 1 and 2 over the closes 12 12 12 8 10 13 11, capital 3000, no
// commissions (each side still pays the minimum of 2): the fast average crosses above at 10 (buy
// 2998/10 = 299.8 shares) and below at 11. Cumulative: 299.8 * 11 - 2 = 3295.8. Simplified:
// 3000 + 299.8 * (11 - 10) = 3299.8.
//
// The closes are owned by an IndicatorCache, which also keeps the RSI, the ROC and the averages of
// the close for every period a run can ask for, computed once; a Scratch per thread holds the one
// series that depends on two periods (the ROC's average), so an evaluation allocates nothing.

#include "analysis/workspace.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kalviren::optimiser {

// x rounded to the nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2), whatever the floating-point environment.
double roundHalfEven(double x);

// The parameters of the primary system as the simulation takes them (whole periods).
struct SystemParams {
    bool rsiRoc = true;  // TipoTSPr: combined RSI/ROC system, else crossing of two averages
    int baseRSI = 0;
    float sogliaRSI = 0;
    int baseROC = 0;
    int mediaROC = 0;
    int mediaM1 = 0;
    int mediaM2 = 0;
};

struct Commissions {
    float inFisse = 0;  // TSCommissInFisse, money
    float inPerc = 0;   // TSCommissInPerc, percent
    float outFisse = 0;
    float outPerc = 0;
};

struct SimulationOptions {
    double capital = 3000;    // K0, above 0
    bool cumulative = false;  // capital carried from trade to trade; else every trade opens with K0
    bool longShort = false;   // an exit also opens a short position
    Commissions commissions;
};

// One closed trade, for the trade list of a single evaluation.
struct ClosedTrade {
    int number = 0;          // 1, 2, ...
    std::size_t bar = 0;     // index of the closing bar
    bool isLong = true;
    double value = 0;        // closing value (price * quantity less the exit costs)
    double returnPercent = 0;
    bool positive = false;
};

// What a simulation gives besides its fitness (only when asked for).
struct SimulationDetail {
    std::vector<ClosedTrade> trades;
    int barsInMarket = 0;  // entry, held and exit bars of every long (long-only mode)
};

class IndicatorCache {
public:
    // Takes a copy of the closes (oldest first).
    explicit IndicatorCache(std::span<const float> closes);

    // Computes, once, the series of every period from `lowest` to `highest` (both rounded to whole
    // periods beforehand) of the kind that parameter reads; later calls only add what is missing.
    // Not to be called while simulations run on other threads.
    void prepareRsi(int lowest, int highest);
    void prepareRoc(int lowest, int highest);
    void prepareAverage(int lowest, int highest);  // seeded 64-bit averages of the close

    std::span<const float> closes() const { return m_closes; }
    std::size_t size() const { return m_closes.size(); }

    // The prepared series of a period; empty when it was not prepared.
    std::span<const float> rsi(int period) const { return find(m_rsi, period); }
    std::span<const float> roc(int period) const { return find(m_roc, period); }
    std::span<const float> average(int period) const { return find(m_average, period); }

private:
    static std::span<const float> find(const std::vector<std::vector<float>>& table, int period);
    void prepare(std::vector<std::vector<float>>& table, int lowest, int highest, int kind);

    std::vector<float> m_closes;
    // Indexed by period; an empty vector: not prepared. Periods above the last bar that can trade
    // are never needed (no bar trades then) and are not kept.
    std::vector<std::vector<float>> m_rsi, m_roc, m_average;
};

// Per-thread buffers of a simulation; sized at the first use, reused after.
struct Scratch {
    std::vector<float> a, b, c;
    analysis::Workspace workspace;
};

// The fitness of `params` over the cache's closes: the final capital in cumulative mode (K0 when
// nothing was traded), K0 + Q0 * points in simplified mode. Periods that the cache did not prepare
// are computed into the scratch. A period below 1 never trades (fitness K0).
double simulate(const IndicatorCache& cache, const SystemParams& params, const SimulationOptions& options,
                Scratch& scratch, SimulationDetail* detail = nullptr);

}  // namespace kalviren::optimiser
