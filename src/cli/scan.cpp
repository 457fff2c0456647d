/*
 * Runs the scan subcommand. It collects a reference date, an oscillator and filter conditions,
 * which can come from a .mfs model and from repeated --condizione options, then starts the core
 * and runs desk::runScan. It prints the scan's rows as CSV on stdout. Conditions are appended in
 * command-line order, so model entries and single conditions can be mixed. The date is required,
 * and when no condition is given the scan runs with its filter flag off.
 */
#include "scan.h"
#include "common.h"

#include "analysis/registry.h"
#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"
#include "desk/scan.h"
#include "store/valueseries.h"

#include <QDate>

#include <cstdio>
#include <string>

namespace kalviren::cli {

namespace {

// Help text printed to stdout by --help or -h, after which the command exits with status 0.
const char kUsage[] =
    "Uso: kalviren-cli scan --data GG/MM/AAAA [--indicatore NOME] [--modello FILE.mfs] [--condizione TESTO]...\n"
    "                       [--home CARTELLA]\n"
    "\n"
    "Stampa come CSV la Scansione Avanzata dei Titoli con un Valore alla data: Tipo, Paniere, Titolo, Data,\n"
    "Valore, Diff. %, Diff. % 5gg., Volume, Diff. % Vol. e l'ultimo valore dell'indicatore scelto.\n"
    "Le condizioni (da un modello .mfs e/o da --condizione, ripetibile) si scrivono come nella finestra:\n"
    "  Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'     Valori.Indicatore>=70\n"
    "\n"
    "  --data DATA          la data di riferimento\n"
    "  --indicatore NOME    RSI, ROC, MACD, Pista Ciclica, Stocastico, OBV, Volatilità Storica, ADX o 0-7 (RSI)\n"
    "  --modello FILE       le condizioni di un modello di filtri (.mfs)\n"
    "  --condizione TESTO   una condizione in più\n"
    "  --home CARTELLA      cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// A number is accepted only as a valid index into analysis::oscillators(), so with n entries "n"
// gives -1. Other text is trimmed and matched against each entry's text regardless of case, so
// "rsi" matches "RSI". No match gives -1.
int indicatorIndex(const QString& text) {
    bool number = false;
    const int n = text.trimmed().toInt(&number);
    const auto list = analysis::oscillators();
    if (number) return n >= 0 && n < static_cast<int>(list.size()) ? n : -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view t = list[i].text;
        if (QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())).compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int runScan(const QStringList& args) {
    QString home;
    // A default QDate is invalid, which lets the check after the loop tell that --data was never
    // given.
    QDate date;
    // Index 0 is used when --indicatore is absent.
    int indicator = 0;
    std::vector<desk::ScanCondition> conditions;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every argument takes a value; bare arguments are rejected as unknown options.
        static const QStringList withValue = {"--home", "--data", "--indicatore", "--modello", "--condizione"};
        if (!withValue.contains(a)) return fail("opzione sconosciuta: " + a);
        if (i + 1 >= args.size()) return fail("manca il valore dopo " + a);
        const QString v = args[++i];
        if (a == "--home") {
            home = v;
        } else if (a == "--data") {
            const auto d = base::readDayFirstDate(v);
            if (!d) return fail("data non valida per --data: \"" + v + "\" (attesa gg/mm/aaaa)");
            date = *d;
        } else if (a == "--indicatore") {
            indicator = indicatorIndex(v);
            if (indicator < 0) return fail("indicatore sconosciuto: \"" + v + "\" (un numero 0-7 o un testo dell'elenco)");
        } else if (a == "--modello") {
            // The model's error adds its location in brackets only when one is given.
            const auto entries = desk::readScanModel(v);
            if (!entries) {
                const Error& e = entries.error();
                return fail(QString::fromStdString(e.message) + (e.where.empty() ? QString() : " (" + QString::fromStdString(e.where) + ")"));
            }
            // Each model entry is parsed and appended in file order.
            for (const QString& entry : *entries) conditions.push_back(*desk::parseScanCondition(entry));
        } else {
            const auto parsed = desk::parseScanCondition(v);
            // A condition that does not parse stops the run before the core is started.
            if (!parsed) return fail(QString::fromStdString(parsed.error().message));
            conditions.push_back(*parsed);
        }
    }
    if (!date.isValid()) return fail("manca la data: --data GG/MM/AAAA (kalviren-cli scan --help)");

    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    // The last argument is true only when at least one condition was collected.
    const auto scan = desk::runScan(*state.dataDb, date, indicator, conditions, !conditions.empty());
    if (!scan) return fail(QString::fromStdString(scan.error().message));

    std::string out = "Tipo,Paniere,Titolo,Data,Valore,Diff. %,Diff. % 5gg.,Volume,Diff. % Vol.,Indicatore\n";
    for (const desk::ScanRow& r : scan->rows) {
        out += csvField(r.tipo) + ',' + csvField(r.paniere) + ',' + csvField(r.nome) + ',' + base::dayText(r.day).toStdString();
        // Decimals per number column in header order: 3 for Valore, 2 for the percentage
        // differences, 0 for Volume and 2 for the indicator.
        const int decimals[] = {3, 2, 2, 0, 2, 2};
        for (std::size_t c = 0; c < r.cells.size(); ++c)
            out += ',' + store::formatNumber(r.cells[c], decimals[c], false).toStdString();
        out += '\n';
    }
    // The whole table is built in memory and written in one call.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace kalviren::cli
