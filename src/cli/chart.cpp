/*
 * Renders a security's technical-analysis chart from the command line to a PNG file, and
 * optionally writes its data as CSV and prints it to a one-page PDF. runChart takes the Options
 * from parse and reads any chart model before opening the program folder, then finds the security.
 * It builds ChartInputs from the defaults, then the model, then the options, so later sources
 * override earlier ones. ChartData::refresh loads the bars once, and the same data feed every
 * requested output. The first output that fails ends the run, and files already written stay in
 * place.
 */
#include "chart.h"
#include "common.h"
#include "base/dates.h"

#include "analysis/registry.h"
#include "app/appstate.h"
#include "app/programdir.h"
#include "app/startup.h"
#include "chart/chartdata.h"
#include "chart/chartexport.h"
#include "chart/chartmodel.h"
#include "chart/charttypes.h"
#include "store/securityparams.h"
#include "store/valueseries.h"
#include "render/chartfiles.h"
#include "render/chartpainter.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <cstdio>
#include <optional>
#include <string>

namespace kalviren::cli {

namespace {

// Printed for --help or -h, with exit status 0 and no database opened.
const char kUsage[] =
    "Uso: kalviren-cli chart NOME --out FILE.png [--csv FILE.csv] [--pdf FILE.pdf] [--dal GG/MM/AAAA]\n"
    "                        [--al GG/MM/AAAA] [--tipo TIPO] [--indicatore NOME] [--modello FILE]\n"
    "                        [--size LxA] [--paniere PANIERE] [--entita SI|NO] [--home CARTELLA]\n"
    "\n"
    "Disegna il grafico di analisi tecnica del Titolo di nome NOME (maiuscole e minuscole indifferenti)\n"
    "in un file PNG, con i colori dei titoli della configurazione del programma; esporta i dati del\n"
    "grafico in un file CSV e lo stampa in un file PDF di una pagina, come la finestra del grafico.\n"
    "Serve almeno uno fra --out, --csv e --pdf.\n"
    "\n"
    "  --out FILE.png        l'immagine da scrivere\n"
    "  --csv FILE.csv        i dati delle barre visualizzate (Data, Chiusura, medie attive, Apertura,\n"
    "                        Minimo, Massimo, Volume), come \"Esporta i Dati su File CSV\"\n"
    "  --pdf FILE.pdf        il grafico su una pagina A4 orizzontale, come la stampa della finestra\n"
    "  --al DATA             ultimo giorno del grafico (altrimenti l'ultimo Valore del Titolo)\n"
    "  --dal DATA            primo giorno del grafico (altrimenti --al meno 6 mesi)\n"
    "  --tipo TIPO           tipo di grafico: 0-8 o il testo dell'elenco, per esempio \"Barre 1 Sett.\"\n"
    "                        (altrimenti 0, \"Candlestick\")\n"
    "  --indicatore NOME     RSI, ROC, MACD, Pista Ciclica, Stocastico, OBV, Volatilità Storica, ADX\n"
    "                        o il loro numero 0-7 (altrimenti RSI)\n"
    "  --modello FILE        applica un Modello di grafico (.mgr): periodo, tipo, colori dei fondi,\n"
    "                        sfondo e opzioni di visualizzazione; --dal e --tipo hanno la precedenza\n"
    "  --size LxA            larghezza e altezza in pixel, da 100 a 10000 (altrimenti 1600x1000)\n"
    "  --paniere PANIERE     sceglie tra più Titoli con lo stesso nome\n"
    "  --entita SI|NO        disegna le Entità Grafiche del tipo di grafico (altrimenti SI)\n"
    "  --home CARTELLA       cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// The inclusive bounds, in pixels, for each side given by --size.
constexpr int kMinSide = 100;
constexpr int kMaxSide = 10000;

// Wraps the QString messages of parse into the Error that Result carries.
Error error(const QString& text) { return makeError(text.toStdString()); }

// A list entry given by its number or by its text (trimmed, any case).
int listEntry(const QString& text, int count, const auto& textOf) {
    bool number = false;
    const int index = text.trimmed().toInt(&number);
    if (number) return index >= 0 && index < count ? index : -1;
    for (int i = 0; i < count; ++i)
        if (textOf(i).compare(text.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// An invalid dal or al means the option was not given. An empty tipo keeps the default chart type
// or the model's. indicatore and size hold the defaults listed in the usage.
struct Options {
    QString name;
    QString out;
    QString csv;
    QString pdf;
    QString paniere;
    QString home;
    QString model;
    QDate dal;
    QDate al;
    std::optional<int> tipo;
    int indicatore = 0;  // RSI
    QSize size{1600, 1000};
    bool entities = true;
    bool help = false;
};

// Only one bare argument is allowed, and it is the security name. Every option takes the next
// argument as its value, even one starting with "--". --help does not stop the loop, so an earlier
// or later bad argument still fails, but it does skip the checks after the loop.
Result<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (!a.startsWith("--")) {
            if (!o.name.isEmpty()) return error("un solo NOME di Titolo, trovato anche \"" + a + "\"");
            o.name = a;
            continue;
        }
        static const QStringList withValue = {"--out",     "--csv",  "--pdf",      "--dal",  "--al",    "--tipo",
                                              "--indicatore", "--modello", "--size", "--paniere", "--home", "--entita"};
        // An unknown option is rejected before any value is consumed.
        if (!withValue.contains(a)) return error("opzione sconosciuta: " + a);
        if (i + 1 >= args.size()) return error("manca il valore dopo " + a);
        const QString v = args[++i];
        if (a == "--out") {
            o.out = v;
        } else if (a == "--csv") {
            o.csv = v;
        } else if (a == "--pdf") {
            o.pdf = v;
        } else if (a == "--paniere") {
            o.paniere = v;
        } else if (a == "--home") {
            o.home = v;
        } else if (a == "--modello") {
            o.model = v;
        } else if (a == "--dal" || a == "--al") {
            // Both dates are read as GG/MM/AAAA. An unreadable date fails at once with the
            // option's name.
            const std::optional<QDate> d = base::readDayFirstDate(v);
            if (!d) return error("data non valida per " + a + ": \"" + v + "\" (attesa gg/mm/aaaa)");
            (a == "--dal" ? o.dal : o.al) = *d;
        } else if (a == "--tipo") {
            const std::span<const chart::ChartTypeDef> types = chart::chartTypes();
            const int t = listEntry(v, static_cast<int>(types.size()),
                                    [&](int k) { return types[static_cast<std::size_t>(k)].text; });
            if (t < 0) return error("tipo di grafico sconosciuto: \"" + v + "\" (un numero 0-8 o un testo dell'elenco)");
            o.tipo = t;
        } else if (a == "--indicatore") {
            const std::span<const analysis::OscillatorDef> list = analysis::oscillators();
            const int t = listEntry(v, static_cast<int>(list.size()), [&](int k) {
                const std::string_view text = list[static_cast<std::size_t>(k)].text;
                return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            });
            if (t < 0) return error("indicatore sconosciuto: \"" + v + "\" (un numero 0-7 o un testo dell'elenco)");
            o.indicatore = t;
        } else if (a == "--entita") {
            // The answer is compared after trimming and upper-casing, so "si", "Sì", "1", "no" and
            // "0" are all accepted.
            const QString answer = v.trimmed().toUpper();
            if (answer == "SI" || answer == "SÌ" || answer == "1") o.entities = true;
            else if (answer == "NO" || answer == "0") o.entities = false;
            else return error("valore non valido per --entita: \"" + v + "\" (SI oppure NO)");
        } else if (a == "--size") {
            // Two numbers of 1 to 5 digits, separated by x or X, with spaces allowed. A text that
            // does not match gives 0 and fails the range check. "800 x 600" gives 800x600, while
            // "50x600" and "20000x600" fail.
            static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX]\\s*(\\d{1,5})\\s*$"));
            const QRegularExpressionMatch m = form.match(v);
            const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
            const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
            if (w < kMinSide || w > kMaxSide || h < kMinSide || h > kMaxSide)
                return error("dimensione non valida: \"" + v + "\" (attesa LARGHEZZAxALTEZZA, da 100 a 10000, "
                             "per esempio 1600x1000)");
            o.size = QSize(w, h);
        }
    }
    if (o.help) return o;
    if (o.name.trimmed().isEmpty()) return error("manca il NOME del Titolo (kalviren-cli chart --help)");
    if (o.out.trimmed().isEmpty() && o.csv.trimmed().isEmpty() && o.pdf.trimmed().isEmpty())
        return error("manca il file da scrivere: --out FILE.png, --csv FILE.csv o --pdf FILE.pdf");
    // This compares only dates given explicitly. runChart checks again once the start is derived.
    if (o.dal.isValid() && o.al.isValid() && o.al < o.dal) return error("la data di --al precede quella di --dal");
    return o;
}

}  // namespace

int runChart(const QStringList& args) {
    const Result<Options> parsed = parse(args);
    if (!parsed) return fail(QString::fromStdString(parsed.error().message));
    const Options& o = *parsed;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // The model first: a missing file stops before anything is opened.
    std::optional<chart::ChartModel> model;
    // The model is read before startupCore, so a missing or unreadable model file stops the run
    // before the program folder is opened, and its path is appended to the message.
    if (!o.model.isEmpty()) {
        auto read = chart::readChartModel(o.model);
        if (!read) return fail(QString::fromStdString(read.error().message) + " (" + o.model + ")");
        model = *read;
    }

    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(o.home), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));

    const Result<std::int32_t> rn = findSecurity(*state.dataDb, o.name, o.paniere);
    if (!rn) return fail(QString::fromStdString(rn.error().message));
    auto security = store::LoadSecurityParams(*state.dataDb, *rn);
    if (!security) return fail(QString::fromStdString(security.error().message));
    const QString quotedName = "\"" + security->name.trimmed() + "\"";
    // An invalid lastValueDate means the security has no values, so no default end date can be
    // chosen.
    if (!security->lastValueDate.isValid()) return fail("il Titolo " + quotedName + " non ha Valori");

    chart::ChartInputs in;
    in.security = *security;
    in.appTitle = state.appTitle.isEmpty() ? app::appTitle() : state.appTitle;
    in.indicatore = o.indicatore;
    // Without --al the chart ends on the security's last value.
    in.end = o.al.isValid() ? o.al : security->lastValueDate;
    int period = chart::kDefaultPeriod;
    render::ChartLook look{state.config.analysis.titoli, std::nullopt, 7};
    // The model's period and chart type apply only when they are found in their lists (index 0 or
    // more). viewMode 0 swaps the title colours for the background colours, and the background and
    // switches are replaced by the model's.
    if (model) {
        if (const int p = chart::periodIndex(model->period); p >= 0) period = p;
        if (const int t = chart::chartTypeIndex(model->chartType); t >= 0) in.chartType = t;
        if (model->viewMode == 0) look.colours = state.config.analysis.fondi;
        look.background = model->background;
        in.switches = model->switches;
    }
    // --tipo is applied after the model, so it overrides the model's chart type.
    if (o.tipo) in.chartType = *o.tipo;
    // --entita NO also turns off the three Fibonacci switches, not only entita.
    if (!o.entities) {
        in.switches.entita = false;
        in.switches.fibRitracciamenti = false;
        in.switches.fibFan = false;
        in.switches.fibFanIncrociati = false;
    }
    // Without --dal the start is derived from the end and the period. So a --dal later than the
    // default end (the last value) passes parse and is caught by the check below.
    in.start = o.dal.isValid() ? o.dal : chart::periodStart(in.end, period);
    if (in.end < in.start) return fail("la data di --al precede quella di --dal");

    chart::ChartData data;
    const Result<void> refreshed = data.refresh(*state.dataDb, in);
    if (!refreshed) return fail(QString::fromStdString(refreshed.error().message));
    // data.empty() is true when no values fall between start and end, and the message gives both
    // dates.
    if (data.empty())
        return fail("nessun Valore del Titolo " + quotedName + " dal " + base::dateText(in.start) + " al " + base::dateText(in.end));

    // Each output is produced only when its path is not blank, in the order PNG, CSV, PDF. A null
    // image or a failed save gives the same message.
    if (!o.out.trimmed().isEmpty()) {
        const QImage image = render::renderChart(o.size, data, look);
        if (image.isNull() || !image.save(o.out, "PNG"))
            return fail("impossibile scrivere il file \"" + QDir::toNativeSeparators(o.out) + "\"");
    }
    if (!o.csv.trimmed().isEmpty()) {
        if (const Result<void> written = chart::writeChartCsv(o.csv, data); !written)
            return fail(QString::fromStdString(written.error().message));
    }
    if (!o.pdf.trimmed().isEmpty()) {
        // The PDF uses the same size, look and data as the PNG, with the heading that printHeading
        // builds from data.
        if (const Result<void> printed = render::writeChartPdf(o.pdf, o.size, data, look, chart::printHeading(data));
            !printed)
            return fail(QString::fromStdString(printed.error().message));
    }
    return 0;
}

}  // namespace kalviren::cli
