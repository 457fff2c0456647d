/*
 * Runs the optimise subcommand, a genetic optimisation of one security's primary trading system.
 * It reads the security name and the algorithm options, then fills each missing value from the
 * optimiser window's remembered entries in state.optimizerDefaults, or from fixed fallbacks when
 * those do not parse. It sends the request with a seeded random source to optimiser::Optimise,
 * which streams its report lines through out. It then simulates the best member again, once on the
 * optimised window and once on the later quotes. The system type comes from the security's
 * parameters and must be known before the limits can be checked or filled, because it sets the
 * number of variables.
 */
#include "optimise.h"
#include "common.h"

#include "app/appstate.h"
#include "app/startup.h"
#include "base/dates.h"
#include "base/texthelpers.h"
#include "optimiser/optimiserrun.h"
#include "store/securityparams.h"

#include <QDate>

#include <cstdio>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace kalviren::cli {

namespace {

// Help text printed to stdout by --help or -h, after which the command exits with status 0.
const char kUsage[] =
    "Uso: kalviren-cli optimise NOME [--paniere PANIERE] [--popolazione N] [--generazioni N] [--seme N]\n"
    "                           [--thread N] [--crossover P] [--mutazione P] [--dal GG/MM/AAAA]\n"
    "                           [--al GG/MM/AAAA] [--capitale EURO] [--limiti MIN,MAX,...] [--cumulativa]\n"
    "                           [--long-short] [--home CARTELLA]\n"
    "\n"
    "Ottimizza con l'Algoritmo Genetico i parametri del Trading System Primario del Titolo NOME (del tipo\n"
    "che il Titolo ha: RSI/ROC o due Medie Mobili). Stampa le righe di ogni generazione, il miglior\n"
    "individuo con le statistiche delle sue operazioni nel periodo ottimizzato e sulle quotazioni\n"
    "successive a --al (fuori campione). I risultati migliori sono memorizzati come dalla finestra,\n"
    "il log dell'elaborazione va nella cartella LogGenetico del programma.\n"
    "\n"
    "  --paniere PANIERE   il Paniere, quando più Titoli hanno lo stesso nome\n"
    "  --popolazione N     Numero Individui (Popolazione), 2-32767 (altrimenti 100)\n"
    "  --generazioni N     Numero Massimo di Generazioni, 0-32767 (altrimenti 50)\n"
    "  --seme N            seme del generatore casuale: lo stesso seme ripete la stessa elaborazione (altrimenti 1)\n"
    "  --thread N          thread per la valutazione degli individui (altrimenti uno per processore)\n"
    "  --crossover P       Probabilità di Crossover, 0-1 (altrimenti 0.8)\n"
    "  --mutazione P       Probabilità di Mutazione, 0-1 (altrimenti 0.01)\n"
    "  --dal DATA          Data Iniziale (altrimenti oggi meno 4 anni)\n"
    "  --al DATA           Data Finale (altrimenti oggi)\n"
    "  --capitale EURO     Capitale Iniziale, maggiore di 0 (altrimenti 3000)\n"
    "  --limiti MIN,MAX,.. i limiti di ogni parametro: 8 numeri per RSI/ROC (Base RSI, Soglia RSI, Base ROC,\n"
    "                      Media ROC), 4 per le due Medie Mobili (MM1, MM2)\n"
    "  --cumulativa        Equity Line di tipo Cumulativo (anziché Semplificata)\n"
    "  --long-short        Operazioni sia Long che Short\n"
    "  --home CARTELLA     cartella del programma (altrimenti KALVIREN_HOME o ~/.local/share/Kalviren)\n";

// Trims the text and parses it as a whole number; text such as "3.5" or "" gives nullopt.
std::optional<long long> wholeNumber(const QString& text) {
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(v) : std::nullopt;
}

// Prints the four RSI/ROC parameters or the two moving-average lengths, depending on p.rsiRoc.
// sogliaRSI is passed as a double so arg formats it as a floating-point value.
QString paramsText(const optimiser::SystemParams& p) {
    if (p.rsiRoc)
        return QString("TSPrGGBaseRSI=%1 TSPrSogliaRSI=%2 TSPrGGBaseROC=%3 TSPrGGMediaMROC=%4")
            .arg(p.baseRSI)
            .arg(static_cast<double>(p.sogliaRSI))
            .arg(p.baseROC)
            .arg(p.mediaROC);
    return QString("TSPrGGMediaM1=%1 TSPrGGMediaM2=%2").arg(p.mediaM1).arg(p.mediaM2);
}

// Flushes after every line, so generation lines sent through listLine appear while the run is
// still going.
void out(const QString& text) {
    const QByteArray bytes = (text + "\n").toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The best member's trades over `series` (indicators fresh from its first close), as the statistics
// lines of a single evaluation with the final capital first.
void printResult(const QString& heading, const optimiser::LoadedSeries& series, const optimiser::SystemParams& params,
                 const optimiser::SimulationOptions& options) {
    // An empty series, or one whose first close is 0, prints only the heading with "nessuna
    // quotazione." and skips the simulation.
    if (series.closes.empty() || series.closes.front() == 0.0f) {
        out(heading + ": nessuna quotazione.");
        return;
    }
    // The cache is built from this series alone, so the indicators start at its first close
    // instead of continuing from earlier quotes.
    optimiser::IndicatorCache cache(series.closes);
    optimiser::Scratch scratch;
    optimiser::SimulationDetail detail;
    // The fitness returned by simulate is printed as the final capital, and detail collects the
    // trades that are counted in the heading.
    const double fitness = optimiser::simulate(cache, params, options, scratch, &detail);
    out(heading + " (" + base::dayText(series.days.front()) + " - " + base::dayText(series.days.back()) + ", " +
        QString::number(series.closes.size()) + " quotazioni, " + QString::number(detail.trades.size()) +
        " operazioni):");
    out("Capitale Finale: " + QString::number(fitness, 'f', 2));
    for (const QString& line : optimiser::tradeStatistics(fitness, options, detail, series.closes.size())) out(line);
}

}  // namespace

int runOptimise(const QStringList& args) {
    QString home, name, paniere;
    // Optionals keep "not given" apart from any given value, so the remembered defaults are used
    // only for options that are absent.
    std::optional<long long> population, generations, threads;
    std::optional<double> crossover, mutation, capital;
    std::optional<QDate> from, to;
    std::vector<double> limits;
    // Seed 1 is used when --seme is absent, so runs without the option repeat the same random
    // sequence.
    long long seed = 1;
    bool cumulative = false, longShort = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Valueless flags are handled before the checks for a name or an option.
        if (a == "--cumulativa") {
            cumulative = true;
            continue;
        }
        if (a == "--long-short") {
            longShort = true;
            continue;
        }
        // The first bare argument is the security name, and any second one ends the run.
        if (!a.startsWith("--")) {
            if (!name.isEmpty()) return fail("un solo Titolo per volta: \"" + a + "\" in più");
            name = a;
            continue;
        }
        // Options that take a value; any other text starting with -- is rejected as unknown.
        static const QStringList kValued = {"--home", "--paniere", "--popolazione", "--generazioni", "--seme",
                                            "--thread", "--crossover", "--mutazione", "--dal", "--al",
                                            "--capitale", "--limiti"};
        if (!kValued.contains(a)) return fail("opzione sconosciuta: " + a);
        if (i + 1 >= args.size()) return fail("manca il valore dopo " + a);
        const QString v = args[++i];
        // Both helpers parse v into the given optional and return whether it parsed. A failed
        // parse leaves that optional empty before the command exits.
        const auto whole = [&](std::optional<long long>& into) -> bool {
            into = wholeNumber(v);
            return into.has_value();
        };
        const auto number = [&](std::optional<double>& into) -> bool {
            into = base::parseNumberText(v);
            return into.has_value();
        };
        const QString bad = "valore non valido per " + a + ": \"" + v + "\"";
        if (a == "--home") {
            home = v;
        } else if (a == "--paniere") {
            paniere = v;
        } else if (a == "--popolazione") {
            // Only parsed here; the value is bounded later by the clamp when the request is
            // filled.
            if (!whole(population)) return fail(bad + " (atteso un numero intero)");
        } else if (a == "--generazioni") {
            if (!whole(generations)) return fail(bad + " (atteso un numero intero)");
        } else if (a == "--thread") {
            // Thread counts outside 1 to 256 are refused.
            if (!whole(threads) || *threads < 1 || *threads > 256) return fail(bad + " (atteso un numero intero da 1 a 256)");
        } else if (a == "--seme") {
            const auto s = wholeNumber(v);
            // Negative seeds are refused; 0 is accepted.
            if (!s || *s < 0) return fail(bad + " (atteso un numero intero da 0 in su)");
            seed = *s;
        } else if (a == "--crossover") {
            // Crossover, mutation and capital are only parsed here, with parseNumberText.
            if (!number(crossover)) return fail(bad + " (atteso un numero da 0 a 1)");
        } else if (a == "--mutazione") {
            if (!number(mutation)) return fail(bad + " (atteso un numero da 0 a 1)");
        } else if (a == "--capitale") {
            if (!number(capital)) return fail(bad + " (atteso un numero maggiore di 0)");
        } else if (a == "--dal" || a == "--al") {
            // One branch serves both dates: the option name decides whether from or to is set.
            const auto d = base::readDayFirstDate(v);
            if (!d) return fail("data non valida per " + a + ": \"" + v + "\" (attesa gg/mm/aaaa)");
            (a == "--dal" ? from : to) = *d;
        } else {  // --limiti
            // Clearing first makes a repeated --limiti replace the earlier list. "5,30,50,80"
            // gives four numbers, whose count is checked only after the system type is known.
            limits.clear();
            for (const QString& part : v.split(',')) {
                bool ok = false;
                const double x = part.trimmed().toDouble(&ok);
                if (!ok) return fail(bad + " (attesi numeri separati da virgole)");
                limits.push_back(x);
            }
        }
    }
    // The name is required, and a name made only of spaces counts as missing.
    if (name.trimmed().isEmpty()) return fail("manca il nome del Titolo (kalviren-cli optimise --help)");

