#pragma once
// The ASCII export: the daily values of one security, of a Paniere or of a portfolio written to one
// text file in the layout an AsciiModel describes, a header line of the field tokens first. Called
// by the import/export wizard and kalviren-cli export-ascii.
//
// For the fields Ticker, Data, Chiusura (field 4 blank), delimiter ";" and layout "dd/mm/yyyy":
//   <ticker>;<date>;<close>
//   ENI;05/01/2007;16.5000

#include "acquisition/asciiformat.h"
#include "base/result.h"
#include "store/database.h"
#include "store/exportsets.h"
#include "store/values.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kalviren::acquisition {

// The header line: the tokens of the exported fields joined by the delimiter.
QString asciiHeaderLine(const AsciiModel& model);
// One row of `security` as a line of the file.
QString asciiExportLine(const AsciiModel& model, const store::ExportSecurity& security, const store::ValueRow& row);

// The file name proposed for an export: `name` (the Paniere or portfolio, or the reference ticker
// of a single security) made fit for a file name, then the extension without its "*" (".PRN"); the
// extension "*.*" adds none.
QString asciiExportFileName(const QString& name, const AsciiModel& model);

struct AsciiExportResult {
    int securities = 0;      // securities with at least one row written
    std::int64_t rows = 0;
};

// Writes the rows of `securities` within `days` (each security's rows oldest first, the securities in
// the order given) to `path`, lines ended by CR LF, through a temporary file renamed over `path` at
// the end, so that a failed export leaves no half-written file. An Error when no row falls within
// the days (nothing is written), or when a read or the write fails.
Result<AsciiExportResult> exportAscii(store::Database& db, const std::vector<store::ExportSecurity>& securities,
                                      store::DayRange days, const AsciiModel& model, const QString& path,
                                      const std::function<void(const QString&)>& status = {});

}  // namespace kalviren::acquisition
