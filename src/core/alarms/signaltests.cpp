/*
 * Tests two kinds of alarms: drawn trend lines that the closes cross on a tested day, and the buy
 * or sell digit that the primary trading system gives for a security's last bar. Each test runs
 * inside store::guarded with one Transaction. It writes the fired alarms as Allarmi rows and
 * gathers AlarmNotice values. The notices go to the notifier only after the commit, and only when
 * the run returned a summary. A broken trend line is disarmed by overwriting its Testo, so the
 * Testo='TRENDLINE' filter leaves it out of later runs.
 */
#include "alarms/signaltests.h"

#include "alarms/levels.h"
#include "analysis/params.h"
#include "analysis/tradingsystems.h"
#include "analysis/workspace.h"
#include "base/dates.h"
#include "base/texthelpers.h"
#include "store/securityparams.h"
#include "store/values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kalviren::alarms {

using store::Database;
using store::DbError;
using store::Statement;
using store::Transaction;

namespace {

constexpr char kWhere[] = "Allarmi";

// A tested day's share of a run's progress, as the menu command shows it.
void report(const std::function<void(int)>& progress, double percent) {
    // The percent is truncated toward zero, so 89.9 is shown as 89. Nothing is called when no
    // callback was given.
    if (progress) progress(static_cast<int>(percent));
}

}  // namespace

// ---- Trend-line breaks -------------------------------------------------------------------------------

BreakDirection trendlineBreak(std::span<const std::int32_t> days, std::span<const float> closes, std::int64_t secondDay,
                              double v1, double v2, bool watchUp, bool watchDown) {
    // Only the rows that both spans cover are used. With fewer than two there is no previous close
    // for the last one to cross from.
    const std::size_t k = std::min(days.size(), closes.size());
    if (k < 2) return BreakDirection::None;
    // The second point's x: the rows before its day, so that a day without a row does not move it.
    const auto n = static_cast<std::size_t>(
        std::lower_bound(days.begin(), days.begin() + static_cast<std::ptrdiff_t>(k), secondDay,
                         [](std::int32_t d, std::int64_t v) { return d < v; }) -
        days.begin());
    // n is 0 when the second point's day is on or before the first row, and then no slope can be
    // drawn.
    if (n == 0) return BreakDirection::None;
    // Example: days 1,2,3,5,6 with secondDay 5, v1 10 and v2 12. lower_bound gives index 3, so the
    // slope is 2/3 per row, and the line is 12 at x 3 and about 12.67 at x 4.
    const double slope = (v2 - v1) / static_cast<double>(n);
    const auto line = [&](std::size_t x) { return v1 + static_cast<double>(x) * slope; };
    const std::size_t a = k - 1;
    const double c = closes[a];
    const double p = closes[a - 1];
    // A break is a crossing between the last two rows. With the line above, closes 11.9 then 13
    // give Up, since 11.9 <= 12 and 13 > 12.67. The two tests exclude each other, because c cannot
    // be both above and below line(a).
    if (watchUp && c > line(a) && p <= line(a - 1)) return BreakDirection::Up;
    if (watchDown && c < line(a) && p >= line(a - 1)) return BreakDirection::Down;
    return BreakDirection::None;
}

int trendlineDaysBack(const std::optional<QString>& answer) {
    // These all give 1: a missing answer, an unreadable or non-finite number, zero, and anything
    // outside the 16-bit range. Negative numbers inside the range pass through unchanged.
    if (!answer) return 1;
    const std::optional<double> number = base::parseNumberText(answer->trimmed());
    if (!number || !std::isfinite(*number)) return 1;
    // std::nearbyint follows the current rounding mode, so under the default mode 2.5 becomes 2
    // and 3.5 becomes 4.
    const double rounded = std::nearbyint(*number);
    if (rounded == 0 || rounded < std::numeric_limits<std::int16_t>::min() || rounded > std::numeric_limits<std::int16_t>::max())
        return 1;
    return static_cast<int>(rounded);
}

std::vector<QDate> trendlineTestDays(int daysBack, QDate today) {
    // A negative count tests no day, and 0 or 1 tests today alone. A larger count tests the days
    // before today, oldest first, leaving today out: 3 gives today-3, today-2 and today-1.
    if (daysBack < 0) return {};
    if (daysBack <= 1) return {today};
    std::vector<QDate> days;
    for (int back = daysBack; back >= 1; --back) days.push_back(today.addDays(-back));
    return days;
}

QString brokenTrendlineText(BreakDirection direction, QDate day) {
    // This text replaces Testo on a broken line. Since it is no longer 'TRENDLINE', later runs of
    // testTrendlines never select that line again.
    return (direction == BreakDirection::Up ? QStringLiteral("Cross-Up ") : QStringLiteral("Cross-Down ")) +
           base::dateText(day);
}

