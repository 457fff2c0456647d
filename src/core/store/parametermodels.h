#pragma once
// The program-folder files behind the parameters window and the ticker dialog: the parameter models
// ".mpi" (indicators) and ".mpt" (primary trading system) in "Modelli/", the names of the chart
// models "*.mgr" there, and the ticker lists "TickerYT.cfg" / "TickerYF.cfg".
//
// A model is plain text, one trimmed value per line in a fixed field order, numbers with ".":
//   an ".mpt" for RSI 14 with threshold 52.5, ROC 10 averaged over 9, averages 20 and 50 is
//   "14\r\n52.5\r\n10\r\n9\r\n20\r\n50\r\n".

#include "base/result.h"
#include "store/parametertable.h"
#include "store/securityparams.h"

#include <QString>
#include <QStringList>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalviren::store {

// The Titoli fields of a model, in the order of its lines: the numbers of the model's sections of
// the parameter table, by place (ParameterModel and its sections are in store/parametertable.h).
std::span<const std::string_view> parameterModelFields(ParameterModel kind);
QString parameterModelExtension(ParameterModel kind);  // "mpi" or "mpt"

// Writes the model's fields of `params` to `path` (CR LF line ends), replacing the file atomically.
Result<void> saveParameterModel(const QString& path, ParameterModel kind, const SecurityParameters& params);

// What a model file gave.
struct ParameterModelLoad {
    std::vector<std::string> filled;    // the fields that took a value, in file order
    std::vector<std::string> warnings;  // one per line that is not a number for its field
};

// Fills the model's fields of `params` from `path` in file order: the first line gives the first
// field, and so on, stopping at the end of the file (a shorter file fills only its first fields;
// lines beyond the model's count are ignored). A line that is not a number fit for its field leaves
// that field as it was and adds a warning naming the line. An Error, with `params` untouched, when
// the file cannot be read.
Result<ParameterModelLoad> loadParameterModel(const QString& path, ParameterModel kind, SecurityParameters& params);

// The folder of the models: "Modelli/" in the program folder, whatever its case on disk.
QString modelsFolder(const QString& programDir);

// The chart models: every "*.mgr" of the models folder (extension in any case), named by the file
// name without its extension and trimmed (a name left empty is skipped), sorted without regard to
// case. None when the folder is missing.
QStringList chartModelNames(const QString& programDir);

// ---- Ticker lists --------------------------------------------------------------------------------

// The lines of a ticker list, each trimmed, blank lines left out. An Error when it cannot be read.
Result<QStringList> readTickerList(const QString& path);

// The first line from `from` on whose first 25 characters contain `text`, without regard to case;
// -1 when none does.
int findTickerLine(const QStringList& lines, const QString& text, int from);

// The quote code of a list line: the line from its 26th character on, trimmed.
QString tickerCodeOfLine(const QString& line);

}  // namespace kalviren::store
