#pragma once
// The downloads over the network: the page fetcher (Qt Network, asynchronous, waited for in a local
// event loop so that a window stays responsive, given up after a timeout) and the three jobs built
// on it: the securities update, the funds update and the historical download. Called by
// kalviren-cli download / history (and by the windows when they are built). No window: status
// texts, progress and the lines of the progress list reach the caller through callbacks.
//
// A failed page never stops a job: it is reported (status text, the job's report and the log file
// Temp/Scaricamenti.log) and the job goes on with the next page. A credential given to the fetcher
// travels only in the request's Authorization header; it is never part of a status text, a report
// or the log.

#include "acquisition/download.h"
#include "app/appstate.h"
#include "base/result.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace kalviren::acquisition {

struct Credentials {
    QString user;
    QString password;
    bool empty() const { return user.isEmpty() && password.isEmpty(); }
};

// The address of a history request when the caller gives none.
inline constexpr char kDefaultHistoryEndpoint[] = "http://ichart.finance.yahoo.com/table.csv";

class PageFetcher {
public:
    explicit PageFetcher(int timeoutMs = 30'000);

    // One GET of `url`; the whole answer is written to `path` (replacing what was there) and its
    // size returned. A failure (no answer within the timeout, a refused connection, an HTTP error,
    // an answer shorter than it announced) leaves `path` empty, so that no stale or partial page is
    // ever imported, and is the Error, whose message names the address without any user name or
    // password. `credentials`, when given, go as an HTTP basic Authorization header only.
    Result<qint64> fetch(const QUrl& url, const QString& path, const Credentials& credentials = {});

    int timeoutMs() const { return m_timeoutMs; }

private:
    QNetworkAccessManager m_manager;
    int m_timeoutMs;
};

// An address as the status bar, the report and the log may show it: without user name and password.
QString shownAddress(const QUrl& url);

struct JobCallbacks {
    std::function<void(const QString&)> status;    // the status bar's text
    std::function<void(int)> progress;             // the progress bar, 0 to 100
    std::function<void(const QString&)> line;      // a line of the progress list (history) or per page (update)
    std::function<void()> yield;                   // let the event loop run (a window's repaint, its stop button)
    std::function<bool()> stopRequested;           // the history run stops between pages and securities
};

struct PageFailure {
    QString fileName;
    QString message;  // Italian, with the address (no credentials)
};

struct JobReport {
    int pagesFetched = 0;
    std::vector<PageFailure> failures;  // pages not fetched, or fetched as an error page
    int pagesImported = 0;
    int quotes = 0;
    int rowsWritten = 0;
    int securitiesCreated = 0;
    int historiesImported = 0;
    int historyLinesSkipped = 0;  // lines of history files whose date did not read
    int alarmsFired = 0;
    bool stopped = false;

    // Pagine scaricate / Pagine non scaricate (each with its cause) / Pagine importate / Quotazioni
    // lette / Righe scritte / Titoli creati / [Storici importati / Righe con data illeggibile] /
    // Allarmi scattati.
    QStringList reportLines() const;
};

enum class QuoteKind { Securities, Funds };

struct UpdateOptions {
    QuoteKind kind = QuoteKind::Securities;
    // The selection string of the pages ("1" selected, one character per page); nullopt: the
    // settings' ListaPagineT or ListaPagineF.
    std::optional<QString> selection;
    bool indexPages = true;  // the nine index pages of the securities update, as their flags say
};

// The securities or funds update: fetch the selected pages (when "Connessione Internet" is 1),
// import them (when Importa is on), run the alarm tests (TestAllarmi, Sell1), delete the page files
// (CancellaTXT). Holds state.batchJobRunning for its length; an Error only when it cannot start
// (another job running, no archive) or the archive refuses a write.
Result<JobReport> RunQuoteUpdate(app::AppState& state, const UpdateOptions& options, PageFetcher& fetcher,
                                 const JobCallbacks& callbacks, const QDateTime& now);

struct HistoryOptions {
    QDate from;
    QDate to;
    QUrl endpoint{QString::fromLatin1(kDefaultHistoryEndpoint)};
    std::vector<std::size_t> pages;  // indices into state.pageListT, in list order
};

// The historical download: fetch the selected security pages, import each one creating what is
// missing, then fetch and import each security's history between the two dates; finally recompute
// the percentage changes of the archive (also after a stop, so that the securities already
// touched are right). Holds state.batchJobRunning for its length.
Result<JobReport> RunHistoricalDownload(app::AppState& state, const HistoryOptions& options, PageFetcher& fetcher,
                                        const JobCallbacks& callbacks, const QDateTime& now);

// The real-time service: its address (scheme and host, with a port when needed) and the account
// it asks for. Kept in the per-user settings store, group "TempoReale", keys "Indirizzo", "Utente"
// and "Password"; never in a page list, a status text or a log. Reading a password also makes the
// settings file readable and writable by its owner alone.
struct RealTimeSettings {
    QUrl host;
    Credentials credentials;
};
RealTimeSettings readRealTimeSettings(QSettings& settings);
// host + "/~wsapi/cligibwpsw.dll?app=bw&action=update&dodi=DO&typ=AM"
QUrl realTimeRequestUrl(const QUrl& host);

// The real-time update: fetch the service's update file into "A_TRTB.TXT" with the account in the
// Authorization header, import it when Importa is on, run the alarm tests, delete "A_*.TXT" when
// CancellaTXT is on. Refused when "Attivazione TB" is not 1 or no address is set.
Result<JobReport> RunRealTimeUpdate(app::AppState& state, const RealTimeSettings& service, PageFetcher& fetcher,
                                    const JobCallbacks& callbacks, const QDateTime& now);

// The pages a selection string selects: indices of the characters "1" within the list's size.
std::vector<std::size_t> selectedPages(const QString& selection, std::size_t listSize);

}  // namespace kalviren::acquisition
