/*
 * Turns a security's value rows into one float per calendar day and works out everything drawn
 * from those days: the plot step, the thinned values, the two moving averages and the statistic
 * lines. RowQuantity is built once per series and then asked for the chosen quantity of each row
 * by its index. Both fill functions walk the rows oldest first, write each row at its day offset
 * and fill the days up to the next row with fillGap. They rely on rows being sorted by day, one
 * row per day.
 */
#include "linechart/lineseries.h"

#include <algorithm>
#include <cmath>

namespace kalviren::linechart {

namespace {

// The quantity of each row, the total change taken against the first non-zero close: the rows up to
// and including the one that sets the base plot 0.
class RowQuantity {
public:
    // Only the total change needs a base: the first row with a non-zero close. The other
    // quantities read each row directly.
    RowQuantity(std::span<const store::ValueRow> rows, Quantity quantity) : m_rows(rows), m_quantity(quantity) {
        if (quantity != Quantity::DifferenzaTotale) return;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            if (rows[j].chiusura != 0.0f) {
                m_baseIndex = j;
                m_base = rows[j].chiusura;
                break;
            }
        }
    }

    // For the total change with base 10 and a close of 12, the result is 100 · (12 / 10 − 1) = 20.
    // The net change is the row's stored differenza as it is.
    float operator()(std::size_t j) const {
        const store::ValueRow& r = m_rows[j];
        switch (m_quantity) {
        case Quantity::Valore: return r.chiusura;
        case Quantity::DifferenzaNetta: return r.differenza;
        case Quantity::DifferenzaTotale:
            // With no base found, m_baseIndex is the largest size_t, so every row gives 0.
            if (j <= m_baseIndex) return 0.0f;  // no base yet, or the base day itself
            return static_cast<float>(100.0 * (static_cast<double>(r.chiusura) / m_base - 1.0));
        }
        // Reached only by a value outside the three enumerators.
        return r.chiusura;
    }

private:
    std::span<const store::ValueRow> m_rows;
    Quantity m_quantity;
    std::size_t m_baseIndex = static_cast<std::size_t>(-1);  // past every row until a base is found
    double m_base = 0;
};

// The D-1 days strictly between two rows D days apart, whose values are a and b, written from out[0].
void fillGap(float a, float b, std::int64_t d, Missing missing, float* out) {
    for (std::int64_t k = 1; k < d; ++k) {
        switch (missing) {
        case Missing::Nulli: out[k - 1] = 0.0f; break;
        case Missing::Lineari: out[k - 1] = a; break;
        case Missing::Interpolati:
            out[k - 1] = static_cast<float>(a + static_cast<double>(k) * (static_cast<double>(b) - a) /
                                                    static_cast<double>(d));
            break;
        }
    }
}

}  // namespace

// Only surrounding spaces and case are forgiven; any other spelling draws the close.
Quantity quantityFromName(QStringView name) {
    const QString upper = name.toString().trimmed().toUpper();
    if (upper == QLatin1String("DIFFERENZA % TOTALE")) return Quantity::DifferenzaTotale;
    if (upper == QLatin1String("DIFFERENZA % NETTA")) return Quantity::DifferenzaNetta;
    return Quantity::Valore;
}

Missing missingFromName(QStringView name) {
    const QString upper = name.toString().trimmed().toUpper();
    if (upper == QLatin1String("LINEARI")) return Missing::Lineari;
    if (upper == QLatin1String("INTERPOLATI")) return Missing::Interpolati;
    return Missing::Nulli;
}

// The array starts at 0, so only the gap days and the row days are written. Each row's offset is
// its day minus the first row's day.
void fillStudySeries(std::span<const store::ValueRow> rows, Quantity quantity, Missing missing, DaySeries& out) {
    out.values.clear();
    if (rows.empty()) return;
    out.firstDay = rows.front().data;
    const std::int64_t n = rows.back().data - rows.front().data + 1;
    out.values.resize(static_cast<std::size_t>(n));
    const RowQuantity q(rows, quantity);
    float* v = out.values.data();
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const std::int64_t i = rows[j].data - out.firstDay;
        v[i] = q(j);
        // The next row's quantity is the far end of an INTERPOLATI gap. It is worked out again
        // when that row's turn comes.
        if (j + 1 < rows.size()) fillGap(v[i], q(j + 1), rows[j + 1].data - rows[j].data, missing, v + i + 1);
    }
}

