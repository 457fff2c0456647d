#pragma once
// Internal to the engine: sums over a sliding window of n values in O(K) whatever n.
//
// The series is cut into blocks of n values; the window ending at i is the tail of one block plus
// the head of the next, each summed from the values themselves. Nothing is ever subtracted, so a
// sum carries only the rounding of at most n additions of its own window's values (a window of
// zeros sums to exactly 0), unlike a running sum that drags the rounding of every value it ever
// held. Only the tails of one block are kept (n sums, taken from the caller's workspace), never a
// copy of the series.

#include "analysis/workspace.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace kalviren::analysis::detail {

// Calls emit(i, sum) for i = n-1, n, ..., k-1 in order, sum = x(i-n+1) + ... + x(i); x(t) gives the
// value at index t and is called twice per index. T is double or a small aggregate with + and +=.
// Nothing is emitted when n is 0 or above k.
template <typename T, typename Value, typename Emit>
void forEachWindowSum(std::size_t k, std::size_t n, Value x, Emit emit, Workspace& ws) {
    if (n == 0 || n > k) return;
    T head{};
    for (std::size_t i = 0; i < n; ++i) head += x(i);
    emit(n - 1, head);
    if (n == k) return;
    Workspace::Frame frame(ws);
    const std::span<T> tail = ws.take<T>(n);
    for (std::size_t start = n; start < k; start += n) {
        // tail[r] = x(start-n+r) + ... + x(start-1), the part of the previous block in a window
        // that starts r values into it.
        T sum{};
        for (std::size_t r = n; r-- > 1;) {
            sum += x(start - n + r);
            tail[r] = sum;
        }
        head = T{};
        const std::size_t end = std::min(start + n, k);
        for (std::size_t i = start; i < end; ++i) {
            head += x(i);
            const std::size_t r = i + 1 - start;
            emit(i, r == n ? head : tail[r] + head);
        }
    }
}

// The sums as a series: out[i] for every i >= n-1; 0 below (and everywhere when n is 0 or above k).
void windowSums(std::span<const double> x, std::size_t n, std::span<double> out, Workspace& ws);

}  // namespace kalviren::analysis::detail
