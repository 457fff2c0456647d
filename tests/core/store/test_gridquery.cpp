// The rows behind an archive grid: record filters (their rows, operators, typed values and errors),
// stacked filters, sorting, the condition text the filter window shows, and the cell texts.

#include "base/dates.h"
#include "store/gridquery.h"
#include "store/schema.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// Lets googletest print QString values in failure messages as quoted UTF-8 text.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace kalviren;
using namespace kalviren::store;

namespace {

using Op = FilterOperator;
// Short names for the connectors that tie a filter row to the row before it.
constexpr auto And = FilterConnector::And;
constexpr auto Or = FilterConnector::Or;

// Builds a filter row from column, operator and value. The connector is And unless given and is
// placed first, the way FilterRow stores it.
FilterRow row(const QString& column, Op op, const QString& value, FilterConnector connector = And) {
    return FilterRow{connector, column, op, value};
}

class GridQueryTest : public ::testing::Test {
protected:
    // The six securities get RN 1 to 6 in insertion order, which the RN > 4 case relies on.
    // Commento covers "x", a blank " " and an empty "" for the empty-value case, and only Eni has
    // FlagTrading set.
    void SetUp() override {
        ASSERT_TRUE(createDataSchema(db).ok());
        // Nome, Paniere, Tipo, Commento, FlagTrading
        addSecurity("Eni", "Energia", "TITOLO", "x", true);
        addSecurity("Enel", "Energia", "TITOLO", " ", false);
        addSecurity("Sant'Anna", "Sanità", "TITOLO", "x", false);
        addSecurity("FTSE MIB", "Indici", "INDICE", "x", false);
        addSecurity("Eni_1", "Energia", "FONDO", "", false);
        addSecurity("EniX1", "Energia", "FONDO", "x", false);

        // The values of Eni: 28/2, 1/3, 2/3 and 15/3/2004.
        addValue(1, QDate(2004, 2, 28), 1.1f);
        addValue(1, QDate(2004, 3, 1), 2.5f);
        addValue(1, QDate(2004, 3, 2), 3.75f);
        addValue(1, QDate(2004, 3, 15), 10.0f);
        addValue(2, QDate(2004, 3, 1), 7.0f);  // another security's row, outside the grid's ?1
    }

    // Texts go in through fromUtf8, so "Sanità" keeps its accent in the database and the accented
    // filter can match it.
    void addSecurity(const char* nome, const char* paniere, const char* tipo, const char* commento, bool trading) {
        Statement st(db, "INSERT INTO Titoli (Nome, Paniere, Tipo, Commento, FlagTrading) VALUES (?1, ?2, ?3, ?4, ?5)");
        st.bindAll(QString::fromUtf8(nome), QString::fromUtf8(paniere), QString::fromUtf8(tipo),
                   QString::fromUtf8(commento), trading)
            .execute();
    }

    // Dates are stored as day serials, which the values grid reads back and renders as dates.
    void addValue(int rn, QDate day, float close) {
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, ?3)");
        st.bindAll(rn, base::toDaySerial(day), close).execute();
    }

    // The securities grid: a few columns of Titoli in the lists' order.
    GridQuery securities() const {
        // The columns take their types from the schema, and those types decide how filter values
        // are parsed and how cells are rendered.
        std::vector<GridColumn> columns;
        for (const char* f : {"RN", "Nome", "Paniere", "Tipo", "Commento", "FlagTrading"})
            columns.push_back(schemaColumn("Titoli", f));
        // According to the tests below, this query's base order is Tipo, Paniere, Nome.
        return makeGridQuery(queries::kSecuritiesForLists, std::move(columns));
    }

    // The values of security 1, as the value maintenance lists them (the SELECT has its own ?1).
    GridQuery values() const {
        std::vector<GridColumn> columns = tableColumns("Valori");
        columns.erase(columns.begin());  // RNTitolo is not in that SELECT
        // The single parameter ?1 = 1 limits the rows to Eni, so the value of security 2 never
        // appears.
        return makeGridQuery(queries::kSecurityValues, std::move(columns), {QVariant(1)});
    }

