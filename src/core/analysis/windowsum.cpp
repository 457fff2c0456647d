#include "analysis/windowsum.h"

namespace kalviren::analysis::detail {

std::vector<double> windowSums(std::span<const double> x, std::size_t n) {
    std::vector<double> out(x.size(), 0.0);
    forEachWindowSum<double>(
        x.size(), n, [x](std::size_t t) { return x[t]; }, [&out](std::size_t i, double sum) { out[i] = sum; });
    return out;
}

}  // namespace kalviren::analysis::detail
