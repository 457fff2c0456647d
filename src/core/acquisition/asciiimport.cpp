/*
 * Imports ASCII price files into the archive. readAsciiFile turns one file into rows: bytes become
 * lines, lines become fields, fields become numbers and a date, with missing prices filled and bad
 * lines set aside with a reason. importAsciiFile then resolves each run of rows with the same
 * ticker to a security, creating it when the model allows, and merges the rows inside one
 * transaction, so a failure leaves none of that file's rows. importAsciiFiles runs many files
 * inside one outer transaction and adds up their summaries.
 */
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

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace kalviren::acquisition {

namespace {

// The group given to securities this import creates.
constexpr char kImportedGroup[] = "Titoli Importati";
// The chart model given to securities this import creates.
constexpr char kDefaultChartModel[] = "Analisi Candlestick 6 Mesi";

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }
// The "file, riga N" location used in skipped entries and error locations.
std::string at(const QString& path, int line) { return native(path) + ", riga " + std::to_string(line); }

// A price or volume field: empty is 0 (a missing value the fill rules take care of); a text that is
// not a number, or one no float holds, is the reason the line is skipped.
struct Number {
    // value is 0 both for an empty field and when problem is set; only problem tells the two
    // apart.
    float value = 0;
    QString problem;
};

// Plain decimals ("12", "-0.5", "1234.5678") are read here without building a normalised copy;
// every other form goes through parseNumberText, which gives the same value for these.
std::optional<double> plainDecimal(QStringView t) {
    // Texts of 40 or more characters take the general path rather than overflowing the buffer.
    char buf[40];
    if (t.isEmpty() || t.size() >= static_cast<qsizetype>(sizeof buf)) return std::nullopt;
    qsizetype n = 0;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        // A minus sign is accepted only as the first character; a comma, a plus sign, spaces or an
        // exponent send the text to parseNumberText.
        if (!((u >= u'0' && u <= u'9') || u == u'.' || (u == u'-' && n == 0))) return std::nullopt;
        buf[n++] = static_cast<char>(u);
    }
    double v = 0;
    // The whole text must be consumed: "1.2.3" stops at the second dot, and "-" or "." alone fail,
    // so all three go to the general parser.
    const auto [end, ec] = std::from_chars(buf, buf + n, v);
    if (ec != std::errc() || end != buf + n) return std::nullopt;
    return v;
}

Number readNumber(QStringView field, const char* name) {
    const QStringView t = field.trimmed();
    if (t.isEmpty()) return {};
    std::optional<double> v = plainDecimal(t);
    if (!v) v = base::parseNumberText(t);
    if (!v) return {0, QStringLiteral("%1 \"%2\" non è un numero").arg(QLatin1String(name), t)};
    // Checked on the double before narrowing, so a value like 1e39 is reported as out of range
    // instead of becoming an infinite float.
    if (std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max()))
        return {0, QStringLiteral("%1 \"%2\" è fuori dai limiti").arg(QLatin1String(name), t)};
    return {static_cast<float>(*v), {}};
}

// The fields of one line, split once. Every double quote is dropped first (a quote never protects
// a delimiter), as GetField reads a line; fields beyond the 21st are counted but not kept.
class LineFields {
public:
    // When there are quotes, the views point into m_unquoted. They stay valid only until the next
    // split, which the import loop respects by splitting one line at a time.
    void split(QStringView line, QChar delimiter) {
        if (line.contains(u'"')) {
            m_unquoted = line.toString();
            m_unquoted.remove(u'"');
            line = m_unquoted;
        }
        m_count = 0;
        qsizetype start = 0;
        // Running to i == size closes the last field, so "a;;b" gives 3 fields, "a;" gives 2 with
        // an empty second, and a line with no delimiter gives 1.
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == delimiter) {
                // Fields past kMaxStoredFields are counted in m_count but not stored; operator[]
                // does not reach them.
                if (m_count < base::kMaxStoredFields) m_fields[static_cast<std::size_t>(m_count)] = line.mid(start, i - start);
                ++m_count;
                start = i + 1;
            }
        }
    }
    // Field `column` (from 1); empty for 0 or beyond the last.
    QStringView operator[](int column) const {
        // Column 0, meaning a kind no list selects, gives an empty view, which readNumber reads as
        // 0 and the ticker and date checks treat as missing.
        return column >= 1 && column <= std::min<qsizetype>(m_count, base::kMaxStoredFields)
                   ? m_fields[static_cast<std::size_t>(column - 1)]
                   : QStringView();
    }
    qsizetype count() const { return m_count; }

