/*
 * Downloads the quote pages, the real-time page and the security histories over HTTP into the
 * temporary folder, then reads them into the archive and runs the update's alarm tests.
 * PageFetcher::fetch makes one GET with a deadline and writes the body, or an empty file on
 * failure, to the given path. The anonymous Job binds a fetcher, the AppState and the caller's
 * callbacks, and turns each fetch into a status text, a JobReport entry and a log line, keeping a
 * progress percentage clamped to 0..100. Each Run function refuses to start while another batch
 * job runs or no data database is open, downloads first, imports the files that pass a size check,
 * then tests alarms and deletes the temporary pages as the update settings ask. A download failure
 * is recorded and the run goes on; an import or alarm error ends the run, naming the file when the
 * error names none.
 */
#include "acquisition/downloadjob.h"

#include "base/textfile.h"
#include "store/valueseries.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kalviren::acquisition {

namespace {

// Lives in the temporary folder and is only ever appended to, by Job::log.
constexpr char kLogFileName[] = "Scaricamenti.log";

// Truncates before writing, so an empty array leaves an empty file; false when the file cannot be
// opened or fewer bytes than given were written.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}

// The job's helpers around one AppState and its callbacks.
class Job {
public:
    // Keeps references to the state, the fetcher and the callbacks, so a Job must not outlive
    // them; `now` supplies the day used for "N/A" dates.
    Job(app::AppState& state, PageFetcher& fetcher, const JobCallbacks& cb, const QDateTime& now)
        : m_state(state), m_fetcher(fetcher), m_cb(cb), m_now(now) {}

    void status(const QString& text) const {
        if (m_cb.status) m_cb.status(text);
    }
    void line(const QString& text) const {
        if (m_cb.line) m_cb.line(text);
    }
    void yield() const {
        if (m_cb.yield) m_cb.yield();
    }
    // With no stopRequested callback the job never stops.
    bool stopped() const { return m_cb.stopRequested && m_cb.stopRequested(); }
    // The callback gets the clamped value truncated to an int: 65.9 shows as 65.
    void progressTo(double percent) {
        m_progress = std::clamp(percent, 0.0, 100.0);
        if (m_cb.progress) m_cb.progress(static_cast<int>(m_progress));
    }
    void advance(double step) { progressTo(m_progress + step); }
    double progress() const { return m_progress; }

    // Plain concatenation, so tempDir needs a trailing separator for the file to land inside the
    // folder.
    QString path(const QString& fileName) const { return m_state.tempDir + safeLocalFileName(fileName); }

