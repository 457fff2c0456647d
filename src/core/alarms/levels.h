#pragma once
// Stop-loss and take-profit levels (table SLeTP): the four level types with their standard notes,
// the rows of the two level windows and the edits they make, the operations of the chart's level
// tools, the batch test of every armed level against the last close of its security (it logs an
// Allarmi row and tells an AlarmNotifier for each level that fires) and the reset that re-orients
// every level around the last close. Windows and the chart call these; nothing here opens a window.
//
// Prices are compared as the Singles the tables hold. Example, Eni's last close 10.1 (the Single
// nearest 10.1), its armed levels in test order (highest first):
//   "<"   10.5  fires (10.1 < 10.5): Scattato -1, Allarmi row "Stop Loss" with Valore 10.1
//   "<="  10.1  fires (10.1 <= 10.1, the same Single on both sides)
//   "<"   10.1  does not fire
//   ">="  9     fires: "Take Profit"
// A reset afterwards turns the first level into ">" with note "Perforazione al Rialzo della
// Resistenza" (10.5 is above the close) and the last into "<=" with note "Raggiungimento o Rottura
// del Supporto" (9 is below it), keeps the two at the close as they are, and re-arms all four.

#include "alarms/alarmnotifier.h"
#include "base/result.h"
#include "store/database.h"
#include "store/gridquery.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

