#include "acquisition/asciiimport.h"

#include "base/dates.h"
#include "base/failuretext.h"
#include "base/texthelpers.h"
#include "base/textfile.h"
#include "store/securities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

namespace kalviren::acquisition {

namespace {

constexpr char kImportedGroup[] = "Titoli Importati";
constexpr char kDefaultChartModel[] = "Analisi Candlestick 6 Mesi";

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }
std::string at(const QString& path, int line) { return native(path) + ", riga " + std::to_string(line); }

// A price or volume field: empty is 0 (a missing value the fill rules take care of); a text that is
// not a number, or one no float holds, is the reason the line is skipped.
struct Number {
    float value = 0;
    QString problem;
};

Number readNumber(const QString& field, const QString& name) {
    const QString t = field.trimmed();
    if (t.isEmpty()) return {};
    const std::optional<double> v = base::parseNumberText(t);
    if (!v) return {0, QStringLiteral("%1 \"%2\" non è un numero").arg(name, t)};
    if (std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max()))
        return {0, QStringLiteral("%1 \"%2\" è fuori dai limiti").arg(name, t)};
    return {static_cast<float>(*v), {}};
}

qsizetype fieldCount(const QString& line, QChar delimiter) { return line.count(delimiter) + 1; }

}  // namespace

Result<AsciiFileRead> readAsciiFile(const QString& path, const AsciiModel& m) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return makeError("Impossibile leggere il file " + native(path) + ": " + fileFailureText(f.error(), f.errorString()),
                         native(path));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return makeError("Impossibile leggere il file " + native(path) + ": " + fileFailureText(f.error(), f.errorString()),
                         native(path));
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        const int line = static_cast<int>(QByteArrayView(bytes).first(nul).count('\n')) + 1;
        return makeError("Il file " + native(path) + " non è un file di testo: contiene un byte nullo alla riga " +
                             std::to_string(line),
                         at(path, line));
    }
    const bool endsWithLineEnd = bytes.endsWith('\n') || bytes.endsWith('\r');
    const QStringList lines = base::splitLines(base::decodeText(bytes));

    const int cTicker = m.columnOf(AsciiField::Ticker), cDate = m.columnOf(AsciiField::Data),
              cOpen = m.columnOf(AsciiField::Apertura), cHigh = m.columnOf(AsciiField::Massimo),
              cLow = m.columnOf(AsciiField::Minimo), cClose = m.columnOf(AsciiField::Chiusura),
              cVolume = m.columnOf(AsciiField::Volume), cName = m.columnOf(AsciiField::Descrizione);
    const QString fromName = QFileInfo(path).completeBaseName().trimmed();
    const QString layoutText = asciiDateLayouts()[m.dateLayout];

    AsciiFileRead out;
    out.rows.reserve(static_cast<std::size_t>(lines.size()));
    QString previousTicker;
    float previousLineClose = 0;
    qsizetype previousFields = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& text = lines[i];
        const int lineNo = static_cast<int>(i) + 1;
        const bool last = i + 1 == lines.size();
        if (text.trimmed().isEmpty()) continue;
        const auto field = [&](int column) { return column > 0 ? base::GetField(text, column, m.delimiter) : QString(); };
        const auto truncated = [&](const QString& why) {
            return makeError("Il file " + native(path) + " è troncato alla riga " + std::to_string(lineNo) +
                                 ": l'ultima riga non ha il suo fine riga e " + why.toStdString() +
                                 "; il file non è stato importato",
                             at(path, lineNo));
        };
        const qsizetype fields = fieldCount(text, m.delimiter);
        if (last && !endsWithLineEnd && previousFields > 0 && fields < previousFields)
            return truncated(QStringLiteral("ha %1 campi invece di %2").arg(fields).arg(previousFields));
        previousFields = fields;

        const QString tickerField = field(cTicker).trimmed();
        const QString ticker = m.tickerFromFileName || tickerField.isEmpty() ? fromName : tickerField;
        const float previousClose = ticker == previousTicker ? previousLineClose : 0.0f;
        previousTicker = ticker;
        previousLineClose = 0;
        if (ticker.toLower() == QLatin1String("<ticker>")) continue;  // a header line of tokens

        const auto skip = [&](const QString& reason) -> std::optional<Error> {
            if (last && !endsWithLineEnd) return truncated(reason);
            out.skipped.push_back({lineNo, reason});
            return std::nullopt;
        };
        Number open = readNumber(field(cOpen), "l'apertura"), high = readNumber(field(cHigh), "il massimo"),
               low = readNumber(field(cLow), "il minimo"), close = readNumber(field(cClose), "la chiusura"),
               volume = readNumber(field(cVolume), "il volume");
        QString problem;
        for (const Number* n : {&open, &high, &low, &close, &volume})
            if (problem.isEmpty()) problem = n->problem;
        if (!problem.isEmpty()) {
            if (auto e = skip(problem)) return *e;
            continue;
        }
        const float change =
            close.value != 0.0f && previousClose != 0.0f ? store::Differenza(close.value, previousClose) : 0.0f;
        // Missing prices: the open from the close, the low, the high or the previous close, the first
        // that is there; then a missing low, high or close is the open.
        if (open.value == 0.0f) {
            for (float v : {close.value, low.value, high.value, previousClose})
                if (v != 0.0f) {
                    open.value = v;
                    break;
                }
        }
        for (Number* n : {&low, &high, &close})
            if (n->value == 0.0f) n->value = open.value;
        previousLineClose = close.value;

        const QString dateText = field(cDate).trimmed();
        const std::optional<QDate> date = readLayoutDate(dateText, m.dateLayout);
        QString reason;
        if (!date)
            reason = dateText.isEmpty() ? QStringLiteral("manca la data")
                                        : QStringLiteral("la data \"%1\" non si legge col Formato Data \"%2\"")
                                              .arg(dateText, layoutText);
        else if (close.value == 0.0f)
            reason = QStringLiteral("mancano la chiusura e gli altri prezzi");
        else if (ticker.isEmpty())
            reason = QStringLiteral("manca il ticker");
        if (!reason.isEmpty()) {
            if (auto e = skip(reason)) return *e;
            continue;
        }
        out.rows.push_back({lineNo, ticker, field(cName).trimmed(),
                            {base::toDaySerial(*date), open.value, high.value, low.value, close.value, volume.value,
                             change}});
    }
    return out;
}

