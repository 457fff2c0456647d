#pragma once
// Chart models: the ".mgr" files of the folder "Modelli" that keep the period, the chart type, the
// view mode, the background colour and the seventeen display switches of the analysis chart, 21
// lines with CR LF. The window's bottom bar lists, applies and saves them; a security's default
// model is the first 30 characters of its name in Aux1.
//
// A file that ends early repeats its last line: a model of 14 lines applies line 14 to the switches
// of lines 15 to 21; an empty file reads as empty lines (every switch off, nothing else changed).
// "Allarmi scattati" is a 22nd line, written only when on and read only when there: models without
// it keep their 21 lines and leave the marks off.

#include "app/config.h"
#include "base/result.h"
#include "chart/charttypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kalviren::chart {

inline constexpr char kModelsFolder[] = "Modelli";
inline constexpr char kModelExtension[] = ".mgr";

struct ChartModel {
    QString period;                  // line 1, trimmed; matched against the period list
    QString chartType;               // line 2, trimmed; matched against "Grafico:"
    std::optional<int> viewMode;     // line 3 rounded: 1 securities, 0 funds; other values: nullopt
    std::optional<app::Rgb> background;  // line 11; nullopt when not a number
    DisplaySwitches switches;        // lines 4-10 and 12-21: on only when the trimmed line is "1"

    bool operator==(const ChartModel&) const = default;
};

// red + 256·green + 65 536·blue, and back (components clamped to 0..255 when writing).
std::int64_t colourNumber(app::Rgb colour);
app::Rgb colourFromNumber(std::int64_t number);

ChartModel parseChartModel(const QString& text);
QString chartModelText(const ChartModel& model);  // 21 lines, each ended by CR LF; a missing
                                                  // view mode is written "1", a missing background 0

// An Error only when the file is missing or cannot be read ("File Modello mancante !!!   Operazione annullata.").
Result<ChartModel> readChartModel(const QString& path);
// Written through a temporary file renamed over the old one.
Result<void> writeChartModel(const QString& path, const ChartModel& model);

// A model's name must be a plain file name, so that its file lies in "Modelli/" and nowhere else:
// not empty once trimmed, not "." or "..", none of \ / : * ? " < > | nor a control character.
// Returns the trimmed name; an Error that says what is wrong otherwise.
//   checkedModelName(" Breve ") == "Breve";  checkedModelName("../x") is an Error
Result<QString> checkedModelName(const QString& name);

// programDir + "Modelli/" + name + ".mgr" (the folder and the file found whatever their case);
// an Error for a name that checkedModelName refuses.
Result<QString> chartModelPath(const QString& programDir, const QString& name);

// "Salva le opzioni del Grafico su di un Modello ...": writes the model at the path chosen in the
// save dialog, which must name a file directly in the models folder (".mgr" added when missing).
// Returns the model's name. An Error, and nothing written, for a path elsewhere or a name that is
// not a plain file name; a failed write is an Error that leaves an earlier file as it was.
Result<QString> saveChartModel(const QString& programDir, const QString& chosenPath, const ChartModel& model);
// The model names of the folder (files ending ".mgr" whatever its case, the name without its last
// four characters, trimmed), sorted without regard to case as a folder listing shows them; empty
// when the folder is missing. The same list as the parameters window's (store::chartModelNames).
QStringList listChartModels(const QString& programDir);
// The entry to select for a default model: the first entry, trimmed not empty, whose first 30
// characters equal the first 30 of `aux1`; -1 when none (a blank aux1 matches none).
int defaultModelEntry(const QStringList& entries, const QString& aux1);

}  // namespace kalviren::chart
