// The equity line of the trading-system signals over the displayed bars, in money (cumulative) or
// in price points, net of the security's commissions.

#include "analysis/tradingsystems.h"

#include <algorithm>
#include <cassert>
#include <optional>

namespace kalviren::analysis {

namespace {

enum class Position { None, Long, Out };

// Money accounting on a notional capital of 3000, scaled so that the capital equals the close of
// the first buy: the points share the price pane. A percentage commission below 2 is charged as 2.
class CumulativeEquity {
public:
    explicit CumulativeEquity(const AnalysisParams& p) : m_p(p) {}

    // The point of a bar with close c (previous close `before`) and digit d, or nothing.
    std::optional<double> step(int d, double c, double before, bool lastBar) {
        if (d == 1 && c == 0.0) d = 0;  // no trade at a zero price: the bar reads as without signal
        if (d == 2 && c == 0.0) d = 0;
        if (d == 1) {
            if (m_scale == 0.0) m_scale = kCapital / c;
            m_capital -= m_p.TSCommissInFisse;
            m_capital -= std::max(m_capital * m_p.TSCommissInPerc / 100.0, kMinimumCommission);
            m_quantity = m_capital / c;
            m_position = Position::Long;
            if (lastBar) return sell(c);  // the position just opened is closed at once
            return c * m_quantity / m_scale;
        }
        if (d == 2) return m_position == Position::Long ? std::optional<double>(sell(c)) : std::nullopt;
        switch (m_position) {
        case Position::Long:
            return c * m_quantity / m_scale;
        case Position::Out:
            if (m_p.chart.equityLongShort) m_out += (before - c) * m_quantity / m_scale;
            return m_out;
        case Position::None:
            break;
        }
        return std::nullopt;
    }
    void reset() { m_position = Position::None; }

private:
    static constexpr double kCapital = 3000.0;
    static constexpr double kMinimumCommission = 2.0;

    double sell(double c) {
        m_capital = c * m_quantity;
        m_capital -= m_p.TSCommissOutFisse;
        m_capital -= std::max(m_capital * m_p.TSCommissOutPerc / 100.0, kMinimumCommission);
        m_quantity = m_capital / c;
        m_out = c * m_quantity / m_scale;
        m_position = Position::Out;
        return m_out;
    }

    const AnalysisParams& m_p;
    Position m_position = Position::None;
    double m_capital = kCapital;
    double m_quantity = 0.0;
    double m_scale = 0.0;
    double m_out = 0.0;
};

// Additive accounting in price points with the percentage commissions only: the offset O carries the
// gains and costs so far, the level F the value at the last entry or exit.
class PointsEquity {
public:
    explicit PointsEquity(const AnalysisParams& p) : m_p(p) {}

    std::optional<double> step(int d, double c, double before, bool lastBar) {
        const double in = 1.0 - m_p.TSCommissInPerc / 100.0;
        const double out = 1.0 - m_p.TSCommissOutPerc / 100.0;
        if (d == 1) {
            if (m_position == Position::None) {
                m_level = c - c * m_p.TSCommissInPerc / 100.0;
            } else {  // re-entering from the last recorded level
                m_offset = m_level - c;
                m_level = (c + m_offset) * in;
            }
            m_offset = m_level - c;
            m_position = Position::Long;
            if (!lastBar) return c + m_offset;
            m_level = (c + m_offset) * out;  // the position just opened is closed at once
            m_offset = m_level - c;
            return m_level;
        }
        if (d == 2) {
            if (m_position != Position::Long) return std::nullopt;
            m_level = (c + m_offset) * out;
            m_offset = m_level - c;
            m_position = Position::Out;
            return c + m_offset;
        }
        switch (m_position) {
        case Position::Long:
            return c + m_offset;
        case Position::Out:
            if (m_p.chart.equityLongShort) m_level += before - c;
            return m_level;
        case Position::None:
            break;
        }
        return std::nullopt;
    }
    void reset() { m_position = Position::None; }

private:
    const AnalysisParams& m_p;
    Position m_position = Position::None;
    double m_offset = 0.0;
    double m_level = 0.0;
};

// The system's digit is read with a constant addend (a power of ten), so that the two divisions of
// every bar become multiplications.
template <std::int32_t Addend, typename Accounting>
void walk(Accounting accounting, std::span<const float> close, std::span<const std::int32_t> codes, std::size_t first,
          std::span<float> points) {
    const std::size_t k = close.size();
    for (std::size_t t = first; t < k; ++t) {
        const int d = signalDigit(codes[t], Addend);
        if (d < 0) {  // a warm-up bar: no point, and the line starts afresh
            accounting.reset();
            continue;
        }
        const double c = close[t];
        const double before = t > 0 ? static_cast<double>(close[t - 1]) : c;
        if (const std::optional<double> point = accounting.step(d, c, before, t + 1 == k))
            points[t] = static_cast<float>(*point);
    }
}

}  // namespace

void equityLine(std::span<const float> close, std::span<const std::int32_t> codes, const AnalysisParams& p,
                std::size_t displayed, std::span<float> points) {
    assert(points.size() == close.size());
    const std::size_t k = std::min(close.size(), codes.size());
    std::fill(points.begin(), points.end(), kNoPoint);
    std::int32_t addend = kPrimaryAddend;
    if (!p.chart.tsPrimario) {
        const OscillatorDef* def = findOscillator(p.chart.indicatore);
        if (!def) return;
        addend = def->buyAddend;
    }
    const std::span<const float> used = close.first(k);
    const std::size_t first = k - std::min(displayed, k);
    const auto run = [&]<std::int32_t Addend>() {
        if (p.equityCumulativa)
            walk<Addend>(CumulativeEquity(p), used, codes, first, points);
        else
            walk<Addend>(PointsEquity(p), used, codes, first, points);
    };
    switch (addend) {
    case 1: return run.operator()<1>();
    case 10: return run.operator()<10>();
    case 100: return run.operator()<100>();
    case 1'000: return run.operator()<1'000>();
    case 10'000: return run.operator()<10'000>();
    case 100'000: return run.operator()<100'000>();
    case 1'000'000: return run.operator()<1'000'000>();
    case 10'000'000: return run.operator()<10'000'000>();
    case 100'000'000: return run.operator()<100'000'000>();
    default: assert(false && "a system's addend is a power of ten up to 10^8");
    }
}

}  // namespace kalviren::analysis