    app::AppState state;
    const QDate today = QDate::currentDate();
    auto started = app::startupCore(state, {programDirFrom(home), QString(), today});
    if (!started) return fail(QString::fromStdString(started.error().message));
    // The basket is passed along to tell apart securities that share a name.
    const auto rn = findSecurity(*state.dataDb, name, paniere);
    if (!rn) return fail(QString::fromStdString(rn.error().message));
    // The loaded parameters supply the system type and the commissions used later for the report.
    const auto security = store::LoadSecurityParams(*state.dataDb, *rn);
    if (!security) return fail(QString::fromStdString(security.error().message));

    // The window's remembered entries are the defaults.
    const app::OptimizerDefaults& d = state.optimizerDefaults;
    optimiser::OptimiserRequest request;
    request.rn = *rn;
    // Uses --dal if given, then the remembered start date if it reads as a day-first date, and
    // otherwise four years before today.
    request.from = from ? *from : base::readDayFirstDate(d.startDate).value_or(base::yearsBefore(today, 4));
    request.to = to ? *to : base::readDayFirstDate(d.endDate).value_or(today);
    optimiser::GeneticSettings& s = request.settings;
    // TipoTSPr chooses between RSI/ROC and two moving averages, which sets nvars and the layout of
    // the limits.
    s.rsiRoc = security->TipoTSPr;
    // Uses the option, or else the remembered text through toInt, which gives 0 when that text is
    // not a number. The result is clamped to -1 through 100000 before the narrowing cast, so a
    // huge long long cannot overflow int.
    s.popSize = static_cast<int>(std::clamp<long long>(population.value_or(d.population.toInt()), -1, 100000));
    s.maxGens = static_cast<int>(std::clamp<long long>(generations.value_or(d.generations.toInt()), -1, 100000));
    // The fixed fallbacks 0.8, 0.01 and 3000 apply only when neither the option nor the remembered
    // text gives a number.
    s.pxover = crossover.value_or(base::parseNumberText(d.crossover).value_or(0.8));
    s.pmutation = mutation.value_or(base::parseNumberText(d.mutation).value_or(0.01));
    s.simulation.capital = capital.value_or(base::parseNumberText(d.capital).value_or(3000));
    s.simulation.cumulative = cumulative;
    s.simulation.longShort = longShort;
    // hardware_concurrency may return 0, so at least one thread is used.
    s.threads = static_cast<int>(threads.value_or(std::max(1u, std::thread::hardware_concurrency())));
    const int nvars = s.nvars();
    if (!limits.empty()) {
        // The limits come in min and max pairs. If nvars were 4, giving six numbers would fail
        // with a request for 8.
        if (static_cast<int>(limits.size()) != 2 * nvars)
            return fail(QString("--limiti: attesi %1 numeri (minimo e massimo di ognuno dei %2 parametri), dati %3")
                            .arg(2 * nvars)
                            .arg(nvars)
                            .arg(limits.size()));
    } else {
        // Remembered bounds start at index 0 for RSI/ROC and at index 8 for the moving averages.
        // An entry that is missing or does not parse becomes 0.
        const int offset = s.rsiRoc ? 0 : 8;
        for (int k = 0; k < 2 * nvars; ++k)
            limits.push_back(base::parseNumberText(d.bounds.value(offset + k)).value_or(0));
    }
    // The list alternates min and max: "5,30,50,80" gives variable 0 the range 5 to 30 and
    // variable 1 the range 50 to 80.
    for (int j = 0; j < nvars; ++j) {
        s.lower[static_cast<std::size_t>(j)] = limits[static_cast<std::size_t>(2 * j)];
        s.upper[static_cast<std::size_t>(j)] = limits[static_cast<std::size_t>(2 * j + 1)];
    }
    request.programDir = state.programDir;
    // The uniform source captures random by reference; random is local here and outlives the
    // Optimise call.
    optimiser::UniformRandom random(static_cast<std::uint64_t>(seed));
    request.uniform = [&random] { return random(); };
    request.listLine = [](const QString& line) { out(line); };

