#include "analysis/average.h"

#include <algorithm>

namespace kalviren::analysis {

std::vector<float> seededAverage32(std::span<const float> x, int period, float a, float b) {
    const std::size_t k = x.size();
    std::vector<float> e(k, 0.0f);
    if (period <= 0 || k == 0) return e;
    const auto p = static_cast<std::size_t>(period);
    std::fill(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(std::min(p - 1, k)), x[0]);
    if (p > k) return e;
    float sum = 0.0f;
    for (std::size_t t = 0; t < p; ++t) sum += x[t];
    float previous = sum / static_cast<float>(period);
    e[p - 1] = previous;
    for (std::size_t t = p; t < k; ++t) {
        previous = a * x[t] + b * previous;
        e[t] = previous;
    }
    return e;
}

std::vector<float> seededAverage32(std::span<const float> x, int period) {
    // 2 and P + 1 are exact floats, so the float division gives the float nearest to 2/(P + 1).
    const float a = period > 0 ? 2.0f / (static_cast<float>(period) + 1.0f) : 0.0f;
    return seededAverage32(x, period, a, 1.0f - a);
}

std::vector<float> seededAverage64(std::span<const float> x, int period) {
    const std::size_t k = x.size();
    std::vector<float> e(k, 0.0f);
    if (period <= 0 || k == 0) return e;
    const auto p = static_cast<std::size_t>(period);
    std::fill(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(std::min(p - 1, k)), x[0]);
    if (p > k) return e;
    double sum = 0.0;
    for (std::size_t t = 0; t < p; ++t) sum += static_cast<double>(x[t]);
    e[p - 1] = static_cast<float>(sum / static_cast<double>(period));
    const double a = 2.0 / (static_cast<double>(period) + 1.0);
    const double b = 1.0 - a;
    for (std::size_t t = p; t < k; ++t)
        e[t] = static_cast<float>(a * static_cast<double>(x[t]) + b * static_cast<double>(e[t - 1]));
    return e;
}

}  // namespace kalviren::analysis
