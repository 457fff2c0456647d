// The genetic algorithm: population, selection, crossover, mutation, elitism; the members of a
// generation are evaluated on several threads.

#include "optimiser/genetic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace kalviren::optimiser {

void setDefaultLimits(GeneticSettings& s) {
    if (s.rsiRoc) {
        s.lower = {5, 40, 10, 5};
        s.upper = {100, 90, 100, 200};
    } else {
        s.lower = {1, 1, 0, 0};
        s.upper = {60, 300, 0, 0};
    }
}

// Checks run in a fixed order and only the first failing one is reported. Each range test is
// written as a negation so that a NaN probability or capital fails as well.
Result<void> validateSettings(const GeneticSettings& s) {
    if (s.popSize < 2 || s.popSize > 32767)
        return makeError("Il Numero di Individui deve essere un numero intero da 2 a 32767.");
    if (s.maxGens < 0 || s.maxGens > 32767)
        return makeError("Il Numero di Generazioni deve essere un numero intero da 0 a 32767.");
    if (!(s.pxover >= 0 && s.pxover <= 1))
        return makeError("La Probabilità di Crossover deve essere un numero da 0 a 1.");
    if (!(s.pmutation >= 0 && s.pmutation <= 1))
        return makeError("La Probabilità di Mutazione deve essere un numero da 0 a 1.");
    // A NaN capital fails the first test and an infinite one fails the second.
    if (!(s.simulation.capital > 0) || !std::isfinite(s.simulation.capital))
        return makeError("Il Capitale Iniziale deve essere un numero maggiore di 0.");
    if (s.threads < 1) return makeError("Il numero di thread deve essere almeno 1.");
    static const char* const kRsiRocNames[] = {"Base dell'RSI", "Livello di Soglia dell'RSI", "Base del ROC",
                                               "Giorni Media Mobile ROC"};
    static const char* const kAverageNames[] = {"Giorni Media Mobile 1", "Giorni Media Mobile 2"};
    // In the RSI/ROC system gene 1 is the threshold, limited to 0-100; every other gene is a
    // period, limited to 1-32767. For example, lower {5, 40, 10, 5} with upper {100, 90, 100, 200}
    // passes, but a threshold upper limit of 120 is refused. Equal limits are allowed and fix that
    // gene.
    for (int j = 0; j < s.nvars(); ++j) {
        const auto u = static_cast<std::size_t>(j);
        const std::string name = s.rsiRoc ? kRsiRocNames[u] : kAverageNames[u];
        const bool threshold = s.rsiRoc && j == 1;
        const double lo = s.lower[u], hi = s.upper[u];
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
            return makeError("Limiti di \"" + name + "\": il limite inferiore supera quello superiore.");
        if (threshold ? (lo < 0 || hi > 100) : (lo < 1 || hi > 32767))
            return makeError("Limiti di \"" + name + "\": " +
                             (threshold ? std::string("devono essere numeri da 0 a 100.")
                                        : std::string("devono essere numeri da 1 a 32767.")));
    }
    return {};
}

// The threshold stays a float after rounding, while the periods become ints; the other system's
// fields keep SystemParams' defaults. For example, genes {20.5, 55.5, 14.2, 9.7} give base RSI 20,
// threshold 56, ROC base 14 and ROC average 10.
SystemParams paramsOf(const Member& m, bool rsiRoc) {
    SystemParams p;
    p.rsiRoc = rsiRoc;
    const auto whole = [&](std::size_t j) { return static_cast<int>(roundHalfEven(m.genes[j])); };
    if (rsiRoc) {
        p.baseRSI = whole(0);
        p.sogliaRSI = static_cast<float>(roundHalfEven(m.genes[1]));
        p.baseROC = whole(2);
        p.mediaROC = whole(3);
    } else {
        p.mediaM1 = whole(0);
        p.mediaM2 = whole(1);
    }
    return p;
}

