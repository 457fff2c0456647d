#pragma once
// The daily quote pages and the history files of the downloads, without the network: reading a
// page line into a quote, the rules of the main window's timer (the cyclic update's window and
// weekdays, the daily timed launch), the request of a security's history, reading a history file,
// and writing what was read into Valori, one transaction per page or file. The fetcher
// (downloadjob.h) and kalviren-cli download / history call these; so will the windows.
//
// A page line, "," page (month first) of nine fields:
//   ENI.MI,10.5,6/29/2007,17:35,+0.5,10.2,10.6,10.1,123400
//   -> ticker "ENI.MI", 29/06/2007, close 10.5, change 0.5, Differenza 5 (10.5 / 10 * 100 - 100)
// On ";" pages the date is read day first ("29/06/2007") and sits in field 4 (nine fields) or 5.

#include "app/pagelists.h"
#include "app/systemsettings.h"
#include "base/result.h"
#include "store/database.h"
#include "store/values.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kalviren::acquisition {

// ---- Page lines ----------------------------------------------------------------------------------

inline constexpr int kMaxPageFields = 20;

// The fields of a line, at most 20: a delimiter ends the current field and starts the next one,
// except a delimiter right after another delimiter, which is kept as a character of the current
// field ("a;;b" gives "a", ";b"); what would fall in field 21 or later is dropped. Fields are not
// trimmed here; double quotes are not removed here.
QStringList SplitFields(QStringView line, QChar delimiter);

// The number of fields before the first empty one (trimmed).
int filledFieldCount(const QStringList& fields);

struct PageQuote {
    QString ticker;
    QDate date;
    float close = 0;
    float change = 0;  // the page's change in price, not in percent
    float open = 0;
    float high = 0;
    float low = 0;
    float volume = 0;
    float differenza = 0;  // percent, from the close and the change
};

// The percentage change a page implies: close / (close - change) * 100 - 100; 0 when close - change
// is 0, and 0 when the result is not a finite float.
float differenzaFromChange(float close, float change);

// One line of a quote page: ";" delimits when the line holds one, else ","; double quotes dropped;
// nine or ten filled fields in one of the four layouts, any other count gives nothing. The date
// "N/A" is `today`; otherwise day/month/year on ";" pages, month/day/year on "," pages; a date
// that does not read gives nothing (never a stand-in day). An empty ticker, or a close that is not
// a number or is 0, gives nothing. The other numbers read as 0 when they are not numbers ("N/A").
std::optional<PageQuote> parseQuoteLine(QStringView line, QDate today);

// A downloaded page of this many bytes or fewer is an error page (an empty answer, a refusal).
inline constexpr qint64 kErrorPageMaxBytes = 49;
inline bool isErrorPage(qint64 bytes) { return bytes <= kErrorPageMaxBytes; }
// "Errore nello scaricamento della Pagina " + file name + " !!!"
QString pageErrorText(const QString& fileName);
// What the status bar shows while a page is fetched: the address and " ...", or " ... " and its
// last 85 characters when it is longer. The address as the page list gives it; callers never pass
// one that carries a user name or a password.
QString pageStatusText(const QString& address);

// A local file name from a page list or a ticker made safe for the temporary folder: no folder part
// is ever taken from it ("../x" and "a/b" cannot leave the folder); CleanFileName on the rest.
QString safeLocalFileName(const QString& name);

// ---- The timer of the cyclic update and of the timed launch -----------------------------------------

// The eight fields of Buy1, joined by ",": window flag, window start, window end, weekdays flag,
// start-up flag, funds flag, timed-launch flag, launch time.
struct CyclicSettings {
    bool limitWindow = false;
    QString windowFrom = "09:55";
    QString windowTo = "17:50";
    bool weekdaysOnly = false;
    bool atStartup = false;
    bool funds = false;
    bool timedLaunch = false;
    QString launchAt = "17:55";
};

// Buy1 as read: an empty text gives the defaults (everything off, 09:55, 17:50, 17:55); a flag is
// on only when its field is "1".
CyclicSettings parseBuy1(const QString& buy1);
QString buy1Text(const CyclicSettings& s);

// "hh:mm" or "h:mm" (also "hh:mm:ss"); nothing for anything else.
std::optional<QTime> readClockTime(QStringView text);

// The cyclic update may run at `now`: on a weekday when weekdaysOnly; between windowFrom and
// windowTo, both included, when limitWindow. A window time that does not read keeps it from running.
bool cyclicAllowed(const CyclicSettings& s, const QDateTime& now);

// The decisions of the main window's 10-second timer, fed the time of each tick (the clock is the
// caller's, so tests set it). Holds the time of the last cyclic run and the launch-of-the-day flag.
class UpdateTimer {
public:
    explicit UpdateTimer(QDateTime programStart) : m_lastRun(std::move(programStart)) {}

