/*
 * Drives the ASCII import and export of the import/export wizard from the command line. Both
 * commands read their options with valueAfter and the .wie model with loadModel. They then start
 * the program core and hand the data database to the acquisition functions, and any error ends
 * through fail with one message. Import runs the files one after another and, when the model asks
 * for it and rows were written, runs today's alarm tests. Export settles exactly one scope
 * (security, group or portfolio), builds its list of securities and writes one file named after
 * that scope into the --out folder.
 */
#include "ascii.h"
#include "common.h"

#include "acquisition/asciiexport.h"
#include "acquisition/asciiformat.h"
#include "acquisition/asciiimport.h"
#include "alarms/levels.h"
#include "alarms/signaltests.h"
#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"
#include "store/exportsets.h"
#include "store/portfolios.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace kalviren::cli {

namespace {

// Printed as soon as --help or -h is reached among the import arguments, with exit status 0.
const char kImportUsage[] =
    "Uso: kalviren-cli import-ascii FILE... --modello FILE.wie [--crea] [--home CARTELLA]\n"
    "\n"
    "Importa nell'Archivio di Kalviren i file di testo FILE..., uno dopo l'altro, leggendo le righe\n"
    "come le descrive il Modello del Wizard di Import/Export (campi, Delimitatore, Formato Data,\n"
    "Ticker di riferimento, Ticker dal nome del file). Ogni file è importato per intero o per nulla:\n"
    "un file che non si legge, che non è di testo o che è troncato lascia l'Archivio com'era.\n"
    "Le righe che non si leggono (una data nel formato sbagliato, lettere al posto di un prezzo) sono\n"
    "saltate ed elencate col loro numero. Alla fine, se il Modello lo chiede, esegue i Test sugli\n"
    "Allarmi SL, TP e Trendline.\n"
    "\n"
    "  --modello FILE.wie  il Modello che descrive i file (obbligatorio)\n"
    "  --crea              crea i Titoli che non sono nell'Archivio (Paniere \"Titoli Importati\");\n"
    "                      senza, le loro righe sono saltate\n"
    "  --home CARTELLA     cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n"
    "\n"
    "Stato di uscita 0 quando ogni file è stato importato e ha aggiornato almeno un Titolo; 1\n"
    "altrimenti: il riepilogo elenca i file e le righe con la loro causa.\n";

// Printed as soon as --help or -h is reached among the export arguments, with exit status 0.
const char kExportUsage[] =
    "Uso: kalviren-cli export-ascii (--titolo NOME [--paniere NOME] | --paniere NOME | --portafoglio NOME)\n"
    "                               --modello FILE.wie --out CARTELLA [--dal GG/MM/AAAA] [--al GG/MM/AAAA]\n"
    "                               [--home CARTELLA]\n"
    "\n"
    "Esporta i Valori giornalieri di un Titolo, di tutti i Titoli di un Paniere o dei Titoli di un\n"
    "Portafoglio in un file di testo nella CARTELLA, nel formato descritto dal Modello del Wizard di\n"
    "Import/Export, preceduti da una riga d'intestazione coi simboli dei campi (<ticker>, <date>, ...).\n"
    "Il file si chiama come il Paniere o il Portafoglio, o come il Ticker di riferimento del Titolo,\n"
    "con l'estensione del Modello.\n"
    "\n"
    "  --titolo NOME       il Titolo di nome NOME (con --paniere quando più Titoli hanno quel nome)\n"
    "  --paniere NOME      tutti i Titoli del Paniere NOME, in ordine di nome\n"
    "  --portafoglio NOME  i Titoli del Portafoglio NOME, nel loro ordine\n"
    "  --modello FILE.wie  il Modello che descrive il file (obbligatorio)\n"
    "  --out CARTELLA      la cartella in cui scrivere il file (obbligatoria)\n"
    "  --dal, --al DATA    il periodo da esportare (altrimenti tutti i Valori)\n"
    "  --home CARTELLA     cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// Writes text as UTF-8 followed by a newline on stdout. It is used for the summaries, while errors
// go through fail.
void out(const QString& text) { std::printf("%s\n", text.toUtf8().constData()); }

// The value after option args[i], or the message saying it is missing.
std::optional<QString> valueAfter(const QStringList& args, qsizetype& i, QString& value) {
    // On success i is advanced past the value, so the caller's loop does not read the value again
    // as an option. A next argument that starts with "--" counts as a missing value, so "--modello
    // --crea" fails instead of using "--crea" as the model path. A blank value is rejected too.
    // std::nullopt means the value was stored.
    const QString option = args[i];
    if (i + 1 >= args.size() || args[i + 1].startsWith("--"))
        return "manca il valore dopo " + option;
    value = args[++i];
    if (value.trimmed().isEmpty()) return "il valore dopo " + option + " è vuoto";
    return std::nullopt;
}

// The empty-path and not-a-file checks come before readAsciiModel, so a wrong path gets a message
// naming it in native separators.
Result<acquisition::AsciiModel> loadModel(const QString& path) {
    if (path.isEmpty()) return makeError("manca il Modello: --modello FILE.wie");
    if (!QFileInfo(path).isFile())
        return makeError("il Modello " + QDir::toNativeSeparators(path).toStdString() + " non esiste o non è un file");
    return acquisition::readAsciiModel(path);
}

}  // namespace

