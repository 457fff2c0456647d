// The scanner's conditions: identity conditions parsed into fixed fields and operators with bound
// values (hostile texts refused), computed conditions on the grid's columns, the text the
// condition window writes, and ".mfs" models.

#include "desk/scanfilters.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::desk;

namespace {

// Placeholder numbers start at the given first index, here 3, and values bind in the order they
// appear. Several terms are wrapped in parentheses and single terms are not, and table and field
// names come out in their canonical case.
TEST(ScanFilters, IdentityConditionsBecomeBoundClauses) {
    struct Case {
        const char* text;
        const char* sql;
        std::vector<QString> values;
    };
    // The Sant'Anna case keeps its inner quote and binds as one value.
    const Case cases[] = {
        {"Titoli.Paniere='Milano'", " AND Titoli.Paniere = ?3", {"Milano"}},
        {"Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'", " AND (Titoli.Paniere = ?3 OR Titoli.Paniere = ?4)",
         {"Milano", "Midex"}},
        {"Titoli.Tipo='TITOLO' And Titoli.Nome>='M' Or Titoli.Nome<'B'",
         " AND (Titoli.Tipo = ?3 AND Titoli.Nome >= ?4 OR Titoli.Nome < ?5)", {"TITOLO", "M", "B"}},
        {"Titoli.Nome='Sant'Anna'", " AND Titoli.Nome = ?3", {"Sant'Anna"}},
        {"titoli.nome='x' or titoli.tipo='FONDO'", " AND (Titoli.Nome = ?3 OR Titoli.Tipo = ?4)", {"x", "FONDO"}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseScanCondition(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message;
        // Each case is passed as a one-entry list.
        const SqlClause clause = identityClause({*parsed}, 3);
        EXPECT_EQ(clause.sql, c.sql) << c.text;
        ASSERT_EQ(clause.parameters.size(), c.values.size()) << c.text;
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(clause.parameters[i].toString(), c.values[i]) << c.text;
    }
    // Two entries each add their own clause; computed and empty entries add none.
    const std::vector<ScanCondition> list{*parseScanCondition(u"Titoli.Tipo='TITOLO'"), *parseScanCondition(u""),
                                          *parseScanCondition(u"Valori.Volume>1000"),
                                          *parseScanCondition(u"Titoli.Paniere='A' Or Titoli.Paniere='B'")};
    // The empty and Valori entries add no clause and use no placeholder, so the Or group continues
    // at ?2, right after the Tipo entry's ?1.
    EXPECT_EQ(identityClause(list, 1).sql, " AND Titoli.Tipo = ?1 AND (Titoli.Paniere = ?2 OR Titoli.Paniere = ?3)");
}

// Every refused text must appear verbatim in the error message. Refused here: trailing SQL after a
// value, the RN field, the LIKE operator, four Or-joined terms (three parse above), a non-numeric
// computed value, Chiusura as a computed column, a subquery and an unquoted identity value.
TEST(ScanFilters, HostileAndBrokenTextsAreRefusedByName) {
    for (const char* text : {"Titoli.Nome='x' OR 1=1 --", "Titoli.Nome='x'; DROP TABLE Titoli", "Titoli.RN='1'",
                             "Titoli.Nome LIKE '%a%'", "Titoli.Nome='a' Or Titoli.Nome='b' Or Titoli.Nome='c' Or Titoli.Nome='d'",
                             "Valori.Valore>=dieci", "Valori.Chiusura>1", "(SELECT 1)", "Titoli.Nome=x"}) {
        const auto parsed = parseScanCondition(QString::fromUtf8(text));
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_NE(parsed.error().message.find(text), std::string::npos) << parsed.error().message;
    }
}

TEST(ScanFilters, ComputedConditionsTestTheirColumn) {
    // Cells: Valore, Differenza%, Diff%5gg, Volume, Diff%Vol, Indicatore.
    const ComputedCells cells{12.5, -1.2, 3.4, 15000, 0, 71};
    struct Case {
        const char* text;
        bool passes;
    };
    // Comparisons are exact at the edge: 3.4 fails > and passes >=, 71 fails >=71.5, and spaces
    // around the operator are accepted.
    for (const Case& c : {Case{"Valori.Indicatore>=70", true}, Case{"Valori.Indicatore>=71.5", false},
                          Case{"Valori.Differenza%<0", true}, Case{"Valori.Diff%5gg>3.4", false},
                          Case{"Valori.Diff%5gg>=3.4", true}, Case{"Valori.Volume=15000", true},
                          Case{"Valori.Diff%Vol<=0", true}, Case{"Valori.Valore > 12", true}}) {
        const auto parsed = parseScanCondition(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.ok()) << c.text;
        EXPECT_EQ(passesComputed({*parsed}, cells), c.passes) << c.text;
    }
    // Every entry must pass; identity entries are the query's business.
    EXPECT_FALSE(passesComputed({*parseScanCondition(u"Valori.Valore>10"), *parseScanCondition(u"Valori.Volume<100")}, cells));
    // Identity entries and a default condition do not reject the cells.
    EXPECT_TRUE(passesComputed({*parseScanCondition(u"Titoli.Nome='x'"), ScanCondition{}}, cells));
}

TEST(ScanFilters, TheConditionWindowsTextAndModels) {
    using O = FilterOp;
    // Values are trimmed and empty rows are skipped. The flag before a row picks its joiner: true
    // gives Or, false gives And.
    EXPECT_EQ(conditionText(FilterField::Paniere, {O::Equal, O::Equal, O::Equal}, {" Milano ", "", "Midex"}, {true, true}),
              "Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'")
        << "row 3 is added even with row 2 empty";
    EXPECT_EQ(conditionText(FilterField::Nome, {O::GreaterOrEqual, O::Less, O::Equal}, {"A", "C", ""}, {false, true}),
              "Titoli.Nome>='A' And Titoli.Nome<'C'");
    // The number is written without quotes.
    EXPECT_EQ(conditionText(FilterField::Indicatore, {O::GreaterOrEqual, O::Equal, O::Equal}, {"70", "80", "90"}, {true, true}),
              "Valori.Indicatore>=70") << "computed fields take one row";
    // An empty first row gives empty text even when later rows hold values.
    EXPECT_EQ(conditionText(FilterField::Tipo, {O::Equal, O::Equal, O::Equal}, {"", "x", "y"}, {true, true}), "");
    // What the window writes reads back.
    EXPECT_TRUE(parseScanCondition(conditionText(FilterField::Nome, {O::GreaterOrEqual, O::Less, O::Equal}, {"A", "C", ""},
                                                 {false, true}))
                    .ok());

    test::TempFolder tmp;
    const QString path = tmp.path() + "filtri.mfs";
    // The second entry comes back without its surrounding spaces.
    ASSERT_TRUE(writeScanModel(path, {"Titoli.Tipo='TITOLO'", "  Valori.Indicatore>=70 "}).ok());
    const auto read = readScanModel(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, (std::vector<QString>{"Titoli.Tipo='TITOLO'", "Valori.Indicatore>=70"}));
    test::writeAll(path, "Titoli.Tipo='TITOLO'\r\n\r\nTitoli.Nome='x' OR 1=1\r\n");
    const auto hostile = readScanModel(path);
    ASSERT_FALSE(hostile.ok());
    EXPECT_NE(hostile.error().where.find("riga 3"), std::string::npos) << hostile.error().where;
}

}  // namespace
