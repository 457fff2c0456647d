#pragma once
// What the analysis window exports from its last redraw: the CSV file of the displayed bars and
// the default names of the CSV and image files. The window and `kalviren-cli chart --csv` both
// call writeChartCsv on the ChartData they painted, so the file holds what the chart showed and
// nothing is computed again.
//
// Example: MM2 on, MM1 and MM3 off, "TS Primario" unchecked, no equity line. The header reads
//   Data,Chiusura,MediaM2,Apertura,Minimo,Massimo,Volume
// and a bar of 15/03/2024 closing at 20.5 with MM2 20.25:
//   "2024/03/15",20.5,20.25,20,19.5,21,125000

#include "base/result.h"
#include "chart/chartdata.h"
#include "chart/charttypes.h"
#include "store/parametertable.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace kalviren::chart {

// The optional columns of the CSV file, in file order after "Chiusura".
struct CsvColumns {
    bool mediaM1 = false;    // AttivazioneMM1
    bool mediaM2 = false;    // AttivazioneMM2
    bool mediaM3 = false;    // AttivazioneMM3
    bool segnaleTS = false;  // "TS Primario" checked and AttivazioneTSPr on
    bool equity = false;     // "Equity Line del TS" checked
    bool operator==(const CsvColumns&) const = default;
};

CsvColumns csvColumns(const store::SecurityParameters& security, const DisplaySwitches& switches);

// "Data,Chiusura" + the optional names + ",Apertura,Minimo,Massimo,Volume" (no quotes, no line end).
QString chartCsvHeader(const CsvColumns& columns);

// A 32-bit value as the file writes it: the shortest decimal that reads back as the same float,
// "." as separator, never an exponent ("20.5", "125000", "0.0001").
QString csvNumber(float value);

// The "SegnaleTS" column for the bars first .. end of `codes`: 0 on entry; a bar whose primary
// digit is 1 (a buy) makes it 1, a 2 (a sell) makes it 0, any other bar (none, warm-up) repeats
// it. A window that begins inside a long position reads 0 until its first buy.
std::vector<int> positionFlags(std::span<const std::int32_t> codes, std::size_t first);

// The whole file: the header, then one line per displayed bar of `data` (oldest first, in the bars
// of its chart type), each line ended by CR LF. The "SegnaleTS" column starts at 0 on the first
// displayed bar: a primary buy makes it 1, a sell 0, any other bar repeats it. The "Equity" column
// is 0 on a bar without an equity point. Empty data gives the header alone.
QByteArray chartCsvText(const ChartData& data);

// Writes chartCsvText into `path` (a temporary file renamed over it, so that a failed write leaves
// an earlier file whole). An Error naming the file when it cannot be written.
Result<void> writeChartCsv(const QString& path, const ChartData& data);

// The proposed CSV name: `today` as "yyyymmdd", "_", the trimmed display code, ".csv"; made fit
// for a file name by CleanFileName ("20240315_FTSE-MIB.csv" for "FTSE/MIB").
QString csvFileName(QDate today, const QString& displayCode);

// The proposed image name: the trimmed display code and the period's suffix ("_1M" ... "_10M",
// "_1A" ... "_10A"), then "." and `extension`, through CleanFileName: "ENI_6M.bmp". An index
// outside the period list gives the code alone with the extension.
QString bitmapFileName(const QString& displayCode, int periodIndex, QStringView extension = u"bmp");

// The line printed above the chart: Nome, "  [", Paniere, "]", then "   dal " "Dal:" " al " "Al:"
// ("Eni  [S&P/MIB]   dal 01/01/2024 al 30/06/2024"); the dates only when both read.
QString printHeading(const ChartData& data);

}  // namespace kalviren::chart
