#include "analysis/chartseries.h"

#include "analysis/average.h"
#include "analysis/overlays.h"
#include "analysis/tradingsystems.h"

#include <algorithm>

namespace kalviren::analysis {

void computeChartSeries(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed, ChartSeries& s,
                        Workspace& ws) {
    const std::size_t k = bars.size();
    for (std::vector<float>* v : {&s.oscillator.indicator, &s.oscillator.average, &s.bollingerSuperiore,
                                  &s.bollingerInferiore, &s.sar, &s.mm1, &s.mm2, &s.mm3, &s.mediaVolume, &s.equity})
        v->resize(k);
    s.codes.resize(k);

    // The oscillator first, so that the primary system reads it rather than computing it again when
    // it is the system's own RSI or ROC (the new-security defaults give both the same periods); then
    // the system, then the secondary signals on top of its codes: the codes come out as CalcIndicatore
    // after RiempiVSTS gives them.
    const OscillatorOut oscillator{s.oscillator.indicator, s.oscillator.average};
    static_cast<IndicatorInfo&>(s.oscillator) = computeOscillator(bars, p, displayed, oscillator, ws);
    PrimaryShortcuts known;
    if (p.chart.indicatore == 0 && p.GGBaseRSI == p.TSPrGGBaseRSI && p.GGMediaMRSI > 0) known.rsi = s.oscillator.indicator;
    if (p.chart.indicatore == 1 && p.GGBaseROC == p.TSPrGGBaseROC && p.GGMediaMROC > 0) known.roc = s.oscillator.indicator;
    RiempiVSTS(bars, p, s.codes, ws, known);
    addSecondarySignals(p, s.oscillator, oscillator, s.codes);
    if (const OscillatorDef* def = findOscillator(p.chart.indicatore))
        s.oscillator.legend = legendSuffix(*def, p);
    else
        s.oscillator.legend.clear();
    if (p.chart.bollingerBands) {
        bollingerBands(bars.chiusura, p.GGBaseBollinger, p.NSTDDEVBollinger, s.bollingerSuperiore,
                       s.bollingerInferiore, ws);
    } else {
        std::fill(s.bollingerSuperiore.begin(), s.bollingerSuperiore.end(), 0.0f);
        std::fill(s.bollingerInferiore.begin(), s.bollingerInferiore.end(), 0.0f);
    }
    if (p.chart.parabolicSAR)
        parabolicSAR(bars, s.sar);
    else
        std::fill(s.sar.begin(), s.sar.end(), 0.0f);
    // MM1..MM3 and the volume average in one interleaved pass.
    const std::pair<bool, std::int16_t> averages[] = {
        {p.AttivazioneMM1, p.GGMediaM1}, {p.AttivazioneMM2, p.GGMediaM2}, {p.AttivazioneMM3, p.GGMediaM3}};
    std::vector<float>* into[] = {&s.mm1, &s.mm2, &s.mm3};
    AverageJob jobs[4];
    std::size_t count = 0;
    for (std::size_t m = 0; m < 3; ++m) {
        if (averages[m].first)
            jobs[count++] = {bars.chiusura, averages[m].second, *into[m]};
        else
            std::fill(into[m]->begin(), into[m]->end(), 0.0f);
    }
    jobs[count++] = {bars.volume, p.GGMediaVolume, s.mediaVolume};
    seededAverages64(std::span<const AverageJob>(jobs, count));
    if (p.chart.equityLine)
        equityLine(bars.chiusura, s.codes, p, displayed, s.equity);
    else
        std::fill(s.equity.begin(), s.equity.end(), kNoPoint);
}

ChartSeries computeChartSeries(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed) {
    ChartSeries s;
    Workspace ws;
    computeChartSeries(bars, p, displayed, s, ws);
    return s;
}

}  // namespace kalviren::analysis
