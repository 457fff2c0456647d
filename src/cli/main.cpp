// kalviren-cli: the batch front end over the same core as the desktop program, for scripts, cron
// and checks. Messages in Italian; exit 0 on success, 1 on a handled error with one line on stderr.

#include "chart.h"
#include "ascii.h"
#include "download.h"
#include "importmetastock.h"
#include "indicators.h"
#include "linechart.h"
#include "values.h"
#include "alarms.h"
#include "expert.h"
#include "note.h"
#include "optimise.h"
#include "portfolio.h"
#include "scan.h"

#include "app/appstate.h"
#include "app/programdir.h"
#include "app/startup.h"
#include "store/maintenance.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace kalviren;

// Writes the text as UTF-8 to stdout with a trailing newline.
void out(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// A note on stderr that does not stop the command.
void warn(const QString& text) {
    const QByteArray bytes = ("kalviren-cli: attenzione: " + text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

// Group or others may list or enter the folder: the archive and the password's hash are in it.
constexpr QFile::Permissions kOthersMayEnter =
    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

int fail(const QString& text) {
    const QByteArray bytes = ("kalviren-cli: " + text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    return 1;
}

// With no arguments this goes to stderr with exit 1; an explicit help request prints it to stdout
// with exit 0.
const char kUsage[] =
    "Uso: kalviren-cli COMANDO [OPZIONI]\n"
    "\n"
    "Comandi:\n"
    "  info              mostra la cartella del programma, gli archivi e il numero di righe di ogni tabella\n"
    "  indicators        calcola indicatori e trading system sulle barre di un file CSV\n"
    "  import-metastock  aggiorna l'Archivio da una Base Dati Metastock (cartella e sottocartelle)\n"
    "  import-ascii      importa file di testo descritti da un Modello del Wizard di Import/Export (.wie)\n"
    "  export-ascii      esporta i Valori di un Titolo, un Paniere o un Portafoglio in un file di testo\n"
    "  values            stampa i Valori giornalieri di un Titolo come CSV\n"
    "  chart             disegna il grafico di analisi tecnica di un Titolo in un file PNG o PDF, o ne esporta i dati in CSV\n"
    "  linechart         disegna uno Studio Grafico di un Titolo o il Grafico Multiplo in un file PNG\n"
    "  alarms            esegue i test degli Allarmi e stampa come CSV quelli scattati\n"
    "  expert            stampa come CSV la griglia del Sistema Esperto di un Portafoglio\n"
    "  scan              stampa come CSV la Scansione Avanzata dei Titoli a una data\n"
    "  note              esporta le Note di Trading di un Portafoglio in un file di testo e due pagine web\n"
    "  optimise          ottimizza con l'Algoritmo Genetico i parametri del Trading System Primario di un Titolo\n"
    "  portfolio         stampa come CSV l'Analisi dei Rendimenti dei Titoli di un Portafoglio\n"
    "  download          scarica e importa le quotazioni odierne dei Titoli o dei Fondi da Internet\n"
    "  history           scarica e importa i Dati Storici dei Titoli delle pagine indicate\n"
    "\n"
    "Opzioni comuni:\n"
    "  --home CARTELLA   cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n"
    "  --help            mostra questo aiuto\n";

const char kInfoUsage[] =
    "Uso: kalviren-cli info [--home CARTELLA]\n"
    "\n"
    "Crea la cartella del programma se manca, apre i due archivi e stampa la cartella, i percorsi\n"
    "dei due archivi, la versione dello schema e il numero di righe di ogni tabella.\n";

// A non-empty error means parsing stopped at that argument.
struct CommonOptions {
    QString home;
    bool help = false;
    QString error;
};

// Accepts --help or -h, "--home DIR" and "--home=DIR"; the last --home wins. The first argument it
// does not know stops parsing with an error. "--home=" leaves home empty, which selects the
// default folder.
CommonOptions parseCommon(const QStringList& args) {
    CommonOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--home") {
            if (i + 1 >= args.size()) {
                o.error = "manca la cartella dopo --home";
                return o;
            }
            o.home = args[++i];
        } else if (a.startsWith("--home=")) {
            o.home = a.mid(7);
        } else {
            o.error = "opzione sconosciuta: " + a;
            return o;
        }
    }
    return o;
}

// A relative path is resolved against the current folder and cleaned, and a trailing '/' is added.
// From /tmp, "data/../k" gives "/tmp/k/", while "/" stays "/".
QString programDirFrom(const CommonOptions& o) {
    if (o.home.isEmpty()) return app::defaultProgramDir();
    QString dir = QDir::cleanPath(QDir(o.home).absolutePath());
    return dir.endsWith('/') ? dir : dir + '/';
}

// All rows are counted first, so nothing is printed if counting fails. The table name is
// left-aligned in 20 characters and the count right-aligned in 10.
Result<void> printTables(store::Database& db, std::span<const store::TableDef> tables) {
    auto counts = store::countTableRows(db, tables);
    if (!counts) return counts.error();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const QString name = QString::fromUtf8(tables[i].name.data(), static_cast<qsizetype>(tables[i].name.size()));
        out(QStringLiteral("  %1 %2").arg(name, -20).arg((*counts)[i], 10));
    }
    return {};
}

int runInfo(const QStringList& args) {
    const CommonOptions o = parseCommon(args);
    if (!o.error.isEmpty()) return fail(o.error);
    if (o.help) {
        std::fputs(kInfoUsage, stdout);
        return 0;
    }
    app::AppState state;
    auto started = app::startupCore(state, {programDirFrom(o), QString(), QDate::currentDate()});
    if (!started) return fail(QString::fromStdString(started.error().message));
    // The configuration notice is only a warning; the command goes on.
    if (const QString notice = app::configNotice(state, false); !notice.isEmpty()) warn(notice);
    if (QFileInfo(state.programDir).permissions() & kOthersMayEnter) {
        warn("la cartella del programma " + QDir::toNativeSeparators(state.programDir) +
             " è accessibile ad altri utenti del computer; per riservarla al proprietario: chmod 700 " +
             QDir::toNativeSeparators(state.programDir));
    }
    out("Cartella del programma:   " + QDir::toNativeSeparators(state.programDir));
    out("Data Base Dati:           " + QDir::toNativeSeparators(state.dataDbPath));
    out("Data Base di Sistema:     " + QDir::toNativeSeparators(state.systemDbPath));
    // The schema facts come from the data archive only.
    auto facts = store::readSchemaFacts(*state.dataDb);
    if (!facts) return fail(QString::fromStdString(facts.error().message));
    out(QStringLiteral("Versione dello schema:    %1 (Titoli con %2 campi)").arg(facts->version).arg(facts->titoliFields));
    out("Righe delle tabelle del Data Base Dati:");
    if (auto printed = printTables(*state.dataDb, store::dataTables()); !printed)
        return fail(QString::fromStdString(printed.error().message));
    out("Righe delle tabelle del Data Base di Sistema:");
    if (auto printed = printTables(*state.systemDb, store::systemTables()); !printed)
        return fail(QString::fromStdString(printed.error().message));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The chart command paints text, which needs a QGuiApplication (offscreen unless the caller
    // chose a platform); the line charts are a widget scene and need a QApplication; the other
    // commands keep the plain QCoreApplication.
    const bool lineChart = argc > 1 && std::strcmp(argv[1], "linechart") == 0;
    const bool drawing = lineChart || (argc > 1 && std::strcmp(argv[1], "chart") == 0);
    // A platform the caller already chose is kept.
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (drawing && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Without a desktop session (cron, ssh) the runtime folder is unset; a private one under the
        // temporary folder, as Qt would choose itself, keeps its warning off the command's output.
        const QString runtime = QDir::tempPath() + "/runtime-kalviren-" + QString::number(getuid());
        // If the folder cannot be made, XDG_RUNTIME_DIR stays unset. When it can, it is given
        // owner-only permissions before being exported.
        if (QDir().mkpath(runtime)) {
            QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }
    // All three types derive from QCoreApplication, so one owner keeps whichever instance was made
    // alive until main returns.
    std::unique_ptr<QCoreApplication> app;
    if (lineChart)
        app = std::make_unique<QApplication>(argc, argv);
    else if (drawing)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(kalviren::app::kProductName));
    QCoreApplication::setApplicationName(kalviren::app::appTitle());
    // The program name is dropped, so the command must be the first argument: "kalviren-cli --home
    // X info" reads "--home" as an unknown command.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h" || args.first() == "help") {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 1 : 0;
    }
    // The command word is removed, so each runner sees only its own options.
    const QString command = args.takeFirst();
    if (command == "info") return runInfo(args);
    if (command == "indicators") return kalviren::cli::runIndicators(args);
    if (command == "import-metastock") return kalviren::cli::runImportMetastock(args);
    if (command == "import-ascii") return kalviren::cli::runImportAscii(args);
    if (command == "export-ascii") return kalviren::cli::runExportAscii(args);
    if (command == "values") return kalviren::cli::runValues(args);
    if (command == "chart") return kalviren::cli::runChart(args);
    if (command == "linechart") return kalviren::cli::runLineChart(args);
    if (command == "alarms") return kalviren::cli::runAlarms(args);
    if (command == "expert") return kalviren::cli::runExpert(args);
    if (command == "scan") return kalviren::cli::runScan(args);
    if (command == "note") return kalviren::cli::runNote(args);
    if (command == "optimise") return kalviren::cli::runOptimise(args);
    if (command == "portfolio") return kalviren::cli::runPortfolio(args);
    if (command == "download") return kalviren::cli::runDownload(args);
    if (command == "history") return kalviren::cli::runHistory(args);
    // Any other first argument is an unknown command and exits with 1.
    return fail("comando sconosciuto: " + command + " (kalviren-cli --help elenca i comandi)");
}
