/*
 * Turns downloaded text into quotes and writes them to the archive, and decides when automatic
 * updates are due. Quote pages, history files and real-time lines are each split by SplitFields,
 * then read by parseQuoteLine, parseHistoryLines or parseRealTimeLines into rows. ImportQuotePage,
 * ImportHistory and ImportRealTime then write those rows through a ValueWriter inside one "Valori"
 * transaction per call. UpdateTimer keeps the last cyclic run and whether the timed launch already
 * fired across calls to tick, so it must be called again and again with the current time.
 * runUpdateAlarmTests runs the alarm tests that the update settings switch on.
 */
#include "acquisition/download.h"

#include "alarms/levels.h"
#include "alarms/signaltests.h"
#include "base/dates.h"
#include "base/texthelpers.h"
#include "store/securities.h"

#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace kalviren::acquisition {

namespace {

// The chart model given to every security that ImportQuotePage creates.
constexpr char kDefaultChartModel[] = "Analisi Candlestick 6 Mesi";

// A page number as a float: 0 when it is not a number (a page writes "N/A" for what it lacks).
float pageNumber(const QString& text) {
    const auto v = base::parseNumberText(text);
    // A value outside the float range also gives 0, so the narrowing cast below never overflows.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return 0.0f;
    return static_cast<float>(*v);
}

std::optional<float> pageClose(const QString& text) {
    const auto v = base::parseNumberText(text);
    // A zero close counts as missing, as does text that is not a number or is out of float range;
    // callers drop the line when this returns nothing.
    if (!v || *v == 0.0 || std::fabs(*v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*v);
}

std::optional<int> smallNumber(QStringView text) {
    const QStringView t = text.trimmed();
    // Only one or two digits after trimming are accepted: "05" gives 5, while "123", "1a" and ""
    // give nothing.
    if (t.isEmpty() || t.size() > 2) return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit()) return std::nullopt;
    return t.toInt();
}

// "a/b/c" read day first (dayFirst) or month first.
std::optional<QDate> slashDate(QStringView text, bool dayFirst) {
    const qsizetype s1 = text.indexOf(u'/');
    const qsizetype s2 = s1 < 0 ? -1 : text.indexOf(u'/', s1 + 1);
    // Both slashes are required. For "5/01/07", s1 is 1 and s2 is 4, so the parts are "5", "01"
    // and "07".
    if (s2 < 0) return std::nullopt;
    const auto a = smallNumber(text.first(s1));
    const auto b = smallNumber(text.sliced(s1 + 1, s2 - s1 - 1));
    const auto c = base::readYear(text.sliced(s2 + 1));
    if (!a || !b || !c) return std::nullopt;
    const QDate d = dayFirst ? QDate(*c, *b, *a) : QDate(*c, *a, *b);
    // A day that does not exist, such as 31/02, is refused here rather than turned into a null
    // date.
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

QStringList SplitFields(QStringView line, QChar delimiter) {
    // Starting with one empty field means even an empty line gives one field, so callers can
    // always read fields[0].
    QStringList fields{QString()};
    bool afterDelimiter = false;
    for (const QChar c : line) {
        // Only the first delimiter of a run opens a new field; the ones after it become text. So
        // "a,,b" gives "a" and ",b". Splitting stops once kMaxPageFields fields exist, and the
        // rest of the line is dropped.
        if (c == delimiter && !afterDelimiter) {
            if (fields.size() == kMaxPageFields) break;
            fields.append(QString());
            afterDelimiter = true;
            continue;
        }
        fields.last().append(c);
        afterDelimiter = c == delimiter;
    }
    return fields;
}

int filledFieldCount(const QStringList& fields) {
    int n = 0;
    while (n < fields.size() && !fields[n].trimmed().isEmpty()) ++n;
    return n;
}

float differenzaFromChange(float close, float change) {
    // The reference is the previous close implied by the page. With close 10.5 and change 0.5 the
    // reference is 10, so the result is 10.5 / 10 * 100 - 100 = 5 (percent). A zero reference, or
    // a result that is not finite, gives 0.
    const double reference = static_cast<double>(close) - static_cast<double>(change);
    if (reference == 0.0) return 0.0f;
    const double d = static_cast<double>(close) / reference * 100.0 - 100.0;
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return 0.0f;
    return static_cast<float>(d);
}

std::optional<PageQuote> parseQuoteLine(QStringView line, QDate today) {
    QString text = line.toString();
    text.remove(QChar(u'"'));
    // One semicolon anywhere selects ';' as the delimiter, and the date is then read day first;
    // otherwise it is ',' and the date is read month first.
    const bool semicolon = text.contains(u';');
    const QChar delimiter = semicolon ? QChar(u';') : QChar(u',');
    QStringList f = SplitFields(text, delimiter);
    for (QString& field : f) field = field.trimmed();
    const int n = filledFieldCount(f);
    // Because n counts leading filled fields and is at least 9, every field read below (at most
    // index changeField + 3, which is 8 or 9) exists and is non-blank.
    if (n != 9 && n != 10) return std::nullopt;
    // Positions (from 1) of ticker, close, date, change, open, high, low, volume.
    const int dateField = semicolon ? (n == 9 ? 4 : 5) : (n == 9 ? 3 : 4);
    const int changeField = semicolon ? (n == 9 ? 5 : 6) : (n == 9 ? 5 : 6);
    PageQuote q;
    q.ticker = f[0];
    if (q.ticker.isEmpty()) return std::nullopt;
    const auto close = pageClose(f[1]);
    if (!close) return std::nullopt;
    q.close = *close;
    const QString& dateText = f[dateField - 1];
    // A page that has no date gives "N/A", and the quote is then dated today.
    if (dateText.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0) {
        q.date = today;
    } else {
        const auto d = slashDate(dateText, semicolon);
        if (!d) return std::nullopt;
        q.date = *d;
    }
    q.change = pageNumber(f[changeField - 1]);
    // Open, high, low and volume are the four fields right after the change.
    q.open = pageNumber(f[changeField]);
    q.high = pageNumber(f[changeField + 1]);
    q.low = pageNumber(f[changeField + 2]);
    q.volume = pageNumber(f[changeField + 3]);
    q.differenza = differenzaFromChange(q.close, q.change);
    return q;
}

QString pageErrorText(const QString& fileName) {
    return "Errore nello scaricamento della Pagina " + fileName + " !!!";
}

QString pageStatusText(const QString& address) {
    // An address of 85 characters or more shows only its last 85, after " ... ".
    if (address.size() < 85) return address + " ...";
    return " ... " + address.right(85);
}

QString safeLocalFileName(const QString& name) {
    QString base = base::FileNameOfPath(name.trimmed());
    base = base::CleanFileName(base);
    // Only the file-name part of the path is kept. Whatever name comes in, the result is never
    // empty, "." or "..".
    if (base.isEmpty() || base == "." || base == "..") base = "_";
    return base;
}

// ---- Timer -------------------------------------------------------------------------------------------

CyclicSettings parseBuy1(const QString& buy1) {
    CyclicSettings s;
    // An empty text gives the default settings. Missing fields read as off or empty, and only "1"
    // switches a flag on.
    if (buy1.trimmed().isEmpty()) return s;
    const QStringList f = buy1.split(u',');
    const auto on = [&](int i) { return f.value(i).trimmed() == "1"; };
    s.limitWindow = on(0);
    s.windowFrom = f.value(1).trimmed();
    s.windowTo = f.value(2).trimmed();
    s.weekdaysOnly = on(3);
    s.atStartup = on(4);
    s.funds = on(5);
    s.timedLaunch = on(6);
    s.launchAt = f.value(7).trimmed();
    return s;
}

QString buy1Text(const CyclicSettings& s) {
    // The same eight fields, in the same order, that parseBuy1 reads back.
    return QStringList{flag(s.limitWindow), s.windowFrom.trimmed(), s.windowTo.trimmed(), flag(s.weekdaysOnly),
                       flag(s.atStartup),   flag(s.funds),          flag(s.timedLaunch),  s.launchAt.trimmed()}
        .join(u',');
}

std::optional<QTime> readClockTime(QStringView text) {
    const QString t = text.trimmed().toString();
    // Hours may have one or two digits and seconds are optional; the first format that parses
    // wins.
    for (const char* format : {"H:mm", "HH:mm", "H:mm:ss", "HH:mm:ss"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid()) return time;
    }
    return std::nullopt;
}

namespace {
// Qt numbers Monday as 1 and Sunday as 7, so this is Monday to Friday.
bool weekday(QDate d) { return d.dayOfWeek() <= 5; }
}  // namespace

bool cyclicAllowed(const CyclicSettings& s, const QDateTime& now) {
    if (s.weekdaysOnly && !weekday(now.date())) return false;
    if (!s.limitWindow) return true;
    const auto from = readClockTime(s.windowFrom);
    const auto to = readClockTime(s.windowTo);
    if (!from || !to) return false;
    const QTime t = now.time();
    // The window includes both ends. When either time does not parse, cyclic runs are blocked
    // outright.
    return t >= *from && t <= *to;
}

UpdateTimer::Due UpdateTimer::tick(const QDateTime& now, const CyclicSettings& s, int intervalMinutes) {
    Due due;
    // The run is due only when strictly more than the interval has passed. With 15 minutes and a
    // last run at 10:00:00, a tick at 10:15:00 (900 s) is not due, but one at 10:15:01 is. The
    // qint64 multiply keeps large intervals from overflowing an int.
    if (cyclicAllowed(s, now) && m_lastRun.secsTo(now) > static_cast<qint64>(intervalMinutes) * 60) {
        m_lastRun = now;
        due.cyclic = true;
    }
    // The timed launch is checked only on weekdays, whatever weekdaysOnly says.
    if (s.timedLaunch && weekday(now.date())) {
        const auto at = readClockTime(s.launchAt);
        const bool sameMinute = at && now.time().toString("HH:mm") == at->toString("HH:mm");
        if (!sameMinute) {
            // Leaving the launch minute re-arms the launch, so it fires once on the next day that
            // reaches that minute.
            m_launchedThisMinute = false;
        } else if (!m_launchedThisMinute) {
            m_launchedThisMinute = true;  // before the launch: a tick during the run finds it done
            due.timed = true;
            due.timedFunds = s.funds;
        }
    }
    return due;
}

// ---- History -----------------------------------------------------------------------------------------

QString historyQuery(const QString& ticker, QDate from, QDate to) {
    // Built by concatenation: the encoded ticker holds "%" signs that QString::arg would take for
    // its own markers.
    const QString s = QString::fromLatin1(QUrl::toPercentEncoding(ticker.trimmed()));
    const auto n = [](int v) { return QString::number(v); };
    // Months go out zero-based and years padded to four digits: from 5 Jan 2007 gives
    // "a=0&b=5&c=2007".
    return "s=" + s + "&a=" + n(from.month() - 1) + "&b=" + n(from.day()) + "&c=" +
           QStringLiteral("%1").arg(from.year(), 4, 10, QChar(u'0')) + "&d=" + n(to.month() - 1) + "&e=" + n(to.day()) +
           "&f=" + QStringLiteral("%1").arg(to.year(), 4, 10, QChar(u'0')) + "&g=d.csv";
}

QUrl historyUrl(const QUrl& endpoint, const QString& ticker, QDate from, QDate to) {
    QUrl url = endpoint;
    // StrictMode takes the query as already encoded, so the percent signs made by historyQuery are
    // not encoded again.
    url.setQuery(historyQuery(ticker, from, to), QUrl::StrictMode);
    return url;
}

QString historyFileName(const QString& ticker) { return "Storico_" + safeLocalFileName(ticker) + ".TXT"; }

HistoryFile parseHistoryLines(const QStringList& lines, QDate today) {
    HistoryFile out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        text.remove(QChar(u'"'));
        const QChar delimiter = text.contains(u';') ? QChar(u';') : QChar(u',');
        QStringList f = SplitFields(text, delimiter);
        for (QString& field : f) field = field.trimmed();
        // Columns are date, open, high, low, close and volume. A line without a usable close,
        // header lines included, is dropped without being listed.
        const auto close = pageClose(f.value(4));
        if (!close) continue;
        std::optional<QDate> day;
        if (f[0].compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0) day = today;
        else day = base::ParseDateText(f[0]);
        if (!day) {
            // Only lines that have a close but an unreadable date are reported, by their 1-based
            // position in lines.
            out.skippedLines.push_back(static_cast<int>(i + 1));
            continue;
        }
        store::ValueRow r;
        r.data = base::toDaySerial(*day);
        r.apertura = pageNumber(f.value(1));
        r.massimo = pageNumber(f.value(2));
        r.minimo = pageNumber(f.value(3));
        r.chiusura = *close;
        r.volume = pageNumber(f.value(5));
        out.rows.push_back(r);
    }
    return out;
}

// ---- Real time -------------------------------------------------------------------------------------

std::vector<RealTimeQuote> parseRealTimeLines(const QStringList& lines) {
    std::vector<RealTimeQuote> out;
    QString previousTicker;
    float previousClose = 0;
    for (const QString& line : lines) {
        QString text = line;
        text.remove(QChar(u'"'));
        // Real-time lines are always comma-separated, with the date in field 2 read month first;
        // field 1 is not read.
        QStringList f = SplitFields(text, u',');
        for (QString& field : f) field = field.trimmed();
        RealTimeQuote q;
        q.ticker = f.value(0);
        if (q.ticker.isEmpty() || q.ticker == "<ticker>") continue;
        const auto date = slashDate(f.value(2), false);
        const auto close = base::parseNumberText(f.value(6));
        if (!date || !close || std::fabs(*close) > std::numeric_limits<float>::max()) continue;
        q.date = *date;
        q.close = static_cast<float>(*close);
        q.open = pageNumber(f.value(3));
        q.high = pageNumber(f.value(4));
        q.low = pageNumber(f.value(5));
        q.volume = pageNumber(f.value(7));
        // The change is measured only against the line just before, and only when it has the same
        // ticker. That previous close is taken after its own gaps were filled.
        const float reference = q.ticker == previousTicker ? previousClose : 0.0f;
        q.differenza = q.close != 0.0f && reference != 0.0f ? store::Differenza(q.close, reference) : 0.0f;
        if (q.open == 0.0f) {
            // A missing open takes the first non-zero of close, low, high and the previous close.
            // Low, high and close then fall back to the open.
            for (const float candidate : {q.close, q.low, q.high, reference})
                if (candidate != 0.0f) {
                    q.open = candidate;
                    break;
                }
        }
        if (q.low == 0.0f) q.low = q.open;
        if (q.high == 0.0f) q.high = q.open;
        if (q.close == 0.0f) q.close = q.open;
        if (q.ticker == "MIB-30") q.volume /= 100000.0f;
        previousTicker = q.ticker;
        previousClose = q.close;
        out.push_back(q);
    }
    return out;
}

// ---- Archive -----------------------------------------------------------------------------------------

Result<PageImportResult> ImportQuotePage(store::Database& db, const QStringList& lines, const PageImportOptions& o) {
    // The first failing lookup, creation or write ends the loop, and its error is returned from
    // the transaction function. Lines that do not parse are skipped without being counted.
    return store::inTransaction(db, "Valori", [&]() -> Result<PageImportResult> {
        PageImportResult result;
        store::ValueWriter writer(db);
        store::TickerFinder finder(db, 3);
        for (const QString& line : lines) {
            const auto q = parseQuoteLine(line, o.today);
            if (!q) continue;
            ++result.quotes;
            auto found = finder.find(q->ticker);
            if (!found) return found.error();
            std::int32_t rn = found->rn;
            PageSecurity sec{q->ticker, rn, found->nome, false};
            // rn 0 means the ticker was not found. When creation is off, such a quote is counted
            // in unknown and not written.
            if (rn == 0) {
                if (!o.create) {
                    ++result.unknown;
                    continue;
                }
                const QString name = o.tickerMap ? o.tickerMap->lookup(q->ticker) : q->ticker;
                auto made = store::CreateSecurity(
                    db, {name.trimmed().isEmpty() ? q->ticker : name, "TITOLO", o.basket, 3, q->ticker, kDefaultChartModel});
                if (!made) return made.error();
                rn = *made;
                sec = {q->ticker, rn, name, true};
                ++result.created;
            }
            sec.rn = rn;
            store::ValueRow row{base::toDaySerial(q->date), q->open, q->high, q->low, q->close, q->volume, q->differenza};
            auto written = writer.quote(rn, row, true);
            if (!written) return written.error();
            ++result.written;
            result.securities.push_back(sec);
        }
        return result;
    });
}

Result<int> ImportHistory(store::Database& db, std::int32_t rn, const std::vector<store::ValueRow>& rows) {
    // Returns the number of rows written and stops at the first write that fails, returning its
    // error.
    return store::inTransaction(db, "Valori", [&]() -> Result<int> {
        store::ValueWriter writer(db);
        int n = 0;
        for (const store::ValueRow& r : rows) {
            auto written = writer.quote(rn, r, false);
            if (!written) return written.error();
            ++n;
        }
        return n;
    });
}

Result<int> ImportRealTime(store::Database& db, const std::vector<RealTimeQuote>& quotes,
                           const std::function<void(const QString&)>& status) {
    return store::inTransaction(db, "Valori", [&]() -> Result<int> {
        store::ValueWriter writer(db);
        store::TickerFinder finder(db, 4);
        int n = 0;
        for (const RealTimeQuote& q : quotes) {
            // Quotes with a zero close and tickers not in the archive are skipped without being
            // counted. n counts only quotes written.
            if (q.close == 0.0f) continue;
            auto found = finder.find(q.ticker);
            if (!found) return found.error();
            if (found->rn == 0) continue;
            if (status) status("Importazione da File ASCII in corso.  Titolo: " + found->nome);
            auto written = writer.quote(
                found->rn, {base::toDaySerial(q.date), q.open, q.high, q.low, q.close, q.volume, q.differenza}, true);
            if (!written) return written.error();
            ++n;
        }
        return n;
    });
}

Result<int> runUpdateAlarmTests(store::Database& db, const app::UpdateSettings& settings, const QDateTime& now) {
    int fired = 0;
    // Level alarms and trendlines run only when testAllarmi is non-zero; trendlines are tested for
    // today's date alone.
    if (settings.testAllarmi != 0) {
        auto levels = alarms::testLevels(db, now);
        if (!levels) return levels.error();
        fired += levels->fired;
        const std::vector<QDate> day{now.date()};
        auto lines = alarms::testTrendlines(db, day, now.time());
        if (!lines) return lines.error();
        fired += lines->fired;
    }
    // The fired counts of all tests that ran are added up, and the first test that fails returns
    // its error instead.
    if (settings.sell1Value() != 0) {
        auto systems = alarms::testPrimarySystems(db, now.date(), now.time());
        if (!systems) return systems.error();
        fired += systems->fired;
    }
    return fired;
}

}  // namespace kalviren::acquisition
