// The genetic algorithm: the exchange and rounding of the averages' genes, a seeded run that gives
// the same members with one thread and with two, the stop request, and the settings it refuses.

#include "optimiser/genetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

namespace kalviren::optimiser {
namespace {

// Closes start at 50 and take normally distributed steps, floored at 1 so no close is zero or
// negative. The seed makes each walk repeatable.
std::vector<float> randomWalk(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::vector<float> closes{50};
    while (closes.size() < n) closes.push_back(std::max(1.0f, closes.back() + step(engine)));
    return closes;
}

TEST(Genetic, AveragesGenesAreExchangedThenRounded) {
    // Limits 1..101: draws 0.563 and 0.118 make the genes 57.3 and 12.8 of member 0.
    std::deque<double> draws = {0.563, 0.118, 0.2, 0.3};
    // Hands out the listed draws in order, then 0.5 for every later call, so the first two genes
    // of member 0 are fixed by the test.
    const std::function<double()> uniform = [&] {
        const double d = draws.empty() ? 0.5 : draws.front();
        if (!draws.empty()) draws.pop_front();
        return d;
    };
    GeneticSettings s;
    s.rsiRoc = false;
    s.popSize = 2;
    // With no generations only the initial population is evaluated, which the outcome reports as 0
    // generations and 2 evaluations, one per member.
    s.maxGens = 0;
    s.lower = {1, 1, 0, 0};
    s.upper = {101, 101, 0, 0};
    IndicatorCache cache(randomWalk(300, 3));
    std::vector<Candidate> offered;
    GeneticCallbacks callbacks;
    // The callback receives the members offered for a generation; with maxGens 0 the last call is
    // the only one that matters.
    callbacks.candidates = [&](int, std::span<const Candidate> c) { offered.assign(c.begin(), c.end()); };
    const GeneticOutcome outcome = runGenetic(cache, s, uniform, callbacks);
    ASSERT_FALSE(offered.empty());  // the first member with a positive fitness is always offered
    // The genes 57.3 and 12.8 come out as 13 and 57: the shorter period moved to mediaM1 and each
    // was then rounded.
    EXPECT_EQ(offered[0].params.mediaM1, 13);
    EXPECT_EQ(offered[0].params.mediaM2, 57);
    EXPECT_EQ(outcome.generations, 0);
    EXPECT_EQ(outcome.evaluations, 2);
}

// Everything a run hands out through its callbacks, plus its outcome, kept so that two runs can be
// compared field by field.
struct Trace {
    std::vector<Candidate> candidates;
    std::vector<GenerationReport> reports;
    GeneticOutcome outcome;
};

// The data, the seed 42 and every setting are fixed, so runs differ only in the thread count. The
// caller ties cumulative to rsiRoc, so both simulation modes are covered.
Trace seededRun(bool rsiRoc, bool cumulative, int threads) {
    GeneticSettings s;
    s.rsiRoc = rsiRoc;
    setDefaultLimits(s);
    s.popSize = 24;
    s.maxGens = 12;
    s.pmutation = 0.05;
    s.simulation.cumulative = cumulative;
    s.simulation.commissions = {2, 0.1f, 2, 0.1f};
    s.threads = threads;
    IndicatorCache cache(randomWalk(600, 11));
    UniformRandom random(42);
    const std::function<double()> uniform = [&] { return random(); };
    Trace trace;
    GeneticCallbacks callbacks;
    callbacks.candidates = [&](int, std::span<const Candidate> c) {
        trace.candidates.insert(trace.candidates.end(), c.begin(), c.end());
    };
    callbacks.report = [&](const GenerationReport& r) { trace.reports.push_back(r); };
    trace.outcome = runGenetic(cache, s, uniform, callbacks);
    return trace;
}

// Fitness and report values are compared exactly, not within a tolerance, so spreading evaluations
// over two threads must not change a single bit. A second one-thread run checks that the seed
// alone fixes the result.
TEST(Genetic, SeededRunIsTheSameWithOneOrTwoThreads) {
    for (const bool rsiRoc : {true, false}) {
        const Trace one = seededRun(rsiRoc, rsiRoc, 1);
        const Trace two = seededRun(rsiRoc, rsiRoc, 2);
        const Trace again = seededRun(rsiRoc, rsiRoc, 1);
        // maxGens is 12, so twelve generation reports are expected.
        ASSERT_EQ(one.reports.size(), 12u);
        ASSERT_EQ(one.candidates.size(), two.candidates.size()) << rsiRoc;
        for (std::size_t i = 0; i < one.candidates.size(); ++i) {
            EXPECT_EQ(one.candidates[i].fitness, two.candidates[i].fitness);
            EXPECT_EQ(one.candidates[i].generation, two.candidates[i].generation);
            EXPECT_EQ(one.candidates[i].params.mediaM2, two.candidates[i].params.mediaM2);
            EXPECT_EQ(one.candidates[i].params.baseRSI, two.candidates[i].params.baseRSI);
        }
        for (std::size_t g = 0; g < one.reports.size(); ++g) {
            EXPECT_EQ(one.reports[g].mean, two.reports[g].mean);
            EXPECT_EQ(one.reports[g].deviation, two.reports[g].deviation);
            EXPECT_GE(one.reports[g].deviation, 0.0);
        }
        EXPECT_EQ(one.outcome.best.genes, two.outcome.best.genes);
        EXPECT_EQ(one.outcome.best.fitness, two.outcome.best.fitness);
        EXPECT_EQ(one.outcome.best.fitness, again.outcome.best.fitness);
        // The elite never gets worse, and is at least the best fitness ever evaluated.
        for (std::size_t g = 1; g < one.reports.size(); ++g) EXPECT_GE(one.reports[g].best, one.reports[g - 1].best);
        // The outcome's best must match or beat every candidate ever offered; the start of 0 lies
        // below any positive fitness.
        double bestOffered = 0;
        for (const Candidate& c : one.candidates) bestOffered = std::max(bestOffered, c.fitness);
        EXPECT_GE(one.outcome.best.fitness, bestOffered);
        // Genes stay inside their limits, and the averages' first period is never the longer.
        GeneticSettings limits;
        limits.rsiRoc = rsiRoc;
        setDefaultLimits(limits);
        for (int j = 0; j < limits.nvars(); ++j) {
            const auto u = static_cast<std::size_t>(j);
            EXPECT_GE(one.outcome.best.genes[u], limits.lower[u]);
            EXPECT_LE(one.outcome.best.genes[u], limits.upper[u]);
        }
        // Only in averages mode is the first period checked against the second.
        if (!rsiRoc) {
            for (const Candidate& c : one.candidates) EXPECT_LE(c.params.mediaM1, c.params.mediaM2);
        }
    }
}

TEST(Genetic, StopEndsAfterTheCurrentGeneration) {
    GeneticSettings s;
    setDefaultLimits(s);
    s.popSize = 10;
    s.maxGens = 50;
    IndicatorCache cache(randomWalk(300, 5));
    UniformRandom random(3);
    const std::function<double()> uniform = [&] { return random(); };
    std::atomic<bool> stop{false};
    GeneticCallbacks callbacks;
    callbacks.stop = &stop;
    int evaluatedGenerations = 0;
    callbacks.candidates = [&](int generation, std::span<const Candidate>) { evaluatedGenerations = generation + 1; };
    callbacks.report = [&](const GenerationReport& r) {
        // The flag is raised from the report of generation 3, so that generation finishes and no
        // fourth one starts; the outcome counts 3 generations.
        if (r.generation == 3) stop = true;
    };
    const GeneticOutcome outcome = runGenetic(cache, s, uniform, callbacks);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.generations, 3);
    EXPECT_EQ(evaluatedGenerations, 4);  // the initial one and 1..3
    // Four evaluated generations of 10 members each give 40 evaluations.
    EXPECT_EQ(outcome.evaluations, 40);
    EXPECT_GT(outcome.best.fitness, 0.0);
}

// Each case breaks one field of otherwise valid default settings, and the refusal must name that
// field. A NaN mutation probability is refused like an out-of-range one.
TEST(Genetic, RefusedSettings) {
    const struct {
        const char* name;
        std::function<void(GeneticSettings&)> change;
        const char* message;
    } cases[] = {
        {"population of 1", [](GeneticSettings& s) { s.popSize = 1; }, "Numero di Individui"},
        {"negative generations", [](GeneticSettings& s) { s.maxGens = -1; }, "Numero di Generazioni"},
        {"crossover above 1", [](GeneticSettings& s) { s.pxover = 1.5; }, "Crossover"},
        {"mutation NaN", [](GeneticSettings& s) { s.pmutation = std::nan(""); }, "Mutazione"},
        {"capital 0", [](GeneticSettings& s) { s.simulation.capital = 0; }, "Capitale Iniziale"},
        {"capital below 0", [](GeneticSettings& s) { s.simulation.capital = -10; }, "Capitale Iniziale"},
        {"limits crossed", [](GeneticSettings& s) { s.lower[0] = 50, s.upper[0] = 20; }, "Base dell'RSI"},
        {"period below 1", [](GeneticSettings& s) { s.lower[2] = 0; }, "Base del ROC"},
        {"threshold above 100", [](GeneticSettings& s) { s.upper[1] = 120; }, "Soglia"},
        {"threads 0", [](GeneticSettings& s) { s.threads = 0; }, "thread"},
    };
    GeneticSettings good;
    setDefaultLimits(good);
    EXPECT_TRUE(validateSettings(good).ok());
    for (const auto& c : cases) {
        GeneticSettings s = good;
        c.change(s);
        const auto r = validateSettings(s);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.name << ": " << r.error().message;
    }
    // In averages mode the defaults pass, but an upper limit of 40000 on the second gene is
    // refused.
    GeneticSettings averages;
    averages.rsiRoc = false;
    setDefaultLimits(averages);
    EXPECT_TRUE(validateSettings(averages).ok());
    averages.upper[1] = 40000;
    EXPECT_FALSE(validateSettings(averages).ok());
}

}  // namespace
}  // namespace kalviren::optimiser