namespace {

// Holds references to the caller's cache, settings, generator and callbacks, so it lives only
// inside runGenetic. The population has popSize + 1 slots, and the last one is the elite.
class Run {
public:
    Run(IndicatorCache& cache, const GeneticSettings& s, const std::function<double()>& uniform,
        const GeneticCallbacks& callbacks)
        : m_cache(cache), m_s(s), m_uniform(uniform), m_callbacks(callbacks),
          m_nvars(static_cast<std::size_t>(s.nvars())), m_size(static_cast<std::size_t>(s.popSize)),
          m_population(m_size + 1), m_selection(m_size + 1) {
        // Limits are rounded the same way paramsOf rounds genes, so every period a gene can round
        // to lies within the prepared range. The cache is prepared here, before the first
        // evaluation and before any worker thread exists.
        const auto period = [&](std::size_t j) {
            return std::pair{static_cast<int>(roundHalfEven(s.lower[j])), static_cast<int>(roundHalfEven(s.upper[j]))};
        };
        if (s.rsiRoc) {
            const auto [rl, rh] = period(0);
            const auto [ql, qh] = period(2);
            m_cache.prepareRsi(rl, rh);
            m_cache.prepareRoc(ql, qh);
        } else {
            m_cache.prepareAverage(period(0).first, period(0).second);
            m_cache.prepareAverage(period(1).first, period(1).second);
        }
        // There are never more threads than members; each thread gets its own Scratch. For
        // example, 8 threads with a population of 5 gives 5.
        const auto threads = static_cast<std::size_t>(std::clamp(s.threads, 1, s.popSize));
        for (std::size_t t = 0; t < threads; ++t) m_scratch.push_back(std::make_unique<Scratch>());
    }

    // The initial population is evaluated once and seeds the elite. After that, each generation
    // selects, crosses over, mutates, reports, evaluates and applies elitism, in that order.
    GeneticOutcome run() {
        GeneticOutcome outcome;
        initialise();
        evaluate(0, outcome);
        keepTheBest();
        int generation = 0;
        while (generation < m_s.maxGens) {
            ++generation;
            // The counter is incremented before the stop check and then undone, so `generations`
            // counts only completed generations. For example, if stop is set during generation 3,
            // that generation finishes, the check before generation 4 breaks, and the count is 3.
            if (m_callbacks.stop && m_callbacks.stop->load()) {
                outcome.stopped = true;
                --generation;
                break;
            }
            select();
            crossover();
            mutate();
            // The report runs before evaluate. Crossover and mutation never touch `fitness`, so
            // its mean and deviation describe the values the selected members carried over from
            // the previous evaluation, not their new genes.
            report(generation);
            evaluate(generation, outcome);
            elitist();
        }
        outcome.generations = generation;
        outcome.best = elite();
        return outcome;
    }

private:
    Member& elite() { return m_population[m_size]; }

    double draw() { return m_uniform(); }

    // Each gene is drawn uniformly in [lower, upper). The elite and the selection buffer start at
    // fitness 0, which keepTheBest and elitism compare against.
    void initialise() {
        for (std::size_t i = 0; i < m_size; ++i) {
            Member& m = m_population[i];
            m = Member{};
            for (std::size_t j = 0; j < m_nvars; ++j)
                m.genes[j] = m_s.lower[j] + draw() * (m_s.upper[j] - m_s.lower[j]);
        }
        elite() = Member{};
        std::fill(m_selection.begin(), m_selection.end(), Member{});
    }

