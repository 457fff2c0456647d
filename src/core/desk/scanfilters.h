#pragma once
// The scanner's conditions, as the condition list shows them and ".mfs" model files keep them, one
// text per entry: identity conditions on the security ("Titoli.Paniere='Milano' Or
// Titoli.Paniere='Midex'"), which narrow the query, and computed conditions on a column of the grid
// ("Valori.Indicatore>=70"), which each row must pass. Every text is parsed into fields, operators
// and values from fixed lists before it is used: the values of identity conditions are bound
// parameters of the query, never part of its text, and a text that is neither form is refused with
// a message that names it.

#include "base/result.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kalviren::desk {

enum class FilterField { Tipo, Paniere, Nome, Valore, Differenza, Diff5, Volume, DiffVol, Indicatore };
enum class FilterOp { Equal, GreaterOrEqual, LessOrEqual, Greater, Less };

// "Tipo", "Paniere", "Nome", "Valore", "Differenza%", "Diff%5gg", "Volume", "Diff%Vol", "Indicatore".
QString filterFieldName(FilterField field);
bool isIdentityField(FilterField field);  // Tipo, Paniere, Nome
QString filterOpText(FilterOp op);        // "=", ">=", "<=", ">", "<"

struct IdentityTerm {
    FilterField field = FilterField::Tipo;
    FilterOp op = FilterOp::Equal;
    QString value;
};
// One to three terms; connectors[i] joins terms i and i + 1 (true: "Or", false: "And").
struct IdentityCondition {
    std::vector<IdentityTerm> terms;
    std::vector<bool> orConnectors;
};
struct ComputedCondition {
    FilterField field = FilterField::Valore;
    FilterOp op = FilterOp::Equal;
    double value = 0;
};
// An empty entry (what the condition window adds with an empty first value) has no effect.
using ScanCondition = std::variant<std::monostate, IdentityCondition, ComputedCondition>;

// Reads one entry; an Error naming the text when it is neither form.
Result<ScanCondition> parseScanCondition(QStringView text);
// The entry the condition window writes for a field, up to three operator/value rows and the two
// connectors ("Or"/"And"): rows with an empty value are left out (the first empty gives "").
QString conditionText(FilterField field, const std::array<FilterOp, 3>& ops, const std::array<QString, 3>& values,
                      const std::array<bool, 2>& orConnectors);

// The identity conditions of a list as a clause to add to the scan's WHERE: " AND term" for one
// term, " AND (term Or term ...)" for more; values bound from ?firstParameter on.
struct SqlClause {
    std::string sql;
    std::vector<QVariant> parameters;
};
SqlClause identityClause(const std::vector<ScanCondition>& conditions, int firstParameter);

// The six computed columns of a scan row, in field order Valore ... Indicatore.
using ComputedCells = std::array<double, 6>;
// Whether a row passes every computed condition of the list.
bool passesComputed(const std::vector<ScanCondition>& conditions, const ComputedCells& cells);

// A ".mfs" model: one trimmed entry per line. Reading refuses the whole file at its first line that
// does not parse, naming the line; blank lines are skipped.
Result<std::vector<QString>> readScanModel(const QString& path);
Result<void> writeScanModel(const QString& path, const QStringList& entries);

}  // namespace kalviren::desk
