#pragma once
// The performance of one security over a period: first and last close, the days between them, the
// total and annualised change, the best and worst daily change and the average positive and
// negative daily change, with the needles of the window's three gauges. The performance window and
// kalviren-cli call these; the caller owns the database.
//
// Worked example: first close 8 on day d1, last close 10 on d1 + 361:
//   G = 100*(10/8 - 1) = 25 %, Y = 361*G/N = 361*25/361 = 25 % (the year counts 361 days here),
//   large needle 25. A gain of 200 % in a year reads G = 200, Y = 197.8 and a needle of 97.
// Guards: a period of one day (N = 0) has Y = 0, a first close of 0 has G = Y = 0; a period without
// a rise (or without a fall) has no positive (negative) average, and its gauge goes back to 0.

#include "base/result.h"
#include "store/database.h"
#include "store/values.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace kalviren::portfolio {

inline constexpr double kLargeNeedleCap = 97.0;
inline constexpr double kSmallNeedleCap = 5.4;

struct PerformanceFigures {
    QDate firstDay, lastDay;
    float firstClose = 0, lastClose = 0;
    std::int64_t days = 0;             // N: calendar days from the first to the last day
    double totalPct = 0;               // G
    double annualPct = 0;              // Y = 361*G/N
    double needle = 0;                 // Y capped at 97
    float best = 0;                    // the highest Differenza of the period
    float worst = 0;                   // the lowest
    std::optional<double> averageUp;   // mean of the Differenza values above 0
    std::optional<double> averageDown; // mean of those below 0 (negative)
    double upNeedle() const;           // averageUp capped at 5.4, 0 without
    double downNeedle() const;         // |averageDown| capped at 5.4, 0 without
};

// CalcPerfTitolo over rows already read (oldest first); nullopt without rows.
std::optional<PerformanceFigures> computePerformance(std::span<const store::ValueRow> rows);

// CalcPerfTitolo: the rows of `securityRN` from `start` to `end` inclusive. nullopt without rows; an
// Error when start is after end or the database fails.
Result<std::optional<PerformanceFigures>> CalcPerfTitolo(store::Database& db, std::int32_t securityRN, QDate start,
                                                         QDate end);

// "Valori non presenti per le Date selezionate, cambiare le Date del Periodo da analizzare ..."
QString noValuesMessage();

// A close as "Primo Valore:" and "Ultimo Valore:" show it, with decimals chosen by the first close:
// below 10 "#,##0.000", below 1000 "#,##0.00", below 10000 "#,##0.0", from 10000 "#,##0".
QString closeText(float value, float firstClose);
// A gauge caption: "0.00" and " %" ("25.00 %").
QString percentCaption(double value);

}  // namespace kalviren::portfolio