    // The log of the download errors: appended, one line each, time first.
    void log(const QString& text) const {
        QFile f(m_state.tempDir + kLogFileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        // Local time, CRLF line ends; if the log cannot be opened the line is dropped without any
        // error.
        f.write((QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss") + "  " + text + "\r\n").toUtf8());
    }

    // The page download: status text, fetch, and the error-page check. True when the file holds a page.
    bool download(const QString& address, const QString& fileName, JobReport& report,
                  const Credentials& credentials = {}) {
        // Page list addresses may carry stray spaces; trimming keeps them from making the URL
        // invalid.
        const QUrl url(address.trimmed());
        status(pageStatusText(shownAddress(url)));
        yield();
        const QString local = safeLocalFileName(fileName);
        // Only web addresses: a page list line naming a local file ("file:") never copies it.
        const bool web = url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
        auto fetched = web ? m_fetcher.fetch(url, path(local), credentials)
                           : Result<qint64>(makeError("indirizzo non valido (solo http:// o https://): " +
                                                      shownAddress(url).toStdString()));
        QString failure;
        if (!fetched) {
            // Overwrites any older copy, so a stale page from an earlier run is not imported as if
            // fresh; fetch does the same for its own failures.
            writeWhole(path(local), {});
            failure = pageErrorText(local) + "  (" + QString::fromStdString(fetched.error().message) + ")";
        } else if (isErrorPage(*fetched)) {
            failure = pageErrorText(local) + "  (" + shownAddress(url) + ": risposta di " + QString::number(*fetched) +
                      " byte)";
        }
        // Every failure goes to the report, the status bar, the log file and the line callback, in
        // that order.
        if (!failure.isEmpty()) {
            report.failures.push_back({local, failure});
            status(failure);
            log(failure);
            line(failure);
            return false;
        }
        // Counts successful fetches only.
        ++report.pagesFetched;
        line("Scaricata la Pagina " + local + " (" + QString::number(*fetched) + " byte)");
        return true;
    }

    qint64 fileSize(const QString& fileName) const {
        const QFileInfo info(path(fileName));
        // -1 for a missing file, so every size threshold used by the callers rejects it.
        return info.exists() ? info.size() : -1;
    }

    Result<PageImportResult> importPage(const QString& fileName, const QString& basket, bool create) {
        auto lines = base::readTextLines(path(fileName));
        // An unreadable page yields an empty result, which the callers still pass to addImport.
        if (!lines) return PageImportResult{};  // a page that cannot be read is skipped, like a missing one
        // Creation of unknown tickers follows `create`; the page description becomes the Paniere
        // of what is created.
        return ImportQuotePage(*m_state.dataDb, *lines, {basket, create, &m_state.tickerMap, m_now.date()});
    }

    app::AppState& m_state;
    PageFetcher& m_fetcher;
    const JobCallbacks& m_cb;
    QDateTime m_now;
    double m_progress = 0;
};

// Adds one page's counts into the running report; the per-page securities list is not kept.
void addImport(JobReport& r, const PageImportResult& p) {
    ++r.pagesImported;
    r.quotes += p.quotes;
    r.rowsWritten += p.written;
    r.securitiesCreated += p.created;
}

// Only plain files directly in `dir` match; a file that cannot be removed is passed over silently.
void removeMatching(const QString& dir, const QString& pattern) {
    QDir d(dir);
    const QStringList files = d.entryList({pattern}, QDir::Files);
    for (const QString& f : files) d.remove(f);
}

// Keeps a location the error already carries and only fills an empty one with the file name.
Error where(Error e, const QString& fileName) {
    if (e.where.empty()) e.where = fileName.toStdString();
    return e;
}

}  // namespace

PageFetcher::PageFetcher(int timeoutMs) : m_timeoutMs(timeoutMs) {}

// Every address that reaches the status bar, the log or an error text goes through here, so user
// information in it is never shown.
QString shownAddress(const QUrl& url) { return url.toString(QUrl::RemoveUserInfo); }

// Synchronous: spins a local event loop until the reply finishes or the deadline aborts it.
Result<qint64> PageFetcher::fetch(const QUrl& url, const QString& path, const Credentials& credentials) {
    QUrl target = url;
    target.setUserInfo(QString());  // a user name in the address would go out in clear: never sent
    QNetworkRequest request(target);
    // Redirects are followed only to the same origin, so the Authorization header set below is not
    // carried to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (!credentials.empty()) {
        const QByteArray pair = (credentials.user + ':' + credentials.password).toUtf8();
        // HTTP Basic: base64 of "user:password" in UTF-8.
        request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    QNetworkReply* reply = m_manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    // abort() makes the reply emit finished, which ends the loop; timedOut tells that case apart
    // from a real answer.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(m_timeoutMs);
    // A reply that is already finished would never signal again, and exec() would then wait for
    // nothing.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    const QString shown = shownAddress(target);
    // An aborted reply may be closed; reading it then is skipped and the body stays empty.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // All the reply's data is copied out above, because it is freed once control returns to an
    // event loop.
    reply->deleteLater();

    std::string failure;
    // The order matters: a timeout also leaves an OperationCanceled error, so it is tested first;
    // an error with a non-zero HTTP status means the answer started and broke off; one without a
    // status is a connection-level failure.
    if (timedOut) {
        // The seconds come from the millisecond timeout: 30000 ms reads "30 s", 2500 ms reads "2.5
        // s".
        failure = QStringLiteral("nessuna risposta da %1 entro il tempo massimo di %2 s")
                      .arg(shown)
                      .arg(m_timeoutMs / 1000.0)
                      .toStdString();
    } else if (httpStatus >= 400) {
        failure = QStringLiteral("%1: errore HTTP %2").arg(shown).arg(httpStatus).toStdString();
    } else if (error != QNetworkReply::NoError && httpStatus != 0) {
        // An answer that began and broke off: what came is not the whole page.
        failure = QStringLiteral("risposta troncata da %1 (%2 byte ricevuti): %3")
                      .arg(shown)
                      .arg(body.size())
                      .arg(errorText)
                      .toStdString();
    } else if (error != QNetworkReply::NoError) {
        failure = (shown + ": " + errorText).toStdString();
    } else if (announced.isValid() && announced.toLongLong() != body.size()) {
        failure = QStringLiteral("risposta troncata da %1: %2 byte invece di %3")
                      .arg(shown)
                      .arg(body.size())
                      .arg(announced.toLongLong())
                      .toStdString();
    }
    if (!failure.empty()) {
        // The empty file makes the importer's size checks skip this page.
        writeWhole(path, {});
        return makeError(failure, QDir::toNativeSeparators(path).toStdString());
    }
    if (!writeWhole(path, body))
        return makeError("impossibile scrivere il file " + QDir::toNativeSeparators(path).toStdString());
    // The byte count lets the caller apply the error-page check.
    return static_cast<qint64>(body.size());
}

QStringList JobReport::reportLines() const {
    QStringList lines{QStringLiteral("Pagine scaricate: %1").arg(pagesFetched)};
    if (!failures.empty()) {
        lines << QStringLiteral("Pagine non scaricate: %1").arg(failures.size());
        for (const PageFailure& f : failures) lines << "  " + f.message;
    }
    lines << QStringLiteral("Pagine importate: %1").arg(pagesImported) << QStringLiteral("Quotazioni lette: %1").arg(quotes)
          << QStringLiteral("Righe scritte: %1").arg(rowsWritten)
          << QStringLiteral("Titoli creati: %1").arg(securitiesCreated);
    // The history lines appear only after a historical download that imported or skipped
    // something.
    if (historiesImported > 0 || historyLinesSkipped > 0) {
        lines << QStringLiteral("Storici importati: %1").arg(historiesImported);
        lines << QStringLiteral("Righe degli storici con data illeggibile (saltate): %1").arg(historyLinesSkipped);
    }
    lines << QStringLiteral("Allarmi scattati: %1").arg(alarmsFired);
    if (stopped) lines << QStringLiteral("Caricamento interrotto dall'Utente !");
    return lines;
}

// Character i of the selection marks entry i; only a '1' selects, and the shorter of the two
// lengths bounds the scan: "0110" with a list of three gives {1, 2}.
std::vector<std::size_t> selectedPages(const QString& selection, std::size_t listSize) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < listSize && i < static_cast<std::size_t>(selection.size()); ++i)
        if (selection[static_cast<qsizetype>(i)] == u'1') out.push_back(i);
    return out;
}

Result<JobReport> RunQuoteUpdate(app::AppState& state, const UpdateOptions& options, PageFetcher& fetcher,
                                 const JobCallbacks& cb, const QDateTime& now) {
    // One batch job at a time on the shared state.
    if (state.batchJobRunning)
        return makeError("Un'altra elaborazione è in corso: attenderne la fine prima di avviare l'aggiornamento");
    if (!state.dataDb) return makeError("Nessun Data Base Dati aperto");
    app::BatchJobFlag busy(state);
    // The temporary folder may not exist yet; fetch and the log write into it.
    QDir().mkpath(state.tempDir);
    Job job(state, fetcher, cb, now);
    JobReport report;
    const bool funds = options.kind == QuoteKind::Funds;
    const std::vector<app::PageRecord>& list = funds ? state.pageListF : state.pageListT;
    const app::UpdateSettings& s = state.updateSettings;
    // An explicit selection from the caller overrides the one stored in the update settings.
    const QString selection = options.selection.value_or(funds ? s.listaPagineF : s.listaPagineT);
    const std::vector<std::size_t> pages = selectedPages(selection, list.size());
    // On the securities list the first nine entries are index pages, downloaded per their
    // dwnldYahoo flags; fund runs and runs without index pages skip them.
    const std::size_t indexCount = funds || !options.indexPages ? 0 : std::min<std::size_t>(9, list.size());
    // The steps sum to 30, which with the 66 shared by the selected pages brings the download
    // phase to 96; fund runs give all 96 to the pages.
    static constexpr double kIndexSteps[9] = {4, 3, 4, 3, 4, 3, 3, 3, 3};

    job.status(funds ? "Scaricamento Dati dei Fondi da Internet ..." : "Scaricamento Dati di Borsa da Internet ...");
    job.progressTo(0);
    // With the connection switched off nothing is downloaded, but the import below still reads the
    // files already on disk.
    if (state.config.startup.connessioneInternet != 0) {
        for (std::size_t i = 0; i < indexCount; ++i) {
            if (s.dwnldYahoo[i] != 0) job.download(list[i].address, list[i].fileName, report);
            job.advance(kIndexSteps[i]);
            job.yield();
        }
        // With 12 selected pages each adds 66 / 12 = 5.5.
        const double step = pages.empty() ? 0 : (funds ? 96.0 : 66.0) / static_cast<double>(pages.size());
        for (std::size_t i : pages) {
            job.download(list[i].address, list[i].fileName, report);
            job.advance(step);
            job.yield();
        }
    }
    job.progressTo(100);
    // The bar is filled, then reset for the import phase.
    job.progressTo(0);

    if (s.importa != 0) {
        job.status(funds ? "Caricamento delle Pagine dei Fondi (TXT) ..." : "Caricamento delle Pagine di Borsa (TXT) ...");
        const bool create = s.creaTitoli != 0;
        for (std::size_t i = 0; i < indexCount; ++i) {
            // Index pages are imported above 10 bytes; each adds 2 whether imported or not, 18
            // over the nine.
            if (job.fileSize(list[i].fileName) > 10) {
                auto done = job.importPage(list[i].fileName, list[i].description, create);
                if (!done) return where(done.error(), list[i].fileName);
                addImport(report, *done);
            }
            job.advance(2);
        }
        // 18 from the index pages plus 81 from these comes to 99 on the securities list.
        const double step = pages.empty() ? 0 : (funds ? 96.0 : 81.0) / static_cast<double>(pages.size());
        for (std::size_t i : pages) {
            const qint64 size = job.fileSize(list[i].fileName);
            // Fund pages need more than 10 bytes, securities pages at least 5; a missing file (-1)
            // fails both.
            if (funds ? size > 10 : size >= 5) {
                auto done = job.importPage(list[i].fileName, list[i].description, create);
                if (!done) return where(done.error(), list[i].fileName);
                addImport(report, *done);
                job.line("Importata la Pagina " + safeLocalFileName(list[i].fileName) + ": " +
                         QString::number(done->written) + " quotazioni scritte");
            }
            // Progress stays below 99 until the final 100 below.
            if (job.progress() + step < 99) job.advance(step);
            job.yield();
        }
    }
    job.progressTo(100);

    if (s.testAllarmi != 0 || s.sell1Value() != 0) {
        job.progressTo(0);
        job.status(s.testAllarmi != 0 ? "Test degli Stop Loss e Take Profit ..." : "Test del Trading System Principale ...");
        auto fired = runUpdateAlarmTests(*state.dataDb, s, now);
        if (!fired) return fired.error();
        report.alarmsFired = *fired;
        job.progressTo(100);
    }
    // Only this run's kind of pages is removed: "F_" files for funds, "B_" for securities.
    if (s.cancellaTXT != 0) {
        job.status("Eliminazione delle pagine txt ...");
        removeMatching(state.tempDir, funds ? "F_*.TXT" : "B_*.TXT");
    }
    job.status("Fine Elaborazione !");
    return report;
}

// Reads the real-time service's address and account from the TempoReale group.
RealTimeSettings readRealTimeSettings(QSettings& settings) {
    RealTimeSettings s;
    settings.beginGroup("TempoReale");
    s.host = QUrl(settings.value("Indirizzo").toString().trimmed());
    s.credentials.user = settings.value("Utente").toString();
    s.credentials.password = settings.value("Password").toString();
    settings.endGroup();
    // A settings file that holds the account's password is kept readable by its owner alone.
    if (!s.credentials.password.isEmpty()) {
        settings.sync();
        if (QFileInfo::exists(settings.fileName()))
            QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    }
    return s;
}

// Only the scheme, host and port of the stored address survive; the user information is dropped
// because the credentials travel in the Authorization header instead.
QUrl realTimeRequestUrl(const QUrl& host) {
    QUrl url = host;
    url.setUserInfo(QString());
    url.setPath("/~wsapi/cligibwpsw.dll");
    url.setQuery("app=bw&action=update&dodi=DO&typ=AM");
    return url;
}

Result<JobReport> RunRealTimeUpdate(app::AppState& state, const RealTimeSettings& service, PageFetcher& fetcher,
                                    const JobCallbacks& cb, const QDateTime& now) {
    // The feature is off unless the configuration value is exactly 1.
    if (state.config.startup.attivazioneTB != 1)
        return makeError("L'Aggiornamento Real Time non è attivo: \"Attivazione TB\" non vale 1 nel file di configurazione");
    // Checked before the batch flag and the database so a missing address is reported first.
    if (!service.host.isValid() || service.host.host().isEmpty() ||
        (service.host.scheme() != "http" && service.host.scheme() != "https"))
        return makeError("L'indirizzo del servizio Real Time non è impostato (chiave Indirizzo del gruppo TempoReale)");
    if (state.batchJobRunning)
        return makeError("Un'altra elaborazione è in corso: attenderne la fine prima di avviare l'aggiornamento");
    if (!state.dataDb) return makeError("Nessun Data Base Dati aperto");
    app::BatchJobFlag busy(state);
    QDir().mkpath(state.tempDir);
    Job job(state, fetcher, cb, now);
    JobReport report;
    const app::UpdateSettings& s = state.updateSettings;
    const QString file = QStringLiteral("A_TRTB.TXT");
    job.status("Scaricamento Dati di Borsa Real Time da Internet ...");
    job.download(realTimeRequestUrl(service.host).toString(), file, report, service.credentials);
    // A failed fetch leaves an empty file, which is not read.
    if (s.importa != 0 && job.fileSize(file) > 0) {
        job.status("Caricamento della Pagina di Borsa (TXT) ...");
        auto lines = base::readTextLines(job.path(file));
        if (lines) {
            const auto quotes = parseRealTimeLines(*lines);
            // Per-security progress goes straight to the caller's status callback.
            auto written = ImportRealTime(*state.dataDb, quotes, cb.status);
            if (!written) return where(written.error(), file);
            ++report.pagesImported;
            // Counts the lines parsed as quotes, written or not.
            report.quotes += static_cast<int>(quotes.size());
            report.rowsWritten += *written;
        }
    }
    if (s.testAllarmi != 0 || s.sell1Value() != 0) {
        job.status(s.testAllarmi != 0 ? "Test degli Stop Loss e Take Profit ..." : "Test del Trading System Principale ...");
        auto fired = runUpdateAlarmTests(*state.dataDb, s, now);
        if (!fired) return fired.error();
        report.alarmsFired = *fired;
    }
    if (s.cancellaTXT != 0) removeMatching(state.tempDir, "A_*.TXT");
    job.status("Fine Elaborazione !");
    return report;
}

Result<JobReport> RunHistoricalDownload(app::AppState& state, const HistoryOptions& o, PageFetcher& fetcher,
                                        const JobCallbacks& cb, const QDateTime& now) {
    if (state.batchJobRunning)
        return makeError("Un'altra elaborazione è in corso: attenderne la fine prima di avviare lo scaricamento");
    if (!state.dataDb) return makeError("Nessun Data Base Dati aperto");
    if (!o.from.isValid() || !o.to.isValid() || o.from > o.to)
        return makeError("Il periodo storico non è valido: la data iniziale deve precedere quella finale");
    app::BatchJobFlag busy(state);
    QDir().mkpath(state.tempDir);
    Job job(state, fetcher, cb, now);
    JobReport report;
    const auto stamp = [] { return QTime::currentTime().toString("HH:mm:ss"); };
    // An empty text gives a blank line with no time stamp.
    const auto progressLine = [&](const QString& text) { job.line(text.isEmpty() ? QString() : stamp() + text); };
    const std::vector<app::PageRecord>& list = state.pageListT;
    std::vector<std::size_t> pages;
    // Indexes past the end of the list are dropped silently.
    for (std::size_t i : o.pages)
        if (i < list.size()) pages.push_back(i);

    progressLine("  Inizio caricamento dati storici da fonte Yahoo ...");
    job.status("Scaricamento elenchi dei Panieri e Indici selezionati ...");
    progressLine("  Scaricamento elenchi dei Panieri e Indici ...");
    progressLine({});
    // At least 1, so an empty selection does not divide by zero; each page download adds 99 /
    // count.
    const double count = static_cast<double>(std::max<std::size_t>(1, pages.size()));
    for (std::size_t i : pages) {
        if (job.stopped()) break;
        job.download(list[i].address, list[i].fileName, report);
        job.advance(99.0 / count);
        job.yield();
    }
    job.progressTo(100);
    job.yield();
    job.progressTo(0);

    bool stopped = job.stopped();
    if (!stopped) {
        job.status("Caricamento degli elenchi ...");
        progressLine("  Caricamento degli elenchi ...");
        // Rounded: seven pages give 81 / 7 = 11.57, so 12 each.
        const double step = std::round(81.0 / count);
        for (std::size_t i : pages) {
            if ((stopped = job.stopped())) break;
            // Pages under 5 bytes, the empty files of failed fetches among them, are skipped.
            if (job.fileSize(list[i].fileName) < 5) continue;
            progressLine({});
            progressLine("  Elaborazione Paniere:   " + list[i].description);
            progressLine({});
            // Here unknown tickers are always created, so each security on the page gets its
            // history.
            auto page = job.importPage(list[i].fileName, list[i].description, true);
            if (!page) return where(page.error(), list[i].fileName);
            addImport(report, *page);
            // The progress at the start of this page bounds how far its histories may move the
            // bar.
            const double mark = job.progress();
            for (const PageSecurity& sec : page->securities) {
                progressLine("  Elaborazione Titolo:   " + (sec.name.isEmpty() ? sec.ticker : sec.name));
                const QString file = historyFileName(sec.ticker);
                const QUrl url = historyUrl(o.endpoint, sec.ticker, o.from, o.to);
                // Fully encoded, so a ticker percent-encoded by historyQuery is sent as built.
                job.download(url.toString(QUrl::FullyEncoded), file, report);
                job.yield();
                job.yield();
                // Histories of at least 11 bytes are read; an unreadable file is passed over like
                // a missing one.
                if (job.fileSize(file) >= 11) {
                    auto lines = base::readTextLines(job.path(file));
                    if (lines) {
                        const HistoryFile h = parseHistoryLines(*lines, now.date());
                        auto n = ImportHistory(*state.dataDb, sec.rn, h.rows);
                        if (!n) return where(n.error(), file);
                        ++report.historiesImported;
                        report.rowsWritten += *n;
                        report.historyLinesSkipped += static_cast<int>(h.skippedLines.size());
                        // Each skipped line is logged with its file name and 1-based line number.
                        for (int skipped : h.skippedLines)
                            job.log(file + QStringLiteral(", riga %1: la data non si legge, riga saltata").arg(skipped));
                    }
                }
                // Each history adds step / 40 while below mark + step (capped at 99): with step 12
                // and mark 20 the bar creeps by 0.3 up to 32.
                if (job.progress() < std::min(99.0, mark + step)) job.advance(step / 40.0);
                job.yield();
                if ((stopped = job.stopped())) break;
            }
            if (stopped) break;
            // Then the page's own step, again held below 99.
            if (job.progress() + step < 99) job.advance(step);
            job.yield();
        }
    }
    job.progressTo(100);
    report.stopped = stopped;
    if (stopped) {
        job.status("Caricamento interrotto dall'Utente !");
        progressLine({});
        progressLine("  Caricamento interrotto dall'Utente !");
    } else {
        job.status("Fine Elaborazione !");
        progressLine({});
        progressLine("  Fine Elaborazione !");
    }
    // Also after a stop: the securities already written get their changes right.
    if (report.rowsWritten > 0) {
        auto recomputed = store::RecomputeChanges(*state.dataDb);
        if (!recomputed) return recomputed.error();
    }
    return report;
}

}  // namespace kalviren::acquisition
