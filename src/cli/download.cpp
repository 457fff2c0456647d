/*
 * Implements the download and history commands. Both use one shared option parser and load the
 * program state with startupCore. Each then hands an acquisition job a PageFetcher with the
 * per-page timeout and callbacks that echo progress to stderr, and prints the job's report with
 * finish. download runs either the real-time update or the quote update of securities or funds,
 * optionally narrowing the saved page selection. history checks a date range and an optional
 * service address, then resolves page numbers or descriptions to indexes in the securities page
 * list before running the historical download.
 */
#include "download.h"
#include "common.h"

#include "acquisition/downloadjob.h"
#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <optional>

namespace kalviren::cli {

namespace {

// Printed on stdout for --help, with exit status 0.
const char kDownloadUsage[] =
    "Uso: kalviren-cli download [--fondi] [--pagine LISTA] [--attesa SECONDI] [--home CARTELLA]\n"
    "\n"
    "Scarica da Internet le pagine delle quotazioni odierne dei Titoli (o dei Fondi con --fondi) nella\n"
    "cartella Temp e le importa come l'Aggiornamento dei Dati odierni, con le Opzioni salvate\n"
    "nell'Archivio di Sistema (importazione, creazione dei Titoli, test degli Allarmi, cancellazione\n"
    "delle pagine). Gli indirizzi delle pagine sono quelli dei file DwnlpageT.cfg e DwnlpageF.cfg.\n"
    "\n"
    "  --fondi           aggiorna i Fondi invece dei Titoli\n"
    "  --pagine LISTA    numeri delle pagine da scaricare, separati da virgole (es. 1,4,12), al posto\n"
    "                    della selezione salvata; le pagine degli indici non scelte non sono scaricate\n"
    "  --tempo-reale     esegue l'Aggiornamento Real Time (richiede \"Attivazione TB=1\" nel file di\n"
    "                    configurazione; indirizzo, utente e password del servizio sono le chiavi\n"
    "                    Indirizzo, Utente e Password del gruppo [TempoReale] delle impostazioni\n"
    "                    dell'utente, ~/.config/Kalviren/Kalviren  v9.conf)\n"
    "  --attesa SECONDI  tempo massimo di attesa di ogni pagina (predefinito 30)\n"
    "  --home CARTELLA   cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n"
    "\n"
    "Una riga per pagina su stderr, il riepilogo su stdout. Stato di uscita 0 quando ogni pagina è\n"
    "stata scaricata; 1 quando qualcosa non è riuscito (il riepilogo elenca le pagine e la causa).\n";

const char kHistoryUsage[] =
    "Uso: kalviren-cli history PAGINA... --dal DATA --al DATA [--servizio INDIRIZZO] [--attesa SECONDI]\n"
    "                          [--home CARTELLA]\n"
    "\n"
    "Scaricamento ed importazione Dati Storici: per ogni PAGINA (numero o descrizione di una riga di\n"
    "DwnlpageT.cfg) scarica la pagina, la importa creando i Titoli mancanti, poi scarica e importa lo\n"
    "storico giornaliero di ogni suo Titolo tra le due date (gg/mm/aaaa); infine ricalcola le\n"
    "variazioni percentuali dell'Archivio.\n"
    "\n"
    "  --dal DATA            primo giorno del periodo\n"
    "  --al DATA             ultimo giorno del periodo\n"
    "  --servizio INDIRIZZO  indirizzo del servizio dei dati storici (predefinito\n"
    "                        http://ichart.finance.yahoo.com/table.csv)\n"
    "  --attesa SECONDI      tempo massimo di attesa di ogni file (predefinito 30)\n"
    "  --home CARTELLA       cartella del programma\n";

// Summary lines go to stdout, one per call, kept apart from the progress lines on stderr.
void out(const QString& text) { std::printf("%s\n", text.toUtf8().constData()); }

// Blank progress texts are dropped. The flush makes each page's line appear as soon as it is
// reported, even when stderr is redirected to a log.
void progressLine(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// One struct serves both commands. An empty pages keeps the saved selection. names, from, to and
// endpoint are filled only for history; funds, realTime and pages only for download.
struct Options {
    QString home;
    bool help = false;
    bool funds = false;
    bool realTime = false;
    std::optional<QString> pages;
    int timeoutSeconds = 30;
    QStringList names;
    QString from, to, endpoint;
};

// Parses the options of both commands; `history` allows the names and the dates.
std::optional<QString> parse(const QStringList& args, Options& o, bool history) {
    // Advances i past the option's value, so the loop does not see the value as an argument.
    // Returns nullopt when the option is the last argument.
    const auto value = [&](qsizetype& i) -> std::optional<QString> {
        if (i + 1 >= args.size()) return std::nullopt;
        return args[++i];
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--home") {
            auto v = value(i);
            if (!v) return QString("manca la cartella dopo --home");
            o.home = *v;
        } else if (a == "--attesa") {
            auto v = value(i);
            if (!v) return QString("manca il numero di secondi dopo --attesa");
            bool ok = false;
            o.timeoutSeconds = v->toInt(&ok);
            // The timeout must be 1 to 3600 seconds; it is later multiplied by 1000, so the
            // fetcher receives at most 3,600,000 ms.
            if (!ok || o.timeoutSeconds < 1 || o.timeoutSeconds > 3600)
                return "--attesa vuole un numero intero di secondi tra 1 e 3600, non \"" + *v + "\"";
        } else if (!history && a == "--tempo-reale") {
            o.realTime = true;
        } else if (!history && a == "--fondi") {
            o.funds = true;
        } else if (!history && a == "--pagine") {
            auto v = value(i);
            if (!v) return QString("manca l'elenco delle pagine dopo --pagine");
            o.pages = *v;
        } else if (history && (a == "--dal" || a == "--al" || a == "--servizio")) {
            auto v = value(i);
            if (!v) return "manca il valore dopo " + a;
            (a == "--dal" ? o.from : a == "--al" ? o.to : o.endpoint) = *v;
        } else if (a.startsWith("-")) {
            return "opzione sconosciuta: " + a;
        } else if (history) {
            o.names << a;
        } else {
            return "argomento inatteso: " + a;
        }
    }
    return std::nullopt;
}

// The selection string of the page numbers in `text` ("1,4,12") over `list`, or the message.
Result<QString> selectionFromNumbers(const QString& text, const std::vector<app::PageRecord>& list) {
    // The selection holds one character per entry of list, in list order: '1' chosen, '0' not.
    // With page numbers 1,4,7,12 and text "1,12" the result is "1001".
    QString selection(static_cast<qsizetype>(list.size()), u'0');
    // SkipEmptyParts accepts "1,,4" and a trailing comma; text of only commas leaves no parts and
    // is an error.
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return makeError("--pagine vuole almeno un numero di pagina");
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok) return makeError("numero di pagina non valido: \"" + part.trimmed().toStdString() + "\"");
        bool found = false;
        // Every entry carrying the number is marked, not only the first. A number repeated in the
        // text just sets the same character again.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].number == n) {
                selection[static_cast<qsizetype>(i)] = u'1';
                found = true;
            }
        }
        if (!found) return makeError("nessuna pagina con il numero " + std::to_string(n) + " nell'elenco delle pagine");
    }
    return selection;
}

