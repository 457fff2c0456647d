/*
 * Holds the fixed tables of chart types and periods as function-local statics and answers lookups
 * on them. Lookups by index check bounds: chartType falls back to the first type, and the period
 * functions, through periodAt, return an invalid date or leave the end unchanged. Lookups by text
 * trim only the wanted text and compare it exactly, case included. Period arithmetic is QDate's,
 * so addMonths clamps a day past the month's end.
 */
#include "chart/charttypes.h"

#include "store/gridquery.h"

#include <array>

namespace kalviren::chart {

namespace {

// Built once on first use. Each row's index equals its position, and chartTypeIndex returns that
// index.
const std::array<ChartTypeDef, 9>& typeTable() {
    static const std::array<ChartTypeDef, 9> table = {{
        {0, QStringLiteral("Candlestick"), BarUnit::Day, BarStyle::Candles},
        {1, QStringLiteral("Lineare"), BarUnit::Day, BarStyle::Line},
        {2, QStringLiteral("Barre"), BarUnit::Day, BarStyle::Bars},
        {3, QStringLiteral("Candlestick 1 Sett."), BarUnit::Week, BarStyle::Candles},
        {4, QStringLiteral("Barre 1 Sett."), BarUnit::Week, BarStyle::Bars},
        {5, QStringLiteral("Candlestick 1 Mese"), BarUnit::Month, BarStyle::Candles},
        {6, QStringLiteral("Barre 1 Mese"), BarUnit::Month, BarStyle::Bars},
        {7, QStringLiteral("Candlestick 1 Anno"), BarUnit::Year, BarStyle::Candles},
        {8, QStringLiteral("Barre 1 Anno"), BarUnit::Year, BarStyle::Bars},
    }};
    return table;
}

// The shift is half the period rounded down to a whole unit: two weeks for one month, then whole
// months (3 Mesi: 1.5 months → 1; 3 Anni: 18 months → 12, a whole year).
const std::array<PeriodDef, 18>& periodTable() {
    static const std::array<PeriodDef, 18> table = {{
        {QStringLiteral("1 Mese"), 1, 2, 0},
        {QStringLiteral("2 Mesi"), 2, 0, 1},
        {QStringLiteral("3 Mesi"), 3, 0, 1},
        {QStringLiteral("4 Mesi"), 4, 0, 2},
        {QStringLiteral("5 Mesi"), 5, 0, 2},
        {QStringLiteral("6 Mesi"), 6, 0, 3},
        {QStringLiteral("7 Mesi"), 7, 0, 3},
        {QStringLiteral("8 Mesi"), 8, 0, 4},
        {QStringLiteral("9 Mesi"), 9, 0, 4},
        {QStringLiteral("10 Mesi"), 10, 0, 5},
        {QStringLiteral("1 Anno"), 12, 0, 6},
        {QStringLiteral("2 Anni"), 24, 0, 12},
        {QStringLiteral("3 Anni"), 36, 0, 12},
        {QStringLiteral("4 Anni"), 48, 0, 24},
        {QStringLiteral("5 Anni"), 60, 0, 24},
        {QStringLiteral("6 Anni"), 72, 0, 36},
        {QStringLiteral("8 Anni"), 96, 0, 48},
        {QStringLiteral("10 Anni"), 120, 0, 60},
    }};
    return table;
}

const PeriodDef* periodAt(int index) {
    const auto& table = periodTable();
    // Shared bounds check. A null result makes periodStart return an invalid date and shiftedEnd
    // return the end unchanged.
    if (index < 0 || index >= static_cast<int>(table.size())) return nullptr;
    return &table[static_cast<std::size_t>(index)];
}

}  // namespace

std::span<const ChartTypeDef> chartTypes() { return typeTable(); }

const ChartTypeDef& chartType(int index) {
    const auto& table = typeTable();
    // Any out-of-range index, negative included, gives the Candlestick row, never an error.
    if (index < 0 || index >= static_cast<int>(table.size())) return table[0];
    return table[static_cast<std::size_t>(index)];
}

int chartTypeIndex(const QString& text) {
    const QString wanted = text.trimmed();
    for (const ChartTypeDef& t : typeTable()) {
        // The table texts have no spaces at either end, so trimming only the wanted text is
        // enough.
        if (t.text == wanted) return t.index;
    }
    return -1;
}

std::span<const PeriodDef> periods() { return periodTable(); }

int periodIndex(const QString& text) {
    const QString wanted = text.trimmed();
    const auto& table = periodTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].text == wanted) return static_cast<int>(i);
    }
    return -1;
}

QDate periodStart(QDate end, int index) {
    const PeriodDef* p = periodAt(index);
    if (p == nullptr || !end.isValid()) return {};
    // Example: end 31/05/2024 with "3 Mesi" (index 2) gives 29/02/2024, because addMonths clamps
    // the missing 31st.
    return end.addMonths(-p->months);
}

QDate shiftedEnd(QDate end, int index, int direction) {
    const PeriodDef* p = periodAt(index);
    if (p == nullptr || !end.isValid() || direction == 0) return end;
    // Only the sign of direction counts: 3 moves as far as 1.
    const int sign = direction < 0 ? -1 : 1;
    // Only "1 Mese" has weeks: forward from 10/01/2024 gives 24/01/2024. Any other entry moves
    // whole months, e.g. "1 Anno" back from 15/05/2024 gives 15/11/2023.
    if (p->shiftWeeks != 0) return end.addDays(sign * 7 * p->shiftWeeks);
    return end.addMonths(sign * p->shiftMonths);
}

QDate rangeEnd(QDate today, QDate lastValue) {
    // An invalid lastValue fails the first test and gives today. A lastValue later than today also
    // gives today.
    return lastValue.isValid() && lastValue < today ? lastValue : today;
}

}  // namespace kalviren::chart
