/*
 * Runs the "linechart" command. parse turns the arguments into Options. runLineChart then reads
 * the .lst list, if any, and starts the core on the program folder. It edits a copy of the
 * configuration: either the multiple chart, or study 1 or 2, gets the date range and the
 * securities. The chart data is built from the data archive and painted to a PNG with the
 * linear-chart styles. The list is read before startup, so a bad list fails before any archive is
 * opened.
 */
#include "linechart.h"
#include "common.h"

#include "app/appstate.h"
#include "app/programdir.h"
#include "app/startup.h"
#include "base/dates.h"
#include "linechart/linechart.h"
#include "linechart/options.h"
#include "linecharts/linechartscene.h"
#include "store/securityparams.h"
#include "store/valueseries.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <cstdio>

namespace kalviren::cli {

namespace {

const char kUsage[] =
    "Uso: kalviren-cli linechart (NOME | --lista FILE.lst) --out FILE.png [--dal GG/MM/AAAA] [--al GG/MM/AAAA]\n"
    "                            [--studio 1|2] [--size LxA] [--home CARTELLA]\n"
    "\n"
    "Disegna in un file PNG lo Studio Grafico 1 o 2 del Titolo di nome NOME, oppure il Grafico Multiplo\n"
    "dei Titoli di una lista .lst (una riga \"Paniere;Nome\" per Titolo, al massimo dodici), con i colori,\n"
    "gli stili, il dato e i valori mancanti delle Impostazioni dei Grafici Lineari della configurazione.\n"
    "\n"
    "  --out FILE.png        l'immagine da scrivere\n"
    "  --lista FILE.lst      disegna il Grafico Multiplo dei Titoli della lista al posto di NOME\n"
    "  --studio 1|2          lo Studio Grafico da disegnare per NOME (altrimenti 1)\n"
    "  --dal DATA            primo giorno del grafico (altrimenti la data di inizio della configurazione)\n"
    "  --al DATA             ultimo giorno del grafico (altrimenti la data di fine della configurazione)\n"
    "  --size LxA            larghezza e altezza in pixel, da 100 a 10000 (altrimenti 1200x800)\n"
    "  --home CARTELLA       cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// An empty string means the option was not given; studio and size keep the defaults of the usage
// text.
struct Options {
    QString name;
    QString list;
    QString out;
    QString home;
    QString dal;
    QString al;
    int studio = 1;
    QSize size{1200, 800};
    bool help = false;
};

Error error(const QString& text) { return makeError(text.toStdString()); }

Result<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // --help does not stop the loop, so an unknown option after it still fails; the other
        // checks are skipped at the end.
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        // Anything not starting with "--" is the security name, and a second such argument is an
        // error.
        if (!a.startsWith("--")) {
            if (!o.name.isEmpty()) return error("un solo NOME di Titolo, trovato anche \"" + a + "\"");
            o.name = a;
            continue;
        }
        // Each of these takes the next argument as it is, even if that argument itself starts with
        // "--".
        static const QStringList withValue = {"--out", "--lista", "--dal", "--al", "--studio", "--size", "--home"};
        if (!withValue.contains(a)) return error("opzione sconosciuta: " + a);
        if (i + 1 >= args.size()) return error("manca il valore dopo " + a);
        const QString v = args[++i];
        if (a == "--out") {
            o.out = v;
        } else if (a == "--lista") {
            o.list = v;
        } else if (a == "--home") {
            o.home = v;
        } else if (a == "--dal") {
            o.dal = v;
        } else if (a == "--al") {
            o.al = v;
        } else if (a == "--studio") {
            if (v.trimmed() != "1" && v.trimmed() != "2") return error("valore non valido per --studio: \"" + v + "\" (1 oppure 2)");
            o.studio = v.trimmed().toInt();
        } else if (a == "--size") {
            // Up to five digits on each side of an x or X, with blanks allowed: " 800 x 600" gives
            // 800x600. A text that does not match leaves 0 and 0, which the range check rejects,
            // as it rejects "50x50".
            static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX]\\s*(\\d{1,5})\\s*$"));
            const QRegularExpressionMatch m = form.match(v);
            const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
            const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
            if (w < 100 || w > 10000 || h < 100 || h > 10000)
                return error("dimensione non valida: \"" + v + "\" (attesa LARGHEZZAxALTEZZA, da 100 a 10000, "
                             "per esempio 1200x800)");
            o.size = QSize(w, h);
        }
    }
    if (o.help) return o;
    // The two emptiness tests compare equal when both are given or both are missing; either case
    // is an error.
    if (o.name.trimmed().isEmpty() == o.list.trimmed().isEmpty())
        return error("indicare il NOME di un Titolo oppure --lista FILE.lst (uno dei due)");
    // The raw arguments are searched because o.studio defaults to 1 and cannot show whether
    // --studio was typed.
    if (!o.list.isEmpty() && args.contains("--studio")) return error("--studio vale solo per il grafico di un Titolo");
    if (o.out.trimmed().isEmpty()) return error("manca il file da scrivere: --out FILE.png");
    return o;
}

