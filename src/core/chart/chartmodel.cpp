#include "chart/chartmodel.h"

#include "base/textfile.h"
#include "store/parametermodels.h"
#include "store/securityparams.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>

namespace kalviren::chart {

namespace {

constexpr int kModelLines = 21;
constexpr std::int64_t kWhite = 0xFFFFFF;

// The switch of each line that holds one (lines 1 to 3 and 11 hold other values).
using SwitchField = bool DisplaySwitches::*;
// Pairs a 1-based line number with the DisplaySwitches member it sets, so parsing and writing walk
// one shared table.
struct SwitchLine {
    int line;  // 1-based
    SwitchField field;
};
constexpr std::array<SwitchLine, 17> kSwitchLines = {{
    {4, &DisplaySwitches::entita},
    {5, &DisplaySwitches::perforazione},
    {6, &DisplaySwitches::slTpOn},
    {7, &DisplaySwitches::tsPrimario},
    {8, &DisplaySwitches::tsSecondario},
    {9, &DisplaySwitches::equityLine},
    {10, &DisplaySwitches::bollinger},
    {12, &DisplaySwitches::griglia},
    {13, &DisplaySwitches::operazioni},
    {14, &DisplaySwitches::slTpOff},
    {15, &DisplaySwitches::slTpEstese},
    {16, &DisplaySwitches::equityLongShort},
    {17, &DisplaySwitches::indicatoreBarre},
    {18, &DisplaySwitches::fibRitracciamenti},
    {19, &DisplaySwitches::fibFan},
    {20, &DisplaySwitches::fibFanIncrociati},
    {21, &DisplaySwitches::sar},
}};

constexpr int kViewModeLine = 3;
constexpr int kBackgroundLine = 11;

// A trimmed line read as a number with "." as the decimal separator.
std::optional<double> number(const QString& line) {
    bool ok = false;
    const double v = line.trimmed().toDouble(&ok);
    // Non-finite results are refused as well, so the rounding and range checks below only see
    // finite values.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Keeps a component in 0..255 so that it cannot spill into the next component's place in the
// packed number: 300 becomes 255, −5 becomes 0.
int clampComponent(std::int16_t c) { return std::clamp<int>(c, 0, 255); }

ChartModel parseLines(const QStringList& lines) {
    // Line n of a file that ended early reads as the last line it had; an empty file as empty lines.
    const auto line = [&lines](int n) -> QString {
        if (lines.isEmpty()) return {};
        // Example: with 14 lines, line(20) is lines[13], the 14th line, while line(3) is lines[2].
        return lines[std::min<qsizetype>(n, lines.size()) - 1];
    };
    ChartModel m;
    m.period = line(1).trimmed();
    m.chartType = line(2).trimmed();
    if (const auto v = number(line(kViewModeLine))) {
        // Rounded to the nearest integer, so 0.6 reads as 1. A 2 or −1 leaves viewMode unset.
        const double mode = std::nearbyint(*v);
        if (mode == 0 || mode == 1) m.viewMode = static_cast<int>(mode);
    }
    // A number that is no colour (negative or above white) leaves the swatch as it is, like text.
    if (const auto v = number(line(kBackgroundLine))) {
        const double n = std::nearbyint(*v);
        // Example: 255.4 rounds to 255, which is pure red. 16777216 is above white and leaves the
        // background unset.
        if (n >= 0 && n <= static_cast<double>(kWhite)) m.background = colourFromNumber(static_cast<std::int64_t>(n));
    }
    // Anything other than a trimmed "1" turns the switch off, including "0", "true" and an empty
    // line.
    for (const SwitchLine& s : kSwitchLines) m.switches.*s.field = line(s.line).trimmed() == u"1";
    // The alarm marks came after the 21 lines: only a model that has line 22 turns them on, so a
    // model of 21 lines does not repeat its last line into them.
    m.switches.allarmi = lines.size() >= kModelLines + 1 && lines[kModelLines].trimmed() == u"1";
    return m;
}

}  // namespace

std::int64_t colourNumber(app::Rgb colour) {
    return clampComponent(colour.r) + 256 * clampComponent(colour.g) + 65'536 * std::int64_t{clampComponent(colour.b)};
}

app::Rgb colourFromNumber(std::int64_t number) {
    const std::int64_t n = std::clamp<std::int64_t>(number, 0, kWhite);
    return app::Rgb{static_cast<std::int16_t>(n % 256), static_cast<std::int16_t>(n / 256 % 256),
                    static_cast<std::int16_t>(n / 65'536)};
}

ChartModel parseChartModel(const QString& text) { return parseLines(base::splitLines(text)); }

QString chartModelText(const ChartModel& model) {
    QStringList lines(kModelLines);
    lines[0] = model.period.trimmed();
    lines[1] = model.chartType.trimmed();
    // A missing view mode is written as 1.
    lines[kViewModeLine - 1] = QString::number(model.viewMode.value_or(1));
    lines[kBackgroundLine - 1] = QString::number(colourNumber(model.background.value_or(app::Rgb{})));
    for (const SwitchLine& s : kSwitchLines) {
        lines[s.line - 1] = model.switches.*s.field ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (model.switches.allarmi) lines << QStringLiteral("1");  // a 22nd line only when on
    QString text;
    // Every line, the last one included, ends with CR LF.
    for (const QString& l : lines) text += l + QStringLiteral("\r\n");
    return text;
}

Result<ChartModel> readChartModel(const QString& path) {
    const auto missing = [&path] {
        return makeError("File Modello mancante !!!   Operazione annullata.", path.toStdString());
    };
    // A path that is not a regular file and a failed read give the same error, with the path as
    // its context.
    if (!QFileInfo(path).isFile()) return missing();
    auto lines = base::readTextLines(path);
    if (!lines) return missing();
    // Once the lines are read, the result is always a model: parseLines cannot fail, it only
    // leaves fields unset or switches off.
    return parseLines(*lines);
}

Result<void> writeChartModel(const QString& path, const ChartModel& model) {
    return base::writeFileAtomically(path, chartModelText(model).toUtf8());
}

Result<QString> checkedModelName(const QString& name) {
    const QString trimmed = name.trimmed();
    // The message quotes the name as given, untrimmed, and the error carries the models folder as
    // its place.
    const auto refused = [&name](const char* why) {
        return makeError(("Il nome del Modello \"" + name + "\" non è valido: " + QString::fromUtf8(why)).toStdString(),
                         kModelsFolder);
    };
    if (trimmed.isEmpty()) return refused("scrivere un nome.");
    // Tested after trimming, so " .. " is refused too.
    if (trimmed == u"." || trimmed == u"..")
        return refused("scrivere un semplice nome di file, senza cartelle.");
    for (const QChar c : trimmed) {
        // Characters below 0x20 (tab, newline and the other controls) and the separators and
        // wildcards listed are refused, so the name cannot become a path.
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            return refused("un Modello si salva nella cartella Modelli con un semplice nome di file, senza "
                           "cartelle né i caratteri \\ / : * ? \" < > |.");
    }
    return trimmed;
}

// The folder and the file are found whatever their case on disk, so that a model listed from
// "b.MGR" opens; a new model gets the spelling "Modelli/name.mgr".
Result<QString> chartModelPath(const QString& programDir, const QString& name) {
    const Result<QString> checked = checkedModelName(name);
    if (!checked) return checked.error();
    return base::findFileNoCase(store::modelsFolder(programDir), *checked + QLatin1String(kModelExtension));
}

Result<QString> saveChartModel(const QString& programDir, const QString& chosenPath, const ChartModel& model) {
    // cleanPath resolves "." and ".." parts, so "Modelli/../x.mgr" is judged by its real parent
    // folder.
    const QFileInfo chosen(QDir::cleanPath(chosenPath));
    const QFileInfo folder(store::modelsFolder(programDir));
    const auto sameFolder = [](const QFileInfo& a, const QFileInfo& b) {
        const QString ca = a.canonicalFilePath(), cb = b.canonicalFilePath();
        // Canonical paths resolve links but are empty for paths that do not exist. In that case
        // the cleaned absolute paths are compared as text instead.
        return !ca.isEmpty() && !cb.isEmpty() ? ca == cb : QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
    };
    // Only the parent folder of the chosen file is compared, so a file in a subfolder of the
    // models folder is refused.
    if (!sameFolder(QFileInfo(chosen.absolutePath()), folder)) {
        return makeError(("Un Modello del Grafico si salva nella cartella " +
                          QDir::toNativeSeparators(QDir::cleanPath(folder.absoluteFilePath())) + ": \"" +
                          QDir::toNativeSeparators(chosenPath) + "\" è fuori da quella cartella.")
                             .toStdString(),
                         kModelsFolder);
    }
    QString name = chosen.fileName();
    // The extension is removed whatever its case, and chop(4) drops exactly its four characters. A
    // name without it is kept whole, so "Breve" and "Breve.mgr" both save as Breve.
    if (name.endsWith(QLatin1String(kModelExtension), Qt::CaseInsensitive)) name.chop(4);
    const Result<QString> path = chartModelPath(programDir, name);
    if (!path) return path.error();
    if (auto written = writeChartModel(*path, model); !written) return written.error();
    // The name is taken from the path actually written, so an existing file found under another
    // case keeps that spelling, without its last suffix.
    return QFileInfo(*path).completeBaseName();
}

QStringList listChartModels(const QString& programDir) { return store::chartModelNames(programDir); }

int defaultModelEntry(const QStringList& entries, const QString& aux1) {
    // Only the blank tests trim. The comparison takes the first kChartModelLength characters of
    // each side as they stand, spaces included.
    if (aux1.trimmed().isEmpty()) return -1;
    const QString wanted = aux1.left(store::kChartModelLength);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Blank entries are skipped, so they can never be chosen.
        if (entries[i].trimmed().isEmpty()) continue;
        if (entries[i].left(store::kChartModelLength) == wanted) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kalviren::chart
