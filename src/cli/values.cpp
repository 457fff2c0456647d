/*
 * Prints one security's daily values as CSV on standard output. The arguments are parsed first,
 * and --help returns before anything else runs. Then the core state is started on the program
 * directory, the security is found by name and optional Paniere, and its rows are read within an
 * optional day range. The whole CSV is built in memory and written with a single fwrite. Each
 * failure along the way becomes one message through fail and the exit status that fail returns.
 */
#include "values.h"
#include "common.h"

#include "app/appstate.h"
#include "base/dates.h"
#include "app/programdir.h"
#include "app/startup.h"
#include "store/valueseries.h"

#include <QDate>
#include <QDir>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kalviren::cli {

namespace {

const char kUsage[] =
    "Uso: kalviren-cli values NOME [--paniere PANIERE] [--from GG/MM/AAAA] [--to GG/MM/AAAA] [--home CARTELLA]\n"
    "\n"
    "Stampa i Valori giornalieri del Titolo di nome NOME (maiuscole e minuscole indifferenti) come CSV:\n"
    "  Data,Apertura,Massimo,Minimo,Chiusura,Volume,Differenza\n"
    "una riga per giorno dalla data più vecchia, date gg/mm/aaaa, decimali col punto.\n"
    "\n"
    "  --paniere PANIERE   sceglie tra più Titoli con lo stesso nome\n"
    "  --from DATA         dal giorno DATA compreso\n"
    "  --to DATA           fino al giorno DATA compreso\n"
    "  --home CARTELLA     cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// A float with "." and no exponent, in the fewest digits that read back to the same float.
void appendNumber(std::string& out, float value) {
    // -0.0f compares equal to 0.0f, so this assignment turns a negative zero into a positive zero
    // and the field reads "0".
    if (value == 0.0f) value = 0.0f;  // no "-0"
    char buffer[64];
    // With fixed format and no precision, to_chars writes the shortest digits that round-trip. For
    // example, 16.5f gives "16.5" and 100000.0f gives "100000".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // If to_chars reports an error, end is replaced by buffer, so nothing is appended and the
    // field stays empty between its commas.
    out.append(buffer, ec == std::errc() ? end : buffer);
}

// An empty name means no name was given, and an invalid (default) QDate means that bound was not
// given.
struct Options {
    QString name;
    QString paniere;
    QString home;
    QDate from;
    QDate to;
    bool help = false;
};

// Reads the arguments in one pass, so options and the single NOME can come in any order. A
// repeated --home, --paniere, --from or --to keeps its last value. For example, ["eni", "--from",
// "01/01/2007"] gives name "eni" and from 01/01/2007, with no upper bound.
Result<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the following argument as the option's value and advances i past it, so the loop
        // does not read that value again as NOME. At the end of the list it returns an error
        // naming the option.
        const auto next = [&](const char* option) -> Result<QString> {
            if (i + 1 >= args.size()) return makeError(std::string("manca il valore dopo ") + option);
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--home" || a == "--paniere") {
            auto v = next(a == "--home" ? "--home" : "--paniere");
            if (!v) return v.error();
            (a == "--home" ? o.home : o.paniere) = *v;
        } else if (a == "--from" || a == "--to") {
            // The option text is kept as a std::string so the c_str() passed to next, and the
            // error message, stay valid.
            const std::string option = a.toStdString();
            auto v = next(option.c_str());
            if (!v) return v.error();
            const std::optional<QDate> d = base::readDayFirstDate(*v);
            if (!d) return makeError("data non valida per " + option + ": \"" + v->toStdString() + "\" (attesa gg/mm/aaaa)");
            (a == "--from" ? o.from : o.to) = *d;
        } else if (a.startsWith("--")) {
            return makeError("opzione sconosciuta: " + a.toStdString());
        } else if (o.name.isEmpty()) {
            o.name = a;
        } else {
            return makeError("un solo NOME di Titolo, trovato anche \"" + a.toStdString() + "\"");
        }
    }
    // --help skips the name check, so "values --help" works alone. A name made only of spaces
    // counts as missing.
    if (!o.help && o.name.trimmed().isEmpty()) return makeError("manca il NOME del Titolo (kalviren-cli values --help)");
    // Only checked when both bounds are given; equal dates pass and select that one day.
    if (o.from.isValid() && o.to.isValid() && o.to < o.from)
        return makeError("la data di --to precede quella di --from");
    return o;
}


}  // namespace

int runValues(const QStringList& args) {
    const Result<Options> parsed = parse(args);
    if (!parsed) return fail(QString::fromStdString(parsed.error().message));
    const Options& o = *parsed;
    // Help is printed before startup, so it works even where no program directory can be opened.
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    app::AppState state;
    // The program directory comes from --home through programDirFrom, and the current date is
    // passed to startup.
    auto started = app::startupCore(state, {programDirFrom(o.home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));

    // --paniere is passed even when empty; an unknown name, or a name shared by several securities
    // without a Paniere to choose, comes back as an Error.
    const auto found = findSecurity(*state.dataDb, o.name, o.paniere);
    if (!found) return fail(QString::fromStdString(found.error().message));
    const std::int32_t rn = *found;
    store::DayRange days;  // every day unless --from / --to say otherwise
    // --from and --to become day serials, both bounds included, so "--from 05/01/2007 --to
    // 05/01/2007" reads at most one row.
    if (o.from.isValid()) days.from = base::toDaySerial(o.from);
    if (o.to.isValid()) days.to = base::toDaySerial(o.to);
    std::vector<store::ValueRow> rows;
    if (auto read = store::readValues(*state.dataDb, rn, days, rows); !read)
        return fail(QString::fromStdString(read.error().message));

    // The header is written even when the range holds no row, so an empty result is one header
    // line and exit status 0.
    std::string out = "Data,Apertura,Massimo,Minimo,Chiusura,Volume,Differenza\n";
    for (const store::ValueRow& r : rows) {
        out += base::dayText(r.data).toStdString();
        // Six values follow the date in the same order as the header columns.
        for (const float v : {r.apertura, r.massimo, r.minimo, r.chiusura, r.volume, r.differenza}) {
            out += ',';
            appendNumber(out, v);
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace kalviren::cli
