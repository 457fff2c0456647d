/*
 * Reads and writes the program-folder text files of the parameters window and the ticker dialog. A
 * model's line order comes from modelFields, which takes the numeric rows of the parameter table
 * whose section belongs to that model and sorts them by place. parameterModelFields builds that
 * list once per model, and both save and load walk it, so line i of a file always meets the same
 * field. A ticker list line is read as a 25-column name followed by the quote code.
 */
#include "store/parametermodels.h"

#include "base/textfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kalviren::store {

namespace {

// Switches and texts are left out even inside a model's sections, so they never get a line. For
// example, the primary-system model takes PrimaryRsiRoc places 1 to 4, then PrimaryAverages places
// 5 and 6, giving six lines. stable_sort keeps table order among rows with equal places.
std::vector<std::string_view> modelFields(ParameterModel kind) {
    std::vector<const ParameterField*> rows;
    for (const ParameterField& f : parameterFields())
        if (f.isNumber() && parameterModelOf(f.group) == kind) rows.push_back(&f);
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->place < b->place; });
    std::vector<std::string_view> names;
    for (const ParameterField* f : rows) names.push_back(f->column);
    return names;
}

constexpr int kTickerNameColumns = 25;

}  // namespace

// The function-local statics are built on the first call, so the returned span stays valid for the
// rest of the program.
std::span<const std::string_view> parameterModelFields(ParameterModel kind) {
    static const std::vector<std::string_view> indicators = modelFields(ParameterModel::Indicators);
    static const std::vector<std::string_view> primarySystem = modelFields(ParameterModel::PrimarySystem);
    return kind == ParameterModel::Indicators ? indicators : primarySystem;
}

QString parameterModelExtension(ParameterModel kind) {
    return kind == ParameterModel::Indicators ? QStringLiteral("mpi") : QStringLiteral("mpt");
}

Result<void> saveParameterModel(const QString& path, ParameterModel kind, const SecurityParameters& params) {
    QByteArray bytes;
    for (std::string_view field : parameterModelFields(kind)) {
        const auto text = parameterText(params, field);
        // A field with no text is written as "0", so it still takes its line and the lines after
        // it do not shift up a place.
        bytes += text ? text->toLatin1() : QByteArray("0");
        bytes += "\r\n";
    }
    return base::writeFileAtomically(path, bytes);
}

Result<ParameterModelLoad> loadParameterModel(const QString& path, ParameterModel kind, SecurityParameters& params) {
    auto lines = base::readTextLines(path);
    if (!lines) return lines.error();
    const auto fields = parameterModelFields(kind);
    const QString fileName = QFileInfo(path).fileName();
    ParameterModelLoad load;
    const auto count = std::min<std::size_t>(fields.size(), static_cast<std::size_t>(lines->size()));
    for (std::size_t i = 0; i < count; ++i) {
        const QString& line = (*lines)[static_cast<qsizetype>(i)];
        const std::string field(fields[i]);
        if (setParameterFromText(params, fields[i], line)) {
            load.filled.push_back(field);
        } else {
            // Lines are numbered from 1 in the message, so i == 2 reads "riga 3".
            load.warnings.push_back(fileName.toStdString() + ", riga " + std::to_string(i + 1) + ": \"" +
                                    line.trimmed().toStdString() + "\" non è un valore numerico valido per " +
                                    field + ", lasciato invariato.");
        }
    }
    return load;
}

// An exact "Modelli" folder wins. Otherwise the first folder whose name matches without regard to
// case is used. When there is none, the exact spelling is still returned, so a caller sees it as
// missing. An empty programDir gives the relative "Modelli/".
QString modelsFolder(const QString& programDir) {
    QString base = programDir;
    if (!base.isEmpty() && !base.endsWith('/')) base += '/';
    const QString name = QStringLiteral("Modelli");
    if (!QFileInfo(base + name).isDir()) {
        for (const QString& e : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (e.compare(name, Qt::CaseInsensitive) == 0) return base + e + "/";
        }
    }
    return base + name + "/";
}

QStringList chartModelNames(const QString& programDir) {
    QDir dir(modelsFolder(programDir));
    if (!dir.exists()) return {};
    QStringList names;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Readable)) {
        if (f.suffix().compare("mgr", Qt::CaseInsensitive) != 0) continue;
        const QString name = f.completeBaseName().trimmed();
        if (!name.isEmpty()) names << name;  // the lists that show models have their own blank entry
    }
    // Names that compare equal without regard to case fall back to a plain comparison, so "abc"
    // and "ABC" always come out in the same order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

Result<QStringList> readTickerList(const QString& path) {
    auto lines = base::readTextLines(path);
    if (!lines) return lines.error();
    QStringList list;
    for (const QString& line : *lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) list << t;
    }
    return list;
}

int findTickerLine(const QStringList& lines, const QString& text, int from) {
    // A negative `from` starts at the first line; a `from` past the end finds nothing and returns
    // -1.
    for (qsizetype i = std::max(from, 0); i < lines.size(); ++i) {
        if (lines[i].left(kTickerNameColumns).contains(text, Qt::CaseInsensitive)) return static_cast<int>(i);
    }
    return -1;
}

// A line no longer than 25 characters has no code and gives an empty string.
QString tickerCodeOfLine(const QString& line) { return line.mid(kTickerNameColumns).trimmed(); }

}  // namespace kalviren::store
