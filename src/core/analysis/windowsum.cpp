/*
 * Fills out with the sum of each window of n from forEachWindowSum; the zero fill leaves 0 on any
 * bar the callback does not write.
 */
#include "analysis/windowsum.h"

#include <cassert>

namespace kalviren::analysis::detail {

void windowSums(std::span<const double> x, std::size_t n, std::span<double> out, Workspace& ws) {
    assert(out.size() == x.size());
    std::fill(out.begin(), out.end(), 0.0);
    forEachWindowSum<double>(
        x.size(), n, [x](std::size_t t) { return x[t]; }, [out](std::size_t i, double sum) { out[i] = sum; }, ws);
}

}  // namespace kalviren::analysis::detail
