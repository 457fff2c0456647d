// Portfolio records, the active portfolio, the asset-allocation risk class and model files, and the
// portfolio's list of securities.

#include "portfolio/portfolios.h"
#include "store/picker.h"
#include "store/schema.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using namespace kalviren::portfolio;
using kalviren::store::Statement;

namespace {

// Exercises portfolio saving, loading, activation and deletion against a fresh in-memory data
// database held in the AppState, so functions taking the state and those taking the database see
// the same tables. The fixture's helpers add portfolios through savePortfolio, insert securities
// straight into Titoli and count rows matching one bound key. Free tests cover the risk class
// bounds, the allocation score weights, and percentage text in both directions. They also cover
// the six-line allocation model files written to a temporary folder.
class Portfolios : public ::testing::Test {
protected:
    // Each test gets a new empty database, so keys start again and nothing carries over between
    // tests.
    void SetUp() override {
        state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(db()).ok());
    }
    store::Database& db() { return *state.dataDb; }

    std::int32_t addPortfolio(const QString& nome, const QString& gestore) {
        Portafoglio p;
        p.nome = nome;
        p.gestore = gestore;
        auto rn = savePortfolio(db(), p);
        EXPECT_TRUE(rn.ok());
        // A failed save is recorded as a test failure and returns 0, the key the state holds when
        // no portfolio is active.
        return rn.ok() ? *rn : 0;
    }
    std::int32_t addSecurity(const QString& nome, const QString& paniere) {
        Statement st(db(), "INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES (?1, ?2, 'Azione')");
        st.bindAll(nome, paniere).execute();
        // The key comes from lastInsertRowId, so it must be read before any other insert on this
        // database.
        return static_cast<std::int32_t>(db().lastInsertRowId());
    }
    std::int64_t count(const char* sql, std::int32_t rn) {
        Statement st(db(), sql);
        st.bind(1, rn);
        // -1 marks a query that returned no row, apart from a real count of 0.
        return st.step() ? st.getInt64(0) : -1;
    }

    app::AppState state;
};

// Names are stored trimmed, and an empty manager and an unset comment come back as a single space.
// A second save of the loaded record, which carries its key, updates that row instead of adding
// one.
TEST_F(Portfolios, SaveStoresTextsTrimmedAndBlankForEmptyAndUpdatesInPlace) {
    Portafoglio p;
    p.nome = "  Pensione  ";
    p.gestore = "";
    p.tipologia = "Prudente";
    p.perc = {10.0f, 0.0f, 0.0f, 90.0f, 0.0f, 0.0f};
    auto rn = savePortfolio(db(), p);
    ASSERT_TRUE(rn.ok());
    auto back = loadPortfolio(db(), *rn);
    ASSERT_TRUE(back.ok() && back->has_value());
    EXPECT_EQ((*back)->nome, "Pensione");
    EXPECT_EQ((*back)->gestore, " ");
    EXPECT_EQ((*back)->commento, " ");
    EXPECT_FLOAT_EQ((*back)->perc[static_cast<int>(FundClass::Obbligazionari)], 90.0f);

    Portafoglio changed = **back;
    changed.nome = "Pensione 2";
    ASSERT_TRUE(savePortfolio(db(), changed).ok());
    auto all = loadPortfolios(db());
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().nome, "Pensione 2");
    EXPECT_EQ(all->front().rn, *rn);
}

// Two portfolios share a name, so only the key tells them apart. The manager shows which one is
// active, while the startup setting keeps just the name.
TEST_F(Portfolios, ActivationGoesByKeyEvenWithDuplicateNames) {
    const auto first = addPortfolio("Doppio", "Rossi");
    const auto second = addPortfolio("Doppio", "Bianchi");
    ASSERT_TRUE(activatePortfolio(state, second).ok());
    EXPECT_EQ(state.currentPortfolio.rn, second);
    EXPECT_EQ(state.currentPortfolio.manager, "Bianchi");
    EXPECT_EQ(state.config.startup.ultimoPortafoglio, "Doppio");
    ASSERT_TRUE(activatePortfolio(state, first).ok());
    EXPECT_EQ(state.currentPortfolio.manager, "Rossi");

    EXPECT_FALSE(activatePortfolio(state, 999).ok());
    EXPECT_EQ(state.currentPortfolio.rn, first);  // a missing key leaves the state alone
}

TEST_F(Portfolios, StatusTextFollowsActivationAndDeactivation) {
    const auto rn = addPortfolio("Crescita", "Verdi");
    ASSERT_TRUE(activatePortfolio(state, rn).ok());
    EXPECT_EQ(portfolioStatusText(state.currentPortfolio), "Portafoglio Attivo:   Crescita   [Verdi]");
    // Deactivation clears the key to 0, the name and the remembered last portfolio.
    deactivatePortfolio(state);
    EXPECT_EQ(state.currentPortfolio.rn, 0);
    EXPECT_TRUE(state.currentPortfolio.name.isEmpty());
    EXPECT_TRUE(state.config.startup.ultimoPortafoglio.isEmpty());
    EXPECT_EQ(portfolioStatusText(state.currentPortfolio), "Nessun Portafoglio Attivo.");
}

