/*
 * Runs the "indicators" command. runIndicators parses the options and builds a new security's
 * parameters, then applies each --set in command-line order. Only after that does readBars check
 * and load the CSV. render then computes the series and runIndicators writes them to stdout in one
 * write. render runs the chart once for the primary system with every overlay on, then once per
 * oscillator with only its secondary system, and those oscillator runs share one Workspace. A bad
 * --set therefore fails before the file is opened. Every error leaves through fail with exit 1.
 */
#include "indicators.h"

#include "analysis/chartseries.h"
#include "analysis/registry.h"
#include "analysis/tradingsystems.h"
#include "base/dates.h"
#include "base/failuretext.h"
#include "base/result.h"
#include "store/parametertable.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kalviren::cli {

namespace {

using analysis::AnalysisParams;
using analysis::Bar;

// Printed to stdout with exit 0 by --help, wherever that option appears on the command line.
const char kUsage[] =
    "Uso: kalviren-cli indicators --bars FILE [--set Campo=Valore]... [--tipo-ts RSIROC|MEDIE]\n"
    "                             [--equity-cumulativa]\n"
    "\n"
    "Calcola gli indicatori e i trading system sulle barre del file e stampa una riga CSV per barra:\n"
    "ogni oscillatore con la sua media, le medie mobili, le Bollinger Bands, il Parabolic SAR, i\n"
    "segnali del TS Primario e del TS Secondario di ogni oscillatore (-1 nel periodo di avvio,\n"
    "altrimenti 0 nessuno, 1 acquisto, 2 vendita) e la Equity Line del TS Primario.\n"
    "\n"
    "  --bars FILE          CSV con intestazione Data,Apertura,Massimo,Minimo,Chiusura,Volume,\n"
    "                       date gg/mm/aaaa dalla più vecchia, decimali col punto\n"
    "  --set Campo=Valore   un parametro del titolo col nome del campo (GGBaseRSI=14,\n"
    "                       NSTDDEVBollinger=2, TSCommissInPerc=0.19, ...); gli altri prendono i\n"
    "                       valori di un titolo nuovo, con TS Primario e TS Secondario attivi\n"
    "  --tipo-ts RSIROC     TS Primario combinato RSI e ROC (come --set TipoTSPr=-1)\n"
    "  --tipo-ts MEDIE      TS Primario sull'incrocio di due medie mobili (come --set TipoTSPr=0)\n"
    "  --equity-cumulativa  Equity Line cumulativa (altrimenti in punti)\n";

// The order must match the appends in render. After Data and Chiusura come an indicator and
// average pair per oscillator, then the seven overlay series, the primary code, one secondary code
// per oscillator, and Equity. The eight pairs named here match only while analysis::oscillators()
// yields those eight in this order.
const char kHeader[] =
    "Data,Chiusura,RSI,MediaRSI,ROC,MediaROC,MACD,MediaMACD,PistaCiclica,MediaPistaCiclica,Stocastico,"
    "MediaStocastico,OBV,MediaOBV,Volatilita,MediaVolatilita,ADX,MediaADX,MM1,MM2,MM3,MediaVolume,"
    "BollingerSup,BollingerInf,SAR,TSPr,TSSecRSI,TSSecROC,TSSecMACD,TSSecPistaCiclica,TSSecStocastico,"
    "TSSecOBV,TSSecVolatilita,TSSecADX,Equity\n";

// Index 0 is the date and indexes 1 to 5 are the numeric fields, stored in value[f - 1]. The same
// names label the per-field error messages.
const char* const kColumns[] = {"Data", "Apertura", "Massimo", "Minimo", "Chiusura", "Volume"};

// Returns 1 so that callers can write "return fail(...)" as their exit status.
int fail(const std::string& text) {
    std::fprintf(stderr, "kalviren-cli: %s\n", text.c_str());
    return 1;
}

// The text is wrapped as it is; quotes inside it are not escaped.
std::string quoted(const QByteArray& text) {
    std::string q(1, '"');
    q.append(text.constData(), static_cast<std::size_t>(text.size()));
    q += '"';
    return q;
}

// A finite decimal number with "." as separator and nothing else around it but blanks.
std::optional<double> readNumber(QByteArray text) {
    // Blanks are trimmed and one leading '+' is skipped, because from_chars does not take a '+'. "
    // +1.5 " reads as 1.5. "1,5" stops at the comma, so end != last and it is rejected. "inf" and
    // "nan" parse but fail isfinite. An empty text, or "+" alone, fails on first == last.
    text = text.trimmed();
    const char* first = text.constData();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last || !std::isfinite(value)) return std::nullopt;
    return value;
}


