/*
 * Implements import-metastock. One root folder and the options are parsed, and the program state
 * is loaded. UpdateOptions are built from the MetaStock options saved in the state, overridden by
 * any command-line flags, and UpdateFromMetaStock is run. When stderr is a terminal, a percentage
 * line naming the current folder is redrawn in place during the import; otherwise no progress is
 * shown. The summary goes to stdout, and an incomplete import exits 1 with a line naming the first
 * skipped entry.
 */
#include "importmetastock.h"
#include "common.h"

#include "acquisition/metastockupdate.h"
#include "app/appstate.h"
#include "app/programdir.h"
#include "app/startup.h"

#include <QDate>
#include <QDir>

#include <cstdio>
#include <optional>
#include <string>

#include <unistd.h>

namespace kalviren::cli {

namespace {

const char kUsage[] =
    "Uso: kalviren-cli import-metastock CARTELLA [--full | --recent N] [--create | --no-create]\n"
    "                                   [--home CARTELLA]\n"
    "\n"
    "Aggiorna l'Archivio di Kalviren con la Base Dati Metastock che ha radice in CARTELLA: importa la\n"
    "cartella e tutte quelle sotto di essa, ciascuna col suo file Master e i suoi file F*.dat. I Titoli\n"
    "sono cercati per simbolo nel campo Ticker1, senza distinguere maiuscole e minuscole.\n"
    "Senza opzioni valgono le Opzioni di Aggiornamento salvate nell'Archivio di Sistema.\n"
    "\n"
    "  --full          importa tutti i dati di tutti i Titoli\n"
    "  --recent N      importa solo le ultime N + 1 giornate (tutta la serie se la chiusura più\n"
    "                  vecchia del file non coincide con quella dell'Archivio, come dopo uno split)\n"
    "  --create        crea i Titoli che non sono nell'Archivio\n"
    "  --no-create     salta i Titoli che non sono nell'Archivio\n"
    "  --home CARTELLA cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n"
    "\n"
    "Stato di uscita 0 quando tutto è stato importato; 1 quando qualcosa non è stato fatto (una\n"
    "cartella o un file che non si può leggere, un record scartato, una scrittura non riuscita):\n"
    "il riepilogo elenca ogni voce con la sua causa.\n";

// Summary lines go to stdout, one per call.
void out(const QString& text) { std::printf("%s\n", text.toUtf8().constData()); }

// An unset full or create keeps the saved option. recentDays is read only when full is false.
struct Options {
    QString root;
    QString home;
    std::optional<bool> full;
    int recentDays = 0;
    std::optional<bool> create;
    bool help = false;
};

std::optional<QString> parse(const QStringList& args, Options& o) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--full") {
            // --full and --recent overwrite the same field, so the last one wins: "--recent 5
            // --full" imports everything.
            o.full = true;
        } else if (a == "--recent") {
            if (i + 1 >= args.size()) return QString("manca il numero di giornate dopo --recent");
            bool ok = false;
            // args[++i] consumes the value, so the message below quotes that value through
            // args[i].
            o.recentDays = args[++i].toInt(&ok);
            if (!ok || o.recentDays < 1)
                return "--recent vuole un numero intero di giornate maggiore di 0, non \"" + args[i] + "\"";
            o.full = false;
        } else if (a == "--create") {
            o.create = true;
        } else if (a == "--no-create") {
            o.create = false;
        } else if (a == "--home") {
            if (i + 1 >= args.size()) return QString("manca la cartella dopo --home");
            o.home = args[++i];
        } else if (a.startsWith("--home=")) {
            // The "--home=DIR" form is also accepted; mid(7) drops the seven characters of
            // "--home=".
            o.home = a.mid(7);
        } else if (a.startsWith("-")) {
            return "opzione sconosciuta: " + a;
        } else if (o.root.isEmpty()) {
            o.root = a;
        } else {
            return "una sola cartella, non anche \"" + a + "\"";
        }
    }
    return std::nullopt;
}


}  // namespace

int runImportMetastock(const QStringList& args) {
    Options o;
    if (auto error = parse(args, o)) return fail(*error);
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (o.root.isEmpty()) return fail("manca la cartella della Base Dati Metastock (kalviren-cli import-metastock --help)");

    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(o.home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));

    acquisition::UpdateOptions update;
    // A relative root is resolved against the current directory.
    update.root = QDir(o.root).absolutePath();
    update.folder = acquisition::folderOptionsFrom(state.metaStockOptions);
    if (o.full) {
        // recentOnly is the inverse of full. With --full the saved recentDays stays in place but
        // is not used, since recentOnly is false.
        update.folder.recentOnly = !*o.full;
        if (!*o.full) update.folder.recentDays = o.recentDays;
    }
    if (o.create) update.folder.create = *o.create;

    // Progress is drawn only on a terminal, so logs of redirected runs get no carriage returns or
    // escape codes.
    const bool terminal = isatty(fileno(stderr)) != 0;
    double percent = 0;
    QString folderText;
    acquisition::ImportCallbacks callbacks;
    if (terminal) {
        callbacks.status = [&](const QString& text) {
            // Only statuses starting with "Aggiornamento" are kept, as the folder label shown next
            // to the percentage.
            if (!text.startsWith("Aggiornamento")) return;
            folderText = text;
        };
        callbacks.progressStep = [&](double step) {
            // Steps accumulate into the percentage. "\r\033[K" returns to the line start and
            // clears it, so the line is redrawn in place; a running total of 12.7 shows as " 12%".
            percent += step;
            std::fprintf(stderr, "\r\033[K%3d%%  %s", static_cast<int>(percent), folderText.toUtf8().constData());
            std::fflush(stderr);
        };
    }
    auto done = acquisition::UpdateFromMetaStock(state, update, callbacks);
    // The progress line is cleared before the summary or the error is printed.
    if (terminal) std::fputs("\r\033[K", stderr);
    if (!done) return fail(QString::fromStdString(done.error().message));

    // The same report as the update window's, every line of it; exit 1 when anything asked for was
    // not done (a folder or file that could not be read, a record refused, a write that failed).
    const acquisition::ImportSummary& s = *done;
    out("Aggiornamento con la Base Dati Metastock " + QDir::toNativeSeparators(update.root) +
        (s.complete() ? " terminato." : " terminato con errori."));
    for (const QString& line : s.reportLines()) out(line);
    if (!s.complete()) {
        // The cause names the first skipped entry by place and reason; it is empty when only whole
        // folders failed.
        QString cause = s.skipped.empty() ? QString()
                                          : "; la prima: " + QString::fromStdString(s.skipped.front().where) + ": " +
                                                QString::fromStdString(s.skipped.front().reason);
        // The failure line counts the folders not imported and the entries skipped or only partly
        // read.
        return fail(QStringLiteral("aggiornamento incompleto: cartelle non importate %1, voci saltate o lette in "
                                   "parte %2 (elencate sopra)")
                        .arg(s.foldersFailed)
                        .arg(s.skipped.size()) +
                    cause);
    }
    return 0;
}

}  // namespace kalviren::cli