namespace kalviren::alarms {

// ---- Level types -----------------------------------------------------------------------------------

enum class LevelType {
    Below,         // "<"  stop loss, fires when close < level
    BelowOrEqual,  // "<=" stop loss, fires when close <= level
    Above,         // ">"  take profit, fires when close > level
    AboveOrEqual,  // ">=" take profit, fires when close >= level
};

// The type a Tipo text names, compared after trimming blanks; any other text names none (such a
// level is kept as typed and never fires).
std::optional<LevelType> levelTypeFromText(QStringView tipo);
QString levelTypeText(LevelType type);  // "<", "<=", ">", ">="
// "Perforazione al Ribasso del Supporto", "Raggiungimento o Rottura del Supporto",
// "Perforazione al Rialzo della Resistenza", "Raggiungimento o Superamento della Resistenza".
QString standardNote(LevelType type);
AlarmKind levelKind(LevelType type);  // "<", "<=": stop loss; ">", ">=": take profit

bool levelFires(LevelType type, float close, float level);
// The reset's rule: a level above the close is a resistance ("<" becomes ">", "<=" becomes ">="),
// one at or below it a support (">" becomes "<", ">=" becomes "<=").
LevelType reorientedType(LevelType type, float level, float close);
// The chart's create tool: ">" above the close, "<=" at it, "<" below it.
LevelType levelTypeForPrice(float price, float close);

// ---- Rows ------------------------------------------------------------------------------------------

struct Level {
    std::int32_t rn = 0;
    std::int32_t securityRN = 0;
    QString tipo;
    float valore = 0;
    QString note;
    bool attivo = false;
    bool scattato = false;
};

// The levels of one security, highest first (the per-security window): columns Tipo, RNTitolo,
// Valore, Note, Attivo, Scattato, then the level's RN (hidden and locked, as RNTitolo).
store::GridQuery securityLevelsQuery(std::int32_t securityRN);
// Every level with its security (the all-levels window): Tipologia, Paniere, Nome (the security's,
// locked), TipoAllarme, Valore, Note, Attivo, Scattato, then the level's RN (hidden and locked);
// by kind, group and name of the security, then highest level first.
store::GridQuery allLevelsQuery();

// The level field a grid column edits ("TipoAllarme" is Tipo); nullopt for any other column.
enum class LevelField { Tipo, Valore, Note, Attivo, Scattato };
std::optional<LevelField> levelFieldOfColumn(QStringView column);

// nullopt when no level has that RN.
Result<std::optional<Level>> readLevel(store::Database& db, std::int32_t rn);
Result<std::vector<Level>> readSecurityLevels(store::Database& db, std::int32_t securityRN);

// Writes one field of a level as a grid typed it (the value as store::cellValueFromText reads the
// text): Tipo and Note through DbText, Valore as a Single, Attivo and Scattato as -1/0 whatever true
// value was typed ("1" is stored -1). An Error when no level has that RN or the value does not fit.
Result<void> writeLevelField(store::Database& db, std::int32_t rn, LevelField field, const QVariant& value);
// The per-security window's type cell: Tipo, and for one of the four types its standard note as
// well. Returns the level as stored afterwards.
Result<Level> writeLevelTypeWithNote(store::Database& db, std::int32_t rn, const QString& tipo);
// The per-security window's new-row line: a level of `securityRN` holding the one field typed and
// the table's defaults elsewhere (Tipo and Note a blank, Valore 0, not active, not fired); a typed
// type brings its standard note, as in writeLevelTypeWithNote. Returns the new level.
Result<Level> addLevelFromNewRow(store::Database& db, std::int32_t securityRN, LevelField field,
                                 const QVariant& value);
// False when no level had that RN.
Result<bool> deleteLevel(store::Database& db, std::int32_t rn);
// "Cancella tutti gli Stop Loss e Take Profit impostati": returns how many levels went.
Result<int> deleteAllLevels(store::Database& db);

// ---- The chart's level tools ----------------------------------------------------------------------

// What the chart shows (error icon) when a tool finds no level of the security.
inline constexpr char kNoLevelMessage[] = "Operazione annullata !!!  Nessun SL o TP presente in Archivio ...";

// A new active, not fired level at `price`, its type from levelTypeForPrice against `lastClose` (the
// close of the chart's last bar) and its standard note.
Result<Level> createLevelAtPrice(store::Database& db, std::int32_t securityRN, float price, float lastClose);
// The level of the security with the smallest |price - Valore|; of two equally near, the older (the
// lower RN). nullopt when the security has no level.
Result<std::optional<Level>> nearestLevel(store::Database& db, std::int32_t securityRN, float price);
// The nearest level to `from` moves to `to`; returns it as stored afterwards (nullopt: no level).
Result<std::optional<Level>> moveNearestLevel(store::Database& db, std::int32_t securityRN, float from, float to);
// The nearest level's Attivo is inverted; returns it as stored afterwards (nullopt: no level).
Result<std::optional<Level>> toggleNearestLevel(store::Database& db, std::int32_t securityRN, float price);
// The nearest level is deleted; returns it as it was (nullopt: no level).
Result<std::optional<Level>> deleteNearestLevel(store::Database& db, std::int32_t securityRN, float price);

// ---- Test and reset --------------------------------------------------------------------------------

// "Allarmi e Segnalazioni ..."
QString alarmCaption();
// A close as the popups write it: its shortest decimal with "." ("10.1").
QString alarmValueText(float close);
// "Allarme Stop Loss  " (or "Allarme Take Profit  ") + the trimmed note + "  scattato sul Titolo:  "
// + name + "  al Valore:  " + the close written as its shortest decimal with "." ("10.1") + " !!!".
QString levelAlarmText(AlarmKind kind, const QString& note, const QString& securityName, float close);

struct LevelTestSummary {
    int armed = 0;    // armed levels read
    int skipped = 0;  // of a security that is missing or has no values
    int fired = 0;    // Allarmi rows written
    int failed = 0;   // levels whose rows could not be written (left armed)
};

// Tests every armed level (Attivo true, Scattato false) against the last close of its security, by
// security and highest level first. A level fires when its type's comparison holds and its
// security's switch for the kind (AllarmeSL, AllarmeTP) is on: it is marked fired and one Allarmi
// row is appended (Data and Ora from `now`, Tipo "Stop Loss"/"Take Profit", Valore the close, the
// level's Note, Letto true). The run is one transaction; a level whose write fails is skipped (its
// level and row both left out) and the run goes on. After the commit the notifier, when given, is
// told of every fired level in test order. `progress` gets percents. An Error only when the run as
// a whole fails; nothing is written then.
Result<LevelTestSummary> testLevels(store::Database& db, const QDateTime& now, AlarmNotifier* notifier = nullptr,
                                    const std::function<void(int)>& progress = {});

struct LevelResetSummary {
    int levels = 0;   // levels read
    int skipped = 0;  // of a security that is missing or has no values, left unchanged
    int changed = 0;  // levels written (type turned, or fired flag cleared)
    int failed = 0;
};

// Re-orients every level, active or not, around the last close of its security (reorientedType,
// the turned type's standard note) and clears every fired flag; Attivo is never changed, a type that
// is none of the four keeps its text. One transaction; `progress` goes from 0 to 92 percent.
Result<LevelResetSummary> resetLevels(store::Database& db, const std::function<void(int)>& progress = {});

}  // namespace kalviren::alarms
