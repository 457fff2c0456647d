// The table of a security's parameters: it matches the Titoli columns one for one, a new security
// gets the values it always got, the sections make up the models and the window, and a value is
// set and read through a row's member with the limits of its column.

#include "store/parametermodels.h"
#include "store/parametertable.h"
#include "store/schema.h"
#include "store/securities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::store;

namespace {

// The name and type one Titoli column is expected to have.
struct Column {
    std::string_view name;
    FieldType type;
};

// Titoli as archives have always laid it out: the identity, the parameters, the chart model and notes.
constexpr Column kIdentity[] = {
    {"RN", FieldType::AutoKey},    {"Nome", FieldType::Text},    {"Paniere", FieldType::Text},
    {"Tipo", FieldType::Text},     {"Commento", FieldType::Text}, {"Ticker1", FieldType::Text},
    {"Ticker2", FieldType::Text},  {"Ticker3", FieldType::Text}, {"Ticker4", FieldType::Text},
    {"Ticker5", FieldType::Text},  {"Ticker6", FieldType::Text},
};
// The note columns come after the last parameter column.
constexpr Column kNotes[] = {
    {"Aux1", FieldType::Text},      {"NoteBreve", FieldType::Text}, {"OperativitaBreve", FieldType::Text},
    {"NoteLungo", FieldType::Text}, {"OperativitaLungo", FieldType::Text},
};

// The parameter columns with what a new security has always been given in each (a switch on is -1).
struct Stored {
    std::string_view name;
    FieldType type;
    double initial;
};
using T = FieldType;
// Order matters: entry i is matched against the parameter columns of Titoli, just after the 11
// identity columns, and against row i of parameterFields().
const Stored kParameters[] = {
    {"GGMediaM1", T::Integer, 20},         {"GGMediaM2", T::Integer, 50},
    {"GGMediaM3", T::Integer, 200},        {"AttivazioneMM1", T::Boolean, -1},
    {"AttivazioneMM2", T::Boolean, -1},    {"AttivazioneMM3", T::Boolean, 0},
    {"GGBaseRSI", T::Integer, 14},         {"GGMediaMRSI", T::Integer, 9},
    {"GGBaseROC", T::Integer, 10},         {"GGMediaMROC", T::Integer, 9},
    {"GGMediaMMACD", T::Integer, 9},       {"GGPistaC", T::Integer, 20},
    {"GGMediaPistaC", T::Integer, 9},      {"GGMediaVolume", T::Integer, 20},
    {"GGBaseStocastico", T::Integer, 14},  {"GGMediaStocastico", T::Integer, 3},
    {"GGMediaOBV", T::Integer, 20},        {"GGBaseBollinger", T::Integer, 20},
    {"NSTDDEVBollinger", T::Single, 2},    {"GGBaseVolatilita", T::Integer, 20},
    {"GGMediaVolatilita", T::Integer, 9},  {"GGBaseADX", T::Integer, 14},
    {"GGMediaADX", T::Integer, 14},        {"AttivazioneTSPr", T::Boolean, 0},
    {"TipoTSPr", T::Boolean, -1},          {"TSPrGGBaseRSI", T::Integer, 14},
    {"TSPrSogliaRSI", T::Single, 50},      {"TSPrGGBaseROC", T::Integer, 10},
    {"TSPrGGMediaMROC", T::Integer, 9},    {"TSPrGGMediaM1", T::Integer, 20},
    {"TSPrGGMediaM2", T::Integer, 50},     {"AttivazioneTSSec", T::Boolean, 0},
    {"TSSecSogliaPercRSI", T::Single, 0},  {"TSSecSogliaPercROC", T::Single, 0},
    {"TSSecSogliaPercMACD", T::Single, 0}, {"TSSecSogliaPercPC", T::Single, 0},
    {"TSSecSogliaPercStocastico", T::Single, 0}, {"TSSecSogliaPercOBV", T::Single, 0},
    {"TSSecSogliaPercVolatilita", T::Single, 0}, {"TSSecSogliaPercADX", T::Single, 0},
    {"TSCommissInFisse", T::Single, 0},    {"TSCommissInPerc", T::Single, 0},
    {"TSCommissOutFisse", T::Single, 0},   {"TSCommissOutPerc", T::Single, 0},
    {"PreferenzaTS", T::Text, 0},          {"FlagTrading", T::Boolean, 0},
    {"AllarmePerfUp", T::Boolean, 0},      {"AllarmePerfDown", T::Boolean, 0},
    {"AllarmeSL", T::Boolean, -1},         {"AllarmeTP", T::Boolean, -1},
    {"AllarmeTSPr", T::Boolean, 0},        {"AllarmeTSSec", T::Boolean, 0},
};

// Maps a parameter kind to its column type so rows can be compared with kParameters; no
// kParameters entry is Long, so a kind outside the four cases shows up as a mismatch.
FieldType typeOf(ParameterKind kind) {
    switch (kind) {
    case ParameterKind::Integer: return T::Integer;
    case ParameterKind::Single: return T::Single;
    case ParameterKind::Boolean: return T::Boolean;
    case ParameterKind::Text: return T::Text;
    }
    return T::Long;
}

}  // namespace