// Arguments that do not start with "-" are collected as files, and options may sit between them.
// Arguments are handled left to right, so --help prints the usage only if no earlier argument
// failed.
int runImportAscii(const QStringList& args) {
    QStringList files;
    QString modelPath, home;
    bool create = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        std::optional<QString> error;
        if (a == "--help" || a == "-h") {
            std::fputs(kImportUsage, stdout);
            return 0;
        } else if (a == "--modello") {
            error = valueAfter(args, i, modelPath);
        } else if (a == "--home") {
            error = valueAfter(args, i, home);
        } else if (a == "--crea") {
            create = true;
        } else if (a.startsWith("-")) {
            error = "opzione sconosciuta: " + a;
        } else {
            files << a;
        }
        // Parsing stops at the first argument that fails, returning its message.
        if (error) return fail(*error);
    }
    // The files and the model are checked before startupCore, so a bad command line never opens
    // the program folder.
    if (files.isEmpty()) return fail("manca il file da importare (kalviren-cli import-ascii --help)");
    auto model = loadModel(modelPath);
    if (!model) return fail(QString::fromStdString(model.error().message));
    // The flag replaces whatever the model held. Without --crea, rows of securities missing from
    // the archive are skipped.
    model->create = create;

    app::AppState state;
    const QDate today = QDate::currentDate();
    auto started = app::startupCore(state, {programDirFrom(home), QString(), today});
    if (!started) return fail(QString::fromStdString(started.error().message));
    // Relative file names are resolved against the current directory.
    for (QString& f : files) f = QFileInfo(f).absoluteFilePath();

    const acquisition::AsciiImportSummary s = acquisition::importAsciiFiles(*state.dataDb, files, *model);
    out(QStringLiteral("Importazione da File ASCII ") + (s.complete() ? "terminata." : "terminata con errori."));
    for (const QString& line : s.reportLines()) out(line);

    // The alarm tests run only when the model asks for them and at least one row was written.
    // Trendlines are tested on today alone, and the printed count is the sum of both tests' fired
    // alarms.
    if (model->alarmTests && s.rowsWritten > 0) {
        const QDateTime now = QDateTime::currentDateTime();
        auto levels = alarms::testLevels(*state.dataDb, now);
        if (!levels) return fail("Test degli Stop Loss e Take Profit non riuscito: " +
                                 QString::fromStdString(levels.error().message));
        const std::vector<QDate> days{today};
        auto lines = alarms::testTrendlines(*state.dataDb, days, now.time());
        if (!lines) return fail("Test delle perforazioni Trendline non riuscito: " +
                                QString::fromStdString(lines.error().message));
        out(QStringLiteral("Allarmi scattati: %1").arg(levels->fired + lines->fired));
    }
    // The exit status is 1 even after the alarms ran: importazione incompleta reports the counts
    // of failed files and of files that updated no security.
    if (!s.complete())
        return fail(QStringLiteral("importazione incompleta: file non importati %1, file senza Titoli aggiornati %2 "
                                   "(elencati sopra)")
                        .arg(s.filesFailed)
                        .arg(s.emptyFiles.size()));
    return 0;
}