// Both portfolios hold the same security in their list and in Operazioni, so the deletion must
// remove only the rows keyed to the deleted portfolio.
TEST_F(Portfolios, DeletingTheActivePortfolioDeactivatesItAndCascades) {
    const auto keep = addPortfolio("Altro", "A");
    const auto gone = addPortfolio("Corrente", "B");
    const auto eni = addSecurity("Eni", "Milano");
    for (auto p : {keep, gone}) {
        ASSERT_TRUE(store::AddSecurityToPortfolio(db(), p, eni, 1).ok());
        Statement st(db(), "INSERT INTO Operazioni (RNPortafoglio, RNTitolo) VALUES (?1, ?2)");
        st.bindAll(p, eni).execute();
    }
    ASSERT_TRUE(activatePortfolio(state, gone).ok());

    // The state is passed so that deleting the active portfolio can also reset it to none.
    ASSERT_TRUE(deletePortfolio(state, gone).ok());
    EXPECT_EQ(state.currentPortfolio.rn, 0);
    EXPECT_EQ(portfolioStatusText(state.currentPortfolio), "Nessun Portafoglio Attivo.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Portafogli WHERE RN = ?1", gone), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TitoliPortafoglio WHERE RNPortafoglio = ?1", gone), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni WHERE RNPortafoglio = ?1", gone), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TitoliPortafoglio WHERE RNPortafoglio = ?1", keep), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Operazioni WHERE RNPortafoglio = ?1", keep), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE RN = ?1", eni), 1);  // securities stay

    // Deleting another portfolio leaves the active one alone.
    ASSERT_TRUE(activatePortfolio(state, keep).ok());
    const auto third = addPortfolio("Terzo", "C");
    ASSERT_TRUE(deletePortfolio(state, third).ok());
    EXPECT_EQ(state.currentPortfolio.rn, keep);
}

