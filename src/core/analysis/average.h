#pragma once
// The seeded exponential average that every smoothing of the engine uses, in its two precisions.
//
// For x[1..K] and a period P >= 1: E[i] = x[1] for i < P; E[P] = (x[1] + ... + x[P]) / P; and for
// i > P, E[i] = a*x[i] + (1 - a)*E[i-1] with a = 2/(P + 1). Example, P = 3 (a = 0.5) over 2, 4, 6, 8:
// E = 2, 2, 4, 6 (the seed at bar 3 is (2+4+6)/3 = 4, then 0.5*8 + 0.5*4 = 6).
// A period of 0 or below computes nothing: every value is 0. A period above K leaves x[1] everywhere.
//
// Each writes E into `out`, which has the length of x and may be x itself.

#include <span>

namespace kalviren::analysis {

// Oscillator averages and the DI/ADX smoothings: a rounded to a float, the seed summed in float,
// every step evaluated in float.
void seededAverage32(std::span<const float> x, int period, std::span<float> out);

// The same with given step constants a and b (b takes the place of 1 - a), both floats (the MACD).
void seededAverage32(std::span<const float> x, int period, float a, float b, std::span<float> out);

// Price, volume and cyclic-track averages: the seed and every step in double, each result stored
// as a float (the next step starts from the stored float).
void seededAverage64(std::span<const float> x, int period, std::span<float> out);

// Several 64-bit averages at once (the chart's MM1..MM3 and volume average, the crossing system's
// two averages): each job gives what seededAverage64 gives, but the jobs' steps are interleaved, so
// their chains of dependent steps overlap instead of running one after the other. A job's x is
// no other job's out.
struct AverageJob {
    std::span<const float> x;
    int period = 0;
    std::span<float> out;
};
void seededAverages64(std::span<const AverageJob> jobs);

}  // namespace kalviren::analysis
