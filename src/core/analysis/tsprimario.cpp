// RiempiVSTS, the primary trading system: the combined RSI/ROC system or the crossing of two
// moving averages, with the security's own periods.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/rocaverage.h"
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

    // The rule of the chosen kind: does bar t buy (when not long) or sell (when long)? The conditions
    // are combined with & rather than &&, so that no branch depends on the prices.
    Workspace::Frame frame(ws);
    const std::span<const float> close = bars.chiusura;
    const bool rsiRoc = p.TipoTSPr;
    const int warmUpBars = rsiRoc ? std::max({p.TSPrGGBaseRSI, p.TSPrGGBaseROC, p.TSPrGGMediaMROC})
                                  : std::max(p.TSPrGGMediaM1, p.TSPrGGMediaM2);
    const bool usable = rsiRoc ? p.TSPrGGBaseRSI > 0 && p.TSPrGGBaseROC > 0 && p.TSPrGGMediaMROC > 0
                               : p.TSPrGGMediaM1 > 0 && p.TSPrGGMediaM2 > 0;
    const std::size_t warmUpEnd = std::min(k, static_cast<std::size_t>(std::max(warmUpBars, 1)));
    std::fill(codes.begin() + 1, codes.begin() + static_cast<std::ptrdiff_t>(warmUpEnd), kWarmUpCode);
    if (!usable) return;

    bool isLong = false;  // flat and sold behave alike
    const auto decide = [&](std::size_t t, bool buys, bool sells) {
        const bool buy = (!isLong) & buys;
        const bool sell = isLong & sells;
        codes[t] = static_cast<std::int32_t>(buy) + 2 * static_cast<std::int32_t>(sell);
        isLong = (isLong | buy) & (!sell);
    };

    if (!rsiRoc) {  // the two 64-bit averages of the close crossing
        const std::span<float> fast = ws.take<float>(k), slow = ws.take<float>(k);
        const AverageJob jobs[] = {{close, p.TSPrGGMediaM1, fast}, {close, p.TSPrGGMediaM2, slow}};
        seededAverages64(jobs);
        for (std::size_t t = warmUpEnd; t < k; ++t)
            decide(t, static_cast<bool>((fast[t] > slow[t]) & (fast[t - 1] <= slow[t - 1])),
                   static_cast<bool>((fast[t] < slow[t]) & (fast[t - 1] >= slow[t - 1])));
        return;
    }

    // RSI above the threshold, ROC above its 64-bit average and a rising close buy; ROC below its
    // average sells.
    std::span<const float> rsiSeries = known.rsi;
    if (rsiSeries.size() != k) {
        const std::span<float> r = ws.take<float>(k);
        rsi(close, p.TSPrGGBaseRSI, r, ws);
        rsiSeries = r;
    }
    const std::span<float> average = ws.take<float>(k);
    const float threshold = p.TSPrSogliaRSI;
    const auto rule = [&](std::size_t t, std::span<const float> roc) {
        if (t < warmUpEnd) return;
        decide(t, static_cast<bool>((rsiSeries[t] > threshold) & (roc[t] > average[t]) & (close[t - 1] < close[t])),
               roc[t] < average[t]);
    };
    if (known.roc.size() == k) {
        seededAverage64(known.roc, p.TSPrGGMediaMROC, average);
        for (std::size_t t = warmUpEnd; t < k; ++t) rule(t, known.roc);
    } else {
        // The decisions ride along the pass of the ROC's average (see rocaverage.h).
        const std::span<float> roc = ws.take<float>(k);
        detail::rocWithAverage64Each(close, p.TSPrGGBaseROC, p.TSPrGGMediaMROC, roc, average,
                                     [&](std::size_t t) { rule(t, roc); });
    }
}

}  // namespace kalviren::analysis