    struct Due {
        bool cyclic = false;      // run the cyclic updates that are switched on
        bool timed = false;       // run the securities update now
        bool timedFunds = false;  // and then the funds update
    };
    // Cyclic: allowed at `now` and more than `intervalMinutes` since the last run; the run is
    // recorded before it is handed out. Timed: only on weekdays with the launch switched on; once
    // in the minute "hh:mm" equal to the launch time, marked as done before it is handed out, so
    // the six ticks of that minute start it once.
    Due tick(const QDateTime& now, const CyclicSettings& s, int intervalMinutes);

    QDateTime lastRun() const { return m_lastRun; }

private:
    QDateTime m_lastRun;
    bool m_launchedThisMinute = false;
};

// ---- History requests and files --------------------------------------------------------------------

// The query of a history request: "s=" ticker (percent-encoded) "&a=" start month - 1 "&b=" start
// day "&c=" start year "&d=" end month - 1 "&e=" end day "&f=" end year "&g=d.csv"; no leading
// zeros, four-digit years. 5/3/2002 to 28/12/2007 gives a=2, b=5, c=2002, d=11, e=28, f=2007.
QString historyQuery(const QString& ticker, QDate from, QDate to);
// The endpoint (its path ending in "table.csv", say) with that query.
QUrl historyUrl(const QUrl& endpoint, const QString& ticker, QDate from, QDate to);
// "Storico_" + the ticker made safe for a file name + ".TXT".
QString historyFileName(const QString& ticker);

struct HistoryFile {
    std::vector<store::ValueRow> rows;  // in file order; Differenza 0
    std::vector<int> skippedLines;      // 1-based: a line with a close but a date that does not read
};

// A history file's lines: date (day-month name-year, or "N/A" for today), open, high, low, close,
// volume. A line whose close is not a number or is 0 (the header among them) is passed over; one
// whose date does not read is skipped and named in skippedLines, never filed under another day.
HistoryFile parseHistoryLines(const QStringList& lines, QDate today);

// ---- The real-time file --------------------------------------------------------------------------------

struct RealTimeQuote {
    QString ticker;
    QDate date;
    float open = 0, high = 0, low = 0, close = 0, volume = 0;
    float differenza = 0;
};

// The lines of a real-time file: ticker, (ignored), date "mm/dd/yy", open, high, low, close, volume,
// separated by ",". A line with an empty ticker, the ticker "<ticker>", a date that does not read or
// a close that is not a number is skipped. Differenza from the previous line when it has the same
// ticker (else 0); a zero open becomes the close, or else the low, the high, the previous line's
// close (the first of them not 0), then a zero low, high or close becomes the open. The volume of
// "MIB-30" is divided by 100000.
std::vector<RealTimeQuote> parseRealTimeLines(const QStringList& lines);

// ---- Writing into the archive ------------------------------------------------------------------------

struct PageImportOptions {
    QString basket;           // the page's description: Paniere of a created security
    bool create = false;      // create a security for a ticker the archive lacks (always in historical mode)
    const app::TickerMap* tickerMap = nullptr;  // the name of a created security; else the ticker
    QDate today;              // the day of an "N/A" date
};

struct PageSecurity {
    QString ticker;
    std::int32_t rn = 0;
    QString name;
    bool created = false;
};

struct PageImportResult {
    int quotes = 0;    // lines read as quotes
    int written = 0;   // Valori rows written
    int created = 0;   // securities created
    int unknown = 0;   // quotes of securities not in the archive, not created
    std::vector<PageSecurity> securities;  // those written, in page order
};

// Reads the page's lines and writes its quotes in one transaction: each ticker sought in Ticker3
// (index kt3), created when asked with the new-security defaults, Nome from the ticker map, Tipo
// "TITOLO", Paniere the basket, Aux1 "Analisi Candlestick 6 Mesi"; then the day written by
// ValueWriter::quote with the page's Differenza. A failed write rolls the whole page back.
Result<PageImportResult> ImportQuotePage(store::Database& db, const QStringList& lines, const PageImportOptions& o);

// Writes a security's history rows in one transaction (ValueWriter::quote, the stored change kept);
// the number of rows written.
Result<int> ImportHistory(store::Database& db, std::int32_t rn, const std::vector<store::ValueRow>& rows);

// Writes the real-time quotes in one transaction, each to the security whose Ticker4 (index kt4) is
// its ticker, when its close is not 0 (ValueWriter::quote). `status` gets "Importazione da File
// ASCII in corso.  Titolo: " and the name of each. The number of rows written.
Result<int> ImportRealTime(store::Database& db, const std::vector<RealTimeQuote>& quotes,
                           const std::function<void(const QString&)>& status = {});

// The alarm tests every update ends with, as the update settings ask: the stop-loss and take-profit
// levels and the trendline breaks of `now`'s day when TestAllarmi is on, the primary trading
// systems when Sell1 is on. The number of alarms fired.
Result<int> runUpdateAlarmTests(store::Database& db, const app::UpdateSettings& settings, const QDateTime& now);

}  // namespace kalviren::acquisition
