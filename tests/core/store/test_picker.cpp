// What the security picker reads (the alphabetical list and the tree) and what it writes (portfolio
// rows, stop-loss/take-profit levels).

#include "store/picker.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kalviren;
using namespace kalviren::store;

namespace {

using Text = std::optional<QString>;  // nullopt: the field is NULL

// Each test gets its own fixture object, so db below is a fresh in-memory database. SetUp creates
// the data schema first, and a failed ASSERT there stops the test before its body runs.
class Picker : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(createDataSchema(db).ok()); }

    // Each of the three texts is bound either as its value or as SQL NULL, which is how the tests
    // tell a NULL Paniere from an empty or blank one. The RN returned is the row id SQLite
    // assigned, narrowed to 32 bits.
    std::int32_t addSecurity(Text nome, Text paniere, Text tipo, bool flagTrading = false) {
        Statement st(db, "INSERT INTO Titoli (Nome, Paniere, Tipo, FlagTrading) VALUES (?1, ?2, ?3, ?4)");
        const Text fields[] = {nome, paniere, tipo};
        for (int i = 0; i < 3; ++i) {
            // Statement parameters count from 1, hence i + 1: Nome is ?1, Paniere ?2, Tipo ?3.
            if (fields[i]) st.bind(i + 1, *fields[i]);
            else st.bindNull(i + 1);
        }
        st.bind(4, flagTrading).execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    }

    // Inserts the row as given, with no check for an existing row, so a test can put the same
    // security in a portfolio twice.
    void addToPortfolio(std::int32_t portfolio, std::int32_t security, std::int32_t np) {
        Statement st(db, "INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (?1, ?2, ?3)");
        st.bindAll(portfolio, security, np).execute();
    }

    // (RNTitolo, NP) of a portfolio's rows, in the order they were added.
    std::vector<std::pair<std::int32_t, std::int32_t>> portfolioRows(std::int32_t portfolio) {
        Statement st(db, "SELECT RNTitolo, NP FROM TitoliPortafoglio WHERE RNPortafoglio = ?1 ORDER BY RN");
        st.bind(1, portfolio);
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
        while (st.step()) rows.emplace_back(st.getInt(0), st.getInt(1));
        return rows;
    }

    // A ":memory:" database lives only as long as this connection, so nothing one test writes
    // reaches another.
    Database db{":memory:", OpenMode::Create};
};

// Maps each picture to the word used in the expected dump texts; the trailing "?" is reached only
// for a value outside the listed enumerators.
const char* pictureName(PickerPicture p) {
    switch (p) {
    case PickerPicture::Folder: return "folder";
    case PickerPicture::Trading: return "flag";
    case PickerPicture::Stock: return "stock";
    case PickerPicture::Index: return "index";
    case PickerPicture::Currency: return "currency";
    case PickerPicture::Fund: return "fund";
    case PickerPicture::Other: return "other";
    }
    return "?";
}

// One line per node, indented by depth: folders by text, leaves as "text #RN picture", texts quoted
// so that blanks show.
void dump(const std::vector<PickerNode>& nodes, int depth, std::string& out) {
    for (const PickerNode& n : nodes) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "'" + n.text.toStdString() + "'";
        // A node prints as a leaf when it has a security RN or a picture other than Folder. A
        // folder has RN 0 and the Folder picture, so it prints only its quoted text, e.g. 'Titoli'
        // against 'Eni' #5 flag.
        if (n.rn != 0 || n.picture != PickerPicture::Folder)
            out += " #" + std::to_string(n.rn) + " " + pictureName(n.picture);
        out += "\n";
        // Children follow their parent directly, two blanks deeper, so the whole tree becomes one
        // string and a single EXPECT_EQ shows any difference.
        dump(n.children, depth + 1, out);
    }
}

// Starts the recursion at depth 0 with an empty string.
std::string dump(const std::vector<PickerNode>& nodes) {
    std::string out;
    dump(nodes, 0, out);
    return out;
}

}  // namespace

