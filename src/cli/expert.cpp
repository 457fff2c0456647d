/*
 * Prints a portfolio's expert grid as CSV. The options are parsed by hand, the program state is
 * loaded, the portfolio is found by name and its grid rows are loaded at the date. A header and
 * one line per row are then written, with the columns chosen and named by kPrinted. The output is
 * built in one string and written only at the end, so a failure before it prints no partial CSV.
 */
#include "expert.h"
#include "common.h"

#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"
#include "desk/expertgrid.h"

#include <QDate>

#include <cstdio>
#include <string>

namespace kalviren::cli {

namespace {

// Printed on stdout for --help, with exit status 0.
const char kUsage[] =
    "Uso: kalviren-cli expert --portafoglio NOME [--data GG/MM/AAAA] [--home CARTELLA]\n"
    "\n"
    "Stampa come CSV la griglia del Sistema Esperto del Portafoglio NOME alla data (altrimenti oggi):\n"
    "una riga per Titolo nell'ordine del Portafoglio, con i giudizi degli oscillatori, i loro valori,\n"
    "medie e intervalli, i segnali dei Trading System sull'ultima giornata (A acquisto, V vendita).\n"
    "\n"
    "  --portafoglio NOME  il Portafoglio (di due con lo stesso nome, l'ultimo in ordine di nome)\n"
    "  --data DATA         la data di riferimento\n"
    "  --home CARTELLA     cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// The columns printed, by grid column, with the name each has in the CSV (the picture column and
// the never-filled one are left out; the mark columns are named after their system).
struct Printed {
    // Index into the cells that desk::expertCells returns for a row; it must be below their count.
    int column;
    // Header text for the column, written without CSV quoting.
    const char* name;
};
// The table order is the CSV column order. Grid columns 6 and 11 are not printed.
constexpr Printed kPrinted[] = {
    {0, "NP"},        {1, "Titolo - Paniere"}, {2, "Tipo"},      {3, "Data"},      {4, "Valore"},    {5, "Variaz."},
    {7, "RSI"},       {8, "ROC"},              {9, "MACD"},      {10, "Pista C."}, {12, "RN"},       {13, "valmm1"},
    {14, "valmm2"},   {15, "valmm3"},          {16, "rsi"},      {17, "roc"},      {18, "rocmin"},   {19, "rocmax"},
    {20, "macd"},     {21, "macdmin"},         {22, "macdmax"},  {23, "pc"},       {24, "pcmin"},    {25, "pcmax"},
    {26, "rsimm"},    {27, "rocmm"},           {28, "macdmm"},   {29, "pcmm"},     {30, "valmin"},   {31, "valmax"},
    {32, "val"},      {33, "TS RSI"},          {34, "TS ROC"},   {35, "TS Macd"},  {36, "TS PC"},    {37, "TS Stok"},
    {38, "TS Princ."}, {39, "stok"},           {40, "stokmm"},
};

}  // namespace

int runExpert(const QStringList& args) {
    QString home, name;
    // Defaults to today; only the grid uses this date, startup always gets today's date.
    QDate date = QDate::currentDate();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // --help prints the usage as soon as it is met. Arguments after it are not checked, but an
        // invalid one before it still fails first.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every argument other than help must be one of the three options, and each takes a value,
        // so positional arguments are refused.
        if (a != "--home" && a != "--portafoglio" && a != "--data") return fail("opzione sconosciuta: " + a);
        if (i + 1 >= args.size()) return fail("manca il valore dopo " + a);
        const QString v = args[++i];
        if (a == "--home") {
            home = v;
        } else if (a == "--portafoglio") {
            name = v;
        } else {
            const auto d = base::readDayFirstDate(v);
            if (!d) return fail("data non valida per --data: \"" + v + "\" (attesa gg/mm/aaaa)");
            date = *d;
        }
    }
    // A name of only spaces counts as missing.
    if (name.trimmed().isEmpty()) return fail("manca il Portafoglio: --portafoglio NOME (kalviren-cli expert --help)");

    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    // Lookup errors, such as an unknown portfolio, are shown with the text they carry.
    const auto portfolio = app::findPortfolioByName(*state.dataDb, name);
    if (!portfolio) return fail(QString::fromStdString(portfolio.error().message));
    const auto grid = desk::loadExpertGrid(*state.dataDb, portfolio->rn, date);
    if (!grid) return fail(QString::fromStdString(grid.error().message));

    std::string out;
    for (const Printed& p : kPrinted) {
        if (!out.empty()) out += ',';
        out += p.name;
    }
    out += '\n';
    for (const desk::ExpertGridRow& row : *grid) {
        const auto cells = desk::expertCells(row);
        bool first = true;
        for (const Printed& p : kPrinted) {
            if (!first) out += ',';
            first = false;
            // csvField trims each cell and quotes it only when it holds a comma, a quote or a line
            // break.
            out += csvField(cells[static_cast<std::size_t>(p.column)]);
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace kalviren::cli
