// RiempiVSTS, the primary trading system: the combined RSI/ROC system or the crossing of two
// moving averages, with the security's own periods.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/tradingsystems.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

void RiempiVSTS(const BarColumns& bars, const AnalysisParams& p, std::span<std::int32_t> codes, Workspace& ws,
                PrimaryShortcuts known) {
    const std::size_t k = bars.size();
    assert(codes.size() == k);
    std::fill(codes.begin(), codes.end(), 0);
    if (!p.chart.tsPrimario || !p.AttivazioneTSPr || k == 0) return;
    codes[0] = kWarmUpCode;

    // The rule of the chosen kind: does bar t buy (when not long) or sell (when long)?
    Workspace::Frame frame(ws);
    std::span<const float> first, second, third;
    int warmUpBars = 0;
    bool usable = false;
    const std::span<const float> close = bars.chiusura;
    if (p.TipoTSPr) {
        warmUpBars = std::max({p.TSPrGGBaseRSI, p.TSPrGGBaseROC, p.TSPrGGMediaMROC});
        usable = p.TSPrGGBaseRSI > 0 && p.TSPrGGBaseROC > 0 && p.TSPrGGMediaMROC > 0;
        if (usable) {
            if (known.rsi.size() == k) {
                first = known.rsi;
            } else {
                const std::span<float> r = ws.take<float>(k);
                rsi(close, p.TSPrGGBaseRSI, r, ws);
                first = r;
            }
            const std::span<float> average = ws.take<float>(k);
            if (known.roc.size() == k) {
                second = known.roc;
                seededAverage64(second, p.TSPrGGMediaMROC, average);
            } else {
                const std::span<float> r = ws.take<float>(k);
                rocWithAverage64(close, p.TSPrGGBaseROC, p.TSPrGGMediaMROC, r, average);
                second = r;
            }
            third = average;
        }
    } else {
        warmUpBars = std::max(p.TSPrGGMediaM1, p.TSPrGGMediaM2);
        usable = p.TSPrGGMediaM1 > 0 && p.TSPrGGMediaM2 > 0;
        if (usable) {
            const std::span<float> fast = ws.take<float>(k), slow = ws.take<float>(k);
            const AverageJob jobs[] = {{close, p.TSPrGGMediaM1, fast}, {close, p.TSPrGGMediaM2, slow}};
            seededAverages64(jobs);
            first = fast;
            second = slow;
        }
    }
    // The conditions are combined with & rather than &&, so that no branch depends on the prices.
    const auto buys = [&](std::size_t t) {
        if (p.TipoTSPr)  // RSI above the threshold, ROC above its average, a rising close
            return static_cast<bool>((first[t] > p.TSPrSogliaRSI) & (second[t] > third[t]) & (close[t - 1] < close[t]));
        return static_cast<bool>((first[t] > second[t]) & (first[t - 1] <= second[t - 1]));  // crossing upwards
    };
    const auto sells = [&](std::size_t t) {
        if (p.TipoTSPr) return second[t] < third[t];  // ROC below its average
        return static_cast<bool>((first[t] < second[t]) & (first[t - 1] >= second[t - 1]));  // downwards
    };

    const std::size_t warmUpEnd = std::min(k, static_cast<std::size_t>(std::max(warmUpBars, 1)));
    std::fill(codes.begin() + 1, codes.begin() + static_cast<std::ptrdiff_t>(warmUpEnd), kWarmUpCode);
    if (!usable) return;
    bool isLong = false;  // flat and sold behave alike
    for (std::size_t t = warmUpEnd; t < k; ++t) {
        const bool buy = (!isLong) & buys(t);
        const bool sell = isLong & sells(t);
        codes[t] = static_cast<std::int32_t>(buy) + 2 * static_cast<std::int32_t>(sell);
        isLong = (isLong | buy) & (!sell);
    }
}

}  // namespace kalviren::analysis
