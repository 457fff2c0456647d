#pragma once
// The choices of the analysis chart that are not the security's parameters: the nine chart types
// of the "Grafico:" list, the display switches of the options panel, the period list with its
// half-period shifts. Plain tables; the window, the chart models and the CLI read them.
//
// Example: "3 Mesi" with "Al:" 15/05/2024 shows from 15/02/2024; shifting forward moves "Al:" to
// 15/06/2024 (half of three months rounded down to one month) and "Dal:" to 15/03/2024.

#include <QDate>
#include <QString>

#include <optional>
#include <span>

namespace kalviren::chart {

enum class BarUnit { Day, Week, Month, Year };
enum class BarStyle { Candles, Line, Bars };

struct ChartTypeDef {
    int index;      // position in the "Grafico:" list, 0..8
    QString text;   // "Candlestick", "Lineare", "Barre", "Candlestick 1 Sett.", ...
    BarUnit unit;
    BarStyle style;
};

std::span<const ChartTypeDef> chartTypes();   // the nine types, in list order
const ChartTypeDef& chartType(int index);     // an index outside 0..8 gives type 0
int chartTypeIndex(const QString& text);      // by trimmed text; -1 when no type has it

// The switches of "Opzioni di visualizzazione:" (and "Visualizza il Modello Predefinito", which only
// the opening sequence reads). Defaults are the window's start-up state.
struct DisplaySwitches {
    bool griglia = true;                 // "Griglia del Grafico"
    bool entita = true;                  // "Trendline e Entità Grafiche"
    bool perforazione = true;            // "Simboli di Perforazione Trendline"
    bool fibRitracciamenti = true;       // "Ritracciamenti di Fibonacci"
    bool fibFan = true;                  // "Fan di Fibonacci"
    bool fibFanIncrociati = true;        // "Fan di Fibonacci Incrociati"
    bool operazioni = false;             // "Simboli delle Operazioni"
    bool bollinger = false;              // "Bollinger Bands"
    bool sar = false;                    // "Parabolic SAR"
    bool indicatoreBarre = false;        // "Indicatore rappr. a Barre"
    bool slTpOn = true;                  // "SL/TP On": armed levels
    bool slTpOff = true;                 // "SL/TP Off": disarmed levels
    bool slTpEstese = false;             // "Linee SL/TP estese"
    bool tsPrimario = false;             // "TS Primario"
    bool tsSecondario = false;           // "TS Secondario"
    bool equityLine = false;             // "Equity Line del TS"
    bool equityLongShort = false;        // "Equity Line Long + Short"
    bool allarmi = false;                // "Allarmi scattati": the security's fired alarms at their bars

    bool operator==(const DisplaySwitches&) const = default;
};

// ---- Periods -----------------------------------------------------------------------------------

struct PeriodDef {
    QString text;     // "1 Mese", "2 Mesi", ... "10 Mesi", "1 Anno", "2 Anni", ... "6 Anni", "8 Anni", "10 Anni"
    int months;       // the period in months (years × 12)
    int shiftWeeks;   // half the period rounded down to a whole unit: weeks (only "1 Mese": 2) ...
    int shiftMonths;  // ... or months ("2 Mesi" 1, "6 Mesi" 3, "1 Anno" 6, "3 Anni" 12, "10 Anni" 60)
};

std::span<const PeriodDef> periods();        // the 18 entries in list order
inline constexpr int kDefaultPeriod = 5;     // "6 Mesi"
int periodIndex(const QString& text);        // by trimmed text; -1 when none has it

// "Dal:" for an "Al:" and a period: the end minus the period's months (QDate::addMonths, so
// 31/03 minus one month is 28/02 or 29/02). An invalid end or an index outside the list gives an
// invalid date.
QDate periodStart(QDate end, int periodIndex);
// "Al:" moved back (direction −1) or forward (+1) by half the period. Not limited to today. An
// index outside the list or a direction of 0 leaves the end as it is.
QDate shiftedEnd(QDate end, int periodIndex, int direction);

// "Al:" when the chart opens: today, or the security's last value when that is older, so that an
// archive not brought up to date still opens on its values (the period is then counted back from
// it, as kalviren-cli chart does). A security without values (invalid last) gives today.
//   rangeEnd(20/05/2024, 15/03/2019) == 15/03/2019;  rangeEnd(20/05/2024, 20/05/2024) == 20/05/2024
QDate rangeEnd(QDate today, QDate lastValue);

}  // namespace kalviren::chart