TEST(ParameterTable, OneRowForEveryParameterColumnOfTitoliInItsOrder) {
    const TableDef* titoli = findTable("Titoli");
    ASSERT_NE(titoli, nullptr);
    // The expected layout: 11 identity columns, the 52 parameters and 5 note columns, 68 in all.
    std::vector<Column> expected(std::begin(kIdentity), std::end(kIdentity));
    for (const Stored& p : kParameters) expected.push_back({p.name, p.type});
    expected.insert(expected.end(), std::begin(kNotes), std::end(kNotes));
    // The size is asserted first, so the loop below never indexes past either list.
    ASSERT_EQ(titoli->fields.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(titoli->fields[i].name, expected[i].name) << "column " << i;
        EXPECT_EQ(titoli->fields[i].type, expected[i].type) << expected[i].name;
    }

    ASSERT_EQ(parameterFields().size(), std::size(kParameters));
    std::set<std::string_view> columns;
    for (std::size_t i = 0; i < std::size(kParameters); ++i) {
        const ParameterField& f = parameterFields()[i];
        EXPECT_EQ(f.column, kParameters[i].name) << "row " << i;
        EXPECT_EQ(typeOf(f.kind()), kParameters[i].type) << f.column;
        // Lookup by name must return the very row in the table, not a copy.
        EXPECT_EQ(findParameterField(f.column), &f) << f.column;
        // insert reports false for a name already seen, which catches two rows for one column.
        EXPECT_TRUE(columns.insert(f.column).second) << "two rows for " << f.column;
    }
    // Lookup is exact: a different case, a trailing space, an empty name and non-parameter columns
    // of Titoli all return null.
    for (std::string_view notAParameter : {"Nome", "Aux1", "ggbaserSI", "GGBaseRSI ", ""})
        EXPECT_EQ(findParameterField(notAParameter), nullptr) << notAParameter;
}

TEST(ParameterTable, ANewSecurityGetsTheValuesItAlwaysGot) {
    Database db(":memory:", OpenMode::Create);
    ASSERT_TRUE(createDataSchema(db).ok());
    auto rn = CreateSecurity(db, {"Eni", "TITOLO", "S&P/MIB", 0, {}, {}});
    ASSERT_TRUE(rn.ok()) << rn.error().message;
    for (const Stored& p : kParameters) {
        // typeof gives SQLite's storage class, so this also checks that Single values are stored
        // as real and integers and switches as integer.
        Statement st(db, "SELECT \"" + std::string(p.name) + "\", typeof(\"" + std::string(p.name) +
                             "\") FROM Titoli WHERE RN = ?1");
        st.bind(1, *rn);
        ASSERT_TRUE(st.step()) << p.name;
        if (p.type == T::Text) {
            EXPECT_EQ(st.getString(0), "RSI") << p.name;
            continue;
        }
        // Exact equality holds because every initial here is a whole number or a small real.
        EXPECT_EQ(st.getDouble(0), p.initial) << p.name;
        EXPECT_EQ(st.getString(1), p.type == T::Single ? "real" : "integer") << p.name;
    }

    // The record a new security starts from holds the same values (a switch on reads 1).
    const SecurityParameters initial = newSecurityParameters();
    EXPECT_EQ(initial.PreferenzaTS, "RSI");
    for (const Stored& p : kParameters) {
        if (p.type == T::Text) continue;
        const ParameterField* f = findParameterField(p.name);
        ASSERT_NE(f, nullptr) << p.name;
        // The record holds "on" as 1 where the column holds -1, so the expectation negates the
        // initial: AttivazioneMM1 is stored as -1 and read as 1, while 0 stays 0.
        EXPECT_EQ(parameterValue(initial, *f), p.type == T::Boolean ? -p.initial : p.initial) << p.name;
    }
}

