#pragma once
// The two batch tests that turn chart work and trading-system settings into alarms: the break test
// of the trend lines armed on the chart, and the test of every security's primary trading system on
// its last bar. Both append Allarmi rows and tell an AlarmNotifier after their commit; nothing here
// opens a window.
//
// A trend line is read on trading rows, not calendar days: its rows run from the first point's day to
// the tested day D, x = 0 at the first point, and its second point stands at x = n, the number of rows
// dated before the second point's day. Example: P1 10 on row 0, P2 14 on row 4, K = 8 rows to D: the
// line is 10 + x at row x, 16 at row 6 and 17 at row 7; closes 16 then 17.5 on rows 6 and 7 break it
// upwards (16 ≤ 16, 17.5 > 17), closes 16 then 17 do not.

#include "alarms/alarmnotifier.h"
#include "base/result.h"
#include "store/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kalviren::alarms {

// ---- Trend-line breaks -------------------------------------------------------------------------------

enum class BreakDirection { None, Up, Down };

// The break of one line on its rows (days and closes from the first point's day to the tested day,
// oldest first): the line through (0, v1) and (n, v2), n the rows dated before `secondDay`; the last
// row breaks it upwards when its close is above the line and the row before was not (close ≤ line),
// downwards likewise. None when the line cannot be read (fewer than two rows, n = 0) or the direction
// is not watched.
BreakDirection trendlineBreak(std::span<const std::int32_t> days, std::span<const float> closes, std::int64_t secondDay,
                              double v1, double v2, bool watchUp, bool watchDown);

// How many days back the menu command tests, from the answer to its prompt: rounded to a whole
// number; empty, cancelled, not a number, 0 or outside −32768..32767 count as 1.
int trendlineDaysBack(const std::optional<QString>& answer);
// The days of the runs: today alone for 1; today − N ... today − 1 for N ≥ 2; none for N < 0.
std::vector<QDate> trendlineTestDays(int daysBack, QDate today);

// The text an entity keeps once broken: "Cross-Up dd/mm/yyyy" or "Cross-Down dd/mm/yyyy".
QString brokenTrendlineText(BreakDirection direction, QDate day);
// "Allarme Perforazione Trendline al Rialzo scattato sul Titolo:  " + name + "  al Valore:  " + close
// + " !!!" (al Ribasso for a downward break).
QString trendlineAlarmText(BreakDirection direction, const QString& securityName, float close);

struct SignalTestSummary {
    int tested = 0;  // lines (or securities) evaluated at least once
    int fired = 0;   // Allarmi rows written
};

// Runs the break test for each day of `days` in order: every line armed ("TRENDLINE") of a security
// watching a direction (AllarmePerfUp, AllarmePerfDown) whose second point is not after the day.
// A broken line is disarmed with its break text and gives one Allarmi row (Data the tested day, Ora
// from `now`, "Cross-Up"/"Cross-Down", the close, "Perforazione Trendline al Rialzo"/"al Ribasso",
// Letto true), so a line is reported at most once in a run of many days. Each security's rows are
// read once for the whole run. One transaction; the notices follow its commit, day by day, in the
// order of Tipo, Paniere and Nome of the securities. `progress` goes from 0 to 90.
Result<SignalTestSummary> testTrendlines(store::Database& db, std::span<const QDate> days, const QTime& now,
                                         AlarmNotifier* notifier = nullptr, const std::function<void(int)>& progress = {});

// ---- The primary trading system ----------------------------------------------------------------------

// "Allarme Segnale BUY del TS Principale scattato sul Titolo:  " + name + "  al Valore:  " + close + " !!!"
// (SELL for a sale).
QString systemAlarmText(AlarmKind kind, const QString& securityName, float close);

// For every security with AttivazioneTSPr on, in the order of Tipo, Paniere and Nome: its primary
// system on its rows from the same day three years before `today` up to `today`; a buy or a sale on
// the last row gives one Allarmi row ("TS-Buy"/"TS-Sell", Data `today`, the last close, "Segnale BUY
// del TS Principale"/"Segnale SELL del TS Principale", Letto true). AllarmeTSPr is not read. One
// transaction; the notices follow its commit. `progress` goes from 0 to 100.
Result<SignalTestSummary> testPrimarySystems(store::Database& db, QDate today, const QTime& now,
                                             AlarmNotifier* notifier = nullptr,
                                             const std::function<void(int)>& progress = {});

}  // namespace kalviren::alarms
