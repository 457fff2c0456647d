// Performance of one security over a period.

#include "portfolio/performance.h"

#include "base/dates.h"
#include "portfolio/operations.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalviren::portfolio {

// The average rise of the rising days, capped at kSmallNeedleCap; 0 when no row rose.
double PerformanceFigures::upNeedle() const { return averageUp ? std::min(*averageUp, kSmallNeedleCap) : 0.0; }

// Uses the size of the average fall, so a fall of -3 gives the same needle as a rise of 3.
double PerformanceFigures::downNeedle() const {
    return averageDown ? std::min(std::fabs(*averageDown), kSmallNeedleCap) : 0.0;
}

// The period runs from the first row to the last, so the rows must come in date order; no rows
// gives nullopt.
std::optional<PerformanceFigures> computePerformance(std::span<const store::ValueRow> rows) {
    if (rows.empty()) return std::nullopt;
    PerformanceFigures f;
    f.firstDay = base::fromDaySerial(rows.front().data);
    f.lastDay = base::fromDaySerial(rows.back().data);
    f.firstClose = rows.front().chiusura;
    f.lastClose = rows.back().chiusura;
    f.days = f.firstDay.daysTo(f.lastDay);
    // A first close of 0 skips the division and leaves totalPct as it was. Example: closes 10 then
    // 12 give 20.
    if (f.firstClose != 0)
        f.totalPct = 100.0 * (static_cast<double>(f.lastClose) / static_cast<double>(f.firstClose) - 1.0);
    // Example: 20 % over 180 days gives 361 x 20 / 180 ≈ 40.11; a one-day period skips this.
    if (f.days != 0) f.annualPct = 361.0 * f.totalPct / static_cast<double>(f.days);
    f.needle = std::min(f.annualPct, kLargeNeedleCap);

    // Seeding from the first row keeps best and worst among real values; rows with a difference of
    // 0 count in neither average.
    f.best = f.worst = rows.front().differenza;
    double up = 0, down = 0;
    int ups = 0, downs = 0;
    for (const auto& r : rows) {
        f.best = std::max(f.best, r.differenza);
        f.worst = std::min(f.worst, r.differenza);
        if (r.differenza > 0) {
            up += r.differenza;
            ++ups;
        } else if (r.differenza < 0) {
            down += r.differenza;
            ++downs;
        }
    }
    if (ups > 0) f.averageUp = up / ups;
    if (downs > 0) f.averageDown = down / downs;
    return f;
}

// Both dates are checked before any read; success with nullopt means the period has no value rows.
Result<std::optional<PerformanceFigures>> CalcPerfTitolo(store::Database& db, std::int32_t securityRN, QDate start,
                                                         QDate end) {
    if (!start.isValid() || !end.isValid())
        return makeError("Le date del Periodo da analizzare non sono valide: scriverle come gg/mm/aaaa.");
    if (start > end)
        return makeError("La Data Primo Valore deve precedere la Data Ultimo Valore: cambiare le Date del Periodo "
                         "da analizzare ...");
    std::vector<store::ValueRow> rows;
    auto read = store::readValues(db, securityRN, {base::toDaySerial(start), base::toDaySerial(end)}, rows);
    if (!read) return read.error();
    return computePerformance(rows);
}

QString noValuesMessage() {
    return QStringLiteral(
        "Valori non presenti per le Date selezionate, cambiare le Date del Periodo da analizzare ...");
}

// Decimals follow the first close so every close of the period shows alike: 250 gives 2, 12345
// gives 0.
QString closeText(float value, float firstClose) {
    int decimals = 0;
    if (firstClose < 10) decimals = 3;
    else if (firstClose < 1000) decimals = 2;
    else if (firstClose < 10000) decimals = 1;
    return formatNumber(value, decimals, decimals, true);
}

// Two decimals without thousands grouping: 12.5 shows "12.50 %".
QString percentCaption(double value) { return formatNumber(value, 2, 2) + QStringLiteral(" %"); }

}  // namespace kalviren::portfolio
