#pragma once
// The genetic algorithm that searches the primary system's parameters of one security: a population
// of real-valued genes plus an elite slot with the best member found so far; roulette-wheel
// selection, one-point crossover, uniform re-draw mutation and the elitist step, generation after
// generation. No database and no file here: the caller (optimiserrun.h) stores the members it is
// offered and writes the reports.
//
// All draws come from the one generator the caller passes, on the calling thread; only the
// evaluations of a generation's members run on several threads. So a seed gives the same run,
// draw for draw and member for member, with 1 thread or many.
//
// Genes are rounded (a half to the even neighbour) wherever a parameter is needed: genes 57.3 and
// 12.8 of the averages' system are first exchanged in the member (the first average is never the
// longer), then give the periods 13 and 57.

#include "base/result.h"
#include "optimiser/simulation.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace kalviren::optimiser {

inline constexpr int kMaxGenes = 4;

struct GeneticSettings {
    int popSize = 100;       // POPSIZE, at least 2
    int maxGens = 50;        // MAXGENS, generations after the initial one
    double pxover = 0.8;     // PXOVER, crossover probability
    double pmutation = 0.01; // PMUTATION, per-gene mutation probability
    bool rsiRoc = true;      // the security's TipoTSPr: 4 genes (RSI base and threshold, ROC base and
                             // average) or 2 (the two averages)
    std::array<double, kMaxGenes> lower{}, upper{};  // limits of each gene
    SimulationOptions simulation;
    int threads = 1;         // evaluation threads

    int nvars() const { return rsiRoc ? 4 : 2; }
};

// The default limits of the type: RSI base 5-100, threshold 40-90, ROC base 10-100, its average
// 5-200; the two averages 1-60 and 1-300.
void setDefaultLimits(GeneticSettings& settings);

// An Italian message for settings that cannot run: population below 2 or above 32767, generations
// below 0 or above 32767, probabilities outside 0-1, capital of 0 or less, a lower limit above its
// upper, a period limit below 1 or above 32767, a threshold limit outside 0-100, threads below 1.
Result<void> validateSettings(const GeneticSettings& settings);

struct Member {
    std::array<double, kMaxGenes> genes{};
    double fitness = 0;
    double relative = 0;
    double cumulative = 0;
};

// The parameters a member's genes give: each gene rounded half to even.
SystemParams paramsOf(const Member& member, bool rsiRoc);

// The statistics of one generation, as its report line shows them.
struct GenerationReport {
    int generation = 0;
    double best = 0;       // the elite slot's fitness
    double mean = 0;
    double deviation = 0;  // sample standard deviation of the members' fitness
    std::array<double, kMaxGenes> eliteGenes{};
};

// A member offered for storage: its fitness came within nine tenths of the run's reference.
struct Candidate {
    int generation = 0;  // 0 for the initial population
    double fitness = 0;
    SystemParams params;  // the rounded values that were simulated
};

struct GeneticCallbacks {
    // Once per evaluated generation (the initial one included), with its candidates in member order.
    std::function<void(int generation, std::span<const Candidate>)> candidates;
    // Once per generation after the initial one, at the report step.
    std::function<void(const GenerationReport&)> report;
    // Seen before each generation: a run asked to stop ends after the generation it is in.
    const std::atomic<bool>* stop = nullptr;
};

struct GeneticOutcome {
    Member best;           // the elite slot at the end
    int generations = 0;   // generations run after the initial one
    bool stopped = false;
    std::int64_t evaluations = 0;
};

// Uniform draws in [0, 1) from a 64-bit Mersenne twister with a fixed seed; the same on every
// machine (53 bits of one draw, no library distribution).
class UniformRandom {
public:
    explicit UniformRandom(std::uint64_t seed = 1) : m_engine(seed) {}
    double operator()() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 m_engine;
};

// Runs the algorithm over the cache's closes (the cache is prepared here for the limits' periods).
// `uniform` gives the draws in [0, 1). The settings must have passed validateSettings.
GeneticOutcome runGenetic(IndicatorCache& cache, const GeneticSettings& settings,
                          const std::function<double()>& uniform, const GeneticCallbacks& callbacks = {});

}  // namespace kalviren::optimiser