// --from and --to are accepted as aliases of --dal and --al. Every option takes a value through
// valueAfter, and any bare argument is an error.
int runExportAscii(const QStringList& args) {
    QString security, group, portfolio, modelPath, outDir, from, to, home;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        std::optional<QString> error;
        if (a == "--help" || a == "-h") {
            std::fputs(kExportUsage, stdout);
            return 0;
        } else if (a == "--titolo") {
            error = valueAfter(args, i, security);
        } else if (a == "--paniere") {
            error = valueAfter(args, i, group);
        } else if (a == "--portafoglio") {
            error = valueAfter(args, i, portfolio);
        } else if (a == "--modello") {
            error = valueAfter(args, i, modelPath);
        } else if (a == "--out") {
            error = valueAfter(args, i, outDir);
        } else if (a == "--dal" || a == "--from") {
            error = valueAfter(args, i, from);
        } else if (a == "--al" || a == "--to") {
            error = valueAfter(args, i, to);
        } else if (a == "--home") {
            error = valueAfter(args, i, home);
        } else {
            error = a.startsWith("-") ? "opzione sconosciuta: " + a : "argomento inatteso: \"" + a + "\"";
        }
        if (error) return fail(*error);
    }
    // --paniere counts as a scope only without --titolo, because with --titolo it only picks among
    // securities that share a name. Examples: "--titolo X --paniere P" gives 1; "--paniere P"
    // gives 1; "--titolo X --portafoglio Q" gives 2 and fails; no scope gives 0 and fails.
    const int scopes = (security.isEmpty() ? 0 : 1) + (group.isEmpty() || !security.isEmpty() ? 0 : 1) +
                       (portfolio.isEmpty() ? 0 : 1);
    if (scopes != 1 || (!portfolio.isEmpty() && !group.isEmpty()))
        return fail("indicare una sola scelta: --titolo NOME, --paniere NOME o --portafoglio NOME");
    if (outDir.isEmpty()) return fail("manca la cartella in cui scrivere: --out CARTELLA");
    // The folder must already exist, because it is never created.
    if (!QFileInfo(outDir).isDir()) return fail("la cartella " + QDir::toNativeSeparators(outDir) + " non esiste");

    store::DayRange days;
    // Each of --dal and --al, when given, is read as GG/MM/AAAA and stored as a day serial in its
    // bound of days. An empty option leaves that bound as DayRange sets it.
    for (auto [text, bound, name] : {std::tuple{&from, &days.from, "--dal"}, std::tuple{&to, &days.to, "--al"}}) {
        if (text->isEmpty()) continue;
        const std::optional<QDate> d = base::readDayFirstDate(*text);
        if (!d) return fail(QString("%1: \"%2\" non è una data valida (GG/MM/AAAA)").arg(name, *text));
        *bound = base::toDaySerial(*d);
    }
    // The two bounds are compared as day serials.
    if (days.from > days.to) return fail("la data --dal è successiva alla data --al");
    // The model is read after the dates but before startupCore, so a bad model path does not open
    // the program folder.
    auto model = loadModel(modelPath);
    if (!model) return fail(QString::fromStdString(model.error().message));

    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    store::Database& db = *state.dataDb;

    // set starts as an empty success, so each branch only replaces it. Its error is checked once
    // after the branches.
    Result<std::vector<store::ExportSecurity>> set = std::vector<store::ExportSecurity>{};
    QString name;
    if (!security.isEmpty()) {
        auto rn = findSecurity(db, security, group);
        if (!rn) return fail(QString::fromStdString(rn.error().message));
        set = store::exportSecurity(db, *rn);
        // tickerField is 1-based: a model with tickerField 2 takes tickers[1] of the security as
        // the file name. If nothing is found, or that ticker is blank, the export stops before
        // writing.
        if (set && !set->empty()) name = set->front().tickers[static_cast<std::size_t>(model->tickerField - 1)].trimmed();
        if (name.isEmpty())
            return fail(QStringLiteral("il Titolo \"%1\" non ha il Ticker%2, che dà il nome al file")
                            .arg(security.trimmed())
                            .arg(model->tickerField));
    } else if (!group.isEmpty()) {
        // An empty group is rejected here. A failed lookup is reported after the branches.
        set = store::exportPaniere(db, group);
        name = group.trimmed();
        if (set && set->empty()) return fail("nessun Titolo nel Paniere \"" + name + "\"");
    } else {
        // The lookup tells a database error, returned as the error, apart from a name that matches
        // no portfolio, returned as an empty optional.
        auto found = store::findPortfolioNamed(db, portfolio.trimmed());
        if (!found) return fail(QString::fromStdString(found.error().message));
        if (!*found) return fail("nessun Portafoglio di nome \"" + portfolio.trimmed() + "\"");
        set = store::exportPortfolio(db, (*found)->rn);
        name = (*found)->nome.trimmed();
        if (set && set->empty()) return fail("il Portafoglio \"" + name + "\" non ha Titoli");
    }
    if (!set) return fail(QString::fromStdString(set.error().message));

    // The file name comes from the scope name and the model, and it is placed inside the --out
    // folder as an absolute path.
    const QString path = QDir(outDir).absoluteFilePath(acquisition::asciiExportFileName(name, *model));
    // days bounds the values written. done reports how many securities and rows were exported.
    auto done = acquisition::exportAscii(db, *set, days, *model, path);
    if (!done) return fail(QString::fromStdString(done.error().message));
    out("Fine Esportazione Dati su File ASCII: " + QDir::toNativeSeparators(path));
    out(QStringLiteral("Titoli esportati: %1").arg(done->securities));
    out(QStringLiteral("Righe scritte: %1").arg(done->rows));
    return 0;
}

}  // namespace kalviren::cli