// List text is the trimmed name, cut or padded to 30 characters, then " [", the group as stored,
// and "]". Worked: "  Eni  " trims to 3 characters, 27 blanks bring it to 30, then " [Milano]"
// follows. A NULL or empty group shows as a single blank, giving "[ ]".
TEST_F(Picker, ListTextIsTheNamePaddedToThirtyThenTheGroup) {
    struct Case {
        const char* name;
        Text nome;
        Text paniere;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"blanks around the name trimmed", "  Eni  ", "Milano", "Eni" + QString(27, ' ') + " [Milano]"},
        {"long name cut at thirty", "Banca Popolare dell'Emilia Romagna", "Milano",
         "Banca Popolare dell'Emilia Rom [Milano]"},
        {"null group as a blank", "Oro", std::nullopt, "Oro" + QString(27, ' ') + " [ ]"},
        {"empty group as a blank", "Argento", "", "Argento" + QString(23, ' ') + " [ ]"},
        {"group kept as stored", "Zeta", " [Nasdaq] ", "Zeta" + QString(26, ' ') + " [ [Nasdaq] ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // value_or turns a nullopt field into a null QString and "" into an empty one, so both
        // inputs the database can give reach pickerEntryText.
        EXPECT_EQ(pickerEntryText(c.nome.value_or(QString()), c.paniere.value_or(QString())), c.expected);
    }
    // 29 x's plus one emoji make 31 UTF-16 units, because the emoji is a surrogate pair. Cutting
    // at 30 would split the pair, so the expected text drops the emoji whole and pads back to 30:
    // 29 x's, one blank, then " [G]".
    EXPECT_EQ(pickerEntryText(QString(29, 'x') + QString::fromUcs4(U"\U0001F4C8"), "G"),
              QString(29, 'x') + "  [G]")
        << "a character outside the BMP is never cut in half";

    // Through the database: the order is by name then group, without regard to case; rows without a
    // name are not listed.
    const auto genMi = addSecurity("Generali", "Milano", "TITOLO");
    // Six rows go in and four come out: the NULL name and the empty name are both dropped.
    const auto beta = addSecurity("beta", "Xetra", "TITOLO");
    addSecurity(std::nullopt, "Milano", "TITOLO");
    addSecurity("", "Milano", "TITOLO");
    const auto genAf = addSecurity("GENERALI", "Affari", "TITOLO");
    const auto alfa = addSecurity("Alfa", std::nullopt, "FONDO");
    auto snap = loadPickerSnapshot(db, 0);
    ASSERT_TRUE(snap.ok()) << snap.error().message;
    ASSERT_EQ(snap->list.size(), 4u);
    // "Alfa" < "beta" < "GENERALI"/"Generali" without case. The two equal names are then ordered
    // by group, Affari before Milano, which puts genAf ahead of genMi even though it was added
    // later.
    const std::vector<std::int32_t> order = {alfa, beta, genAf, genMi};
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(snap->list[i].rn, order[i]) << i;
    // "GENERALI" is 8 characters, so 22 blanks reach 30, and the upper-case spelling is kept in
    // the text.
    EXPECT_EQ(snap->list[2].text, "GENERALI" + QString(22, ' ') + " [Affari]");
    EXPECT_EQ(snap->list[0].text, "Alfa" + QString(26, ' ') + " [ ]");
}