// ---- The file of bars ------------------------------------------------------------------------

Result<std::vector<Bar>> readBars(const QString& path) {
    const std::string name = path.toStdString();
    QFile file(path);
    // A folder is rejected before opening, with the system text for EISDIR.
    if (QFileInfo(path).isDir()) return makeError("non riesco ad aprire il file " + name + ": " + systemFailureText(EISDIR));
    if (!file.open(QIODevice::ReadOnly))
        return makeError("non riesco ad aprire il file " + name + ": " + fileFailureText(file.error(), file.errorString()));
    QByteArray content = file.readAll();
    // A UTF-8 byte order mark is dropped so that the first header field compares equal to "Data".
    if (content.startsWith("\xEF\xBB\xBF")) content.remove(0, 3);

    // lineNumber counts every physical line, blank ones included, so each message names the real
    // line in the file.
    const auto at = [&name](int line) { return name + ", riga " + std::to_string(line) + ": "; };
    std::vector<Bar> bars;
    bool header = false;
    int lineNumber = 0;
    QDate previous;
    // CRLF files work because the '\r' is chopped. Blank lines are skipped anywhere, even before
    // the header.
    for (QByteArray line : content.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        const QList<QByteArray> fields = line.split(',');
        // The first non-blank line must be the header: six fields, compared after trimming and
        // ignoring case, so " data,APERTURA,..." matches.
        if (!header) {
            bool matches = fields.size() == 6;
            for (qsizetype f = 0; matches && f < 6; ++f)
                matches = fields[f].trimmed().compare(kColumns[f], Qt::CaseInsensitive) == 0;
            if (!matches)
                return makeError(at(lineNumber) + "intestazione attesa Data,Apertura,Massimo,Minimo,Chiusura,Volume");
            header = true;
            continue;
        }
        // A decimal comma such as 1,5 splits into an extra field and is rejected here.
        if (fields.size() != 6)
            return makeError(at(lineNumber) + "attesi 6 campi, trovati " + std::to_string(fields.size()));
        const QByteArray dateText = fields[0].trimmed();
        const std::optional<QDate> read = base::readDayFirstDate(QString::fromLatin1(dateText));
        if (!read) return makeError(at(lineNumber) + "data non valida " + quoted(dateText) + " (attesa gg/mm/aaaa)");
        const QDate date = *read;
        // Dates must strictly increase, so a repeated date is rejected as well as an older one.
        if (previous.isValid() && date <= previous)
            return makeError(at(lineNumber) + "la data " + dateText.toStdString() +
                             " non segue quella della riga precedente (le date vanno dalla più vecchia)");
        previous = date;
        float value[5] = {};
        for (int f = 1; f < 6; ++f) {
            const std::optional<double> v = readNumber(fields[f]);
            if (!v) return makeError(at(lineNumber) + kColumns[f] + " non è un numero: " + quoted(fields[f].trimmed()));
            // A number that reads but that a price field cannot hold is out of range, not "not a number".
            if (std::fabs(*v) > std::numeric_limits<float>::max())
                return makeError(at(lineNumber) + kColumns[f] + " è fuori scala (il massimo è circa 3,4e38): " +
                                 quoted(fields[f].trimmed()));
            // The range was checked above; the narrowing can still round away digits beyond float
            // precision.
            value[f - 1] = static_cast<float>(*v);
        }
        Bar b;
        // The date is stored as the day serial from base::toDaySerial, narrowed to 32 bits.
        b.data = static_cast<std::int32_t>(base::toDaySerial(date));
        b.apertura = value[0];
        b.massimo = value[1];
        b.minimo = value[2];
        b.chiusura = value[3];
        b.volume = value[4];
        // Only Massimo is checked against Minimo; Apertura and Chiusura may lie outside them.
        if (b.massimo < b.minimo)
            return makeError(at(lineNumber) + "il Massimo " + fields[2].trimmed().toStdString() + " è minore del Minimo " +
                             fields[3].trimmed().toStdString());
        bars.push_back(b);
    }
    // This fires only when the file has no non-blank line. A header with no data lines returns an
    // empty vector with no error.
    if (!header) return makeError(name + ": file vuoto, manca l'intestazione Data,Apertura,Massimo,Minimo,Chiusura,Volume");
    analysis::fillDifferenza(bars);
    return bars;
}