private:
    std::array<QStringView, base::kMaxStoredFields> m_fields;
    qsizetype m_count = 0;
    QString m_unquoted;
};

}  // namespace

Result<AsciiFileRead> readAsciiFile(const QString& path, const AsciiModel& m) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return makeError("Impossibile leggere il file " + native(path) + ": " + fileFailureText(f.error(), f.errorString()),
                         native(path));
    // A regular file is mapped rather than copied; a pipe or a device is read.
    QByteArray copy;
    QByteArrayView bytes;
    const qint64 size = f.size();
    // A regular, non-empty file is mapped. If mapping fails, or the file is a pipe or device, it
    // falls back to readAll.
    if (uchar* mapped = size > 0 && !f.isSequential() ? f.map(0, size) : nullptr) {
        bytes = QByteArrayView(mapped, size);
    } else {
        copy = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return makeError("Impossibile leggere il file " + native(path) + ": " +
                                 fileFailureText(f.error(), f.errorString()),
                             native(path));
        bytes = copy;
    }
    // A NUL byte refuses the whole file. The line number is the newlines before it plus one, so a
    // NUL on the third line reports riga 3.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        const int line = static_cast<int>(bytes.first(nul).count('\n')) + 1;
        return makeError("Il file " + native(path) + " non è un file di testo: contiene un byte nullo alla riga " +
                             std::to_string(line),
                         at(path, line));
    }
    // Records whether the last line has its line end; a last line without one is checked below for
    // truncation.
    const bool endsWithLineEnd = bytes.endsWith('\n') || bytes.endsWith('\r');
    // Plain ASCII, the usual price file, is widened one line at a time into one reused buffer;
    // anything else is decoded whole as every text file from outside is (UTF-8 when valid, else
    // Windows-1252).
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const QString text = ascii ? QString() : base::decodeText(bytes.toByteArray());
    // The lines as (start, length) in the bytes or the text: CR LF, LF and a lone CR end a line; no
    // final empty line.
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    // The number of LF bytes plus one is enough for LF and CR LF files; a CR-only file grows the
    // vector as needed.
    lines.reserve(static_cast<std::size_t>(bytes.count('\n')) + 1);
    // Generic so the same split runs on bytes or on UTF-16 code units. "a\r\n\r\nb" gives "a", ""
    // and "b": each CR LF ends one line, not two.
    const auto splitInto = [&lines](auto&& chars, qsizetype n) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const auto c = chars[i];
            if (c == '\n' || c == '\r') {
                lines.emplace_back(start, i - start);
                if (c == '\r' && i + 1 < n && chars[i + 1] == '\n') ++i;
                start = i + 1;
            }
        }
        // Text after the last line end becomes the final line; a trailing line end does not add an
        // empty one.
        if (start < n) lines.emplace_back(start, n - start);
    };
    if (ascii)
        splitInto(bytes.data(), bytes.size());
    else
        splitInto(text.utf16(), text.size());
    QString lineBuffer;
    // On the ASCII path each call overwrites lineBuffer, so a returned view is valid only until
    // the next call. Anything kept past a line must be copied, as the ticker and description are
    // below.
    const auto lineAt = [&](std::size_t i) -> QStringView {
        const auto [start, length] = lines[i];
        if (!ascii) return QStringView(text).mid(start, length);
        lineBuffer = QLatin1StringView(bytes.data() + start, length);
        return lineBuffer;
    };

    // Each is the 1-based list that selects the kind, or 0 when none does.
    const int cTicker = m.columnOf(AsciiField::Ticker), cDate = m.columnOf(AsciiField::Data),
              cOpen = m.columnOf(AsciiField::Apertura), cHigh = m.columnOf(AsciiField::Massimo),
              cLow = m.columnOf(AsciiField::Minimo), cClose = m.columnOf(AsciiField::Chiusura),
              cVolume = m.columnOf(AsciiField::Volume), cName = m.columnOf(AsciiField::Descrizione);
    // completeBaseName drops only the last suffix: "ENI.PRN" gives "ENI" and "a.b.PRN" gives
    // "a.b".
    const QString fromName = QFileInfo(path).completeBaseName().trimmed();
    const QString layoutText = asciiDateLayouts()[m.dateLayout];

    AsciiFileRead out;
    out.rows.reserve(lines.size());
    LineFields field;
    QString previousTicker;
    QString description;  // shared by the rows that have the same one
    float previousLineClose = 0;
    // The field count of the previous non-blank line; 0 before the first one, which turns the
    // truncation check off for it.
    qsizetype previousFields = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QStringView line = lineAt(i);
        const int lineNo = static_cast<int>(i) + 1;
        const bool last = i + 1 == lines.size();
        // Blank lines are dropped without a skip entry, and they do not change previousFields.
        if (line.trimmed().isEmpty()) continue;
        field.split(line, m.delimiter);
        const auto truncated = [&](const QString& why) {
            return makeError("Il file " + native(path) + " è troncato alla riga " + std::to_string(lineNo) +
                                 ": l'ultima riga non ha il suo fine riga e " + why.toStdString() +
                                 "; il file non è stato importato",
                             at(path, lineNo));
        };
        const qsizetype fields = field.count();
        // If the file does not end with a line end and its last line has fewer fields than the
        // line before, the whole file is refused. For example, 7 fields followed by a final
        // "ENI;05/01/2007;16" with 3 fields.
        if (last && !endsWithLineEnd && previousFields > 0 && fields < previousFields)
            return truncated(QStringLiteral("ha %1 campi invece di %2").arg(fields).arg(previousFields));
        previousFields = fields;

        const QStringView tickerField = field[cTicker].trimmed();
        // The file name supplies the ticker when the model asks for it, or when the line's ticker
        // field is empty.
        const QStringView ticker = m.tickerFromFileName || tickerField.isEmpty() ? QStringView(fromName) : tickerField;
        const bool sameTicker = ticker == previousTicker;
        // The previous close is carried only within a run of the same ticker; the first line of a
        // new ticker gets 0.
        const float previousClose = sameTicker ? previousLineClose : 0.0f;
        if (!sameTicker) previousTicker = ticker.toString();
        // Reset before any skip, so a header or a line refused for a bad number passes 0 on. A
        // line refused later for its date has already stored its close at the assignment below and
        // passes that on.
        previousLineClose = 0;
        // A header line of tokens, also when the ticker comes from the file name.
        if (ticker.compare(u"<ticker>", Qt::CaseInsensitive) == 0 ||
            tickerField.compare(u"<ticker>", Qt::CaseInsensitive) == 0)
            continue;

        // On a last line that has no line end, any reason to skip becomes a truncation Error that
        // refuses the file; otherwise the line is recorded and the loop moves on.
        const auto skip = [&](const QString& reason) -> std::optional<Error> {
            if (last && !endsWithLineEnd) return truncated(reason);
            out.skipped.push_back({lineNo, reason});
            return std::nullopt;
        };
        Number open = readNumber(field[cOpen], "l'apertura"), high = readNumber(field[cHigh], "il massimo"),
               low = readNumber(field[cLow], "il minimo"), close = readNumber(field[cClose], "la chiusura"),
               volume = readNumber(field[cVolume], "il volume");
        QString problem;
        // Only the first problem, in the order open, high, low, close, volume, is reported for the
        // line.
        for (const Number* n : {&open, &high, &low, &close, &volume})
            if (problem.isEmpty()) problem = n->problem;
        if (!problem.isEmpty()) {
            if (auto e = skip(problem)) return *e;
            continue;
        }
        // Computed from the close as read, before filling, so a line without a close gets a change
        // of 0 even though its close is filled from the open below.
        const float change =
            close.value != 0.0f && previousClose != 0.0f ? store::Differenza(close.value, previousClose) : 0.0f;
        // Missing prices: the open from the close, the low, the high or the previous close, the first
        // that is there; then a missing low, high or close is the open.
        if (open.value == 0.0f) {
            // For example, open empty, close 10 and low 9 give open 10. When all five prices are
            // empty and the previous close is 12, all four prices become 12 and the row is kept.
            for (float v : {close.value, low.value, high.value, previousClose})
                if (v != 0.0f) {
                    open.value = v;
                    break;
                }
        }
        // Only when every price is empty and there is no previous close does the close stay 0,
        // which makes the line be skipped below.
        for (Number* n : {&low, &high, &close})
            if (n->value == 0.0f) n->value = open.value;
        previousLineClose = close.value;

        const QStringView dateText = field[cDate].trimmed();
        const std::optional<QDate> date = readLayoutDate(dateText, m.dateLayout);
        QString reason;
        // When several things are wrong, the date is reported first, then the close, then the
        // ticker.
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
        const QStringView name = field[cName].trimmed();
        // Copied only when it changes, so consecutive rows with the same description share one
        // QString.
        if (name != description) description = name.toString();
        // previousTicker is used rather than ticker because ticker may be a view into lineBuffer
        // or m_unquoted, which the next line overwrites; at this point the two hold the same text.
        out.rows.push_back({lineNo, previousTicker, description,
                            {base::toDaySerial(*date), open.value, high.value, low.value, close.value, volume.value,
                             change}});
    }
    return out;
}