// The snapshot tree has six folders in fixed order: the current portfolio, Titoli by group,
// Indici, Valute, Fondi Comuni with two sub-lists, and the trading-flag list. Tipo and Paniere
// compare without case. Leaves in the portfolio and trading folders use the "Paniere    Nome
// (Tipo)" description. A set FlagTrading gives the flag picture whatever the kind.
TEST_F(Picker, TreeHoldsTheSixNodesInOrderWithTheirSecurities) {
    const auto eni = addSecurity("Eni", "Milano", "TITOLO", true);
    // This security joins Eni's folder even though both its Paniere and its Tipo differ in case;
    // the expected folder is headed 'MILANO'.
    const auto a2a = addSecurity("A2A", "MILANO", "titolo");  // the same group spelt otherwise
    const auto noGroup = addSecurity("Senza Gruppo", std::nullopt, "TITOLO");
    // Neither "Spazio" nor "Senza Gruppo" appears anywhere in the Titoli folder.
    addSecurity("Spazio", " ", "TITOLO");  // blank group: in no group either
    // A NULL name still gets a leaf here, shown as a single blank and sorted before "Sap". The
    // alphabetical list, by contrast, leaves such rows out.
    const auto noName = addSecurity(std::nullopt, "Xetra", "TITOLO");
    const auto sap = addSecurity("Sap", "Xetra", "TITOLO");
    const auto mib = addSecurity("FTSE MIB", "Indici", "indice");
    const auto dax = addSecurity("Dax", "Indici", "INDICE");
    // A currency with no group still appears under Valute, and with its flag set it shows the flag
    // picture there too.
    const auto usd = addSecurity("Dollaro", std::nullopt, "Valuta", true);
    const auto fondoB = addSecurity("Bond Euro", "Gestore Uno", "FONDO");
    const auto fondoA = addSecurity("Azionario Italia", "Gestore Uno", "FONDO");
    // With no group, this fund is listed under Elenco Alfabetico with "( )" but left out of Elenco
    // Tipologie, which groups funds by Paniere.
    const auto fondoC = addSecurity("Cedola", std::nullopt, "FONDO");
    // An OBBLIGAZIONE belongs to none of the kind folders. It appears only in the portfolio and
    // trading folders, with the other picture when unflagged.
    const auto strano = addSecurity("Strano", "Altro", "OBBLIGAZIONE", true);
    const auto btp = addSecurity("Btp 2030", "Altro", "OBBLIGAZIONE");

    // Portfolio 7 by NP, whatever order the rows went in; portfolio 8 is not shown.
    addToPortfolio(7, sap, 3);
    // Rows go in with NP 3, 1, 2, 4, and the portfolio folder expects them by NP: Eni, Dollaro,
    // Sap, Btp.
    addToPortfolio(7, eni, 1);
    addToPortfolio(7, usd, 2);
    addToPortfolio(7, btp, 4);
    // Portfolio 8's row must not leak into portfolio 7's folder.
    addToPortfolio(8, mib, 1);

    auto snap = loadPickerSnapshot(db, 7);
    ASSERT_TRUE(snap.ok()) << snap.error().message;
    // RNs are known only at run time, so the expected text is built from them.
    const auto n = [](std::int32_t rn) { return std::to_string(rn); };
    // Description leaves separate the fields with four blanks and show a NULL field as one blank.
    // Dollaro's NULL group therefore gives five leading blanks.
    const std::string expected =
        "'Titoli del Portafoglio Corrente'\n"
        "  'Milano    Eni    (TITOLO)' #" + n(eni) + " flag\n"
        "  '     Dollaro    (Valuta)' #" + n(usd) + " flag\n"
        "  'Xetra    Sap    (TITOLO)' #" + n(sap) + " stock\n"
        "  'Altro    Btp 2030    (OBBLIGAZIONE)' #" + n(btp) + " other\n"
        "'Titoli'\n"
        "  'MILANO'\n"
        "    'A2A' #" + n(a2a) + " stock\n"
        "    'Eni' #" + n(eni) + " flag\n"
        "  'Xetra'\n"
        "    ' ' #" + n(noName) + " stock\n"
        "    'Sap' #" + n(sap) + " stock\n"
        "'Indici'\n"
        "  'Dax' #" + n(dax) + " index\n"
        "  'FTSE MIB' #" + n(mib) + " index\n"
        "'Valute'\n"
        "  'Dollaro' #" + n(usd) + " flag\n"
        "'Fondi Comuni'\n"
        "  'Elenco Alfabetico'\n"
        "    'Azionario Italia       (Gestore Uno)' #" + n(fondoA) + " fund\n"
        "    'Bond Euro       (Gestore Uno)' #" + n(fondoB) + " fund\n"
        "    'Cedola       ( )' #" + n(fondoC) + " fund\n"
        "  'Elenco Tipologie'\n"
        "    'Gestore Uno'\n"
        "      'Azionario Italia' #" + n(fondoA) + " fund\n"
        "      'Bond Euro' #" + n(fondoB) + " fund\n"
        "'Tutti i Titoli con Flag per il Trading'\n"
        "  'Altro    Strano    (OBBLIGAZIONE)' #" + n(strano) + " flag\n"
        "  'Milano    Eni    (TITOLO)' #" + n(eni) + " flag\n"
        "  '     Dollaro    (Valuta)' #" + n(usd) + " flag\n";
    EXPECT_EQ(dump(snap->tree), expected);

    // The stock without a group is still in the alphabetical list.
    bool listed = false;
    // noGroup is out of the tree but must still be in the list.
    for (const PickerEntry& e : snap->list) listed = listed || e.rn == noGroup;
    EXPECT_TRUE(listed);

    // Portfolio 0 still yields the first folder, only with no children.
    auto noPortfolio = loadPickerSnapshot(db, 0);
    ASSERT_TRUE(noPortfolio.ok());
    EXPECT_TRUE(noPortfolio->tree.front().children.empty());
}