void AsciiImportSummary::add(const AsciiImportSummary& o) {
    files += o.files;
    filesFailed += o.filesFailed;
    securitiesCreated += o.securitiesCreated;
    securitiesUpdated += o.securitiesUpdated;
    rowsWritten += o.rowsWritten;
    linesSkipped += o.linesSkipped;
    failures.insert(failures.end(), o.failures.begin(), o.failures.end());
    skipped.insert(skipped.end(), o.skipped.begin(), o.skipped.end());
    emptyFiles.insert(emptyFiles.end(), o.emptyFiles.begin(), o.emptyFiles.end());
}

QString emptyFileWarning(const QString& path) {
    return "Attenzione, errore nel file: " + QDir::toNativeSeparators(path) +
           " nessun Titolo è stato aggiornato !!!\n"
           "Assicurarsi che il file sia del formato corretto e che contenga dati validi.\n"
           "Utilizzare il programma Blocco Note di Windows per aprirlo e verificare la corretta formattazione delle righe ...";
}

QStringList AsciiImportSummary::reportLines(std::size_t shown) const {
    QStringList lines{QStringLiteral("File importati: %1").arg(files)};
    const auto item = [](const AsciiSkipped& s) {
        return "  " + QString::fromStdString(s.where) + ": " + QString::fromStdString(s.reason);
    };
    if (filesFailed > 0) {
        lines << QStringLiteral("File non importati: %1").arg(filesFailed);
        for (const AsciiSkipped& s : failures) lines << "  " + QString::fromStdString(s.reason);
    }
    lines << QStringLiteral("Titoli creati: %1").arg(securitiesCreated)
          << QStringLiteral("Titoli aggiornati: %1").arg(securitiesUpdated)
          << QStringLiteral("Righe scritte: %1").arg(rowsWritten)
          << QStringLiteral("Righe saltate: %1").arg(linesSkipped);
    for (std::size_t i = 0; i < skipped.size() && i < shown; ++i) lines << item(skipped[i]);
    if (skipped.size() > shown) lines << QStringLiteral("  ... e altre %1").arg(skipped.size() - shown);
    for (const QString& path : emptyFiles) lines << emptyFileWarning(path).section('\n', 0, 0);
    return lines;
}

