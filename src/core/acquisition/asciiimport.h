#pragma once
// The ASCII import: price files whose fields, delimiter and date layout an AsciiModel describes.
// The reader turns one file into rows and skipped lines (with their line numbers) without touching
// the archive; the import writes the rows of one file inside one transaction, so that a file that
// cannot be read, is not text, is cut short or meets a failing write leaves the archive as it was.
// Called by the import/export wizard and kalviren-cli import-ascii; progress reaches the caller
// through a status callback.
//
// A line, for the model Ticker,Periodo,Data,Ora,Apertura,Massimo,Minimo,Chiusura,Volume and layout
// "dd/mm/yy":   ENI,D,5/01/07,00:00,,,,16.5,1200   gives ENI on 05/01/2007, open, high and low 16.5
// (a missing open is the close, then a missing high or low the open), close 16.5, volume 1200.
// The change (Differenza) is taken from the previous line of the file when it has the same ticker.

#include "acquisition/asciiformat.h"
#include "base/result.h"
#include "store/database.h"
#include "store/values.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalviren::acquisition {

struct AsciiRow {
    int line = 0;           // 1-based line of the file
    QString ticker;         // trimmed
    QString description;    // trimmed
    store::ValueRow values; // differenza: the change from the previous line of the same ticker, or 0
};

struct SkippedLine {
    int line = 0;
    QString reason;  // Italian
};

struct AsciiFileRead {
    std::vector<AsciiRow> rows;
    std::vector<SkippedLine> skipped;  // lines not taken, with the reason (blank lines and header lines of tokens are not listed)
};

// Reads a file in memory (its line ends, CR LF, LF or CR, are read as they are; the file is never
// rewritten). An Error, naming the file and the line, when the file cannot be read, holds a NUL
// byte (not a text file), or ends in a line without its line end that is shorter than the line
// before it or does not read (a file cut short).
Result<AsciiFileRead> readAsciiFile(const QString& path, const AsciiModel& model);

struct AsciiSkipped {
    std::string where;   // file, line
    std::string reason;  // Italian
};

struct AsciiImportSummary {
    int files = 0;          // files imported (their rows written)
    int filesFailed = 0;    // files refused whole: nothing of them was written
    int securitiesCreated = 0;
    int securitiesUpdated = 0;  // securities already in the archive that received rows
    std::int64_t rowsWritten = 0;
    std::int64_t linesSkipped = 0;
    std::vector<AsciiSkipped> failures;   // one per refused file
    std::vector<AsciiSkipped> skipped;    // lines not written, with their line numbers
    std::vector<QString> emptyFiles;      // files read but from which no row was written

    void add(const AsciiImportSummary& other);
    // Every file was imported and each wrote at least one row.
    bool complete() const { return filesFailed == 0 && emptyFiles.empty(); }
    //   File importati: 2
    //   File non importati: 1            (only when there are some)
    //     /dati/rotto.txt, riga 4: ...
    //   Titoli creati: 1 / Titoli aggiornati: 1 / Righe scritte: 250      (one line each)
    //   Righe saltate: 2
    //     /dati/eni.txt, riga 1: la chiusura "Close" non è un numero
    //   Attenzione, errore nel file: /dati/vuoto.txt nessun Titolo è stato aggiornato !!!   (each)
    // with at most `shown` skipped lines, then "  ... e altre N".
    QStringList reportLines(std::size_t shown = static_cast<std::size_t>(-1)) const;
};

// The warning for a file from which no row was written, in its three lines.
QString emptyFileWarning(const QString& path);

struct AsciiCallbacks {
    std::function<void(const QString&)> status;  // "Importazione da File ASCII in corso.  Titolo: ..."
};

// Imports one file in one transaction. A file refused whole (see readAsciiFile, or a write that
// fails) is counted in filesFailed with its reason and nothing of it stays. Importing the same
// file again changes nothing: each day is edited in place, the stored change kept when the file
// gives none, the stored volume kept when the file's is 0.
AsciiImportSummary importAsciiFile(store::Database& db, const QString& path, const AsciiModel& model,
                                   const AsciiCallbacks& callbacks = {});

// importAsciiFile for each file in turn, the summaries added up. The files are written inside one
// transaction, each file a savepoint of it: a refused file leaves nothing, the others stay; when the
// final commit fails, nothing of any file stays and each is reported as not imported.
AsciiImportSummary importAsciiFiles(store::Database& db, const QStringList& paths, const AsciiModel& model,
                                    const AsciiCallbacks& callbacks = {});

}  // namespace kalviren::acquisition
