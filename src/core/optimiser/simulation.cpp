// The optimiser's trading simulation over cached indicator series.

#include "optimiser/simulation.h"

#include "analysis/average.h"
#include "analysis/indicators.h"

#include <algorithm>
#include <cmath>

namespace kalviren::optimiser {

double roundHalfEven(double x) {
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

namespace {

enum Kind { kRsi, kRoc, kAverage };

void compute(int kind, std::span<const float> close, int period, std::span<float> out, analysis::Workspace& ws) {
    switch (kind) {
    case kRsi: analysis::rsi(close, period, out, ws); break;
    case kRoc: analysis::roc(close, period, out); break;
    default: analysis::seededAverage64(close, period, out); break;
    }
}

// The series of `period` from the cache, or computed into `buffer` when the cache has none.
std::span<const float> seriesOf(std::span<const float> cached, int kind, std::span<const float> close, int period,
                                std::vector<float>& buffer, analysis::Workspace& ws) {
    if (!cached.empty()) return cached;
    if (buffer.size() < close.size()) buffer.resize(close.size());
    const std::span<float> out(buffer.data(), close.size());
    compute(kind, close, period, out, ws);
    return out;
}

}  // namespace

IndicatorCache::IndicatorCache(std::span<const float> closes) : m_closes(closes.begin(), closes.end()) {}

std::span<const float> IndicatorCache::find(const std::vector<std::vector<float>>& table, int period) {
    if (period < 0 || static_cast<std::size_t>(period) >= table.size()) return {};
    return table[static_cast<std::size_t>(period)];
}

void IndicatorCache::prepare(std::vector<std::vector<float>>& table, int lowest, int highest, int kind) {
    // A period of n - 1 or more leaves no bar to trade (the first is the one after the largest
    // period), so such series are never read.
    const int last = static_cast<int>(std::min<std::size_t>(m_closes.size(), 32768)) - 2;
    lowest = std::max(lowest, 1);
    highest = std::min(highest, last);
    if (lowest > highest) return;
    if (table.size() <= static_cast<std::size_t>(highest)) table.resize(static_cast<std::size_t>(highest) + 1);
    analysis::Workspace ws;
    for (int p = lowest; p <= highest; ++p) {
        auto& series = table[static_cast<std::size_t>(p)];
        if (!series.empty()) continue;
        series.resize(m_closes.size());
        compute(kind, m_closes, p, series, ws);
    }
}

void IndicatorCache::prepareRsi(int lowest, int highest) { prepare(m_rsi, lowest, highest, kRsi); }
void IndicatorCache::prepareRoc(int lowest, int highest) { prepare(m_roc, lowest, highest, kRoc); }
void IndicatorCache::prepareAverage(int lowest, int highest) { prepare(m_average, lowest, highest, kAverage); }

double simulate(const IndicatorCache& cache, const SystemParams& params, const SimulationOptions& options,
                Scratch& scratch, SimulationDetail* detail) {
    const std::span<const float> close = cache.closes();
    const std::size_t n = close.size();
    const double k0 = options.capital;
    if (detail) *detail = {};

    const int start = params.rsiRoc ? std::max({params.baseRSI, params.baseROC, params.mediaROC})
                                    : std::max(params.mediaM1, params.mediaM2);
    const bool usable = params.rsiRoc ? std::min({params.baseRSI, params.baseROC, params.mediaROC}) >= 1
                                      : std::min(params.mediaM1, params.mediaM2) >= 1;
    // Bars up to the start index are skipped: the first that trades is start + 1.
    if (!usable || static_cast<std::size_t>(start) + 1 >= n) return k0;

    analysis::Workspace& ws = scratch.workspace;
    std::span<const float> first, second, third;  // RSI, ROC, its average; or the two averages
    if (params.rsiRoc) {
        first = seriesOf(cache.rsi(params.baseRSI), kRsi, close, params.baseRSI, scratch.a, ws);
        second = seriesOf(cache.roc(params.baseROC), kRoc, close, params.baseROC, scratch.b, ws);
        if (scratch.c.size() < n) scratch.c.resize(n);
        const std::span<float> average(scratch.c.data(), n);
        analysis::seededAverage64(second, params.mediaROC, average);
        third = average;
    } else {
        first = seriesOf(cache.average(params.mediaM1), kAverage, close, params.mediaM1, scratch.a, ws);
        second = seriesOf(cache.average(params.mediaM2), kAverage, close, params.mediaM2, scratch.b, ws);
    }

    const Commissions& c = options.commissions;
    const double inPerc = c.inPerc, outPerc = c.outPerc, inFisse = c.inFisse, outFisse = c.outFisse;
    // Opening with the money x at price p gives the quantity; closing q at p gives the money back.
    const auto quantity = [&](double x, double p) {
        x -= inFisse;
        x -= std::max(2.0, x * inPerc / 100.0);
        return x / p;
    };
    const auto closingValue = [&](double p, double q) {
        const double v = p * q - outFisse;
        return v - std::max(2.0, v * outPerc / 100.0);
    };

    enum class State { None, Long, Out } state = State::None;
    double capital = k0;   // cumulative mode
    double q = 0;          // quantity of the open position
    double invested = 0;   // money that bought it (cumulative shorts)
    double opening = 0;    // capital the open position started from
    double entry = 0;      // its entry price
    std::size_t entryBar = 0;
    double q0 = 0, points = 0;  // simplified mode
    bool opened = false;
    int tradeNumber = 0;

    // `moneyBack`: the value is what the trade returned (a long, or a short in cumulative mode);
    // otherwise it is the cost of buying the short back, and the trade gained when it is below base.
    const auto record = [&](std::size_t bar, bool isLong, double value, double base, bool moneyBack) {
        if (!detail) return;
        ClosedTrade t;
        t.number = ++tradeNumber;
        t.bar = bar;
        t.isLong = isLong;
        t.value = value;
        t.positive = moneyBack ? value >= base : base >= value;
        t.returnPercent = moneyBack ? value / base * 100.0 - 100.0 : base / value * 100.0 - 100.0;
        detail->trades.push_back(t);
        if (isLong && !options.longShort) detail->barsInMarket += static_cast<int>(bar - entryBar) + 1;
    };
    const auto open = [&](std::size_t bar) {
        const double p = close[bar];
        opening = options.cumulative ? capital : k0;
        q = quantity(opening, p);
        invested = q * p;
        entry = p;
        entryBar = bar;
        if (!opened) q0 = q;
        opened = true;
    };
    const auto closeLong = [&](std::size_t bar, bool atEnd) {
        const double p = close[bar];
        const double value = closingValue(p, q);
        if (options.cumulative) {
            capital = value;
        } else {
            // At the end of the series the two percentage rates are charged, on every other exit
            // twice the exit rate.
            points += p - entry - p * (atEnd ? inPerc + outPerc : 2.0 * outPerc) / 100.0;
        }
        record(bar, true, value, opening, true);
    };
    const auto closeShort = [&](std::size_t bar) {
        const double p = close[bar];
        double value;
        if (options.cumulative) {
            // A short is worth the money it was opened with plus what the price lost, less the
            // exit costs as on a long.
            const double v = invested + (entry - p) * q - outFisse;
            value = v - std::max(2.0, v * outPerc / 100.0);
            capital = value;
        } else {
            value = closingValue(p, q);
            points += entry - p + p * outPerc * 2.0 / 100.0;
        }
        record(bar, false, value, opening, options.cumulative);
    };

    for (std::size_t i = static_cast<std::size_t>(start) + 1; i < n; ++i) {
        bool enter, leave;
        if (params.rsiRoc) {
            enter = first[i] > params.sogliaRSI && second[i] > third[i] && close[i] > close[i - 1];
            leave = second[i] < third[i];
        } else {
            enter = first[i] > second[i] && first[i - 1] <= second[i - 1];
            leave = first[i - 1] >= second[i - 1] && first[i] < second[i];
        }
        if (state != State::Long) {
            if (!enter) continue;
            if (state == State::Out && options.longShort) closeShort(i);
            open(i);
            state = State::Long;
        } else if (leave) {
            closeLong(i, false);
            if (options.longShort) open(i);
            state = State::Out;
        }
    }
    if (state == State::Long) closeLong(n - 1, true);
    else if (state == State::Out && options.longShort) closeShort(n - 1);

    if (options.cumulative) return capital;
    return opened ? k0 + q0 * points : k0;
}

}  // namespace kalviren::optimiser