    // One column of the rows read, as texts.
    QStringList read(const GridQuery& q, const GridView& view, const QString& column) {
        // Reads through the view (filters and sort), then renders the chosen column with cellText
        // for that column's type. A failed read records a test failure and returns an empty list.
        auto rows = readGridRows(db, q, view);
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        QStringList out;
        if (!rows) return out;
        const int c = q.columnIndex(column);
        for (const GridRow& r : *rows) out << cellText(q.columns[static_cast<std::size_t>(c)].type, r[static_cast<std::size_t>(c)]);
        return out;
    }

    // A view with filters and no sort, so rows come in the query's base order.
    static GridView filtered(std::initializer_list<FilterCondition> filters) { return GridView{filters, std::nullopt}; }

    Database db{":memory:", OpenMode::Create};
};

// Used where the set of rows matters and their order does not.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

// Each case is one condition on the securities grid, checked against the names it selects.
TEST_F(GridQueryTest, ConditionRowsSelectTheRightRecords) {
    struct Case {
        const char* name;
        std::vector<FilterRow> rows;
        QStringList nomi;
    };
    // Like "Eni_*" keeps Eni_1 but not EniX1, because _ is a plain character. The empty value
    // picks Enel (Commento " ") and Eni_1 (Commento ""). RN > 4 compares numbers and gives RN 5
    // and 6. "Vero" matches the one true FlagTrading. The blank row drops the Or after it, so Eni
    // is not added.
    const std::vector<Case> cases = {
        {"text equality ignores case", {row("paniere", Op::Equal, "energia")}, {"Eni", "Enel", "Eni_1", "EniX1"}},
        {"an apostrophe is part of the value", {row("Nome", Op::Equal, "Sant'Anna")}, {"Sant'Anna"}},
        {"an accented value", {row("Paniere", Op::Equal, "Sanità")}, {"Sant'Anna"}},
        {"blanks around the value are ignored", {row("Nome", Op::Equal, "  Eni ")}, {"Eni"}},
        {"not equal", {row("Tipo", Op::NotEqual, "TITOLO")}, {"FTSE MIB", "Eni_1", "EniX1"}},
        {"Like with * is a prefix", {row("Nome", Op::Like, "en*")}, {"Eni", "Enel", "Eni_1", "EniX1"}},
        {"Like with ? is one character", {row("Nome", Op::Like, "En?l")}, {"Enel"}},
        {"Like takes _ literally", {row("Nome", Op::Like, "Eni_*")}, {"Eni_1"}},
        {"Like without a wildcard is equality", {row("Nome", Op::Like, "ENI")}, {"Eni"}},
        {"an empty value matches the empty and the blank texts", {row("Commento", Op::Equal, "")}, {"Enel", "Eni_1"}},
        {"text comparison", {row("Nome", Op::GreaterEqual, "F")}, {"FTSE MIB", "Sant'Anna"}},
        {"numbers", {row("RN", Op::Greater, "4")}, {"Eni_1", "EniX1"}},
        {"booleans", {row("FlagTrading", Op::Equal, "Vero")}, {"Eni"}},
        {"And", {row("Paniere", Op::Equal, "Energia"), row("Tipo", Op::Equal, "FONDO", And)}, {"Eni_1", "EniX1"}},
        {"Or", {row("Nome", Op::Equal, "Eni"), row("Nome", Op::Equal, "Enel", Or)}, {"Eni", "Enel"}},
        // A Or B And C is A Or (B And C): FTSE MIB passes on A alone.
        {"And binds before Or",
         {row("Tipo", Op::Equal, "INDICE"), row("Paniere", Op::Equal, "Energia", Or), row("Tipo", Op::Equal, "FONDO", And)},
         {"FTSE MIB", "Eni_1", "EniX1"}},
        {"a blank row ends the condition",
         {row("Tipo", Op::Equal, "INDICE"), row(" ", Op::Equal, "", And), row("Nome", Op::Equal, "Eni", Or)},
         {"FTSE MIB"}},
    };
    const GridQuery q = securities();
    for (const Case& c : cases) {
        // Both sides are sorted, so only the set of selected names is compared.
        EXPECT_EQ(sorted(read(q, filtered({FilterCondition{c.rows}}), "Nome")), sorted(c.nomi)) << c.name;
    }
}

