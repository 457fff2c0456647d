// RiempiVSTS, the primary trading system: the combined RSI/ROC system or the crossing of two
// moving averages, with the security's own periods.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/tradingsystems.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

void RiempiVSTS(const BarColumns& bars, const AnalysisParams& p, std::span<std::int32_t> codes, Workspace& ws) {
    const std::size_t k = bars.size();
    assert(codes.size() == k);
    std::fill(codes.begin(), codes.end(), 0);
    if (!p.chart.tsPrimario || !p.AttivazioneTSPr || k == 0) return;
    codes[0] = kWarmUpCode;

    // The rule of the chosen kind: does bar t buy (when not long) or sell (when long)?
    Workspace::Frame frame(ws);
    std::span<float> first, second, third;
    int warmUpBars = 0;
    bool usable = false;
    const std::span<const float> close = bars.chiusura;
    if (p.TipoTSPr) {
        warmUpBars = std::max({p.TSPrGGBaseRSI, p.TSPrGGBaseROC, p.TSPrGGMediaMROC});
        usable = p.TSPrGGBaseRSI > 0 && p.TSPrGGBaseROC > 0 && p.TSPrGGMediaMROC > 0;
        if (usable) {
            first = ws.take<float>(k);
            second = ws.take<float>(k);
            third = ws.take<float>(k);
            rsi(close, p.TSPrGGBaseRSI, first, ws);
            roc(close, p.TSPrGGBaseROC, second);
            seededAverage64(second, p.TSPrGGMediaMROC, third);
        }
    } else {
        warmUpBars = std::max(p.TSPrGGMediaM1, p.TSPrGGMediaM2);
        usable = p.TSPrGGMediaM1 > 0 && p.TSPrGGMediaM2 > 0;
        if (usable) {
            first = ws.take<float>(k);
            second = ws.take<float>(k);
            const AverageJob jobs[] = {{close, p.TSPrGGMediaM1, first}, {close, p.TSPrGGMediaM2, second}};
            seededAverages64(jobs);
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
