/*
 * Computes one expert-grid row from a security's bars and parameters. The close gives the last
 * value, its trend and its extremes. Each oscillator is then written into the scratch buffer x
 * with its average in y, summarised by judge, given a verdict and, when the secondary system is
 * on, a mark. Each oscillator overwrites x and y, so its marks must be taken before the next one
 * runs. The primary system runs last and keeps only the final bar's code.
 */
#include "desk/expertrow.h"

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/tradingsystems.h"

#include <algorithm>

namespace kalviren::desk {

namespace {

// The oscillator x with its 64-bit average y: last values, trend, range alone, then the secondary
// mark on the range extended by the average.
ExpertRow::Oscillator judge(std::span<const float> x, std::span<const float> y) {
    // back() needs non-empty spans; expertRow returns before any oscillator runs when there is no
    // bar.
    ExpertRow::Oscillator o;
    o.last = x.back();
    o.average = y.back();
    o.trend = trendOf(x);
    o.range = oscillatorRange(x);
    return o;
}

Mark markOf(SecondaryOscillator which, std::span<const float> x, std::span<const float> y, const ExpertRow::Oscillator& o,
            float threshold) {
    // A mark compares the previous bar with the last one, so a single bar gives no mark.
    if (x.size() < 2) return Mark::None;
    // The widening happens on a copy, so o.range stays the oscillator's own range.
    OscillatorRange extended = o.range;
    extended.extend(y);
    const std::size_t k = x.size() - 1;
    return secondaryMark(which, x[k - 1], y[k - 1], x[k], y[k], threshold, extended.max);
}

}  // namespace

const char* preferenceName(SecondaryOscillator oscillator) {
    switch (oscillator) {
    case SecondaryOscillator::Rsi: return "RSI";
    case SecondaryOscillator::Roc: return "ROC";
    case SecondaryOscillator::Macd: return "MACD";
    case SecondaryOscillator::PistaCiclica: return "Pista Ciclica";
    case SecondaryOscillator::Stocastico: return "Stocastico";
    }
    return "";
}

ExpertRow expertRow(const analysis::BarColumns& bars, const analysis::AnalysisParams& p, ExpertScratch& s) {
    ExpertRow row;
    for (std::size_t i = 0; i < kMarkOscillators.size(); ++i)
        row.preferred[i] = p.PreferenzaTS == preferenceName(kMarkOscillators[i]);
    const std::size_t k = bars.size();
    if (k == 0) return row;
    row.hasValues = true;
    const std::span<const float> close = bars.chiusura;
    row.lastDay = bars.data[k - 1];
    row.close = close[k - 1];
    row.differenza = bars.differenza[k - 1];
    row.closeTrend = trendOf(close);
    row.highestClose = *std::max_element(close.begin(), close.end());
    // Zero closes are skipped. For closes 0, 5, 3, the 5 seeds the minimum and 3 replaces it;
    // closes that are all zero leave 0.
    for (const float c : close)
        if (c != 0 && (row.lowestClose == 0 || c < row.lowestClose)) row.lowestClose = c;

    s.x.resize(k);
    s.y.resize(k);
    s.fast.resize(k);
    s.slow.resize(k);
    const auto marks = [&](SecondaryOscillator which, const ExpertRow::Oscillator& o, float threshold) {
        if (!p.AttivazioneTSSec) return;
        // This is the oscillator's position in kMarkOscillators, e.g. 2 for Macd.
        const auto at = static_cast<std::size_t>(std::find(kMarkOscillators.begin(), kMarkOscillators.end(), which) -
                                                 kMarkOscillators.begin());
        row.secondary[at] = markOf(which, s.x, s.y, o, threshold);
    };

    // RSI: 0 on the bars of its period, which also enter its average.
    analysis::rsi(close, p.GGBaseRSI, s.x, s.workspace);
    // The count is clamped to 0…k: with 10 bars and GGBaseRSI 14, all ten values become 0.
    std::fill_n(s.x.begin(), std::min<std::size_t>(k, static_cast<std::size_t>(std::max(0, int{p.GGBaseRSI}))), 0.0f);
    analysis::seededAverage64(s.x, p.GGMediaMRSI, s.y);
    row.rsi = judge(s.x, s.y);
    row.rsi.verdict = rsiVerdict(row.rsi.last);
    marks(SecondaryOscillator::Rsi, row.rsi, p.TSSecSogliaPercRSI);

    analysis::rocWithAverage64(close, p.GGBaseROC, p.GGMediaMROC, s.x, s.y);
    row.roc = judge(s.x, s.y);
    row.roc.verdict = rocVerdict(row.roc.last, row.roc.range);
    marks(SecondaryOscillator::Roc, row.roc, p.TSSecSogliaPercROC);

    // MACD: fast and slow averages of the close in 64-bit steps, then the signal the same way.
    analysis::seededAverage64(close, 12, s.fast);
    analysis::seededAverage64(close, 26, s.slow);
    for (std::size_t t = 0; t < k; ++t) s.x[t] = s.fast[t] - s.slow[t];
    analysis::seededAverage64(s.x, p.GGMediaMMACD, s.y);
    row.macd = judge(s.x, s.y);
    // With a single bar, bar 0 is passed as both the previous and the last bar.
    row.macd.verdict = k >= 2 ? macdVerdict(s.x[k - 2], s.y[k - 2], s.x[k - 1], s.y[k - 1])
                              : macdVerdict(s.x[0], s.y[0], s.x[0], s.y[0]);
    marks(SecondaryOscillator::Macd, row.macd, p.TSSecSogliaPercMACD);

    analysis::pistaCiclica(close, p.GGPistaC, s.x);
    analysis::seededAverage64(s.x, p.GGMediaPistaC, s.y);
    row.pista = judge(s.x, s.y);
    row.pista.verdict = cyclicVerdict(row.pista.last, row.pista.range);
    marks(SecondaryOscillator::PistaCiclica, row.pista, p.TSSecSogliaPercPC);

    analysis::stocastico(close, p.GGBaseStocastico, s.x, s.workspace);
    analysis::seededAverage64(s.x, p.GGMediaStocastico, s.y);
    row.stocastico = judge(s.x, s.y);
    marks(SecondaryOscillator::Stocastico, row.stocastico, p.TSSecSogliaPercStocastico);

    // The primary system as the alarm test runs it, whatever the chart shows; only the last bar.
    if (p.AttivazioneTSPr) {
        // The system runs on a copy, so the caller's chart setting is untouched.
        analysis::AnalysisParams primary = p;
        primary.chart.tsPrimario = true;
        // The codes are zeroed because the buffer still holds the previous security's codes.
        s.codes.assign(k, 0);
        analysis::RiempiVSTS(bars, primary, s.codes, s.workspace);
        const int last = analysis::signalDigit(s.codes.back(), analysis::kPrimaryAddend);
        // With AttivazioneTSPr off, the primary mark stays None.
        row.primary = last == 1 ? Mark::Buy : last == 2 ? Mark::Sell : Mark::None;
    }
    return row;
}

}  // namespace kalviren::desk