// On the values grid, typed days are read day first, with /, . or - and a two- or four-digit year;
// numbers take a comma or a point.
TEST_F(GridQueryTest, DatesAndNumbersAreReadAsTheUserTypesThem) {
    struct Case {
        const char* name;
        FilterRow row;
        QStringList days;
    };
    // "1,1" must become the float 1.1f to equal the stored close, since a double 1.1 differs from
    // it. Like "1*" matches 1.1 and 10 by their digits and skips 2.5 and 3.75.
    const std::vector<Case> cases = {
        {"day first", row("Data", Op::Equal, "1/3/2004"), {"01/03/04"}},
        {"two digits each", row("Data", Op::Equal, "01/03/04"), {"01/03/04"}},
        {"dots", row("Data", Op::Greater, "1.3.2004"), {"02/03/04", "15/03/04"}},
        {"until", row("Data", Op::LessEqual, "1-3-04"), {"28/02/04", "01/03/04"}},
        {"a Single compares as the float it holds", row("Chiusura", Op::Equal, "1,1"), {"28/02/04"}},
        {"a point as decimal separator", row("Chiusura", Op::GreaterEqual, "3.75"), {"02/03/04", "15/03/04"}},
        {"Like on a number reads its digits", row("Chiusura", Op::Like, "1*"), {"28/02/04", "15/03/04"}},
    };
    const GridQuery q = values();
    for (const Case& c : cases) {
        // These results are not sorted first, so the days must come in the grid's base order,
        // ascending here.
        EXPECT_EQ(read(q, filtered({FilterCondition{{c.row}}}), "Data"), c.days) << c.name;
    }
}

// Each bad value, column or row count must be refused both by checkFilter and by readGridRows, so
// a bad filter gives an error rather than rows.
TEST_F(GridQueryTest, AValueThatDoesNotFitItsColumnRefusesTheFilter) {
    struct Case {
        const char* name;
        std::vector<FilterRow> rows;
        const char* says;
    };
    // 31/2 is not a real day, and 3/15 fails because read day first it has month 15. RNTitolo was
    // removed from the grid's columns, so the message names the second row as Riga 2.
    const std::vector<Case> cases = {
        {"not a day", {row("Data", Op::Equal, "31/2/2004")}, "Riga 1 del filtro: il valore \"31/2/2004\" non è una data"},
        {"month first is no help", {row("Data", Op::Equal, "3/15/2004")}, "non è una data"},
        {"two parts", {row("Data", Op::Equal, "1/3")}, "non è una data"},
        {"three-digit year", {row("Data", Op::Equal, "1/3/204")}, "non è una data"},
        {"an empty date", {row("Data", Op::Equal, " ")}, "manca il Valore di Riferimento per la colonna Data"},
        {"letters for a number", {row("Chiusura", Op::Greater, "abc")}, "non è un numero"},
        {"two separators", {row("Chiusura", Op::Greater, "1.234,5")}, "non è un numero"},
        {"an empty number", {row("Chiusura", Op::Greater, "")}, "manca il Valore di Riferimento"},
        {"Like on a date", {row("Data", Op::Like, "1*")}, "l'operatore Like non si applica alla colonna Data"},
        {"a field outside the grid's list", {row("Chiusura", Op::Greater, "1"), row("RNTitolo", Op::Equal, "1")},
         "Riga 2 del filtro: la colonna \"RNTitolo\" non è tra le colonne della griglia"},
        {"six rows", std::vector<FilterRow>(6, row("Chiusura", Op::Greater, "1")), "al più 5 condizioni"},
    };
    const GridQuery q = values();
    for (const Case& c : cases) {
        const FilterCondition f{c.rows};
        const auto checked = checkFilter(q, f);
        ASSERT_FALSE(checked.ok()) << c.name;
        // The message must contain the expected phrase; the first case gives the full text, with
        // the "Riga 1 del filtro" prefix.
        EXPECT_NE(checked.error().message.find(c.says), std::string::npos) << c.name << ": " << checked.error().message;
        const auto rows = readGridRows(db, q, filtered({f}));
        EXPECT_FALSE(rows.ok()) << c.name;
    }
    // A valid day with a two-digit year passes the same check.
    EXPECT_TRUE(checkFilter(q, FilterCondition{{row("Data", Op::Equal, "1/3/04")}}).ok());
}