// The typed dates over the configured ones, each read as the options window reads it.
Result<linechart::DateRange> rangeOf(const Options& o, QDate from, QDate to) {
    // A missing date is replaced by the configured one formatted as text, so both ends pass
    // through the same readRangeDates check. Giving only --dal keeps the configured end.
    const QString dal = o.dal.isEmpty() ? base::dateText(from) : o.dal;
    const QString al = o.al.isEmpty() ? base::dateText(to) : o.al;
    return linechart::readRangeDates(dal, al);
}

}  // namespace

int runLineChart(const QStringList& args) {
    const Result<Options> parsed = parse(args);
    if (!parsed) return fail(QString::fromStdString(parsed.error().message));
    const Options& o = *parsed;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // The list first: a missing or empty file stops before anything is opened.
    std::vector<linechart::ListedSecurity> listed;
    if (!o.list.isEmpty()) {
        auto read = linechart::readSecurityList(o.list);
        if (!read) return fail(QString::fromStdString(read.error().message) + " (" + o.list + ")");
        listed = *read;
        if (listed.empty()) return fail("la lista \"" + o.list + "\" non contiene righe \"Paniere;Nome\"");
    }

    app::AppState state;
    // The program folder comes from --home, or the default when it is empty.
    auto started = app::startupCore(state, {programDirFrom(o.home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    // Only this copy is changed below; state.config keeps the values it was loaded with.
    app::ConfigSettings settings = state.config;

    // Starts as an error because Result needs a value; both branches below assign it.
    Result<linechart::LineChartData> data = makeError("");
    if (!o.list.isEmpty()) {
        app::MultipleChartSettings& m = settings.multiple;
        const auto range = rangeOf(o, m.dataInizio, m.dataFine);
        if (!range) return fail(QString::fromStdString(range.error().message));
        m.dataInizio = range->from;
        m.dataFine = range->to;
        // Every configured slot is cleared so that only the listed securities appear;
        // applySecurityList then fills the slots from the list.
        for (app::MultipleChartSecurity& p : m.titoli) p.gestore = p.nome = QString();  // only the listed ones
        linechart::applySecurityList(listed, m.titoli);
        linechart::MultipleChartBuilder builder;
        data = builder.build(*state.dataDb, m);
    } else {
        // Picks study 2 only for --studio 2; every other value uses study 1, and the range and
        // security are written into that one.
        app::StudyChartSettings& s = o.studio == 2 ? static_cast<app::StudyChartSettings&>(settings.study2)
                                                   : static_cast<app::StudyChartSettings&>(settings.study1);
        const auto range = rangeOf(o, s.dataInizio, s.dataFine);
        if (!range) return fail(QString::fromStdString(range.error().message));
        s.dataInizio = range->from;
        s.dataFine = range->to;
        // The security as the archive spells it, with its Paniere for the legend.
        auto named = store::securitiesNamed(*state.dataDb, o.name);
        if (!named) return fail(QString::fromStdString(named.error().message));
        if (named->empty()) return fail("nessun Titolo di nome \"" + o.name.trimmed() + "\" nell'Archivio");
        // When several securities share the name, the one with the smallest rn is charted.
        const auto first = std::min_element(named->begin(), named->end(),
                                            [](const auto& a, const auto& b) { return a.rn < b.rn; });
        s.nomeTitolo = first->nome.trimmed();
        s.gestoreTitolo = first->paniere.trimmed();
        data = linechart::buildStudyChart(*state.dataDb, settings, o.studio);
    }
    if (!data) return fail(QString::fromStdString(data.error().message));

    const QImage image = gui::renderLineChart(*data, settings.linear, o.size);
    // A null image or a failed save gives exit 1, with the path shown in native separators.
    if (image.isNull() || !image.save(o.out, "PNG"))
        return fail("impossibile scrivere il file \"" + QDir::toNativeSeparators(o.out) + "\"");
    return 0;
}

}  // namespace kalviren::cli
