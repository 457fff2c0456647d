#pragma once
// The rows behind an archive grid window. The owning window describes its grid once (its own SELECT,
// the base order and the column layout); the user narrows what is shown with record filters, which
// stack, and sorts it on one column. readGridRows turns that into one statement, every value the user
// typed bound as a parameter, and returns a snapshot of typed cells that the caller owns.
//
// Example, over the securities grid:
//   filter rows   1: Paniere  "="  ENI       2: And  Data  ">"  1/3/2004
//   filterText    Paniere='ENI' And Data>#03/01/04#          (what the filter window shows, never run)
//   SQL           SELECT [RN], ... FROM (SELECT * FROM Titoli)
//                 WHERE ([Paniere] = ?1 COLLATE NOCASE AND [Data] > ?2) ORDER BY Tipo, Paniere, Nome
//                 with ?1 = 'ENI', ?2 = 38047 (the day serial of 1 March 2004)
// Within one filter And binds before Or, as in any SQL condition; a second filter is ANDed to the
// first, so it narrows the rows the first one left.

#include "base/result.h"
#include "store/database.h"
#include "store/schema.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalviren::store {

struct GridColumn {
    QString name;           // as the SELECT returns it; the only identifiers filters and sorts may use
    FieldType type = FieldType::Text;
    QString caption;        // header text; empty: the name
    int widthTwips = 0;     // 0: the view's default width
    bool hidden = false;
    bool locked = false;    // never editable
    // A number shown with this many decimals and "," between thousands ("#,##0.000" is 3);
    // -1: the type's own text. Editing still starts from the plain value.
    int groupedDecimals = -1;
    QString headerText() const { return caption.isEmpty() ? name : caption; }
};

struct GridQuery {
    std::string select;            // our own literal, without ORDER BY; may use ?1..?n
    std::vector<QVariant> params;  // bound to ?1..?n of `select`
    std::string orderBy;           // the base order, in the names `select` returns; may be empty
    std::vector<GridColumn> columns;

    int columnIndex(QStringView name) const;  // without regard to case; -1 when not a grid column
};

// Builds a GridQuery from one of our ordered SELECT literals (store::queries): the trailing
// " ORDER BY ..." becomes the base order, each term stripped of its "Table." qualifier, so the names
// it sorts on must be unique among the columns the SELECT returns.
GridQuery makeGridQuery(std::string_view orderedSelect, std::vector<GridColumn> columns,
                        std::vector<QVariant> params = {});

// Every field of a schema table as a grid column, in field order. An unknown table: none.
std::vector<GridColumn> tableColumns(std::string_view table);
// One schema field as a grid column (for the columns of a join); asserts that the field exists.
GridColumn schemaColumn(std::string_view table, std::string_view field);

// ---- Record filters --------------------------------------------------------------------------

enum class FilterConnector { And, Or };
enum class FilterOperator { Equal, GreaterEqual, LessEqual, Greater, Less, NotEqual, Like };

inline constexpr int kMaxFilterRows = 5;

// The operators as the filter window lists them: "=", ">=", "<=", ">", "<", "<>", " Like ".
std::span<const FilterOperator> filterOperators();
QString operatorText(FilterOperator op);
std::optional<FilterOperator> operatorFromText(QStringView text);
QString connectorText(FilterConnector connector);  // "And", "Or"

struct FilterRow {
    FilterConnector connector = FilterConnector::And;  // joins this row to the previous one; unused on row 1
    QString column;                                    // blank: the condition ends before this row
    FilterOperator op = FilterOperator::Equal;
    QString value;                                     // as typed; surrounding blanks are ignored
};

// Up to kMaxFilterRows rows; the rows before the first blank one make the condition.
struct FilterCondition {
    std::vector<FilterRow> rows;
    bool isEmpty() const;  // no row before the first blank one
};

// How a typed value is read, by column type:
//   text       as typed; " Like " turns "*" into any run and "?" into any one character; an empty
//              value matches the empty text (a null or a single blank, as empty texts are stored);
//   numbers    "." or "," as decimal separator ("2,5", "-3.75"); a Single column compares with the
//              value as a Single holds it;
//   dates      day first, "1/3/2004", "01/03/04" ("-" or "." also separate); years of two digits 1930-2029;
//   booleans   Vero/Falso, Sì/No, True/False or a number (0 false, anything else true).
// A value that does not fit its column, an empty value for a number, date or boolean column, and
// " Like " on a date or boolean column are errors that name the row.
Result<void> checkFilter(const GridQuery& query, const FilterCondition& condition);

// The condition as the filter window shows it: field, operator and value of each row, joined by
// " And " / " Or ", text values between "'", dates between "#" rewritten month first ("mm/dd/yy";
// a value that is not a date stays as typed). For display only: nothing ever runs this text.
QString filterText(std::span<const GridColumn> columns, const FilterCondition& condition);

// ---- The shown rows ---------------------------------------------------------------------------

struct GridSort {
    int column = 0;  // index into GridQuery::columns
    bool descending = false;
};

// The shown set: the base rows narrowed by every filter in turn, then sorted (the base order breaks
// ties). An empty view is the base set in its base order.
struct GridView {
    std::vector<FilterCondition> filters;
    std::optional<GridSort> sort;
};

// One row: a cell per grid column, in column order. A null is an invalid QVariant; otherwise text
// is QString, AutoKey/Long/Integer qlonglong, Boolean bool, Single float, Double double, Date QDate,
// DateTime QDateTime.
using GridRow = std::vector<QVariant>;

// Reads the shown set. A filter error (see checkFilter) or an engine error ("Errore: ...") is the
// Error of the Result; nothing is read then.
Result<std::vector<GridRow>> readGridRows(Database& db, const GridQuery& query, const GridView& view);

// The column named by the "&Ordina" input box: "Nome", "[Nome]", with " desc" (or " asc") after it.
Result<GridSort> parseSortKey(const GridQuery& query, const QString& text);

// ---- Cell texts ---------------------------------------------------------------------------------

// The text a grid shows: dates "dd/mm/yy", numbers with "." and no exponent, booleans Vero/Falso,
// a null as "".
QString cellText(FieldType type, const QVariant& value);
// The same with the column's display format, when it has one (see GridColumn::groupedDecimals).
QString cellText(const GridColumn& column, const QVariant& value);
// The text an editor starts from: the same, except dates in full ("dd/mm/yyyy").
QString cellEditText(FieldType type, const QVariant& value);
// A typed cell from an edited text, by the reading rules of the filters; whole numbers for Long and
// Integer columns, within their ranges. Text comes back as typed.
Result<QVariant> cellValueFromText(const GridColumn& column, const QString& text);

}  // namespace kalviren::store