// Stacked filters must all hold, and each keeps its Or inside itself.
TEST_F(GridQueryTest, FiltersStackAndAnEmptyViewIsTheBaseSetAgain) {
    const GridQuery q = securities();
    const FilterCondition energia{{row("Paniere", Op::Equal, "Energia")}};
    // An Or inside the second filter must not reach past the first one: FTSE MIB stays out.
    const FilterCondition stocksOrIndices{{row("Tipo", Op::Equal, "TITOLO"), row("Tipo", Op::Equal, "INDICE", Or)}};

    // Within FONDO Energia, Eni_1 comes before EniX1, so the base order is not a plain byte order,
    // in which 'X' precedes '_'.
    EXPECT_EQ(read(q, filtered({energia}), "Nome"), (QStringList{"Eni_1", "EniX1", "Enel", "Eni"}));
    // Without grouping, Paniere = Energia And Tipo = TITOLO Or Tipo = INDICE would let FTSE MIB
    // in. Reversing the stack gives the same rows.
    EXPECT_EQ(read(q, filtered({energia, stocksOrIndices}), "Nome"), (QStringList{"Enel", "Eni"}));
    EXPECT_EQ(read(q, filtered({stocksOrIndices, energia}), "Nome"), (QStringList{"Enel", "Eni"}));
    // The base order: Tipo, Paniere, Nome.
    EXPECT_EQ(read(q, GridView{}, "Nome"), (QStringList{"Eni_1", "EniX1", "FTSE MIB", "Enel", "Eni", "Sant'Anna"}));
    EXPECT_EQ(read(q, filtered({FilterCondition{}}), "Nome").size(), 6) << "an empty filter narrows nothing";
}

// GridSort holds a column index and a direction; rows with equal keys fall back to the base order.
TEST_F(GridQueryTest, SortingOnOneColumnKeepsTheFiltersAndTheBaseOrderBreaksTies) {
    const GridQuery q = securities();
    const int nome = q.columnIndex(u"Nome");
    const int paniere = q.columnIndex(u"Paniere");
    EXPECT_EQ(read(q, GridView{{}, GridSort{nome, false}}, "Nome"),
              (QStringList{"Enel", "Eni", "Eni_1", "EniX1", "FTSE MIB", "Sant'Anna"}));
    EXPECT_EQ(read(q, GridView{{}, GridSort{nome, true}}, "Nome"),
              (QStringList{"Sant'Anna", "FTSE MIB", "EniX1", "Eni_1", "Eni", "Enel"}));
    // Within one Paniere the rows keep the base order (FONDO before TITOLO).
    EXPECT_EQ(read(q, GridView{{}, GridSort{paniere, true}}, "Nome"),
              (QStringList{"Sant'Anna", "FTSE MIB", "Eni_1", "EniX1", "Enel", "Eni"}));
    const FilterCondition stocks{{row("Tipo", Op::Equal, "TITOLO")}};
    // The sort reorders only the filtered rows: the three TITOLO securities by Nome descending.
    EXPECT_EQ(read(q, GridView{{stocks}, GridSort{nome, true}}, "Nome"), (QStringList{"Sant'Anna", "Eni", "Enel"}));
}