QString trendlineAlarmText(BreakDirection direction, const QString& securityName, float close) {
    return (direction == BreakDirection::Up ? QStringLiteral("Allarme Perforazione Trendline al Rialzo scattato sul Titolo:  ")
                                            : QStringLiteral("Allarme Perforazione Trendline al Ribasso scattato sul Titolo:  ")) +
           securityName + QStringLiteral("  al Valore:  ") + alarmValueText(close) + QStringLiteral(" !!!");
}

Result<SignalTestSummary> testTrendlines(Database& db, std::span<const QDate> days, const QTime& now,
                                         AlarmNotifier* notifier, const std::function<void(int)>& progress) {
    // One trend line, with its security's two switches. It holds both points as day serials and
    // values, plus the security's sequence number.
    struct Line {
        std::int32_t rn = 0;
        std::int32_t securityRN = 0;
        QString nome;
        bool up = false, down = false;
        std::int64_t p1 = 0, p2 = 0;
        double v1 = 0, v2 = 0;
        std::size_t order = 0;  // the security's place in Tipo, Paniere, Nome order
    };
    // One break, kept until the Allarmi rows are written. dayIndex indexes `days`, so the row's
    // Data is the tested day.
    struct Fired {
        std::size_t dayIndex;
        std::size_t order;
        std::int32_t securityRN;
        QString nome;
        BreakDirection direction;
        float close;
    };
    // Notices are filled inside the run and sent only after it returns, so a failed run tells the
    // notifier nothing.
    std::vector<AlarmNotice> notices;
    // With no days there is nothing to test and nothing to write.
    if (days.empty()) return SignalTestSummary{};
    // Only lines whose second point falls on or before the latest tested day can be tested on any
    // of the days.
    const std::int64_t lastDay =
        base::toDaySerial(*std::max_element(days.begin(), days.end(), [](QDate a, QDate b) { return a < b; }));

    auto run = store::guarded(kWhere, [&]() -> Result<SignalTestSummary> {
        SignalTestSummary summary;
        Transaction tx(db);
        std::vector<Line> lines;
        {
            Statement st(db,
                         "SELECT ElementiGrafici.RN, Titoli.RN, Titoli.Nome, Titoli.AllarmePerfUp, Titoli.AllarmePerfDown, "
                         "ElementiGrafici.DataP1, ElementiGrafici.ValoreP1, ElementiGrafici.DataP2, ElementiGrafici.ValoreP2 "
                         "FROM Titoli INNER JOIN ElementiGrafici ON Titoli.RN = ElementiGrafici.RNTitolo "
                         "WHERE ElementiGrafici.DataP2<=?1 AND ElementiGrafici.Testo='TRENDLINE' "
                         "AND (Titoli.AllarmePerfUp<>0 OR Titoli.AllarmePerfDown<>0) "
                         "ORDER BY Titoli.Tipo, Titoli.Paniere, Titoli.Nome, Titoli.RN, ElementiGrafici.RN");
            st.bind(1, lastDay);
            // order numbers the securities 1, 2, ... as they first appear. The ORDER BY keeps each
            // security's lines together, so a change of RN marks a new security.
            std::int32_t previous = 0;
            std::size_t order = 0;
            while (st.step()) {
                if (st.isNull(5) || st.isNull(7)) continue;  // a line needs both points
                Line l;
                l.rn = static_cast<std::int32_t>(st.getInt64(0));
                l.securityRN = static_cast<std::int32_t>(st.getInt64(1));
                if (l.securityRN != previous) ++order;
                previous = l.securityRN;
                l.order = order;
                l.nome = st.getText(2).trimmed();
                l.up = st.getBool(3);
                l.down = st.getBool(4);
                l.p1 = st.getInt64(5);
                l.v1 = st.getDouble(6);
                l.p2 = st.getInt64(7);
                l.v2 = st.getDouble(8);
                lines.push_back(std::move(l));
            }
        }

        // Overwriting Testo disarms the line, since the query above selects only
        // Testo='TRENDLINE'.
        Statement disarm(db, "UPDATE ElementiGrafici SET Testo=?1 WHERE RN=?2");
        std::vector<Fired> fired;
        std::vector<store::ValueRow> rows;
        std::vector<std::int32_t> rowDays;
        std::vector<float> closes;
        // i moves forward inside the inner loop, which uses up one security's whole group of lines
        // at a time.
        for (std::size_t i = 0; i < lines.size();) {
            // One read per security: from its earliest first point to the last tested day.
            const std::int32_t security = lines[i].securityRN;
            std::size_t end = i;
            std::int64_t from = lines[i].p1;
            while (end < lines.size() && lines[end].securityRN == security) from = std::min(from, lines[end++].p1);
            // A failed read ends the whole run with its error.
            if (auto read = store::readValues(db, security, {from, lastDay}, rows); !read) return read.error();
            rowDays.resize(rows.size());
            closes.resize(rows.size());
            // Days and closes are copied into parallel vectors, so the searches and the spans
            // given to trendlineBreak share the same indexes.
            for (std::size_t r = 0; r < rows.size(); ++r) {
                rowDays[r] = static_cast<std::int32_t>(rows[r].data);
                closes[r] = rows[r].chiusura;
            }
            for (; i < end; ++i) {
                const Line& l = lines[i];
                bool evaluated = false;
                // Days are tried in the order given. A line is tested only on days on or after its
                // second point.
                for (std::size_t d = 0; d < days.size(); ++d) {
                    const std::int64_t day = base::toDaySerial(days[d]);
                    if (l.p2 > day) continue;
                    // first is the row on or after the first point, which is x 0 of the line. last
                    // is one past the tested day's row, or one past the latest earlier row when
                    // that day has none.
                    const auto first = std::lower_bound(rowDays.begin(), rowDays.end(), l.p1,
                                                        [](std::int32_t a, std::int64_t v) { return a < v; });
                    const auto last = std::upper_bound(rowDays.begin(), rowDays.end(), day,
                                                       [](std::int64_t v, std::int32_t a) { return v < a; });
                    // With fewer than two rows there is nothing to cross, and this day does not
                    // count the line as tested.
                    if (last - first < 2) continue;
                    evaluated = true;
                    const auto offset = static_cast<std::size_t>(first - rowDays.begin());
                    const auto count = static_cast<std::size_t>(last - first);
                    const BreakDirection direction =
                        trendlineBreak(std::span<const std::int32_t>(rowDays).subspan(offset, count),
                                       std::span<const float>(closes).subspan(offset, count), l.p2, l.v1, l.v2, l.up, l.down);
                    if (direction == BreakDirection::None) continue;
                    // The breaking row is the last one in range. It is the tested day's own row
                    // only when that day has a row. Its date goes into Testo and its close into
                    // the alarm.
                    const std::size_t breaking = offset + count - 1;
                    try {
                        disarm.bind(1, brokenTrendlineText(direction, base::fromDaySerial(rowDays[breaking])))
                            .bind(2, l.rn)
                            .execute();
                    } catch (const DbError&) {
                        break;  // left armed and untested
                    }
                    fired.push_back({d, l.order, l.securityRN, l.nome, direction, closes[breaking]});
                    break;  // disarmed: the later days do not test it again
                }
                // tested counts lines, not days. A line evaluated on any day counts once,
                // including one whose disarm failed.
                if (evaluated) ++summary.tested;
            }
            // Trend lines take progress from 0 to 90 percent, measured in lines handled.
            report(progress, 90.0 * static_cast<double>(i) / static_cast<double>(lines.size()));
        }

        // The alarms as the day-by-day runs give them: by day, then in the securities' order.
        std::stable_sort(fired.begin(), fired.end(), [](const Fired& a, const Fired& b) {
            // Because the sort is stable, the lines of one security on one day keep their line RN
            // order.
            return a.dayIndex != b.dayIndex ? a.dayIndex < b.dayIndex : a.order < b.order;
        });
        Statement log(db, "INSERT INTO Allarmi (RNTitolo, Data, Ora, Tipo, Valore, Note, Letto) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, -1)");
        // Ora is one time for the whole run, while Data is the tested day rather than the date of
        // the breaking row.
        const QString time = now.toString(QStringLiteral("hh:mm:ss"));
        for (const Fired& f : fired) {
            const bool up = f.direction == BreakDirection::Up;
            // Unlike the disarm above, a failing insert is not caught here, so it leaves the run
            // instead of skipping the alarm.
            log.bindAll(std::int64_t{f.securityRN}, base::toDaySerial(days[f.dayIndex]), time,
                        QString::fromLatin1(up ? "Cross-Up" : "Cross-Down"), f.close,
                        QString::fromLatin1(up ? "Perforazione Trendline al Rialzo" : "Perforazione Trendline al Ribasso"))
                .execute();
            ++summary.fired;
            notices.push_back({up ? AlarmKind::TrendlineUp : AlarmKind::TrendlineDown, f.securityRN, alarmCaption(),
                               trendlineAlarmText(f.direction, f.nome, f.close)});
        }
        // Commit is reached only after every alarm row has been written. Any earlier return leaves
        // it uncalled.
        tx.commit();
        report(progress, 90);
        return summary;
    });
    if (run && notifier) {
        for (const AlarmNotice& n : notices) notifier->notify(n);
    }
    return run;
}