AsciiImportSummary importAsciiFile(store::Database& db, const QString& path, const AsciiModel& m,
                                   const AsciiCallbacks& cb) {
    AsciiImportSummary summary;
    const auto refuse = [&](const Error& e) {
        ++summary.filesFailed;
        std::string reason = e.message;
        if (reason.find(native(path)) == std::string::npos)
            reason = "Il file " + native(path) + " non è stato importato, nulla è stato scritto: " + reason;
        summary.failures.push_back({e.where.empty() ? native(path) : e.where, reason});
        return summary;
    };
    if (cb.status) cb.status("Importazione da File ASCII in corso.  File: " + QFileInfo(path).fileName());
    auto read = readAsciiFile(path, m);
    if (!read) return refuse(read.error());

    struct Missing {
        int first = 0;
        int last = 0;
        int count = 0;
    };
    QHash<QString, Missing> missing;  // tickers not in the archive, when they are not to be created
    QStringList missingOrder;
    int created = 0;
    QSet<std::int32_t> updated;
    std::int64_t written = 0;
    auto done = store::inTransaction(db, native(path), [&]() -> Result<void> {
        store::ValueWriter writer(db);
        QHash<QString, std::int32_t> known;  // upper-case ticker -> RN (0: not in the archive)
        QSet<std::int32_t> createdHere;
        QString shownTicker;
        for (const AsciiRow& row : read->rows) {
            const QString key = row.ticker.toUpper();
            auto it = known.find(key);
            if (it == known.end()) {
                auto found = store::findSecurityByTicker(db, m.tickerField, row.ticker);
                if (!found) return found.error();
                it = known.insert(key, *found);
            }
            if (*it == 0) {
                if (!m.create) {
                    Missing& miss = missing[key];
                    if (miss.count++ == 0) {
                        miss.first = row.line;
                        missingOrder << key;
                    }
                    miss.last = row.line;
                    continue;
                }
                const QString nome = row.description.isEmpty() ? row.ticker : row.description;
                auto made = store::CreateSecurity(db, {nome, "TITOLO", kImportedGroup, m.tickerField, row.ticker,
                                                       kDefaultChartModel});
                if (!made) return makeError("il Titolo " + row.ticker.toStdString() + " non è stato creato: " +
                                                made.error().message,
                                            at(path, row.line));
                *it = *made;
                createdHere.insert(*made);
                ++created;
            }
            if (cb.status && shownTicker != key) {
                shownTicker = key;
                cb.status("Importazione da File ASCII in corso.  Titolo: " + row.ticker);
            }
            auto merged = writer.merge(*it, row.values, row.values.differenza != 0.0f);
            if (!merged) {
                Error e = merged.error();
                e.where = at(path, row.line);
                return e;
            }
            ++written;
            if (!createdHere.contains(*it)) updated.insert(*it);
        }
        return {};
    });
    if (!done) return refuse(done.error());

    ++summary.files;
    summary.securitiesCreated = created;
    summary.securitiesUpdated = static_cast<int>(updated.size());
    summary.rowsWritten = written;
    for (const SkippedLine& s : read->skipped) summary.skipped.push_back({at(path, s.line), s.reason.toStdString()});
    summary.linesSkipped = static_cast<std::int64_t>(read->skipped.size());
    const QString field = "Ticker" + QString::number(m.tickerField);
    for (const QString& key : missingOrder) {
        const Missing& miss = missing[key];
        const std::string where = miss.count == 1 ? at(path, miss.first)
                                                  : native(path) + ", righe da " + std::to_string(miss.first) +
                                                        " a " + std::to_string(miss.last);
        summary.skipped.push_back({where, QStringLiteral("nessun Titolo ha %1 \"%2\" e la creazione dei Titoli non è "
                                                         "attiva (%3 righe)")
                                              .arg(field, key)
                                              .arg(miss.count)
                                              .toStdString()});
        summary.linesSkipped += miss.count;
    }
    if (written == 0) summary.emptyFiles.push_back(path);
    return summary;
}

AsciiImportSummary importAsciiFiles(store::Database& db, const QStringList& paths, const AsciiModel& model,
                                    const AsciiCallbacks& callbacks) {
    AsciiImportSummary total;
    for (const QString& path : paths) total.add(importAsciiFile(db, path, model, callbacks));
    return total;
}

}  // namespace kalviren::acquisition