// Alarms joined with Titoli, where filters and sorting act on the joined names Nome and Paniere as
// well as on the Allarmi fields.
TEST_F(GridQueryTest, AJoinQueryFiltersAndSortsOnTheNamesItReturns) {
    // 38048 is the later day. By Data DESC, then Ora DESC, the rows come as Enel (11:00), then
    // FTSE MIB (09:00), then Eni on 38047.
    db.exec("INSERT INTO Allarmi (RNTitolo, Data, Ora, Tipo, Valore) VALUES "
            "(1, 38047, '10:00:00', 'Stop Loss', 2.5), (2, 38048, '11:00:00', 'Take Profit', 7), "
            "(4, 38048, '09:00:00', 'Stop Loss', 30000)");
    std::vector<GridColumn> columns = tableColumns("Allarmi");
    columns.push_back(schemaColumn("Titoli", "Nome"));
    columns.push_back(schemaColumn("Titoli", "Paniere"));
    const GridQuery q = makeGridQuery(queries::kAlarms, columns);
    // The ORDER BY of kAlarms is held apart in orderBy, and the select no longer contains one.
    EXPECT_EQ(q.orderBy, "Data DESC, Ora DESC, Tipo, Paniere, Nome, Valore DESC");
    EXPECT_EQ(q.select.find("ORDER BY"), std::string::npos);

    EXPECT_EQ(read(q, GridView{}, "Nome"), (QStringList{"Enel", "FTSE MIB", "Eni"}));
    // Here Paniere comes from Titoli and Tipo from Allarmi. Of the Energia alarms only Eni's is a
    // Stop Loss; Enel's is a Take Profit.
    EXPECT_EQ(read(q, filtered({FilterCondition{{row("Paniere", Op::Equal, "energia"), row("Tipo", Op::Like, "stop*")}}}),
                   "Nome"),
              (QStringList{"Eni"}));
}

