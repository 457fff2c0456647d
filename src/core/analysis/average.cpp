#include "analysis/average.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace kalviren::analysis {

// Both forms read x[t] before they write out[t] and never read an earlier x again once the seed
// is summed, so out may be x itself: the seed is summed before the warm-up bars are written.

void seededAverage32(std::span<const float> x, int period, float a, float b, std::span<float> out) {
    const std::size_t k = x.size();
    assert(out.size() == k);
    if (period <= 0 || k == 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const auto p = static_cast<std::size_t>(period);
    const float first = x[0];
    if (p > k) {
        std::fill(out.begin(), out.end(), first);
        return;
    }
    float sum = 0.0f;
    for (std::size_t t = 0; t < p; ++t) sum += x[t];
    float previous = sum / static_cast<float>(period);
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(p - 1), first);
    out[p - 1] = previous;
    for (std::size_t t = p; t < k; ++t) {
        previous = a * x[t] + b * previous;
        out[t] = previous;
    }
}

void seededAverage32(std::span<const float> x, int period, std::span<float> out) {
    // 2 and P + 1 are exact floats, so the float division gives the float nearest to 2/(P + 1).
    const float a = period > 0 ? 2.0f / (static_cast<float>(period) + 1.0f) : 0.0f;
    seededAverage32(x, period, a, 1.0f - a, out);
}

void seededAverage64(std::span<const float> x, int period, std::span<float> out) {
    const std::size_t k = x.size();
    assert(out.size() == k);
    if (period <= 0 || k == 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const auto p = static_cast<std::size_t>(period);
    const float first = x[0];
    if (p > k) {
        std::fill(out.begin(), out.end(), first);
        return;
    }
    double sum = 0.0;
    for (std::size_t t = 0; t < p; ++t) sum += static_cast<double>(x[t]);
    float previous = static_cast<float>(sum / static_cast<double>(period));
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(p - 1), first);
    out[p - 1] = previous;
    const double a = 2.0 / (static_cast<double>(period) + 1.0);
    const double b = 1.0 - a;
    for (std::size_t t = p; t < k; ++t) {
        previous = static_cast<float>(a * static_cast<double>(x[t]) + b * static_cast<double>(previous));
        out[t] = previous;
    }
}

namespace {

// One job's chain once its seed is known: the step constants, the last value and where it goes on.
struct Chain {
    const float* x = nullptr;
    float* out = nullptr;
    double a = 0, b = 0;
    float previous = 0;
    std::size_t next = 0;  // the first bar still to compute
};

// Runs the chain alone up to bar `end`.
void advance(Chain& c, std::size_t end) {
    for (; c.next < end; ++c.next) {
        c.previous = static_cast<float>(c.a * static_cast<double>(c.x[c.next]) + c.b * static_cast<double>(c.previous));
        c.out[c.next] = c.previous;
    }
}

// N chains in step from `from` to k. The arithmetic of each is exactly advance()'s.
template <std::size_t N>
void lockstep(std::array<Chain, N>& c, std::size_t from, std::size_t k) {
    std::array<float, N> previous;
    for (std::size_t j = 0; j < N; ++j) previous[j] = c[j].previous;
    for (std::size_t t = from; t < k; ++t) {
        for (std::size_t j = 0; j < N; ++j) {
            previous[j] = static_cast<float>(c[j].a * static_cast<double>(c[j].x[t]) + c[j].b * static_cast<double>(previous[j]));
            c[j].out[t] = previous[j];
        }
    }
}

template <std::size_t N>
void runInStep(std::span<Chain> chains, std::size_t k) {
    std::array<Chain, N> c;
    std::copy_n(chains.begin(), N, c.begin());
    std::size_t from = 0;
    for (const Chain& one : c) from = std::max(from, one.next);
    for (Chain& one : c) advance(one, from);
    lockstep(c, from, k);
}

}  // namespace

void seededAverages64(std::span<const AverageJob> jobs) {
    // Seed every job the ordinary way up to its seed bar; the jobs that go on past it, all of one
    // length, then run in groups of up to four.
    std::array<Chain, 4> group;
    std::size_t inGroup = 0;
    std::size_t groupLength = 0;
    const auto flush = [&] {
        const std::span<Chain> chains(group.data(), inGroup);
        switch (inGroup) {
        case 1: advance(chains[0], groupLength); break;
        case 2: runInStep<2>(chains, groupLength); break;
        case 3: runInStep<3>(chains, groupLength); break;
        case 4: runInStep<4>(chains, groupLength); break;
        default: break;
        }
        inGroup = 0;
    };
    for (const AverageJob& job : jobs) {
        const std::size_t k = job.x.size();
        assert(job.out.size() == k);
        const auto p = static_cast<std::size_t>(std::max(job.period, 0));
        if (job.period <= 0 || p >= k) {  // nothing past the seed: the ordinary form does it all
            seededAverage64(job.x, job.period, job.out);
            continue;
        }
        if (inGroup > 0 && k != groupLength) flush();
        double sum = 0.0;
        for (std::size_t t = 0; t < p; ++t) sum += static_cast<double>(job.x[t]);
        const auto seed = static_cast<float>(sum / static_cast<double>(job.period));
        std::fill(job.out.begin(), job.out.begin() + static_cast<std::ptrdiff_t>(p - 1), job.x[0]);
        job.out[p - 1] = seed;
        const double a = 2.0 / (static_cast<double>(job.period) + 1.0);
        group[inGroup++] = Chain{job.x.data(), job.out.data(), a, 1.0 - a, seed, p};
        groupLength = k;
        if (inGroup == group.size()) flush();
    }
    flush();
}

}  // namespace kalviren::analysis
