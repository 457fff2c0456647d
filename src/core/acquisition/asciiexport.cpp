/*
 * Writes the daily values of a list of securities to one text file laid out by an AsciiModel. The
 * model's exported fields (those before the first Blank) decide both the header tokens and each
 * row's values, in the same order. exportAscii writes the header first, then every row of each
 * security in turn. The output is collected in a byte chunk that is written through a QSaveFile
 * whenever it passes 1 MiB, and the temporary file is committed over the target only at the end.
 * asciiExportFileName gives the file name the caller proposes.
 */
#include "acquisition/asciiexport.h"

#include "base/dates.h"
#include "base/failuretext.h"
#include "base/texthelpers.h"

#include <QDir>
#include <QSaveFile>

namespace kalviren::acquisition {

namespace {

// Four fixed decimals for every price and for the volume too: 16.5f gives "16.5000" and a volume
// of 1200 gives "1200.0000".
QString price(float v) { return QString::number(static_cast<double>(v), 'f', 4); }

}  // namespace

QString asciiHeaderLine(const AsciiModel& m) {
    QStringList tokens;
    for (AsciiField f : m.exportedFields()) tokens << asciiFieldToken(f);
    return tokens.join(m.delimiter);
}

QString asciiExportLine(const AsciiModel& m, const store::ExportSecurity& s, const store::ValueRow& row) {
    QStringList values;
    for (AsciiField f : m.exportedFields()) {
        switch (f) {
        // tickerField runs from 1 to 6, so subtracting one picks tickers[0] to tickers[5]; for
        // example, tickerField 2 writes the second ticker, trimmed.
        case AsciiField::Ticker: values << s.tickers[static_cast<std::size_t>(m.tickerField - 1)].trimmed(); break;
        // Period, time and open interest are not stored, so the export writes the fixed texts "D",
        // "00:00" and "0".
        case AsciiField::Periodo: values << QStringLiteral("D"); break;
        case AsciiField::Data: values << layoutDateText(base::fromDaySerial(row.data), m.dateLayout); break;
        case AsciiField::Ora: values << QStringLiteral("00:00"); break;
        case AsciiField::Apertura: values << price(row.apertura); break;
        case AsciiField::Massimo: values << price(row.massimo); break;
        case AsciiField::Minimo: values << price(row.minimo); break;
        case AsciiField::Chiusura: values << price(row.chiusura); break;
        case AsciiField::Volume: values << price(row.volume); break;
        case AsciiField::OpenInterest: values << QStringLiteral("0"); break;
        case AsciiField::Descrizione: values << s.nome.trimmed(); break;
        // exportedFields stops at the first Blank, so this case adds nothing; it only keeps the
        // switch covering every kind.
        case AsciiField::Blank: break;
        }
    }
    return values.join(m.delimiter);
}

QString asciiExportFileName(const QString& name, const AsciiModel& m) {
    // The extension is taken from the list entry with "*" removed: "*.CSV" becomes ".CSV", and
    // "*.*" becomes ".", which is then cleared so no extension is added.
    QString ext = asciiExtensions()[m.extension];
    ext.remove(u'*');
    if (ext == QLatin1String(".")) ext.clear();
    return base::CleanFileName(name.trimmed()) + ext;
}

Result<AsciiExportResult> exportAscii(store::Database& db, const std::vector<store::ExportSecurity>& securities,
                                      store::DayRange days, const AsciiModel& m, const QString& path,
                                      const std::function<void(const QString&)>& status) {
    const std::string file = QDir::toNativeSeparators(path).toStdString();
    QSaveFile out(path);
    // Built as a lambda and called only after a failed call, so out.error() and errorString()
    // describe that failure.
    const auto failed = [&] {
        return makeError("Impossibile scrivere il file " + file + ": " + fileFailureText(out.error(), out.errorString()),
                         file);
    };
    if (!out.open(QIODevice::WriteOnly)) return failed();
    AsciiExportResult result;
    // One reader and one row vector are reused for every security, instead of being rebuilt each
    // time.
    store::ValueRangeReader reader(db);
    std::vector<store::ValueRow> rows;
    QByteArray chunk;
    // Reports success only when every byte of the chunk was accepted; the chunk is cleared either
    // way, and a false result ends the export.
    const auto flush = [&] {
        const bool ok = out.write(chunk) == chunk.size();
        chunk.clear();
        return ok;
    };
    chunk = (asciiHeaderLine(m) + "\r\n").toUtf8();
    for (const store::ExportSecurity& s : securities) {
        auto read = reader.read(s.rn, days, rows);
        // Returning here destroys out without commit, so the target file keeps what it had before.
        if (!read) return read.error();  // the temporary file is dropped with `out`
        // A security with no row in the range is not counted, gets no status message and adds
        // nothing to the file.
        if (rows.empty()) continue;
        if (status) status("Esportazione su File ASCII in corso.  Titolo: " + s.nome.trimmed());
        ++result.securities;
        for (const store::ValueRow& row : rows) {
            chunk += asciiExportLine(m, s, row).toUtf8();
            chunk += "\r\n";
            ++result.rows;
        }
        // The chunk is flushed only between securities, once it is over 1 << 20 = 1048576 bytes,
        // so each security's lines are written in one go.
        if (chunk.size() > (1 << 20) && !flush()) return failed();
    }
    // Even though the header is already in the chunk, no file is produced: cancelWriting discards
    // the temporary file and the Error says so.
    if (result.rows == 0) {
        out.cancelWriting();
        return makeError("Nessun dato da esportare nel periodo scelto: il file " + file + " non è stato scritto", file);
    }
    // The last chunk is written before commit, which replaces path with the temporary file; if
    // either step fails, the target is left as it was.
    if (!flush() || !out.commit()) return failed();
    return result;
}

}  // namespace kalviren::acquisition
