/*
 * Runs the note subcommand. It reads a portfolio name, a reference date, a site address and a
 * program folder from the arguments, then starts the application core and finds the portfolio. It
 * loads the expert grid for that date and passes the grid's rows to the trading-notes export, then
 * prints the three paths it wrote. Each stage returns a result that is checked before the next
 * stage runs, and the first failure ends the run through fail with its message.
 */
#include "note.h"
#include "common.h"

#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"
#include "desk/expertgrid.h"
#include "desk/notesexport.h"

#include <QDate>
#include <QDir>

#include <cstdio>

namespace kalviren::cli {

namespace {

// Help text printed to stdout by --help or -h, after which the command exits with status 0.
const char kUsage[] =
    "Uso: kalviren-cli note --portafoglio NOME [--data GG/MM/AAAA] [--sito INDIRIZZO] [--home CARTELLA]\n"
    "\n"
    "Esporta le Note di Trading dei Titoli del Portafoglio NOME, nell'ordine del Portafoglio, con i\n"
    "segnali dei Trading System del Sistema Esperto alla data (altrimenti oggi): un file di testo in\n"
    "Export/Txt e due pagine web in Export/Html (NOME_AAAAMMGG.htm da vedere su questo computer,\n"
    "NOME_AAAAMMGG_N.htm per il sito), dai modelli Template/THtml1.txt ... THtml5.txt. Le pagine e i\n"
    "file dello stesso giorno sono sostituiti. Stampa i percorsi dei tre file scritti.\n"
    "\n"
    "  --portafoglio NOME  il Portafoglio (di due con lo stesso nome, l'ultimo in ordine di nome)\n"
    "  --data DATA         la data di riferimento dell'analisi e delle note\n"
    "  --sito INDIRIZZO    il collegamento dei grafici nella pagina per il sito (altrimenti segnali.htm)\n"
    "  --home CARTELLA     cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// Writes the UTF-8 bytes with an explicit length and then a newline, so non-ASCII characters in
// paths reach stdout unchanged.
void printLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int runNote(const QStringList& args) {
    QString home, name;
    // Starts from desk::kDefaultSiteAddress and is replaced only by a non-blank --sito.
    QString site = QString::fromLatin1(desk::kDefaultSiteAddress);
    // Without --data the notes refer to the current day.
    QDate date = QDate::currentDate();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Help is answered as soon as it is seen, and the options after it are not checked.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every argument must be one of the four valued options, so a bare portfolio name is
        // rejected here.
        if (a != "--home" && a != "--portafoglio" && a != "--data" && a != "--sito")
            return fail("opzione sconosciuta: " + a);
        // The value is consumed with ++i so it is not read again as an option; a repeated option
        // keeps its last value.
        if (i + 1 >= args.size()) return fail("manca il valore dopo " + a);
        const QString v = args[++i];
        if (a == "--home") {
            home = v;
        } else if (a == "--portafoglio") {
            name = v;
        } else if (a == "--sito") {
            // The address is trimmed before both the blank check and the assignment.
            if (v.trimmed().isEmpty()) return fail("indirizzo vuoto per --sito");
            site = v.trimmed();
        } else {
            // The date is read day first, so 05/03/2024 is the fifth of March.
            const auto d = base::readDayFirstDate(v);
            if (!d) return fail("data non valida per --data: \"" + v + "\" (attesa gg/mm/aaaa)");
            date = *d;
        }
    }
    // Checked after the loop, so --portafoglio can appear anywhere; a name made only of spaces
    // counts as missing.
    if (name.trimmed().isEmpty()) return fail("manca il Portafoglio: --portafoglio NOME (kalviren-cli note --help)");

    app::AppState state;
    // Startup always gets today's date; --data affects only the grid and the export.
    auto started = app::startupCore(state, {programDirFrom(home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    const auto portfolio = app::findPortfolioByName(*state.dataDb, name);
    if (!portfolio) return fail(QString::fromStdString(portfolio.error().message));
    const auto grid = desk::loadExpertGrid(*state.dataDb, portfolio->rn, date);
    if (!grid) return fail(QString::fromStdString(grid.error().message));
    // The export uses the name stored with the found portfolio, not the text typed after
    // --portafoglio.
    const auto files =
        desk::exportTradingNotes(*state.dataDb, state.programDir, portfolio->name, date, desk::notesRows(*grid), site);
    if (!files) return fail(QString::fromStdString(files.error().message));
    // Prints the text file, the local page and the site page in that order, with the platform's
    // path separators.
    for (const QString& path : {files->textFile, files->localPage, files->sitePage})
        printLine(QDir::toNativeSeparators(path));
    return 0;
}

}  // namespace kalviren::cli