acquisition::JobCallbacks callbacks() {
    acquisition::JobCallbacks cb;
    // Only the per-line callback is set; the other callbacks keep their defaults.
    cb.line = progressLine;
    return cb;
}

// The summary on stdout; exit 1 when a page failed.
int finish(const QString& title, const acquisition::JobReport& r) {
    // The title ends with the outcome, followed by every report line. Any failed page makes the
    // exit status 1.
    out(title + (r.failures.empty() ? " terminato." : " terminato con errori."));
    for (const QString& line : r.reportLines()) out(line);
    if (!r.failures.empty())
        return fail(QStringLiteral("scaricamento incompleto: %1 pagine non scaricate (elencate sopra)").arg(r.failures.size()));
    return 0;
}

}  // namespace

int runDownload(const QStringList& args) {
    Options o;
    // A parse error wins over --help wherever it appears, so "--help --bogus" fails instead of
    // printing the usage.
    if (auto error = parse(args, o, false)) return fail(*error);
    if (o.help) {
        std::fputs(kDownloadUsage, stdout);
        return 0;
    }
    app::AppState state;
    // The program state is loaded from the folder, with an empty second field and today's date;
    // every later step reads state.
    auto started = app::startupCore(state, {programDirFrom(o.home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));

    if (o.realTime) {
        // The real-time update has its own page handling, so a funds or page selection is refused
        // with it.
        if (o.funds || o.pages) return fail("--tempo-reale non si combina con --fondi o --pagine");
        const auto settings = app::openUserSettings();
        const acquisition::RealTimeSettings service = acquisition::readRealTimeSettings(*settings);
        acquisition::PageFetcher fetcher(o.timeoutSeconds * 1000);
        // The real-time job receives the service settings from the user settings, the fetcher and
        // the current time.
        auto done = acquisition::RunRealTimeUpdate(state, service, fetcher, callbacks(), QDateTime::currentDateTime());
        if (!done) return fail(QString::fromStdString(done.error().message));
        return finish("Aggiornamento Real Time", *done);
    }
    acquisition::UpdateOptions update;
    update.kind = o.funds ? acquisition::QuoteKind::Funds : acquisition::QuoteKind::Securities;
    // The selection string indexes this list, so it must be the funds or securities list matching
    // update.kind.
    const auto& list = o.funds ? state.pageListF : state.pageListT;
    if (o.pages) {
        auto selection = selectionFromNumbers(*o.pages, list);
        if (!selection) return fail(QString::fromStdString(selection.error().message));
        update.selection = *selection;
        // With an explicit list, index pages that were not chosen are not downloaded.
        update.indexPages = false;
    }
    // This is only a warning; the update still runs and imports the pages already in Temp.
    if (state.config.startup.connessioneInternet == 0)
        progressLine("kalviren-cli: attenzione: \"Connessione Internet\" è 0 nel file di configurazione: nessuna "
                     "pagina viene scaricata, si importano quelle già nella cartella Temp");
    acquisition::PageFetcher fetcher(o.timeoutSeconds * 1000);
    auto done = acquisition::RunQuoteUpdate(state, update, fetcher, callbacks(), QDateTime::currentDateTime());
    if (!done) return fail(QString::fromStdString(done.error().message));
    return finish(o.funds ? "Aggiornamento dei Dati odierni dei Fondi" : "Aggiornamento dei Dati odierni dei Titoli", *done);
}

int runHistory(const QStringList& args) {
    Options o;
    if (auto error = parse(args, o, true)) return fail(*error);
    if (o.help) {
        std::fputs(kHistoryUsage, stdout);
        return 0;
    }
    // All argument checks come before startup, so bad input fails without opening the program's
    // data.
    if (o.names.isEmpty()) return fail("manca almeno una pagina (numero o descrizione; kalviren-cli history --help)");
    if (o.from.isEmpty() || o.to.isEmpty()) return fail("mancano le date del periodo: --dal GG/MM/AAAA --al GG/MM/AAAA");
    const auto from = base::readDayFirstDate(o.from);
    if (!from) return fail("data non valida dopo --dal: \"" + o.from + "\" (gg/mm/aaaa)");
    const auto to = base::readDayFirstDate(o.to);
    if (!to) return fail("data non valida dopo --al: \"" + o.to + "\" (gg/mm/aaaa)");
    // A start after the end is refused; the same day for both dates is a one-day period.
    if (*from > *to) return fail("la data dopo --dal (" + base::dateText(*from) + ") segue quella dopo --al (" + base::dateText(*to) + ")");
    acquisition::HistoryOptions history;
    history.from = *from;
    history.to = *to;
    if (!o.endpoint.isEmpty()) {
        const QUrl url(o.endpoint, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
            return fail("indirizzo del servizio non valido: \"" + o.endpoint + "\" (http://... o https://...)");
        history.endpoint = url;
    }

    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(o.home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    // History pages are resolved only against the securities page list.
    const auto& list = state.pageListT;
    for (const QString& name : o.names) {
        bool numeric = false;
        // A name that parses as an integer is matched only by page number. Any other name is
        // matched by description, trimmed and case-insensitive.
        const int n = name.toInt(&numeric);
        bool found = false;
        // The search stops at the first match, unlike selectionFromNumbers, which marks every
        // entry with the number.
        for (std::size_t i = 0; i < list.size() && !found; ++i) {
            if (numeric ? list[i].number == n : list[i].description.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                // A page named twice, by number and by description, is added only once.
                if (std::find(history.pages.begin(), history.pages.end(), i) == history.pages.end())
                    history.pages.push_back(i);
                found = true;
            }
        }
        if (!found) return fail("nessuna pagina \"" + name + "\" nell'elenco DwnlpageT.cfg");
    }
    // Sorting makes the pages run in list order whatever order they were named in.
    std::sort(history.pages.begin(), history.pages.end());
    acquisition::PageFetcher fetcher(o.timeoutSeconds * 1000);
    auto done = acquisition::RunHistoricalDownload(state, history, fetcher, callbacks(), QDateTime::currentDateTime());
    if (!done) return fail(QString::fromStdString(done.error().message));
    return finish("Scaricamento dei Dati Storici", *done);
}

}  // namespace kalviren::cli