// filterText renders a condition as the filter window writes it, using only the typed values and
// the columns' types, with no database.
TEST(GridFilterText, ReadsAsTheFilterWindowWritesIt) {
    std::vector<GridColumn> columns = {schemaColumn("Titoli", "Paniere"), schemaColumn("Titoli", "Nome"),
                                       schemaColumn("Valori", "Data"), schemaColumn("Valori", "Chiusura")};
    struct Case {
        const char* name;
        std::vector<FilterRow> rows;
        QString text;
    };
    // Dates typed day first are written month first between #: 1/3/2004 becomes #03/01/04#. Texts
    // go in single quotes with apostrophes left as they are, and numbers stay as typed, comma
    // included. Like gets blanks around it and the other operators do not. A value that is not a
    // valid date is kept as typed.
    const std::vector<Case> cases = {
        {"text then a date read day first and written month first",
         {row("Paniere", Op::Equal, "ENI"), row("Data", Op::Greater, "1/3/2004", And)},
         "Paniere='ENI' And Data>#03/01/04#"},
        {"Like brings its own blanks", {row("Nome", Op::Like, "ENI*")}, "Nome Like 'ENI*'"},
        {"numbers have no delimiter; Or", {row("Chiusura", Op::GreaterEqual, "2,5"), row("Nome", Op::Equal, "Eni", Or)},
         "Chiusura>=2,5 Or Nome='Eni'"},
        {"an apostrophe stays as typed", {row("Nome", Op::Equal, "Sant'Anna")}, "Nome='Sant'Anna'"},
        {"an empty value keeps its delimiters", {row("Nome", Op::NotEqual, "")}, "Nome<>''"},
        {"a date that is not one stays as typed", {row("Data", Op::Equal, "31/2/04")}, "Data=#31/2/04#"},
        {"a blank row ends it", {row("Nome", Op::Equal, "A"), row("", Op::Equal, "B"), row("Nome", Op::Equal, "C", Or)},
         "Nome='A'"},
        {"no rows", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(filterText(columns, FilterCondition{c.rows}), c.text) << c.name;
}

// The column name matches in any case and may be in brackets with blanks around it. An optional
// asc or desc, in any case, sets the direction; without one the sort is ascending.
TEST(GridSortKey, TheOrdinaBoxTakesANameWithAnOptionalDirection) {
    // A GridQuery holding only columns is enough, since parseSortKey resolves the name against
    // q.columns.
    GridQuery q;
    q.columns = tableColumns("Titoli");
    const int nome = q.columnIndex(u"Nome");
    struct Case {
        QString typed;
        int column;
        bool descending;
    };
    for (const Case& c : std::vector<Case>{{"Nome", nome, false},
                                           {" [Nome] desc", nome, true},
                                           {"nome DESC", nome, true},
                                           {"[Nome] asc", nome, false},
                                           {"Ticker3", q.columnIndex(u"Ticker3"), false}}) {
        const auto sort = parseSortKey(q, c.typed);
        ASSERT_TRUE(sort.ok()) << c.typed.toStdString();
        EXPECT_EQ(sort->column, c.column) << c.typed.toStdString();
        EXPECT_EQ(sort->descending, c.descending) << c.typed.toStdString();
    }
    // An unknown name is refused with a message that quotes it without the direction word.
    const auto wrong = parseSortKey(q, "Pippo desc");
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message, "La colonna \"Pippo\" non è tra le colonne della griglia.");
}

// cellText gives the text the grid shows and cellEditText the text put in the editor. Here they
// differ only for a date, shown with a two-digit year and edited with four.
TEST(GridCells, TextsShownAndValuesTyped) {
    using T = FieldType;
    struct Shown {
        T type;
        QVariant value;
        QString text;
        QString editText;
    };
    // 1.1f shows as "1.1" without the float's extra digits, and 12345678.0f shows without an
    // exponent. An empty value shows as "" for any type.
    for (const Shown& c : std::vector<Shown>{
             {T::Single, QVariant(1.1f), "1.1", "1.1"},
             {T::Single, QVariant(12345678.0f), "12345678", "12345678"},
             {T::Double, QVariant(-0.125), "-0.125", "-0.125"},
             {T::Long, QVariant(qlonglong{42}), "42", "42"},
             {T::Boolean, QVariant(true), "Vero", "Vero"},
             {T::Boolean, QVariant(false), "Falso", "Falso"},
             {T::Date, QVariant(QDate(2004, 3, 1)), "01/03/04", "01/03/2004"},
             {T::Text, QVariant(), "", ""},
             {T::Date, QVariant(), "", ""},
         }) {
        EXPECT_EQ(cellText(c.type, c.value), c.text) << c.text.toStdString();
        EXPECT_EQ(cellEditText(c.type, c.value), c.editText) << c.editText.toStdString();
    }

    // cellValueFromText parses typed text into the column's value type; an invalid QVariant in a
    // case means that text must be refused.
    struct Typed {
        T type;
        QString text;
        QVariant value;  // invalid: refused
    };
    // Integer accepts 32767 but refuses 40000, and Long refuses a fraction or an empty text. "-1"
    // reads as true. Two-digit years give 29 -> 2029 and 30 -> 1930. 29/2/2003 does not exist.
    for (const Typed& c : std::vector<Typed>{
             {T::Single, "2,5", QVariant(2.5f)},
             {T::Double, " -3.75 ", QVariant(-3.75)},
             {T::Integer, "32767", QVariant(qlonglong{32767})},
             {T::Integer, "40000", QVariant()},
             {T::Long, "2,5", QVariant()},
             {T::Long, "", QVariant()},
             {T::Boolean, "no", QVariant(false)},
             {T::Boolean, "-1", QVariant(true)},
             {T::Date, "1/3/29", QVariant(QDate(2029, 3, 1))},
             {T::Date, "1/3/30", QVariant(QDate(1930, 3, 1))},
             {T::Date, "29/2/2003", QVariant()},
             {T::Text, " as typed ", QVariant(QString(" as typed "))},
         }) {
        GridColumn column;
        column.name = "Campo";
        column.type = c.type;
        // The column needs only a name and a type for the parse.
        const auto v = cellValueFromText(column, c.text);
        if (!c.value.isValid()) {
            EXPECT_FALSE(v.ok()) << c.text.toStdString();
            continue;
        }
        ASSERT_TRUE(v.ok()) << c.text.toStdString() << ": " << v.error().message;
        EXPECT_EQ(*v, c.value) << c.text.toStdString();
        // The type must match as well as the value: a Single comes back as float and an Integer as
        // qlonglong.
        EXPECT_EQ(v->typeId(), c.value.typeId()) << c.text.toStdString();
    }

    // A refusal names the column as the grid's header shows it.
    GridColumn dated;
    dated.name = "DtQuota";
    dated.caption = "Data Quota";
    dated.type = T::Date;
    EXPECT_EQ(cellValueFromText(dated, "32/01/2024").error().message,
              "il valore \"32/01/2024\" non è una data (gg/mm/aaaa) per la colonna \"Data Quota\".");
}
