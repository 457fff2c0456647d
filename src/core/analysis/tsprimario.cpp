// RiempiVSTS, the primary trading system: the combined RSI/ROC system or the crossing of two
// moving averages, with the security's own periods.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/tradingsystems.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

int signalDigit(std::int32_t code, std::int32_t addend) {
    return code < 0 ? -1 : static_cast<int>(code / addend % 10);
}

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
            movingAverage(close, p.TSPrGGMediaM1, first);
            movingAverage(close, p.TSPrGGMediaM2, second);
        }
    }
    const auto buys = [&](std::size_t t) {
        if (p.TipoTSPr)  // RSI above the threshold, ROC above its average, a rising close
            return first[t] > p.TSPrSogliaRSI && second[t] > third[t] && close[t - 1] < close[t];
        return first[t] > second[t] && first[t - 1] <= second[t - 1];  // the averages cross upwards
    };
    const auto sells = [&](std::size_t t) {
        if (p.TipoTSPr) return second[t] < third[t];                  // ROC below its average
        return first[t] < second[t] && first[t - 1] >= second[t - 1];  // the averages cross downwards
    };

    bool isLong = false;  // flat and sold behave alike
    for (std::size_t t = 1; t < k; ++t) {
        if (t + 1 <= static_cast<std::size_t>(std::max(warmUpBars, 0))) {
            codes[t] = kWarmUpCode;
            continue;
        }
        if (!usable) continue;
        if (!isLong && buys(t)) {
            codes[t] += 1;
            isLong = true;
        } else if (isLong && sells(t)) {
            codes[t] += 2;
            isLong = false;
        }
    }
}

}  // namespace kalviren::analysis