TEST_F(Portfolios, FailedCascadeLeavesEverythingInPlace) {
    const auto rn = addPortfolio("Fermo", "F");
    const auto eni = addSecurity("Eni", "Milano");
    ASSERT_TRUE(store::AddSecurityToPortfolio(db(), rn, eni, 1).ok());
    ASSERT_TRUE(activatePortfolio(state, rn).ok());
    // The last statement of the cascade fails: the earlier deletions must be rolled back.
    db().exec("CREATE TRIGGER stop BEFORE DELETE ON Portafogli BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_FALSE(deletePortfolio(state, rn).ok());
    // The list row survives and the portfolio stays active, so the failure changes neither the
    // database nor the state.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TitoliPortafoglio WHERE RNPortafoglio = ?1", rn), 1);
    EXPECT_EQ(state.currentPortfolio.rn, rn);
}

// Each bound is the lowest score of its class, so the value just below it stays in the class
// before. A negative score gets no class.
TEST(RiskClass, BoundsAndLabels) {
    struct Case {
        const char* name;
        float score;
        const char* label;  // nullptr: no class (label left unchanged)
    };
    const Case cases[] = {
        {"zero", 0.0f, "STATICO"},
        {"just below first bound", 94.82f, "STATICO"},
        {"first bound", 94.83f, "TRANQUILLO"},
        {"below second", 169.65f, "TRANQUILLO"},
        {"second bound", 169.66f, "EQUILIBRATO"},
        {"third bound", 244.5f, "DINAMICO"},
        {"below fourth", 319.32f, "DINAMICO"},
        {"fourth bound", 319.33f, "AGGRESSIVO"},
        {"below fifth", 394.15f, "AGGRESSIVO"},
        {"fifth bound", 394.16f, "SPECULATIVO"},
        {"huge", 5000.0f, "SPECULATIVO"},
        {"negative", -0.01f, nullptr},
    };
    for (const Case& c : cases) {
        const auto label = riskClass(c.score);
        if (c.label) {
            ASSERT_TRUE(label.has_value()) << c.name;
            EXPECT_EQ(*label, c.label) << c.name;
        } else {
            EXPECT_FALSE(label.has_value()) << c.name;
        }
    }
}

TEST(RiskClass, ScoreWeighsEachCategory) {
    struct Case {
        const char* name;
        Allocation perc;
        float score;  // hand computed from the weights 4.69 2.44 1.3 0.58 0.21 0.2
        const char* label;
    };
    const Case cases[] = {
        {"all equity", {100, 0, 0, 0, 0, 0}, 469.0f, "SPECULATIVO"},
        {"all euro liquidity", {0, 0, 0, 0, 100, 0}, 21.0f, "STATICO"},
        {"all balanced", {0, 100, 0, 0, 0, 0}, 244.0f, "EQUILIBRATO"},
        {"10 equity 90 bonds", {10, 0, 0, 90, 0, 0}, 99.1f, "TRANQUILLO"},  // 46.9 + 52.2
        {"all sicav", {0, 0, 0, 0, 0, 100}, 20.0f, "STATICO"},
        {"all flexible", {0, 0, 100, 0, 0, 0}, 130.0f, "TRANQUILLO"},
    };
    for (const Case& c : cases) {
        // The six positions are equity, balanced, flexible, bonds, euro liquidity and sicav. The
        // score sums each percentage times its weight: 10 % equity and 90 % bonds give 10 × 4.69 +
        // 90 × 0.58 = 99.1.
        const float s = allocationScore(c.perc);
        EXPECT_NEAR(s, c.score, 1e-3f) << c.name;
        // value_or turns a missing class into -, which no expected label matches.
        EXPECT_EQ(riskClass(s).value_or("-"), c.label) << c.name;
    }
    // Parsing accepts a comma decimal, reads bad or empty text as 0 and parentheses as a minus
    // sign. Formatting writes two decimals and puts negatives in parentheses.
    EXPECT_FLOAT_EQ(percentageFromText("12,5"), 12.5f);
    EXPECT_FLOAT_EQ(percentageFromText("abc"), 0.0f);
    EXPECT_FLOAT_EQ(percentageFromText(""), 0.0f);
    EXPECT_FLOAT_EQ(percentageFromText("(5.00)"), -5.0f);
    EXPECT_EQ(percentageText(12.5f), "12.50");
    EXPECT_EQ(percentageText(-5.0f), "(5.00)");
}

TEST(AllocationModel, WritesSixTrimmedLinesAndReadsAtMostSix) {
    test::TempFolder dir;
    const QString path = dir.file("prudente.maa");
    // Each entry is trimmed and ended with CR LF.
    ASSERT_TRUE(saveAllocationModel(path, {" 10 ", "20", "0", "70", "0", "0"}).ok());
    EXPECT_EQ(test::readAll(path), QByteArray("10\r\n20\r\n0\r\n70\r\n0\r\n0\r\n"));
    auto back = loadAllocationModel(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, QStringList({"10", "20", "0", "70", "0", "0"}));

    // Loading keeps only the first six lines, accepts fewer, trims each and fails on a missing
    // file.
    test::writeAll(dir.file("long.maa"), "1\n2\n3\n4\n5\n6\n7\n");
    EXPECT_EQ(loadAllocationModel(dir.file("long.maa")).value().size(), 6);
    test::writeAll(dir.file("short.maa"), " 5 \n6\n");
    EXPECT_EQ(loadAllocationModel(dir.file("short.maa")).value(), QStringList({"5", "6"}));
    EXPECT_FALSE(loadAllocationModel(dir.file("missing.maa")).ok());
}

TEST_F(Portfolios, GroupAddWithApostropheInGroupNameAddsTheWholeGroupInNameOrder) {
    const auto rn = addPortfolio("Gruppi", "G");
    const auto zeta = addSecurity("Zeta", "Piazza d'Affari");
    const auto alfa = addSecurity("Alfa", "Piazza d'Affari");
    addSecurity("Beta", "Piazza dAffari");  // a near miss stays out
    const auto listed = addSecurity("Altro", "Milano");
    ASSERT_TRUE(store::AddSecurityToPortfolio(db(), rn, listed, 1).ok());

    auto before = loadPortfolioSecurities(db(), rn);
    ASSERT_TRUE(before.ok());
    // The group is the Paniere of the given security, matched exactly, so the apostrophe must
    // survive and Beta's near miss stays out. Numbering starts after the current list: one listed
    // row makes it 2.
    auto added = store::addGroupToPortfolio(db(), rn, zeta, static_cast<std::int32_t>(before->size()) + 1);
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(*added, 2);

    auto rows = loadPortfolioSecurities(db(), rn);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 3u);
    // New rows follow name order, Alfa then Zeta, taking NP 2 and 3 after the row already at index
    // 0.
    EXPECT_EQ((*rows)[1].rnTitolo, alfa);
    EXPECT_EQ((*rows)[1].np, 2);
    EXPECT_EQ((*rows)[2].rnTitolo, zeta);
    EXPECT_EQ((*rows)[2].np, 3);
    EXPECT_EQ((*rows)[2].paniere, "Piazza d'Affari");
}

TEST_F(Portfolios, ListRowsRenumberAndRemoveWithoutTouchingSecurities) {
    const auto rn = addPortfolio("Lista", "L");
    const auto a = addSecurity("A", "X");
    const auto b = addSecurity("B", "X");
    ASSERT_TRUE(store::AddSecurityToPortfolio(db(), rn, a, 1).ok());
    ASSERT_TRUE(store::AddSecurityToPortfolio(db(), rn, b, 2).ok());
    auto rows = loadPortfolioSecurities(db(), rn);
    ASSERT_TRUE(rows.ok());
    // NP is changed through the list row's own key, not the security's; moving A to 5 puts B
    // first.
    ASSERT_TRUE(setPortfolioSecurityNp(db(), (*rows)[0].rn, 5).ok());
    rows = loadPortfolioSecurities(db(), rn);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ((*rows)[0].rnTitolo, b);  // NP order: B (2) before A (5)
    // Removing by list key drops B from this portfolio only; its Titoli row remains.
    ASSERT_TRUE(removePortfolioSecurity(db(), (*rows)[0].rn).ok());
    rows = loadPortfolioSecurities(db(), rn);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].rnTitolo, a);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE RN = ?1", b), 1);
}

}  // namespace
