#include "analysis/average.h"

#include <algorithm>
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

}  // namespace kalviren::analysis
