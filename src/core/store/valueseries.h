#pragma once
// The maintenance of a security's daily values (Valori): the row writes of the values grid, the
// recomputation of every percentage change, the transformation of the prices of a period (splits,
// currency changes) and the look-up of one day. Reading a series is readValues (store/values.h). Called by the values window, the
// "Titoli" menu commands and kalviren-cli; every function returns a Result and opens no window.
//
// The reference close of each writer, for a row dated Monday 8/1/2024:
//   RecomputeChanges   the row of Friday 5/1/2024 (a Tuesday looks at Monday, and so on); no such
//                      row, or a change that comes out 0, leaves the stored change as it is
//   writeValueRow      the nearest earlier row of the security, whatever its day

#include "base/result.h"
#include "store/database.h"
#include "store/securityparams.h"
#include "store/values.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kalviren::store {

// The day whose close a row of `day` is compared with by RecomputeChanges: the Friday before for a
// Monday, the day before otherwise.
std::int64_t referenceDay(std::int64_t day);

// Every percentage change of the archive again, one security after the other in date order, in one
// transaction; `progress` receives 0..99 as rows go by. Returns how many rows were rewritten. A
// failure rolls everything back and is the Error.
Result<int> RecomputeChanges(Database& db, const std::function<void(int)>& progress = {});

// Writes one row of the values grid for security `rn`: the row that had day `originalDay` (nullopt:
// a new row) becomes `row`, its day included. With `recomputeChange` (a new row, an edited close)
// the change is computed from the close of the nearest earlier day of the security and stored with
// the row; when there is no earlier day, or its close is 0, the change stays as `row` has it.
// Moving a row onto a day the security already has is an Error; nothing is written then.
// Returns the row as stored.
Result<ValueRow> writeValueRow(Database& db, std::int32_t rn, std::optional<std::int64_t> originalDay, ValueRow row,
                               bool recomputeChange);
Result<void> deleteValueRow(Database& db, std::int32_t rn, std::int64_t day);

// The row of the security on `date`, nullopt when there is none.
Result<std::optional<ValueRow>> ValuesAtDate(Database& db, std::int32_t rn, QDate date);
// The text of the information box that shows that look-up, found or not.
QString valuesAtDateText(QDate date, const std::optional<ValueRow>& row);

// A number as the program's formats show it, whatever the process locale: "." before the
// `decimals` decimals, "," between thousands when `grouped` ("#,##0.000" is (v, 3, true), "0.00"
// is (v, 2, false)), rounded to the nearest; a result of zero never carries a "-".
QString formatNumber(double value, int decimals, bool grouped);

// ---- Transformation of a period ----------------------------------------------------------------

enum class TransformChoice { Multiply, Divide, Euro };

inline constexpr char kTransformDatesMessage[] =
    "Date del Periodo di Trasformazione non corrette !!!    Reinserire ...";
inline constexpr char kTransformDivisorMessage[] =
    "Parametro di Trasformazione nullo !!!    Immettere un Valore Diverso ...";

// The divisor of a transformation: `valueText` itself to divide, 1 / its value (single precision)
// to multiply, the euro rate for the euro choice. 0, or a text that is not a number, is an Error
// with kTransformDivisorMessage.
Result<float> transformDivisor(TransformChoice choice, const QString& valueText, float valoreEuro);

// The period typed as two "dd/mm/yyyy" texts. An empty text, one that is not a date, or an end
// before the start is an Error with kTransformDatesMessage.
struct DatePeriod {
    QDate from;
    QDate to;
};
Result<DatePeriod> transformPeriod(const QString& fromText, const QString& toText);

// Divides open, high, low and close of every row of the security from `from` to `to` (both
// included) by `divisor`, in one transaction; volume and change stay. Returns how many rows changed.
Result<int> TransformValues(Database& db, std::int32_t rn, QDate from, QDate to, float divisor);

// ---- Look-up by name (kalviren-cli) --------------------------------------------------------------

// The securities whose Nome is `name` (case ignored, blanks around it ignored), by Paniere and Tipo.
Result<std::vector<SecurityListEntry>> securitiesNamed(Database& db, const QString& name);

}  // namespace kalviren::store