// A group text containing an apostrophe must still match its securities in three places: the
// Titoli folder (tree[1]), Elenco Tipologie (tree[4].children[1]), and as the key of a group
// addition.
TEST_F(Picker, GroupWithAnApostropheListsItsSecurities) {
    const auto a = addSecurity("Unipol", "Piazza d'Affari", "TITOLO");
    const auto b = addSecurity("Fondo l'Arca", "L'Arca SGR", "FONDO");
    auto snap = loadPickerSnapshot(db, 0);
    ASSERT_TRUE(snap.ok()) << snap.error().message;
    EXPECT_EQ(dump(snap->tree[1].children),
              "'Piazza d'Affari'\n  'Unipol' #" + std::to_string(a) + " stock\n");
    EXPECT_EQ(dump(snap->tree[4].children[1].children),
              "'L'Arca SGR'\n  'Fondo l'Arca' #" + std::to_string(b) + " fund\n");

    // a is alone in its group, so exactly one row goes in, with the starting NP 1.
    ASSERT_TRUE(addGroupToPortfolio(db, 1, a, 1).ok());
    EXPECT_EQ(portfolioRows(1), (std::vector<std::pair<std::int32_t, std::int32_t>>{{a, 1}}));
}

// Without createDataSchema the tables are missing, and the error is expected to carry SQLite's
// result code 1 and its "no such table" text. rfind(..., 0) == 0 is a starts-with test.
TEST_F(Picker, SnapshotOfADatabaseWithoutTheTablesIsAnError) {
    Database empty(":memory:", OpenMode::Create);
    auto snap = loadPickerSnapshot(empty, 0);
    ASSERT_FALSE(snap.ok());
    EXPECT_EQ(snap.error().message.rfind("Errore dell'archivio n. 1 (no such table: ", 0), 0u) << snap.error().message;
}

// NULL Paniere and Tipo come back as blanks in the description: one blank, four blanks, "Nudo",
// four blanks, "( )".
TEST_F(Picker, LookupAndDescriptionReadNullFieldsAsBlanks) {
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");
    const auto bare = addSecurity("Nudo", std::nullopt, std::nullopt);

    // lookupPickedSecurity returns a Result holding an optional. An unknown RN is a success with
    // no value, while describeSecurity on the same RN is an error.
    auto found = lookupPickedSecurity(db, eni);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->nome, "Eni");
    EXPECT_EQ((*found)->paniere, "Milano");
    EXPECT_EQ((*found)->tipo, "TITOLO");
    // The record overload builds the same "Paniere    Nome    (Tipo)" text as the database one.
    EXPECT_EQ(describeSecurity(**found), "Milano    Eni    (TITOLO)");

    auto described = describeSecurity(db, bare);
    ASSERT_TRUE(described.ok());
    EXPECT_EQ(*described, "     Nudo    ( )");

    EXPECT_TRUE(*securityExists(db, eni));
    EXPECT_FALSE(*securityExists(db, 999));
    auto missing = lookupPickedSecurity(db, 999);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());
    EXPECT_FALSE(describeSecurity(db, 999).ok());
}