void fillMultipleSeries(std::span<const store::ValueRow> rows, Quantity quantity, Missing missing,
                        std::int64_t firstDay, std::int64_t n, std::vector<float>& out) {
    // Every day starts at 0, which is what the days before the first row in range keep.
    out.assign(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0f);
    if (n <= 0) return;
    const std::int64_t lastDay = firstDay + n - 1;
    // Only the rows of the range take part, the base of the total change included.
    const auto begin = std::lower_bound(rows.begin(), rows.end(), firstDay,
                                        [](const store::ValueRow& r, std::int64_t d) { return r.data < d; });
    const auto end = std::upper_bound(begin, rows.end(), lastDay,
                                      [](std::int64_t d, const store::ValueRow& r) { return d < r.data; });
    const std::span<const store::ValueRow> inRange(begin, end);
    // Built over the rows in range only, so the base of the total change is the first non-zero
    // close inside the range.
    const RowQuantity q(inRange, quantity);
    float* v = out.data();
    float last = 0.0f;
    // Before the first row: "last" is still 0 in every mode.
    for (std::size_t j = 0; j < inRange.size(); ++j) {
        const std::int64_t i = inRange[j].data - firstDay;
        v[i] = last = q(j);
        if (j + 1 < inRange.size()) {
            fillGap(last, q(j + 1), inRange[j + 1].data - inRange[j].data, missing, v + i + 1);
        } else {
            // After the last row in range the remaining days repeat its value, whatever the
            // missing-day mode.
            std::fill(v + i + 1, v + n, last);  // past the last row the line stays at its last value
        }
    }
}

// n = 1880 gives band 1 and step 5. Band 9 (n ≥ 7720) reaches 21, where the cap holds.
int plotStep(std::int64_t n) {
    if (n < 1150) return 1;
    const std::int64_t band = (n - 1150) / 730;  // 0 for 1150..1879, 1 for 1880..2609, ...
    return static_cast<int>(std::min<std::int64_t>(3 + 2 * band, 21));
}

// Ceiling division: 1150 days at step 3 gives (1150 + 2) / 3 = 384.
std::int64_t plotRows(std::int64_t n) {
    if (n <= 0) return 0;
    const int s = plotStep(n);
    return (n + s - 1) / s;
}

// A step below 1 is read as 1, so every value is kept.
void thin(std::span<const float> x, int step, std::vector<float>& out) {
    out.clear();
    if (step < 1) step = 1;
    out.reserve((x.size() + static_cast<std::size_t>(step) - 1) / static_cast<std::size_t>(step));
    for (std::size_t i = 0; i < x.size(); i += static_cast<std::size_t>(step)) out.push_back(x[i]);
}

// For x = 1, 2, 3, 4 and period 2: out[0] = out[1] = 1, out[2] = (1 + 2) / 2 = 1.5, and with a =
// 2/3, out[3] = 2/3 · 4 + 1/3 · 1.5 ≈ 3.17. Days before index p stay at x[0].
bool exponentialAverage(std::span<const float> x, int period, std::vector<float>& out) {
    out.clear();
    if (period <= 0) return false;
    if (x.empty()) return true;
    const std::size_t n = x.size();
    const auto p = static_cast<std::size_t>(period);
    out.assign(n, x[0]);
    if (p >= n) return true;
    double sum = 0;
    for (std::size_t i = 0; i < p; ++i) sum += x[i];
    out[p] = static_cast<float>(sum / period);
    const double a = 2.0 / (period + 1);
    for (std::size_t i = p + 1; i < n; ++i) {
        const float product = static_cast<float>(a * x[i]);
        out[i] = static_cast<float>(static_cast<double>(product) + (1.0 - a) * out[i - 1]);
    }
    return true;
}

// The running sum gains x[i] and loses x[i − p] after each day's value is written, so out[i] never
// includes day i. For x = 1, 2, 3, 4 and period 2 this gives 1, 1, 1.5, 2.5.
bool simpleAverage(std::span<const float> x, int period, std::vector<float>& out) {
    out.clear();
    if (period <= 0) return false;
    if (x.empty()) return true;
    const std::size_t n = x.size();
    const auto p = static_cast<std::size_t>(period);
    out.assign(n, x[0]);
    if (p >= n) return true;
    double sum = 0;
    for (std::size_t i = 0; i < p; ++i) sum += x[i];
    for (std::size_t i = p; i < n; ++i) {
        out[i] = static_cast<float>(sum / period);  // the N days before day i
        sum += static_cast<double>(x[i]) - x[i - p];
    }
    return true;
}

// The row index is centred on its mean, so the intercept is the mean minus slope · meanIndex. For
// y = 1, 2, 3: mean 2, meanIndex 1, sxy = 2 and sxx = 2, giving slope 1 and intercept 1. A single
// value has sxx = 0, so slope 0 and intercept equal to the value.
std::optional<Statistics> statisticsOf(std::span<const float> y) {
    if (y.empty()) return std::nullopt;
    const auto count = static_cast<double>(y.size());
    Statistics s;
    s.maximum = s.minimum = y[0];
    double sum = 0;
    for (float v : y) {
        sum += v;
        s.maximum = std::max<double>(s.maximum, v);
        s.minimum = std::min<double>(s.minimum, v);
    }
    s.mean = sum / count;
    const double meanIndex = (count - 1) / 2;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t r = 0; r < y.size(); ++r) {
        const double dx = static_cast<double>(r) - meanIndex;
        const double dy = y[r] - s.mean;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    s.slope = sxx > 0 ? sxy / sxx : 0;
    s.intercept = s.mean - s.slope * meanIndex;
    s.deviation = std::sqrt(syy / count);
    return s;
}

}  // namespace kalviren::linechart
