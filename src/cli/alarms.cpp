/*
 * Runs the archive's alarm tests from the command line and prints the alarms they fired as CSV.
 * runAlarms takes the options from parse and starts the program core. It records the highest rowid
 * in Allarmi, then runs the Stop Loss and Take Profit test and, unless --solo-livelli is given,
 * the trendline and primary trading system tests. Finally it selects the Allarmi rows above the
 * recorded rowid, joined to their security names. Each failing step returns through fail with its
 * message. The CSV reaches stdout in one write, only after every row has been read.
 */
#include "alarms.h"
#include "common.h"

#include "alarms/levels.h"
#include "alarms/signaltests.h"
#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"
#include "store/database.h"

#include <QDate>
#include <QDateTime>

#include <charconv>
#include <cstdio>
#include <string>

namespace kalviren::cli {

namespace {

// Printed by runAlarms for --help or -h, with exit status 0 and no database opened.
const char kUsage[] =
    "Uso: kalviren-cli alarms [--giorni N] [--solo-livelli] [--home CARTELLA]\n"
    "\n"
    "Esegue i test degli Allarmi sull'Archivio, come dopo un aggiornamento dei dati: gli Stop Loss e\n"
    "Take Profit, le perforazioni delle Trendline selezionate e il Trading System Principale dei Titoli\n"
    "che lo hanno attivo. Gli Allarmi scattati sono registrati come nel programma e stampati come CSV:\n"
    "  Data,Ora,Tipo,Titolo,Valore,Note\n"
    "L'esito è 0 anche quando nessun Allarme scatta.\n"
    "\n"
    "  --giorni N        le Trendline sugli ultimi N giorni (oggi escluso) invece che su oggi\n"
    "  --solo-livelli    solo il test degli Stop Loss e Take Profit\n"
    "  --home CARTELLA   cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// days stays 1 unless --giorni is given. help only records the request, so runAlarms can print the
// usage after parsing succeeds.
struct Options {
    QString home;
    int days = 1;
    bool levelsOnly = false;
    bool help = false;
};

// Options may come in any order, and a repeated option overwrites the earlier value. Any argument
// that is not a known option is an error, positional ones included. --giorni is trimmed and must
// be an integer from 1 to 32767: " 5 " gives 5, while "0", "40000" or "abc" return the error. An
// option with a value that is the last argument fails with "manca il valore".
Result<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--solo-livelli") {
            o.levelsOnly = true;
        } else if (a == "--home" || a == "--giorni") {
            if (i + 1 >= args.size()) return makeError("manca il valore dopo " + a.toStdString());
            const QString v = args[++i];
            if (a == "--home") {
                o.home = v;
                continue;
            }
            bool number = false;
            const int n = v.trimmed().toInt(&number);
            if (!number || n < 1 || n > 32767)
                return makeError("numero di giorni non valido: \"" + v.toStdString() + "\" (da 1 a 32767)");
            o.days = n;
        } else {
            return makeError("opzione sconosciuta: " + a.toStdString());
        }
    }
    return o;
}

}  // namespace

int runAlarms(const QStringList& args) {
    const Result<Options> parsed = parse(args);
    if (!parsed) return fail(QString::fromStdString(parsed.error().message));
    const Options& o = *parsed;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    app::AppState state;
    const QDate today = QDate::currentDate();
    // The program folder comes from --home through programDirFrom. On success state.dataDb is the
    // database every later step uses.
    auto started = app::startupCore(state, {programDirFrom(o.home), QString(), today});
    if (!started) return fail(QString::fromStdString(started.error().message));
    store::Database& db = *state.dataDb;

    // The rows written by this run are those after the last one there was.
    std::int64_t before = 0;
    {
        // If Allarmi is empty, MAX(rowid) is NULL and IFNULL turns it into 0, so every row the
        // tests write is printed.
        auto last = store::guarded("Allarmi", [&] {
            store::Statement st(db, "SELECT IFNULL(MAX(rowid), 0) FROM Allarmi");
            return st.step() ? st.getInt64(0) : std::int64_t{0};
        });
        if (!last) return fail(QString::fromStdString(last.error().message));
        before = *last;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The level test always runs, with the current date and time. --solo-livelli only skips the
    // two tests below.
    if (auto levels = alarms::testLevels(db, now); !levels) return fail(QString::fromStdString(levels.error().message));
    if (!o.levelsOnly) {
        // The days for the trendline test come from --giorni and today; the primary systems are
        // tested on today alone.
        const std::vector<QDate> days = alarms::trendlineTestDays(o.days, today);
        if (auto lines = alarms::testTrendlines(db, days, now.time()); !lines)
            return fail(QString::fromStdString(lines.error().message));
        if (auto systems = alarms::testPrimarySystems(db, today, now.time()); !systems)
            return fail(QString::fromStdString(systems.error().message));
    }

    std::string out = "Data,Ora,Tipo,Titolo,Valore,Note\n";
    // The INNER JOIN leaves out alarms whose RNTitolo matches no Titoli row. ORDER BY rowid prints
    // the rows in the order the tests wrote them.
    auto written = store::guarded("Allarmi", [&] {
        store::Statement st(db, "SELECT Allarmi.Data, Allarmi.Ora, Allarmi.Tipo, Titoli.Nome, Allarmi.Valore, Allarmi.Note "
                                "FROM Allarmi INNER JOIN Titoli ON Titoli.RN = Allarmi.RNTitolo "
                                "WHERE Allarmi.rowid > ?1 ORDER BY Allarmi.rowid");
        st.bind(1, before);
        while (st.step()) {
            // Data is a day serial turned into text by dayText. Each text column is trimmed and
            // passed through csvField before it joins the line.
            out += base::dayText(st.getInt64(0)).toStdString() + ',' + csvField(st.getText(1).trimmed()) + ',' +
                   csvField(st.getText(2).trimmed()) + ',' + csvField(st.getText(3).trimmed()) + ',';
            char buffer[64];
            // The value is written in fixed notation, so 12.5f becomes "12.5". If to_chars fails,
            // end is replaced by buffer and the field is left empty rather than holding garbage.
            const auto [end, ec] =
                std::to_chars(buffer, buffer + sizeof buffer, st.getFloat(4), std::chars_format::fixed);
            out.append(buffer, ec == std::errc() ? end : buffer);
            out += ',' + csvField(st.getText(5).trimmed()) + '\n';
        }
    });
    if (!written) return fail(QString::fromStdString(written.error().message));
    // The header is in out from the start, so a run with no alarms prints only the header line.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace kalviren::cli