// ---- Parameters ------------------------------------------------------------------------------

// One stored field set by its name, as the parameter table spells it. Fields of the security that
// the engine does not read (the alarms, FlagTrading) are accepted and checked, and change nothing it computes.
Result<void> setField(AnalysisParams& p, const std::string& name, const QByteArray& text) {
    // The name is looked up exactly as passed; runIndicators has already trimmed it.
    const store::ParameterField* field = store::findParameterField(name);
    if (!field) return makeError("campo sconosciuto: " + name);
    if (field->kind() == store::ParameterKind::Text)
        return makeError("il campo " + name + " è un testo: --set vuole un campo numerico");
    const std::optional<double> value = readNumber(text);
    if (!value) return makeError("valore non numerico per il campo " + name + ": " + quoted(text.trimmed()));
    // When setParameterValue refuses the value, the message depends on the kind. Single gets "out
    // of range"; any other numeric kind gets the 16-bit integer range.
    if (store::setParameterValue(p, *field, *value)) return {};
    if (field->kind() == store::ParameterKind::Single)
        return makeError("valore fuori scala per il campo " + name + ": " + quoted(text.trimmed()));
    return makeError("il campo " + name + " vuole un numero intero tra -32768 e 32767: " + quoted(text.trimmed()));
}

// A new security's parameters with both systems on, then the assignments of the command line.
AnalysisParams newSecurityParams() {
    AnalysisParams p;
    // Only the SecurityParameters base is overwritten; the other AnalysisParams members keep their
    // defaults. The two switches are set before the --set assignments, so an assignment can still
    // change them.
    static_cast<store::SecurityParameters&>(p) = store::newSecurityParameters();
    p.AttivazioneTSPr = true;
    p.AttivazioneTSSec = true;
    return p;
}

// ---- Output ----------------------------------------------------------------------------------

void appendNumber(std::string& out, float value) {
    // -0.0f compares equal to 0.0f, so the assignment turns a negative zero into a plain zero.
    if (value == 0.0f) value = 0.0f;  // no "-0"
    char buffer[32];
    // Nine significant digits are enough to read any float back exactly. If the conversion fails,
    // nothing is appended and the field stays empty.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

void appendDate(std::string& out, std::int32_t serial) {
    out += base::dayText(serial).toStdString();
}

std::string render(const analysis::BarSeries& bars, const AnalysisParams& params) {
    const std::size_t k = bars.size();
    // The whole series counts as displayed, so every bar gets computed values.
    const std::size_t displayed = k;

    // The primary system alone, with every overlay as if its switch were on.
    AnalysisParams primary = params;
    primary.chart.tsPrimario = true;
    primary.chart.tsSecondario = false;
    primary.chart.bollingerBands = primary.chart.parabolicSAR = primary.chart.equityLine = true;
    primary.chart.equityLongShort = false;
    primary.AttivazioneMM1 = primary.AttivazioneMM2 = primary.AttivazioneMM3 = true;
    // This single run supplies the moving averages, volume average, Bollinger bands, SAR, primary
    // codes and equity for every line.
    const analysis::ChartSeries chart = analysis::computeChartSeries(bars, primary, displayed);

    // Each oscillator as the chart computes it when selected, with its secondary system alone.
    struct Selected {
        std::vector<float> indicator, average;
        std::vector<std::int32_t> codes;
        std::int32_t addend;
    };
    std::vector<Selected> selected;
    // One workspace serves every CalcIndicatore call in turn.
    analysis::Workspace ws;
    for (const analysis::OscillatorDef& def : analysis::oscillators()) {
        AnalysisParams p = params;
        p.chart.indicatore = def.listIndex;
        p.chart.tsPrimario = false;
        p.chart.tsSecondario = true;
        Selected s{std::vector<float>(k), std::vector<float>(k), std::vector<std::int32_t>(k, 0), def.buyAddend};
        analysis::CalcIndicatore(bars, p, displayed, s.codes, {s.indicator, s.average}, ws);
        selected.push_back(std::move(s));
    }

    std::string out = kHeader;
    // The reserve of about 400 bytes per line covers some 35 numeric columns.
    out.reserve(out.size() + k * 400);
    for (std::size_t t = 0; t < k; ++t) {
        appendDate(out, bars.data[t]);
        const auto number = [&out](float v) {
            out += ',';
            appendNumber(out, v);
        };
        number(bars.chiusura[t]);
        for (const Selected& s : selected) {
            number(s.indicator[t]);
            number(s.average[t]);
        }
        for (const auto* series : {&chart.mm1, &chart.mm2, &chart.mm3, &chart.mediaVolume, &chart.bollingerSuperiore,
                                   &chart.bollingerInferiore, &chart.sar})
            number((*series)[t]);
        // signalDigit turns a code and its addend into the -1/0/1/2 digit that the usage text
        // describes.
        out += ',' + std::to_string(analysis::signalDigit(chart.codes[t], analysis::kPrimaryAddend));
        for (const Selected& s : selected) out += ',' + std::to_string(analysis::signalDigit(s.codes[t], s.addend));
        out += ',';
        // A bar with no equity point leaves the last field empty but keeps its comma, so every
        // line has the same column count.
        if (chart.equity[t] != analysis::kNoPoint) appendNumber(out, chart.equity[t]);
        out += '\n';
    }
    return out;
}

}  // namespace

