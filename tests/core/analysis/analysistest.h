#pragma once
// Helpers of the engine's tests: short bar series written by hand, and a long pseudo-random one.

#include "analysis/bar.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kalviren::analysis::test {

// Bars whose open, high, low and close are all the given close; volume 0; changes filled.
inline std::vector<Bar> fromCloses(std::initializer_list<float> closes) {
    std::vector<Bar> bars;
    std::int32_t day = 45'000;
    for (const float c : closes) bars.push_back({day++, c, c, c, c, 0.0f, 0.0f});
    fillDifferenza(bars);
    return bars;
}

struct Hlc {
    float massimo, minimo, chiusura;
};

// Bars from high, low and close; the open is the close; volume 0; changes filled.
inline std::vector<Bar> fromHlc(std::initializer_list<Hlc> rows) {
    std::vector<Bar> bars;
    std::int32_t day = 45'000;
    for (const Hlc& r : rows) bars.push_back({day++, r.chiusura, r.massimo, r.minimo, r.chiusura, 0.0f, 0.0f});
    fillDifferenza(bars);
    return bars;
}

// A reproducible random walk of `count` bars around 50 with daily moves of about 2%, flat
// stretches of 16 equal closes every 97 bars (windows without gains, without losses, with an equal
// high and low), highs and lows around the close and volumes up to five million.
inline std::vector<Bar> randomWalk(std::size_t count, std::uint64_t seed) {
    std::uint64_t state = seed;
    const auto uniform = [&state] {  // in [0, 1)
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::vector<Bar> bars;
    double close = 50.0;
    for (std::size_t t = 0; t < count; ++t) {
        if (t % 97 >= 16) close *= 1.0 + (uniform() - 0.5) * 0.07;
        const auto c = static_cast<float>(close);
        const auto high = static_cast<float>(close * (1.0 + uniform() * 0.02));
        const auto low = static_cast<float>(close * (1.0 - uniform() * 0.02));
        bars.push_back({static_cast<std::int32_t>(40'000 + t), c, high, low, c, static_cast<float>(uniform() * 5e6), 0.0f});
    }
    fillDifferenza(bars);
    return bars;
}

}  // namespace kalviren::analysis::test