TEST(ParameterTable, RangesCaptionsAndSectionsHangTogether) {
    // Rows grouped by their section and position on screen.
    std::map<std::pair<ParameterGroup, int>, std::vector<const ParameterField*>> places;
    for (const ParameterField& f : parameterFields()) {
        EXPECT_FALSE(f.label.empty()) << f.column;
        places[{f.group, f.place}].push_back(&f);
        if (f.isNumber()) {
            EXPECT_TRUE(f.range.contains(f.initial)) << f.column << " starts outside its range";
            // The range is marked whole exactly for integer parameters.
            EXPECT_EQ(f.range.whole, f.kind() == ParameterKind::Integer) << f.column;
        } else {
            // Switches and text have no range, which shows as a maximum of 0.
            EXPECT_EQ(f.range.max, 0.0) << f.column << ": only numbers have a range";
        }
    }
    // Two rows share a place only as a number with the switch beside it (a moving average and "Visualizza").
    for (const auto& [place, rows] : places) {
        if (rows.size() == 1) continue;
        // No place holds more than two rows.
        ASSERT_EQ(rows.size(), 2u) << rows[0]->column;
        EXPECT_TRUE(rows[0]->isNumber() != rows[1]->isNumber() &&
                    (rows[0]->kind() == ParameterKind::Boolean || rows[1]->kind() == ParameterKind::Boolean))
            << rows[0]->column << " and " << rows[1]->column;
    }
    // A model's numbers are its lines 1..n, one each.
    for (ParameterModel model : {ParameterModel::Indicators, ParameterModel::PrimarySystem}) {
        // The model's number rows must sit at places 1 to n with no gap or repeat: places 2, 1 and
        // 3 sort to 1, 2 and 3 and pass.
        std::vector<int> lines;
        for (const ParameterField& f : parameterFields())
            if (f.isNumber() && parameterModelOf(f.group) == model) lines.push_back(f.place);
        std::sort(lines.begin(), lines.end());
        ASSERT_EQ(lines.size(), parameterModelFields(model).size());
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], static_cast<int>(i) + 1);
    }
    // Spot checks of the limits the window applies.
    EXPECT_EQ(findParameterField("GGBaseRSI")->range.min, 1);
    EXPECT_EQ(findParameterField("TSPrSogliaRSI")->range.max, 100);
    EXPECT_EQ(findParameterField("TSCommissOutPerc")->range.max, 100);
    EXPECT_EQ(findParameterField("TSCommissInFisse")->range.max, 999999);
    EXPECT_EQ(findParameterField("NSTDDEVBollinger")->range.max, 999999);
}

TEST(ParameterTable, SetAndReadThroughTheMemberWithinWhatTheColumnHolds) {
    struct Case {
        const char* column;
        double value;
        bool accepted;
        double reads;  // after the call
    };
    // Twice the largest float is a finite double that a Single column cannot hold.
    const double big = static_cast<double>(std::numeric_limits<float>::max()) * 2;
    // Whole values from -32768 to 32767 are accepted into an integer field, since the saver
    // applies the window's range; fractions, float overflow, NaN and infinity are refused; 0.1
    // reads back rounded to float; a switch accepts -1 and reads 1.
    const Case cases[] = {
        {"GGBaseRSI", 21, true, 21},
        {"GGBaseRSI", -32768, true, -32768},  // the column holds it; the range is the saver's check
        {"GGBaseRSI", 32768, false, 14},
        {"GGBaseRSI", 14.5, false, 14},
        {"TSPrSogliaRSI", 52.5, true, 52.5},
        {"TSPrSogliaRSI", 0.1, true, static_cast<double>(0.1f)},
        {"TSPrSogliaRSI", big, false, 50},
        {"TSPrSogliaRSI", std::nan(""), false, 50},
        {"TSPrSogliaRSI", std::numeric_limits<double>::infinity(), false, 50},
        {"AllarmeSL", 0, true, 0},
        {"AttivazioneTSPr", -1, true, 1},  // the stored "on"
        {"AttivazioneTSPr", 2.5, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh record per case, so a refused value reads the initial: 14 for GGBaseRSI, 50 for
        // TSPrSogliaRSI, 0 for AttivazioneTSPr.
        SecurityParameters p = newSecurityParameters();
        const ParameterField* f = findParameterField(c.column);
        ASSERT_NE(f, nullptr) << c.column;
        EXPECT_EQ(setParameterValue(p, *f, c.value), c.accepted) << c.column << " = " << c.value;
        EXPECT_EQ(parameterValue(p, *f), c.reads) << c.column << " = " << c.value;
    }
    SecurityParameters p = newSecurityParameters();
    const ParameterField* text = findParameterField("PreferenzaTS");
    // The text field refuses a number, and reading it as a number gives 0.
    EXPECT_FALSE(setParameterValue(p, *text, 3));
    EXPECT_FALSE(parameterValue(p, *text));
    // The whole record is compared, so a refused value may not change any field.
    EXPECT_TRUE(p == newSecurityParameters()) << "a refused value changes nothing";
}