int runIndicators(const QStringList& args) {
    QString barsPath;
    bool cumulative = false;
    // Assignments are only collected here and applied after all options are parsed. A later --set
    // of the same field overrides an earlier one, and --tipo-ts takes its place in that order.
    std::vector<std::pair<std::string, QByteArray>> assignments;  // in command-line order
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Accepts "--opt=value" or "--opt value", and in the second form advances i past the
        // value. A trailing "--opt" yields an empty value, which each caller rejects. "--bars=" is
        // rejected the same way.
        const auto valueOf = [&](const QString& option, QString& value) {
            if (a.startsWith(option + '=')) {
                value = a.mid(option.size() + 1);
                return true;
            }
            if (a != option) return false;
            if (i + 1 >= args.size()) {
                value.clear();
                return true;
            }
            value = args[++i];
            return true;
        };
        QString value;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--equity-cumulativa") {
            cumulative = true;
        } else if (valueOf("--bars", value)) {
            if (value.isEmpty()) return fail("manca il file dopo --bars");
            barsPath = value;
        } else if (valueOf("--set", value)) {
            const qsizetype eq = value.indexOf('=');
            // eq is -1 when there is no '=', and 0 for an empty name such as "=5". "GGBaseRSI=14"
            // gives eq 9, name "GGBaseRSI" and text "14". Everything after the first '=' is the
            // value, so "A=B=C" fails later as non-numeric.
            if (eq <= 0) return fail("--set vuole Campo=Valore: \"" + value.toStdString() + "\"");
            assignments.emplace_back(value.left(eq).trimmed().toStdString(), value.mid(eq + 1).toUtf8());
        } else if (valueOf("--tipo-ts", value)) {
            if (value == "RSIROC")
                assignments.emplace_back("TipoTSPr", "-1");
            else if (value == "MEDIE")
                assignments.emplace_back("TipoTSPr", "0");
            else
                return fail("--tipo-ts vuole RSIROC o MEDIE: \"" + value.toStdString() + "\"");
        } else {
            return fail("opzione sconosciuta: " + a.toStdString() + " (kalviren-cli indicators --help)");
        }
    }
    // If --bars is given more than once, the last one wins.
    if (barsPath.isEmpty()) return fail("manca --bars FILE (kalviren-cli indicators --help)");

    AnalysisParams params = newSecurityParams();
    for (const auto& [name, text] : assignments)
        if (Result<void> set = setField(params, name, text); !set) return fail(set.error().message);
    // Set after the assignments, so the flag alone decides the equity mode whatever --set did.
    params.equityCumulativa = cumulative;

    Result<std::vector<Bar>> bars = readBars(barsPath);
    if (!bars) return fail(bars.error().message);
    const std::string text = render(analysis::BarSeries(*bars), params);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A failed flush, such as a full disk, becomes exit 1 even though the text was already handed
    // to stdio.
    return std::fflush(stdout) == 0 ? 0 : fail("non riesco a scrivere i risultati");
}

}  // namespace kalviren::cli