    out("Titolo: " + security->name + " (" + security->group + ")   Sistema: " +
        (s.rsiRoc ? "RSI/ROC" : "due Medie Mobili") + "   Seme: " + QString::number(seed));
    const auto run = optimiser::Optimise(*state.dataDb, request);
    if (!run) return fail(QString::fromStdString(run.error().message));
    // Warnings go to stderr and do not stop the run.
    for (const QString& w : run->warnings) std::fputs(("kalviren-cli: attenzione: " + w + "\n").toUtf8().constData(), stderr);

    out("");
    out("Miglior individuo: " + paramsText(run->best));
    // Starts from the run's simulation settings and adds the security's fixed and percentage
    // commissions for entry and exit, for the two re-simulations.
    optimiser::SimulationOptions options = s.simulation;
    options.commissions = {security->TSCommissInFisse, security->TSCommissInPerc, security->TSCommissOutFisse,
                           security->TSCommissOutPerc};
    // The in-sample quotes span run->firstDay to run->lastDay, the window the run actually used.
    const auto inSample = optimiser::loadCloses(*state.dataDb, *rn, run->firstDay, run->lastDay);
    if (!inSample) return fail(QString::fromStdString(inSample.error().message));
    printResult("Nel periodo ottimizzato", *inSample, run->best, options);
    // Out of sample: the values after the optimisation window, the indicators starting afresh there
    // as they do at the window's first day.
    const auto outOfSample =
        optimiser::loadCloses(*state.dataDb, *rn, run->lastDay + 1, std::numeric_limits<std::int64_t>::max());
    if (!outOfSample) return fail(QString::fromStdString(outOfSample.error().message));
    printResult("Fuori campione, dopo la Data Finale", *outOfSample, run->best, options);
    out("Righe memorizzate nei risultati: " + QString::number(run->storedRows));
    // An empty log path is reported as a missing LogGenetico folder.
    out("Log: " + (run->logPath.isEmpty() ? QString("nessuno (cartella LogGenetico mancante)") : run->logPath));
    return 0;
}

}  // namespace kalviren::cli