    // The fitness of members 0..POPSIZE-1 on all threads, then, in member order, the storing rule.
    void evaluate(int generation, GeneticOutcome& outcome) {
        // An atomic counter hands out blocks of four members. Each member is written by exactly
        // one thread, so the results do not depend on which thread took which block.
        std::atomic<std::size_t> next{0};
        const auto work = [&](Scratch& scratch) {
            constexpr std::size_t kChunk = 4;
            for (;;) {
                const std::size_t from = next.fetch_add(kChunk);
                if (from >= m_size) return;
                for (std::size_t i = from; i < std::min(from + kChunk, m_size); ++i) evaluateOne(m_population[i], scratch);
            }
        };
        // With a single Scratch, everything runs on the calling thread and no thread is started.
        if (m_scratch.size() == 1) {
            work(*m_scratch[0]);
        } else {
            // The jthreads join when this block ends, so every fitness is written before the sums
            // and the candidate scan below read them.
            std::vector<std::jthread> threads;
            for (std::size_t t = 1; t < m_scratch.size(); ++t) threads.emplace_back(work, std::ref(*m_scratch[t]));
            work(*m_scratch[0]);
        }
        outcome.evaluations += static_cast<std::int64_t>(m_size);

        // The reference carries across generations and starts at 0, so a member with fitness 0 is
        // never stored. For example, with the reference at 1000, a member at 950 beats 900 and is
        // stored, making the reference 950. A following member at 880 beats 855 and is stored too.
        m_candidates.clear();
        for (std::size_t i = 0; i < m_size; ++i) {
            const Member& m = m_population[i];
            // Compared in single precision; the reference follows every stored member, also down.
            if (static_cast<float>(m.fitness) > 0.9f * static_cast<float>(m_reference)) {
                m_reference = m.fitness;
                m_candidates.push_back({generation, m.fitness, paramsOf(m, m_s.rsiRoc)});
            }
        }
        // The callback is called even when no member qualified, so it must handle an empty span.
        if (m_callbacks.candidates) m_callbacks.candidates(generation, m_candidates);
    }

    // Runs on worker threads and writes only its own member and that thread's scratch. The swap is
    // kept, so later crossover sees the exchanged gene order.
    void evaluateOne(Member& m, Scratch& scratch) const {
        // The first average is never the longer one: the genes are exchanged in the member itself.
        if (!m_s.rsiRoc && m.genes[0] > m.genes[1]) std::swap(m.genes[0], m.genes[1]);
        m.fitness = simulate(m_cache, paramsOf(m, m_s.rsiRoc), m_s.simulation, scratch);
    }

    // After the initial evaluation: the first member with the highest fitness (strictly above the
    // elite's) becomes the elite.
    void keepTheBest() {
        // The elite starts at fitness 0. If no member rises above 0, it keeps fitness 0 but takes
        // member 0's genes.
        std::size_t best = 0;
        for (std::size_t i = 0; i < m_size; ++i) {
            if (m_population[i].fitness > elite().fitness) {
                elite().fitness = m_population[i].fitness;
                best = i;
            }
        }
        elite().genes = m_population[best].genes;
    }

    // Roulette wheel. A sum of fitness of 0 or less (every member at 0 capital) would divide by
    // zero: the wheel then gives every member the same share.
    void select() {
        // Each share is fitness divided by the sum. For example, fitnesses 1 and 3 give cumulative
        // shares 0.25 and 1.0, so a draw of 0.3 picks member 1.
        double sum = 0;
        for (std::size_t i = 0; i < m_size; ++i) sum += m_population[i].fitness;
        const bool uniformShares = !(sum > 0) || !std::isfinite(sum);
        double cumulative = 0;
        for (std::size_t i = 0; i < m_size; ++i) {
            Member& m = m_population[i];
            m.relative = uniformShares ? 1.0 / static_cast<double>(m_size) : m.fitness / sum;
            cumulative += m.relative;
            m.cumulative = cumulative;
        }
        for (std::size_t i = 0; i < m_size; ++i) {
            const double p = draw();
            // The first member whose cumulative share exceeds p; a draw beyond the last share
            // (rounding leaves it just below 1) takes the last member.
            std::size_t chosen = m_size - 1;
            for (std::size_t j = 0; j < m_size; ++j) {
                if (p < m_population[j].cumulative) {
                    chosen = j;
                    break;
                }
            }
            // Picks are copied into m_selection first, so every draw reads the unchanged
            // population.
            m_selection[i] = m_population[chosen];
        }
        // Only the first m_size slots are copied back, so the elite slot survives selection
        // untouched.
        std::copy_n(m_selection.begin(), m_size, m_population.begin());
    }