// A group addition takes every security whose Paniere equals the picked one's without case, of any
// Tipo. It orders them by name without case and numbers NP upward from the given start. Worked:
// start 3 gives alfa 3, Indice Milano 4, Zeta 5, after old1's rows 1 and 2. The result is the
// count, 3, while Xetra's Sap and portfolio 5 stay out.
TEST_F(Picker, WholeGroupIsAddedInNameOrderAfterTheListsRows) {
    const auto zeta = addSecurity("Zeta", "Milano", "TITOLO");
    const auto alfa = addSecurity("alfa", "milano", "TITOLO");  // the group compares without case
    const auto indice = addSecurity("Indice Milano", "Milano", "INDICE");  // any kind of the group
    addSecurity("Sap", "Xetra", "TITOLO");
    const auto old1 = addSecurity("Vecchio", "Xetra", "TITOLO");
    addToPortfolio(4, old1, 1);
    addToPortfolio(4, old1, 2);
    addToPortfolio(5, zeta, 1);  // another portfolio, untouched

    auto added = addGroupToPortfolio(db, 4, zeta, 3);
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(*added, 3);
    using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(portfolioRows(4), (Rows{{old1, 1}, {old1, 2}, {alfa, 3}, {indice, 4}, {zeta, 5}}));
    EXPECT_EQ(portfolioRows(5), (Rows{{zeta, 1}}));

    // A single addition, and a security already in the portfolio is added again.
    auto one = AddSecurityToPortfolio(db, 4, zeta, 6);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(portfolioRows(4).back(), std::make_pair(zeta, 6));
}

// A NULL or blank group adds nothing and is not an error, even when another security shares the
// blank. An unknown RN and portfolio 0 are errors, and the final count shows that none of these
// calls wrote a row.
TEST_F(Picker, GroupAdditionRefusesWhatItCannotDo) {
    const auto noGroup = addSecurity("Solo", std::nullopt, "TITOLO");
    const auto blank = addSecurity("Bianco", " ", "TITOLO");
    addSecurity("Altro Bianco", " ", "TITOLO");
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");

    EXPECT_EQ(*addGroupToPortfolio(db, 1, noGroup, 1), 0);
    EXPECT_EQ(*addGroupToPortfolio(db, 1, blank, 1), 0);
    EXPECT_FALSE(addGroupToPortfolio(db, 1, 999, 1).ok());
    auto noPortfolio = addGroupToPortfolio(db, 0, eni, 1);
    ASSERT_FALSE(noPortfolio.ok());
    EXPECT_EQ(noPortfolio.error().message, "Nessun Portafoglio Attivo.");
    EXPECT_FALSE(AddSecurityToPortfolio(db, 0, eni, 1).ok());
    EXPECT_EQ(db.rowCount("TitoliPortafoglio"), 0);
}

