#include "analysis/chartseries.h"

#include "analysis/overlays.h"
#include "analysis/tradingsystems.h"

namespace kalviren::analysis {

namespace {

template <typename T>
void keep(std::vector<T>& into, const std::vector<T>& from) {
    into.assign(from.begin(), from.end());
}

template <typename T>
void fill(std::vector<T>& into, std::size_t k, T value) {
    into.assign(k, value);
}

}  // namespace

void computeChartSeries(std::span<const Bar> bars, const AnalysisParams& p, std::size_t displayed, ChartSeries& s) {
    const std::size_t k = bars.size();
    keep(s.codes, RiempiVSTS(bars, p));
    {
        IndicatorResult r = CalcIndicatore(bars, p, displayed, s.codes);
        keep(s.oscillator.indicator, r.indicator);
        keep(s.oscillator.average, r.average);
        s.oscillator.kind = r.kind;
        s.oscillator.bounds = r.bounds;
        s.oscillator.legend = std::move(r.legend);
        s.oscillator.startIndicator = r.startIndicator;
        s.oscillator.startAverage = r.startAverage;
    }
    if (p.chart.bollingerBands) {
        const BollingerBands b = bollingerBands(bars, p.GGBaseBollinger, p.NSTDDEVBollinger);
        keep(s.bollingerSuperiore, b.superiore);
        keep(s.bollingerInferiore, b.inferiore);
    } else {
        fill(s.bollingerSuperiore, k, 0.0f);
        fill(s.bollingerInferiore, k, 0.0f);
    }
    if (p.chart.parabolicSAR)
        keep(s.sar, parabolicSAR(bars));
    else
        fill(s.sar, k, 0.0f);
    const std::pair<bool, std::int16_t> averages[] = {
        {p.AttivazioneMM1, p.GGMediaM1}, {p.AttivazioneMM2, p.GGMediaM2}, {p.AttivazioneMM3, p.GGMediaM3}};
    std::vector<float>* into[] = {&s.mm1, &s.mm2, &s.mm3};
    for (std::size_t m = 0; m < 3; ++m) {
        if (averages[m].first)
            keep(*into[m], movingAverage(bars, averages[m].second));
        else
            fill(*into[m], k, 0.0f);
    }
    keep(s.mediaVolume, volumeAverage(bars, p.GGMediaVolume));
    if (p.chart.equityLine)
        keep(s.equity, equityLine(bars, s.codes, p, displayed));
    else
        fill(s.equity, k, kNoPoint);
}

ChartSeries computeChartSeries(std::span<const Bar> bars, const AnalysisParams& p, std::size_t displayed) {
    ChartSeries s;
    computeChartSeries(bars, p, displayed, s);
    return s;
}

}  // namespace kalviren::analysis
