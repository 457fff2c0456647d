#pragma once
// Internal to the engine: choices made without a branch. The engine's comparisons depend on the
// prices (did the close rise, is the window's loss zero), which follow no pattern a branch
// predictor can learn; a branch then misses on about every other bar, while these cost the same
// every time. The compiler keeps a plain `c ? a : b` on floating-point values as a branch, so the
// choice is made on the bits.

#include <bit>
#include <cmath>
#include <cstdint>

namespace kalviren::analysis::detail {

// a when c, else b; exactly one of the two values, bit for bit.
inline float select(bool c, float a, float b) {
    const std::uint32_t m = 0u - static_cast<std::uint32_t>(c);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) | (std::bit_cast<std::uint32_t>(b) & ~m));
}
inline double select(bool c, double a, double b) {
    const std::uint64_t m = 0u - static_cast<std::uint64_t>(c);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & m) | (std::bit_cast<std::uint64_t>(b) & ~m));
}

// d when d > 0, else 0; and -d when d < 0, else 0. Exact: d + |d| is 2d or 0, and halving is exact.
inline double positivePart(double d) { return 0.5 * (d + std::fabs(d)); }
inline double negativePart(double d) { return 0.5 * (std::fabs(d) - d); }

}  // namespace kalviren::analysis::detail