// ---- The primary trading system ----------------------------------------------------------------------

QString systemAlarmText(AlarmKind kind, const QString& securityName, float close) {
    return (kind == AlarmKind::SystemBuy ? QStringLiteral("Allarme Segnale BUY del TS Principale scattato sul Titolo:  ")
                                         : QStringLiteral("Allarme Segnale SELL del TS Principale scattato sul Titolo:  ")) +
           securityName + QStringLiteral("  al Valore:  ") + alarmValueText(close) + QStringLiteral(" !!!");
}

// Runs the primary trading system on each security whose AttivazioneTSPr is on, in Tipo, Paniere,
// Nome order, over its last three years of values. It logs the signal of the last bar only.
Result<SignalTestSummary> testPrimarySystems(Database& db, QDate today, const QTime& now, AlarmNotifier* notifier,
                                             const std::function<void(int)>& progress) {
    std::vector<AlarmNotice> notices;
    auto run = store::guarded(kWhere, [&]() -> Result<SignalTestSummary> {
        SignalTestSummary summary;
        Transaction tx(db);
        std::vector<std::int32_t> securities;
        {
            Statement st(db, "SELECT RN FROM Titoli WHERE AttivazioneTSPr<>0 ORDER BY Tipo, Paniere, Nome, RN");
            while (st.step()) securities.push_back(static_cast<std::int32_t>(st.getInt64(0)));
        }
        Statement log(db, "INSERT INTO Allarmi (RNTitolo, Data, Ora, Tipo, Valore, Note, Letto) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, -1)");
        // Data of every row is today, not the last bar's date.
        const std::int64_t day = base::toDaySerial(today);
        const QString time = now.toString(QStringLiteral("hh:mm:ss"));
        const store::DayRange window{base::toDaySerial(today.addYears(-3)), day};

        // These buffers live outside the loop and are refilled for each security.
        std::vector<store::ValueRow> rows;
        std::vector<analysis::Bar> bars;
        analysis::BarSeries series;
        std::vector<std::int32_t> codes;
        analysis::Workspace workspace;
        store::ValueRangeReader reader(db);
        for (std::size_t i = 0; i < securities.size(); ++i) {
            // Dividing by count + 1 keeps progress below 100 until the end: with 3 securities it
            // shows 0, 25 and 50, then 100 after the commit.
            report(progress, 100.0 * static_cast<double>(i) / static_cast<double>(securities.size() + 1));
            const std::int32_t rn = securities[i];
            auto security = store::LoadSecurityParams(db, rn);
            // A missing parameter record or a failed read ends the whole run, unlike a failed
            // insert below.
            if (!security) return security.error();
            if (auto read = reader.read(rn, window, rows); !read) return read.error();
            // A security with no values in the window is skipped and not counted as tested.
            if (rows.empty()) continue;
            bars.resize(rows.size());
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const store::ValueRow& v = rows[r];
                bars[r] = {static_cast<std::int32_t>(v.data), v.apertura, v.massimo, v.minimo, v.chiusura, v.volume,
                           v.differenza};
            }
            series.assign(bars);
            analysis::AnalysisParams p;
            // Only the SecurityParameters part is copied from the loaded record. The rest of
            // AnalysisParams keeps its defaults.
            static_cast<store::SecurityParameters&>(p) = *security;
            p.chart.tsPrimario = true;  // the test runs the system whatever the chart shows
            // codes gets one zeroed entry per bar before RiempiVSTS fills it.
            codes.assign(series.size(), 0);
            analysis::RiempiVSTS(series, p, codes, workspace);
            ++summary.tested;
            // Only the last bar's code matters. A primary-system digit of 1 logs a buy, 2 a sell,
            // and any other digit no alarm.
            const int last = analysis::signalDigit(codes.back(), analysis::kPrimaryAddend);
            if (last != 1 && last != 2) continue;
            const AlarmKind kind = last == 1 ? AlarmKind::SystemBuy : AlarmKind::SystemSell;
            const float close = series.chiusura.back();
            try {
                log.bindAll(std::int64_t{rn}, day, time, QString::fromLatin1(kind == AlarmKind::SystemBuy ? "TS-Buy" : "TS-Sell"),
                            close,
                            QString::fromLatin1(kind == AlarmKind::SystemBuy ? "Segnale BUY del TS Principale"
                                                                             : "Segnale SELL del TS Principale"))
                    .execute();
            } catch (const DbError&) {
                continue;  // skipped; the run goes on
            }
            ++summary.fired;
            notices.push_back({kind, rn, alarmCaption(), systemAlarmText(kind, security->name.trimmed(), close)});
        }
        tx.commit();
        report(progress, 100);
        return summary;
    });
    // As with trend lines, notices go out only after a successful commit, in the order the
    // securities were tested.
    if (run && notifier) {
        for (const AlarmNotice& n : notices) notifier->notify(n);
    }
    return run;
}

}  // namespace kalviren::alarms