    // Members chosen with probability pxover are paired in the order they were chosen; an odd one
    // out stays unchanged. Genes before the cut are exchanged, while fitness is not. For example,
    // with 4 genes a draw of 0.5 gives cut 1 + min(1, 2) = 2, so genes 0 and 1 are swapped. With 2
    // genes the cut is always 1 and no draw is made.
    void crossover() {
        int count = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < m_size; ++i) {
            if (draw() >= m_s.pxover) continue;
            ++count;
            if (count % 2 == 1) {
                first = i;
                continue;
            }
            if (m_nvars < 2) continue;
            const std::size_t cut =
                m_nvars == 2 ? 1 : 1 + std::min(static_cast<std::size_t>(draw() * static_cast<double>(m_nvars - 1)), m_nvars - 2);
            for (std::size_t j = 0; j < cut; ++j) std::swap(m_population[first].genes[j], m_population[i].genes[j]);
        }
    }

    // A mutated gene is re-drawn over its whole range. That costs a second draw only when mutation
    // hits, so the number of draws per generation varies.
    void mutate() {
        for (std::size_t i = 0; i < m_size; ++i) {
            for (std::size_t j = 0; j < m_nvars; ++j) {
                if (draw() < m_s.pmutation)
                    m_population[i].genes[j] = m_s.lower[j] + draw() * (m_s.upper[j] - m_s.lower[j]);
            }
        }
    }

    // This is the sample deviation, dividing by n - 1. validateSettings guarantees at least 2
    // members, so n - 1 is never 0.
    void report(int generation) {
        double sum = 0, squares = 0;
        for (std::size_t i = 0; i < m_size; ++i) {
            sum += m_population[i].fitness;
            squares += m_population[i].fitness * m_population[i].fitness;
        }
        const auto n = static_cast<double>(m_size);
        GenerationReport r;
        r.generation = generation;
        r.mean = sum / n;
        // Rounding can leave the radicand a hair below 0 when every member has the same fitness.
        r.deviation = std::sqrt(std::max(0.0, (squares - r.mean * r.mean * n) / (n - 1)));
        r.best = elite().fitness;
        r.eliteGenes = elite().genes;
        if (m_callbacks.report) m_callbacks.report(r);
    }

    // Members are scanned in adjacent pairs. With `>=` and `<=`, ties move the best and the worst
    // to the later index. If the generation's best reaches the elite, the elite takes its genes
    // and fitness. Otherwise the worst member is overwritten by the elite. For example, with the
    // elite at 1200, best at 1100 and worst at 300, the worst member becomes a copy at 1200.
    void elitist() {
        double best = m_population[0].fitness, worst = best;
        std::size_t bestIndex = 0, worstIndex = 0;
        for (std::size_t i = 0; i + 1 < m_size; ++i) {
            const double a = m_population[i].fitness, b = m_population[i + 1].fitness;
            if (a > b) {
                if (a >= best) best = a, bestIndex = i;
                if (b <= worst) worst = b, worstIndex = i + 1;
            } else {
                if (a <= worst) worst = a, worstIndex = i;
                if (b >= best) best = b, bestIndex = i + 1;
            }
        }
        if (best >= elite().fitness) {
            elite().genes = m_population[bestIndex].genes;
            elite().fitness = m_population[bestIndex].fitness;
        } else {
            m_population[worstIndex].genes = elite().genes;
            m_population[worstIndex].fitness = elite().fitness;
        }
    }

    IndicatorCache& m_cache;
    const GeneticSettings& m_s;
    const std::function<double()>& m_uniform;
    const GeneticCallbacks& m_callbacks;
    std::size_t m_nvars;
    std::size_t m_size;
    std::vector<Member> m_population;  // POPSIZE members, then the elite slot
    std::vector<Member> m_selection;
    std::vector<std::unique_ptr<Scratch>> m_scratch;  // one per thread
    std::vector<Candidate> m_candidates;
    // The storing threshold's reference; it is kept for the whole run, not reset each generation.
    double m_reference = 0;
};

}  // namespace

// The Run is a temporary, so the references it holds never outlive this call.
GeneticOutcome runGenetic(IndicatorCache& cache, const GeneticSettings& settings,
                          const std::function<double()>& uniform, const GeneticCallbacks& callbacks) {
    return Run(cache, settings, uniform, callbacks).run();
}

}  // namespace kalviren::optimiser