// Tipo and Note are trimmed, and a text left empty is stored as one blank. A new level is stored
// with Attivo -1, Scattato 0, and its value as the same float.
TEST_F(Picker, CreateLevelStoresAnActiveLevelWithTextsAsTheDatabaseKeepsThem) {
    struct Case {
        const char* name;
        QString tipo;
        float valore;
        QString note;
        QString storedTipo;
        QString storedNote;
    };
    const std::vector<Case> cases = {
        {"texts trimmed", " >= ", 12.5f, "  sopra la resistenza ", ">=", "sopra la resistenza"},
        {"empty texts as a blank", "", 0.0f, "   ", " ", " "},
    };
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rn = CreateLevel(db, eni, c.tipo, c.valore, c.note);
        ASSERT_TRUE(rn.ok()) << rn.error().message;
        Statement st(db, "SELECT RNTitolo, Tipo, Valore, Note, Attivo, Scattato FROM SLeTP WHERE RN = ?1");
        st.bind(1, *rn);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.getInt(0), eni);
        EXPECT_EQ(st.getText(1), c.storedTipo);
        EXPECT_EQ(st.getFloat(2), c.valore);
        EXPECT_EQ(st.getText(3), c.storedNote);
        EXPECT_EQ(st.getInt(4), -1);
        EXPECT_EQ(st.getInt(5), 0);
    }
}

// Only a point decimal is accepted, with blanks around it and an exponent allowed. A comma (as
// decimal or thousands separator), an empty text and "inf" are all "not a number". A negative
// value and one beyond float range ("1e300") each get their own message. The messages are compared
// by their start only.
TEST(PickerLevelValue, ReadsAPointDecimalAndRefusesAnythingElse) {
    struct Case {
        const char* text;
        std::optional<float> expected;  // nullopt: refused
        const char* message;             // the refusal's first words
    };
    const Case cases[] = {
        {"12.5", 12.5f, ""},
        {" 3 ", 3.0f, ""},
        {"1e2", 100.0f, ""},
        {"0", 0.0f, ""},
        {"abc", std::nullopt, "Il valore del Segnale \"abc\" non è un numero"},
        {"12,5", std::nullopt, "Il valore del Segnale \"12,5\" non è un numero"},
        {"1,250", std::nullopt, "Il valore del Segnale \"1,250\" non è un numero"},
        {"", std::nullopt, "Il valore del Segnale \"\" non è un numero"},
        {"inf", std::nullopt, "Il valore del Segnale \"inf\" non è un numero"},
        {"-0.75", std::nullopt, "Il valore del Segnale \"-0.75\" è negativo"},
        {"1e300", std::nullopt, "Il valore del Segnale \"1e300\" è troppo grande"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<float> read = levelValueFromText(c.text);
        // ok() must match whether a value was expected, so a text wrongly accepted or refused
        // fails here, before the value is read.
        ASSERT_EQ(read.ok(), c.expected.has_value());
        if (c.expected) EXPECT_EQ(*read, *c.expected);
        else EXPECT_TRUE(QString::fromStdString(read.error().message).startsWith(QString::fromUtf8(c.message)))
            << read.error().message;
    }
}

// findPickerEntry searches from the given index for the first entry whose text before its first
// '[' contains the search text without case, and returns -1 when none does. Entry 0 matches "tel"
// only in its group, so a search from 0 lands on TELECOM. "Hotel [Nord]" is cut at its own
// bracket, so "nord" is found nowhere.
TEST(PickerSearch, MatchesTheNameBeforeTheFirstBracketWithoutCase) {
    const std::vector<PickerEntry> entries = {
        {pickerEntryText("Alfa", "Telematica"), 1},
        {pickerEntryText("TELECOM", "Milano"), 2},
        {pickerEntryText("Hotel [Nord]", "X"), 3},
        {pickerEntryText("Intel", "Nasdaq"), 4},
    };
    EXPECT_EQ(findPickerEntry(entries, "tel", 0), 1) << "the group of the first entry is not searched";
    EXPECT_EQ(findPickerEntry(entries, "tel", 2), 2);
    EXPECT_EQ(findPickerEntry(entries, "nord", 0), -1) << "nothing after the first bracket";
    EXPECT_EQ(findPickerEntry(entries, "TEL", 3), 3);
    EXPECT_EQ(findPickerEntry(entries, "tel", 4), -1);
    // An empty search text matches the starting entry.
    EXPECT_EQ(findPickerEntry(entries, "", 0), 0);
}