// Counts are summed and the lists are appended in order, so file order is kept in the combined
// report.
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

// Three lines of text; reportLines keeps only the first.
QString emptyFileWarning(const QString& path) {
    return "Attenzione, errore nel file: " + QDir::toNativeSeparators(path) +
           " nessun Titolo è stato aggiornato !!!\n"
           "Assicurarsi che il file sia del formato corretto e che contenga dati validi.\n"
           "Utilizzare il programma Blocco Note di Windows per aprirlo e verificare la corretta formattazione delle righe ...";
}

// Every failure is listed, but at most shown skipped lines; with 25 skipped and shown at 20,
// twenty lines are followed by "... e altre 5".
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
    // Counts the file as failed, and adds the file name in front of the message unless the message
    // already contains it. The returned summary carries only that failure, since created and
    // updated counts are copied only after success.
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

    // The first and last line numbers and the row count of one ticker that has no security.
    struct Missing {
        int first = 0;
        int last = 0;
        int count = 0;
    };
    QHash<QString, Missing> missing;  // tickers not in the archive, when they are not to be created
    // Keeps tickers in the order they first appear, since the QHash order is not defined.
    QStringList missingOrder;
    int created = 0;
    QSet<std::int32_t> updated;
    std::int64_t written = 0;
    // Everything in the lambda runs in one transaction; an error returned from it refuses the file
    // and none of its rows stay.
    auto done = store::inTransaction(db, native(path), [&]() -> Result<void> {
        store::ValueWriter writer(db);
        // Keyed by the upper-case ticker, so "eni" after "ENI" reuses the first lookup instead of
        // searching or creating again.
        QHash<QString, std::int32_t> known;  // upper-case ticker -> RN (0: not in the archive)
        QSet<std::int32_t> createdHere;
        bool first = true;
        QString lastTicker;    // the ticker of the row before, as the file spells it
        std::int32_t rn = 0;   // its security; 0: not in the archive and not created
        for (const AsciiRow& row : read->rows) {
            // The lookup runs only when the ticker differs from the previous row's, so a run of
            // rows with the same ticker reuses rn.
            if (first || row.ticker != lastTicker) {
                // A new ticker: looked up once per file, created at most once.
                first = false;
                lastTicker = row.ticker;
                const QString key = row.ticker.toUpper();
                auto it = known.find(key);
                if (it == known.end()) {
                    auto found = store::findSecurityByTicker(db, m.tickerField, row.ticker);
                    if (!found) return found.error();
                    it = known.insert(key, *found);
                }
                // The security is created with the row's description as its name, or the ticker
                // when the description is empty.
                if (*it == 0 && m.create) {
                    const QString nome = row.description.isEmpty() ? row.ticker : row.description;
                    auto made = store::CreateSecurity(db, {nome, "TITOLO", kImportedGroup, m.tickerField, row.ticker,
                                                           kDefaultChartModel});
                    if (!made) return makeError("il Titolo " + row.ticker.toStdString() + " non è stato creato: " +
                                                    made.error().message,
                                                at(path, row.line));
                    *it = *made;
                    // Kept apart so that a security created by this file is not also counted as
                    // updated.
                    createdHere.insert(*made);
                    ++created;
                }
                rn = *it;
                if (rn != 0 && !createdHere.contains(rn)) updated.insert(rn);
                if (rn != 0 && cb.status) cb.status("Importazione da File ASCII in corso.  Titolo: " + row.ticker);
            }
            // Reached only when the ticker is not in the archive and creation is off. The row is
            // not written, but counted per ticker for the report.
            if (rn == 0) {
                const QString key = row.ticker.toUpper();
                Missing& miss = missing[key];
                // The post-increment returns the old count, so only the first row of a ticker sets
                // first and records the order.
                if (miss.count++ == 0) {
                    miss.first = row.line;
                    missingOrder << key;
                }
                miss.last = row.line;
                continue;
            }
            // The third argument tells merge whether the row carries a non-zero change.
            auto merged = writer.merge(rn, row.values, row.values.differenza != 0.0f);
            if (!merged) {
                Error e = merged.error();
                // The location becomes the file and line of the row that failed.
                e.where = at(path, row.line);
                return e;
            }
            ++written;
        }
        return {};
    });
    if (!done) return refuse(done.error());

    ++summary.files;
    summary.securitiesCreated = created;
    summary.securitiesUpdated = static_cast<int>(updated.size());
    summary.rowsWritten = written;
    // Skipped lines from reading become entries located by file and line.
    for (const SkippedLine& s : read->skipped) summary.skipped.push_back({at(path, s.line), s.reason.toStdString()});
    summary.linesSkipped = static_cast<std::int64_t>(read->skipped.size());
    const QString field = "Ticker" + QString::number(m.tickerField);
    for (const QString& key : missingOrder) {
        const Missing& miss = missing[key];
        // A ticker seen once is located by its line; otherwise by a range, for example "righe da 4
        // a 9" with a count of 6 when it skips six lines between 4 and 9.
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
    // A file read without error but with no row written is still counted as imported, and is also
    // listed for the empty-file warning.
    if (written == 0) summary.emptyFiles.push_back(path);
    return summary;
}

AsciiImportSummary importAsciiFiles(store::Database& db, const QStringList& paths, const AsciiModel& model,
                                    const AsciiCallbacks& callbacks) {
    // One outer transaction, each file a savepoint inside it: a file refused rolls back only its own
    // rows, and the archive is synced to disk once for the whole batch instead of once per file.
    AsciiImportSummary total;
    auto done = store::inTransaction(db, "Valori", [&]() -> Result<void> {
        // importAsciiFile reports a refused file in its summary instead of as an Error, so the
        // loop runs through every path and only the outer transaction itself can fail.
        for (const QString& path : paths) total.add(importAsciiFile(db, path, model, callbacks));
        return {};
    });
    if (!done) {
        // The final write failed: nothing of the batch stays.
        AsciiImportSummary failed;
        // Every path is counted as failed, including files whose own import succeeded, since their
        // rows were not kept either.
        failed.filesFailed = static_cast<int>(paths.size());
        for (const QString& path : paths)
            failed.failures.push_back({native(path), "Il file " + native(path) +
                                                         " non è stato importato, nulla è stato scritto: " +
                                                         done.error().message});
        return failed;
    }
    return total;
}

}  // namespace kalviren::acquisition
