// The named transitions of the application state: each one changes together the fields its event
// changes, and nothing else.

#include "app/appstate.h"
#include "store/schema.h"

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::app;

namespace {

// A state in the middle of a session: a portfolio active, a security chosen and picked.
AppState busyState() {
    AppState s;
    s.programDir = "/programma/";
    s.dataDbPath = "/programma/KalDatiV9.db";
    s.currentPortfolio = {4, "Pensione", "Io"};
    s.config.startup.ultimoPortafoglio = "Pensione";
    s.config.startup.ultimoDatabase = "KalDatiV9.db";
    s.currentSecurityRN = 7;
    s.pickedDescription = "Milano    ENI    (TITOLO)";
    return s;
}

}  // namespace

TEST(AppStateTransitions, ADataDatabaseSwitchForgetsWhatTheOldFileNamed) {
    AppState s = busyState();
    auto db = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
    const store::Database* opened = db.get();
    s.dataDatabaseSwitched(std::move(db), "/programma/altri/Copia.db");
    EXPECT_EQ(s.dataDb.get(), opened);
    EXPECT_EQ(s.dataDbPath, "/programma/altri/Copia.db");
    EXPECT_EQ(s.config.startup.ultimoDatabase, "altri/Copia.db");  // remembered, as the program folder's
    EXPECT_EQ(s.currentPortfolio.rn, 0);
    EXPECT_TRUE(s.currentPortfolio.name.isEmpty());
    EXPECT_EQ(s.currentSecurityRN, 0);

    // A configuration that does not remember the last database keeps not remembering it.
    AppState fresh = busyState();
    fresh.config.startup.ultimoDatabase.clear();
    fresh.dataDatabaseSwitched(std::make_unique<store::Database>(":memory:", store::OpenMode::Create),
                               "/altrove/Dati.db");
    EXPECT_TRUE(fresh.config.startup.ultimoDatabase.isEmpty());
}

TEST(AppStateTransitions, EmptyingTheDataDatabaseForgetsPortfolioAndSecurity) {
    AppState s = busyState();
    s.dataDatabaseEmptied();
    EXPECT_EQ(s.currentPortfolio.rn, 0);
    EXPECT_EQ(s.currentSecurityRN, 0);
    EXPECT_EQ(s.dataDbPath, "/programma/KalDatiV9.db");  // the same file stays in use
}

TEST(AppStateTransitions, APortfolioActivatedAndClosed) {
    AppState s = busyState();
    s.portfolioActivated(9, "Rischio", "Banca");
    EXPECT_EQ(s.currentPortfolio.rn, 9);
    EXPECT_EQ(s.currentPortfolio.name, "Rischio");
    EXPECT_EQ(s.currentPortfolio.manager, "Banca");
    EXPECT_EQ(s.config.startup.ultimoPortafoglio, "Rischio");  // the next start activates it
    EXPECT_EQ(s.currentSecurityRN, 7);

    s.portfolioClosed();
    EXPECT_EQ(s.currentPortfolio.rn, 0);
    EXPECT_TRUE(s.currentPortfolio.name.isEmpty());
    EXPECT_TRUE(s.currentPortfolio.manager.isEmpty());
    EXPECT_TRUE(s.config.startup.ultimoPortafoglio.isEmpty());
    EXPECT_EQ(s.currentSecurityRN, 7);
}

TEST(AppStateTransitions, TheSecurityChangedOrPicked) {
    AppState s = busyState();
    s.securityChanged(12);
    EXPECT_EQ(s.currentSecurityRN, 12);
    EXPECT_EQ(s.pickedDescription, "Milano    ENI    (TITOLO)");  // only the picker describes it
    s.securityPicked(3, "Estero    BASF    (TITOLO)");
    EXPECT_EQ(s.currentSecurityRN, 3);
    EXPECT_EQ(s.pickedDescription, "Estero    BASF    (TITOLO)");
    s.securityChanged(0);
    EXPECT_EQ(s.currentSecurityRN, 0);
    EXPECT_EQ(s.currentPortfolio.rn, 4);
}
