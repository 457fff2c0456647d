/*
 * Runs the portfolio subcommand. It takes a portfolio name as a bare argument or after
 * --portafoglio, an evaluation date and a program folder, then starts the core, finds the
 * portfolio and prints its return analysis as CSV on stdout. With --esporta-operazioni it then
 * writes the per-security operations files into Export/Ascii through ElabRendOpe, listing each
 * written path on stderr. The table is printed before the export runs, so a failed export still
 * leaves the full table on stdout.
 */
#include "portfolio.h"
#include "common.h"

#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"
#include "portfolio/operations.h"
#include "portfolio/returns.h"

#include <QDate>
#include <QDir>

#include <cstdio>
#include <string>

namespace kalviren::cli {

namespace {

// Help text printed to stdout by --help or -h, after which the command exits with status 0.
const char kUsage[] =
    "Uso: kalviren-cli portfolio NOME [--data GG/MM/AAAA] [--esporta-operazioni] [--home CARTELLA]\n"
    "\n"
    "Stampa come CSV l'Analisi dei Rendimenti dei Titoli del Portafoglio NOME (di due con lo stesso\n"
    "nome, l'ultimo in ordine di nome): per ogni Titolo con Quote possedute l'inizio, l'importo, le\n"
    "quote, il margine, il capitale e i rendimenti medi % totale e annuo delle sue quote, valutate\n"
    "all'ultima quotazione fino alla data (altrimenti oggi); l'ultima riga porta i valori totali.\n"
    "Un Titolo senza quotazioni fino alla data ha vuoti margine, capitale e rendimenti.\n"
    "\n"
    "  --data DATA             il giorno di valutazione\n"
    "  --esporta-operazioni    scrive anche in Export/Ascii un file CSV per Titolo con i cicli di\n"
    "                          acquisto e vendita dal 01/01/2004 e i loro rendimenti; stampa su stderr\n"
    "                          il percorso di ogni file scritto\n"
    "  --portafoglio NOME      il Portafoglio, in alternativa a NOME\n"
    "  --home CARTELLA         cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// Passes decimals as both digit arguments of portfolio::formatNumber and returns std::string so
// the result can be appended to the CSV buffer.
std::string number(double value, int decimals) {
    return portfolio::formatNumber(value, decimals, decimals).toStdString();
}

// Writes UTF-8 bytes and a newline to the given stream; it is used for stderr here so stdout
// carries only the CSV.
void printText(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
    std::fputc('\n', to);
}

}  // namespace

int runPortfolio(const QStringList& args) {
    QString home, name;
    bool exportOperations = false;
    QDate date = QDate::currentDate();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--esporta-operazioni") {
            exportOperations = true;
            continue;
        }
        // A bare argument is the portfolio name, and a second name from either form is refused.
        if (!a.startsWith("--")) {
            if (!name.isEmpty()) return fail("un solo Portafoglio per volta: \"" + a + "\" è di troppo");
            name = a;
            continue;
        }
        if (a != "--home" && a != "--data" && a != "--portafoglio") return fail("opzione sconosciuta: " + a);
        if (i + 1 >= args.size()) return fail("manca il valore dopo " + a);
        const QString v = args[++i];
        if (a == "--home") {
            home = v;
        } else if (a == "--portafoglio") {
            // Naming the portfolio both as a bare argument and with --portafoglio is also refused.
            if (!name.isEmpty()) return fail("un solo Portafoglio per volta: \"" + v + "\" è di troppo");
            name = v;
        } else {
            const auto d = base::readDayFirstDate(v);
            if (!d) return fail("data non valida per --data: \"" + v + "\" (attesa gg/mm/aaaa)");
            date = *d;
        }
    }
    // The name is required, and a name made only of spaces counts as missing.
    if (name.trimmed().isEmpty()) return fail("manca il Portafoglio: kalviren-cli portfolio NOME (--help per l'aiuto)");

    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    const auto found = app::findPortfolioByName(*state.dataDb, name);
    if (!found) return fail(QString::fromStdString(found.error().message));
    // Returns are evaluated at --data, or at today when it is absent.
    const auto returns = portfolio::analysePortfolioReturns(*state.dataDb, found->rn, date);
    if (!returns) return fail(QString::fromStdString(returns.error().message));

    // Twelve columns; every row below writes the same twelve fields.
    std::string out = "N.,Inizio,Titolo,Paniere,Importo (€),N. Quote,Margine (€),Capitale (€),% Totale,% Annua,"
                      "Data Ultimo Valore,Ultimo Valore\n";
    for (const auto& r : returns->rows) {
        out += std::to_string(r.number) + ',' + base::shortDateText(r.start).toStdString() + ',' + csvField(r.nome) +
               ',' + csvField(r.paniere) + ',' + number(r.figures.amount, 3) + ',' + number(r.figures.units, 3) + ',';
        // Without a last quote up to the date, the comma already written plus five more leave the
        // six columns from Margine to Ultimo Valore empty.
        if (r.last) {
            out += number(r.figures.margin, 3) + ',' + number(r.figures.capital, 3) + ',' +
                   number(r.figures.totalPct, 2) + ',' + number(r.figures.annualPct, 2) + ',' +
                   base::shortDateText(r.last->day).toStdString() + ',' + number(r.last->close, 3);
        } else {
            out += ",,,,,";
        }
        out += '\n';
    }
    const auto& t = returns->totals;
    // The totals row leaves N. empty, puts the evaluation date under Inizio and the label under
    // Titolo, and leaves Paniere and the last two columns empty.
    out += ',' + base::shortDateText(date).toStdString() + ",VALORI TOTALI (€):,," + number(t.amount, 3) + ',' +
           number(t.units, 3) + ',' + number(t.margin, 3) + ',' + number(t.capital, 3) + ',' + number(t.totalPct, 2) +
           ',' + number(t.annualPct, 2) + ",,\n";
    // The whole table is built in memory and written in one call.
    std::fputs(out.c_str(), stdout);

    if (!exportOperations) return 0;
    const QString dir = state.programDir + QStringLiteral("Export/Ascii/");
    // The export folder is created if missing; the result of mkpath is not checked, so a folder
    // that cannot be made shows up as failed files.
    QDir().mkpath(dir);
    const auto report = portfolio::ElabRendOpe(*state.dataDb, found->rn, dir, date);
    if (!report) return fail(QString::fromStdString(report.error().message));
    QString failed;
    // Every written file is listed, but only the first failure's path and error are kept for the
    // message.
    for (const auto& f : report->files) {
        if (f.written) printText(stderr, "Esportato: " + QDir::toNativeSeparators(f.path));
        else if (failed.isEmpty()) failed = QDir::toNativeSeparators(f.path) + ": " + f.error;
    }
    // Any unwritten file makes the exit status 1, even though the other files were written.
    if (report->failures() > 0)
        return fail(QString::number(report->failures()) + " file non scritti, il primo " + failed);
    return 0;
}

}  // namespace kalviren::cli
