// RiempiVSTS, the primary trading system: the combined RSI/ROC system or the crossing of two
// moving averages, with the security's own periods.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/tradingsystems.h"

#include <algorithm>

namespace kalviren::analysis {

int signalDigit(std::int32_t code, std::int32_t addend) {
    return code < 0 ? -1 : static_cast<int>(code / addend % 10);
}

std::vector<std::int32_t> RiempiVSTS(std::span<const Bar> bars, const AnalysisParams& p) {
    const std::size_t k = bars.size();
    std::vector<std::int32_t> codes(k, 0);
    if (!p.chart.tsPrimario || !p.AttivazioneTSPr || k == 0) return codes;
    codes[0] = kWarmUpCode;

    // The rule of the chosen kind: does bar t buy (when not long) or sell (when long)?
    std::vector<float> first, second, third;
    int warmUpBars = 0;
    bool usable = false;
    if (p.TipoTSPr) {
        warmUpBars = std::max({p.TSPrGGBaseRSI, p.TSPrGGBaseROC, p.TSPrGGMediaMROC});
        usable = p.TSPrGGBaseRSI > 0 && p.TSPrGGBaseROC > 0 && p.TSPrGGMediaMROC > 0;
        if (usable) {
            first = rsi(bars, p.TSPrGGBaseRSI);
            second = roc(bars, p.TSPrGGBaseROC);
            third = seededAverage64(second, p.TSPrGGMediaMROC);
        }
    } else {
        warmUpBars = std::max(p.TSPrGGMediaM1, p.TSPrGGMediaM2);
        usable = p.TSPrGGMediaM1 > 0 && p.TSPrGGMediaM2 > 0;
        if (usable) {
            first = movingAverage(bars, p.TSPrGGMediaM1);
            second = movingAverage(bars, p.TSPrGGMediaM2);
        }
    }
    const auto buys = [&](std::size_t t) {
        if (p.TipoTSPr)  // RSI above the threshold, ROC above its average, a rising close
            return first[t] > p.TSPrSogliaRSI && second[t] > third[t] && bars[t - 1].chiusura < bars[t].chiusura;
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
    return codes;
}

}  // namespace kalviren::analysis
