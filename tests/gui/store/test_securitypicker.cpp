// The security picker window: searching the alphabetical list, choosing in the tree, what a choice
// returns and what modes 19 and 21 write.

#include "app/appstate.h"
#include "gui/scriptedprompter.h"
#include "store/picker.h"
#include "store/schema.h"
#include "store/securitypicker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace kalviren;
using gui::PickedSecurity;
using gui::SecurityPicker;
using kalviren::test::ScriptedPrompter;

namespace {

// Each test starts from an empty in-memory data database with its schema, a picker over that state
// and a scripted prompter, and records every picked emission of the test in picks, including the 0
// of a cancelled choice.
class SecurityPickerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        // ASSERT ends the test here if the tables cannot be created, before the picker is built
        // over a database without Titoli.
        ASSERT_TRUE(store::createDataSchema(*state.dataDb).ok());
        picker = std::make_unique<SecurityPicker>(state, prompter);
        // Connected once, so picks accumulates across every showFor and pick call of a test; tests
        // compare the whole vector, e.g. {eni, eni} after two choices.
        QObject::connect(picker.get(), &SecurityPicker::picked, [this](int rn) { picks.push_back(rn); });
    }

    // Returns the new row's rowid, which is the RN the picker reports, so a choice can be compared
    // with what the test inserted.
    std::int32_t addSecurity(const QString& nome, const QString& paniere, const QString& tipo) {
        store::Statement st(*state.dataDb, "INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES (?1, ?2, ?3)");
        st.bindAll(nome, paniere, tipo).execute();
        return static_cast<std::int32_t>(state.dataDb->lastInsertRowId());
    }

    // Reads the first column of the first row as an integer, so it serves both COUNT(*) queries
    // and single values such as the last NP; it uses EXPECT and not ASSERT because a gtest ASSERT
    // cannot be used in a function that returns a value.
    std::int64_t count(std::string_view sql) {
        store::Statement st(*state.dataDb, sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    // The tree node reached by following texts from the top; nullptr when there is none.
    QTreeWidgetItem* node(std::initializer_list<QString> path) {
        // While at is null the text is matched among the top-level items, and after that among the
        // children of the node found last; the first exact column-0 match wins, so {"Titoli",
        // "Milano", "Eni"} walks root, group, leaf.
        QTreeWidgetItem* at = nullptr;
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            const int n = at ? at->childCount() : picker->tree()->topLevelItemCount();
            for (int i = 0; i < n && !next; ++i) {
                QTreeWidgetItem* c = at ? at->child(i) : picker->tree()->topLevelItem(i);
                if (c->text(0) == text) next = c;
            }
            // A missing text at any level yields nullptr, which lets tests assert that a node is
            // absent.
            if (!next) return nullptr;
            at = next;
        }
        return at;
    }

    void doubleClick(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        // Expanding every ancestor and scrolling the item into view gives it an on-screen
        // rectangle; otherwise visualItemRect would not point at the item and the clicks would
        // land elsewhere.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        picker->tree()->scrollToItem(item);
        // As a mouse sends it: a click, then the double click.
        const QPoint at = picker->tree()->visualItemRect(item).center();
        QTest::mouseClick(picker->tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(picker->tree()->viewport(), Qt::LeftButton, {}, at);
    }

    // Each list entry carries its RN under Qt::UserRole; with no current entry the QVariant is
    // invalid and toInt gives 0.
    int listRn() const { return picker->alphabeticalList()->currentData(Qt::UserRole).toInt(); }


    app::AppState state;
    ScriptedPrompter prompter;
    std::unique_ptr<SecurityPicker> picker;
    std::vector<int> picks;
};

// findChildren searches recursively, so labels in nested widgets count too; the match is on the
// exact full text.
bool hasLabel(QWidget* w, const QString& text) {
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

}  // namespace

TEST_F(SecurityPickerWindow, CaptionFollowsTheModeAndTheControlsCarryTheirTexts) {
    // The caption depends only on the mode given to showFor; the window is cancelled before it is
    // shown again with another mode.
    picker->showFor(gui::kPickDeleteGroup);
    EXPECT_EQ(picker->windowTitle(), "Selezionare un Titolo qualunque del Paniere da Eliminare ...");
    picker->cancelButton()->click();
    picker->showFor(gui::kPickPlain);
    EXPECT_EQ(picker->windowTitle(), "Selezionare il Titolo Desiderato ...");

    EXPECT_TRUE(hasLabel(picker.get(),
                         "Lista Alfabetica dei Titoli (digitare le iniziali per la ricerca, Enter per selezionare):"));
    EXPECT_TRUE(hasLabel(picker.get(), "Testo libero da cercare:"));
    EXPECT_TRUE(hasLabel(picker.get(), "Seleziona con un Doppio Click il Titolo dal Portafoglio o dai "
                                       "Raggruppamenti (definiti dal campo Paniere):"));
    // A non-editable combo, so typed initials move the selection instead of entering text.
    EXPECT_FALSE(picker->alphabeticalList()->isEditable());
    // QFontInfo reports the font actually resolved on this system, not the one requested.
    EXPECT_TRUE(QFontInfo(picker->alphabeticalList()->font()).fixedPitch());
    EXPECT_EQ(picker->findButton()->text(), "&Cerca");
    EXPECT_EQ(picker->findNextButton()->text(), "&Trova Successivo");
    EXPECT_EQ(picker->selectButton()->text(), "&Seleziona");
    EXPECT_EQ(picker->selectButton()->toolTip(), "Conferma la selezione del Titolo corrente ed esci");
    EXPECT_EQ(picker->cancelButton()->text(), "&Annulla");
    EXPECT_EQ(picker->cancelButton()->toolTip(), "Annullamento Operazione ed Uscita");

    // Only an active window holds keyboard focus, so the test waits for activation before checking
    // that the tree has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    EXPECT_TRUE(picker->tree()->hasFocus());
}

// The list runs Alfa, Bianchi, Intel, TELECOM ITALIA, Zeta; "tEl" matches case-insensitively
// inside Intel first, while Alfa is passed over although its group Telematica contains it.
TEST_F(SecurityPickerWindow, SearchIgnoresCaseLooksOnlyBeforeTheBracketAndFindsTheNext) {
    const auto alfa = addSecurity("Alfa", "Telematica", "TITOLO");  // "tel" only in its group
    addSecurity("Bianchi", "Milano", "TITOLO");
    const auto intel = addSecurity("Intel", "Nasdaq", "TITOLO");
    const auto telecom = addSecurity("TELECOM ITALIA", "Milano", "TITOLO");
    addSecurity("Zeta", "Milano", "TITOLO");
    picker->showFor(gui::kPickPlain);
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    EXPECT_EQ(listRn(), alfa) << "the first entry selected when built";

    QTest::keyClicks(picker->searchEntry(), "tEl");
    QTest::keyClick(picker->searchEntry(), Qt::Key_Return);  // Enter in the box runs "&Cerca"
    EXPECT_EQ(listRn(), intel);
    EXPECT_TRUE(picker->alphabeticalList()->hasFocus());
    EXPECT_TRUE(picker->isVisible()) << "Enter in the search box chooses nothing";

    // Trova Successivo continues from the current match: Intel, then TELECOM ITALIA; with no later
    // match the selection stays on TELECOM ITALIA.
    picker->findNextButton()->click();
    EXPECT_EQ(listRn(), telecom);
    picker->findNextButton()->click();
    EXPECT_EQ(listRn(), telecom) << "nothing further: the remembered entry again";

    picker->searchEntry()->setText("nasdaq");
    // Index 3 is TELECOM ITALIA, but Cerca searches from the top; "nasdaq" appears only in Intel's
    // group, so nothing matches and the first entry, Alfa, is selected.
    picker->alphabeticalList()->setCurrentIndex(3);
    picker->findButton()->click();
    EXPECT_EQ(listRn(), alfa) << "no match: the first entry";
    picker->searchEntry()->setText("ital");
    // From Alfa the next entry containing "ital" is TELECOM ITALIA, so Trova Successivo works with
    // a text Cerca never searched.
    picker->findNextButton()->click();
    EXPECT_EQ(listRn(), telecom) << "the next match after the first entry";

    EXPECT_TRUE(picks.empty());
    // Return in the list is what chooses: one picked emission, the RN and the description "Paniere
    // Nome    (Tipo)" stored in state, and the window hidden.
    QTest::keyClick(picker->alphabeticalList(), Qt::Key_Return);
    EXPECT_EQ(picks, std::vector<int>{telecom});
    EXPECT_EQ(state.currentSecurityRN, telecom);
    EXPECT_EQ(state.pickedDescription, "Milano    TELECOM ITALIA    (TITOLO)");
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(SecurityPickerWindow, OnlyALeafOfTheTreeIsChosen) {
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");
    // Mode 14 with a target registered for it: a non-leaf node must neither emit, call the target
    // nor close the window.
    picker->showFor(14);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    std::vector<PickedSecurity> delivered;
    QObject context;
    picker->registerTarget(14, [&](const PickedSecurity& s) { delivered.push_back(s); }, &context);

    // A double click on the root and on a group, then Seleziona with nothing selected and with a
    // group selected: all four are refused.
    doubleClick(node({"Titoli"}));
    doubleClick(node({"Titoli", "Milano"}));
    picker->tree()->clearSelection();
    picker->selectButton()->click();
    node({"Titoli", "Milano"})->setSelected(true);
    picker->selectButton()->click();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(delivered.empty());

    // A leaf double click completes the choice: picked, the state fields, a PickedSecurity with
    // RN, name, group and type for the mode's target, and the mode reset to kPickPlain.
    doubleClick(node({"Titoli", "Milano", "Eni"}));
    EXPECT_EQ(picks, std::vector<int>{eni});
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(state.currentSecurityRN, eni);
    EXPECT_EQ(state.pickedDescription, "Milano    Eni    (TITOLO)");
    EXPECT_EQ(picker->mode(), gui::kPickPlain);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].rn, eni);
    EXPECT_EQ(delivered[0].nome, "Eni");
    EXPECT_EQ(delivered[0].paniere, "Milano");
    EXPECT_EQ(delivered[0].tipo, "TITOLO");
    EXPECT_TRUE(picker->isLoaded()) << "kept built between uses";

    // "&Seleziona" on a selected leaf, and a mode nobody registered: only the return value.
    picker->showFor(2);
    node({"Titoli", "Milano", "Eni"})->setSelected(true);
    picker->selectButton()->click();
    // picks now holds both choices, and the mode-14 target was not called for the mode-2 pick.
    EXPECT_EQ(picks, (std::vector<int>{eni, eni}));
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(SecurityPickerWindow, ModalPickReturnsTheChoiceOrZero) {
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");
    // pick runs its own modal loop; the zero-delay timer queues the choice so it runs inside that
    // loop once the window is up, otherwise pick would not return.
    QTimer::singleShot(0, picker.get(), [&] {
        node({"Titoli", "Milano", "Eni"})->setSelected(true);
        picker->selectButton()->click();
    });
    EXPECT_EQ(picker->pick(gui::kPickPlain), eni);

    // A non-zero RN before cancelling shows that cancel resets currentSecurityRN to 0 instead of
    // leaving the earlier value.
    state.currentSecurityRN = 99;
    QTimer::singleShot(0, picker.get(), [&] { picker->cancelButton()->click(); });
    EXPECT_EQ(picker->pick(gui::kPickPlain), 0);
    EXPECT_EQ(state.currentSecurityRN, 0);
    EXPECT_EQ(state.pickedDescription, "Milano    Eni    (TITOLO)") << "the last security returned";

    // Escape on the window cancels as Annulla does and returns 0.
    QTimer::singleShot(0, picker.get(), [&] { QTest::keyClick(picker.get(), Qt::Key_Escape); });
    EXPECT_EQ(picker->pick(gui::kPickPlain), 0);
}

TEST_F(SecurityPickerWindow, SecurityDeletedAfterTheBuildCancelsThePick) {
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");
    int effects = 0;
    // The mode-11 target counts its calls; it must stay at 0 when the chosen RN no longer exists.
    picker->registerTarget(11, [&](const PickedSecurity&) { ++effects; });
    state.pickedDescription = "prima";
    picker->showFor(11);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    // The tree was built before the delete, so it still shows Eni although Titoli is now empty.
    state.dataDb->exec("DELETE FROM Titoli");

    doubleClick(node({"Titoli", "Milano", "Eni"}));
    // The stale choice emits 0, leaves the description "prima" untouched and unloads the lists so
    // the next showFor reads them again.
    EXPECT_EQ(picks, std::vector<int>{0});
    EXPECT_EQ(state.currentSecurityRN, 0);
    EXPECT_EQ(state.pickedDescription, "prima");
    EXPECT_EQ(effects, 0);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(picker->isLoaded()) << "lists that miss a deletion are read again";
    // eni is a real rowid, so the 0 in picks cannot be Eni's own RN.
    EXPECT_NE(eni, 0);
}

TEST_F(SecurityPickerWindow, Mode19AddsAfterTheListsRowsAndUnloads) {
    state.dataDb->exec("INSERT INTO Portafogli (Nome) VALUES ('Pensione')");
    // Pensione is the first row of an empty Portafogli table, so rn 1 is that portfolio.
    state.currentPortfolio.rn = 1;
    const auto zeta = addSecurity("Zeta", "Milano", "TITOLO");
    const auto alfa = addSecurity("Alfa", "Milano", "TITOLO");
    const auto sap = addSecurity("Sap", "Xetra", "TITOLO");
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, sap, 1).ok());
    // Sap is already in portfolio 1 twice, with NP 1 and 2.
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, sap, 2).ok());
    int refreshed = 0;
    picker->registerTarget(gui::kPickAddToPortfolio, [&](const PickedSecurity&) { ++refreshed; });

    // With {true, 2} a double click on Zeta writes both Milano securities, Alfa with NP 3 and Zeta
    // with NP 4, numbered on from 2 in list order; picked reports only Zeta, the target refreshes
    // once and the picker unloads.
    picker->showFor(gui::kPickAddToPortfolio, {true, 2});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    doubleClick(node({"Titoli", "Milano", "Zeta"}));
    EXPECT_EQ(picks, std::vector<int>{zeta});
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(picker->isLoaded());
    EXPECT_EQ(count("SELECT COUNT(*) FROM TitoliPortafoglio WHERE RNPortafoglio = 1 AND "
                    "((RNTitolo = " + std::to_string(alfa) + " AND NP = 3) OR (RNTitolo = " +
                    std::to_string(zeta) + " AND NP = 4))"),
              2);

    // Rebuilt: the portfolio node now shows the four rows; a single addition numbers on.
    picker->showFor(gui::kPickAddToPortfolio, {false, 4});
    // Two Sap rows plus Alfa and Zeta: the rebuilt lists show what the last pick wrote.
    EXPECT_EQ(node({"Titoli del Portafoglio Corrente"})->childCount(), 4);
    doubleClick(node({"Titoli", "Xetra", "Sap"}));
    EXPECT_EQ(refreshed, 2);
    // With {false, 4} only Sap is added, with NP 5, the one after 4, for five rows in all.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TitoliPortafoglio"), 5);
    EXPECT_EQ(count("SELECT NP FROM TitoliPortafoglio ORDER BY RN DESC LIMIT 1"), 5);
    // Neither addition asked or warned anything.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(SecurityPickerWindow, Mode19WithoutAnActivePortfolioSaysSo) {
    addSecurity("Eni", "Milano", "TITOLO");
    int refreshed = 0;
    picker->registerTarget(gui::kPickAddToPortfolio, [&](const PickedSecurity&) { ++refreshed; });
    // In this setup the double click shows one message and stops before writing anything or
    // calling the target.
    picker->showFor(gui::kPickAddToPortfolio, {false, 0});
    doubleClick(node({"Titoli", "Milano", "Eni"}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Nessun Portafoglio Attivo.");
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TitoliPortafoglio"), 0);
}

TEST_F(SecurityPickerWindow, Mode21AsksThreeTimesAndCreatesTheLevel) {
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");
    int refreshed = 0;
    picker->registerTarget(gui::kPickNewLevel, [&](const PickedSecurity&) { ++refreshed; });

    // The prompter answers the three questions in order; " >= " is stored trimmed as ">=" and the
    // empty note as a single space.
    prompter.inputs = {QString(" >= "), QString("12.5"), QString("")};
    picker->showFor(gui::kPickNewLevel);
    doubleClick(node({"Titoli", "Milano", "Eni"}));
    ASSERT_EQ(prompter.asked.size(), 3u);
    for (const auto& a : prompter.asked) EXPECT_EQ(a.caption, "Creazione nuovo SL o TP ...");
    EXPECT_EQ(prompter.asked[0].prompt, "Digita il tipo di Segnale (<=, <, >=, >) :");
    EXPECT_EQ(prompter.asked[0].defaultText, "<=");
    EXPECT_EQ(prompter.asked[1].prompt,
              "Digita il valore a cui deve intervenire il Segnale (usare il punto come separatore decimale):");
    EXPECT_EQ(prompter.asked[1].defaultText, "0");
    EXPECT_EQ(prompter.asked[2].prompt, "Digita una annotazione al Segnale :");
    EXPECT_EQ(prompter.asked[2].defaultText, "");
    EXPECT_EQ(refreshed, 1);
    // A new level is written with Attivo -1 and Scattato 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP WHERE RNTitolo = " + std::to_string(eni) +
                    " AND Tipo = '>=' AND Valore = 12.5 AND Note = ' ' AND Attivo = -1 AND Scattato = 0"),
              1);

    // A value that is no number is refused before the note is asked; cancelling any prompt
    // creates nothing.
    prompter.asked.clear();
    // "12,5" uses a comma, which the value prompt refuses; the note is then never asked.
    prompter.inputs = {QString("<"), QString("12,5"), QString("nota")};
    picker->showFor(gui::kPickNewLevel);
    doubleClick(node({"Titoli", "Milano", "Eni"}));
    EXPECT_EQ(prompter.asked.size(), 2u);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown.back().text.startsWith("Il valore del Segnale \"12,5\" non è un numero"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP"), 1);
    // std::nullopt cancels the value prompt, so nothing is written and the target is not called.
    prompter.inputs = {QString("<"), std::nullopt};
    picker->showFor(gui::kPickNewLevel);
    doubleClick(node({"Titoli", "Milano", "Eni"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP"), 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(picks, (std::vector<int>{eni, eni, eni})) << "the pick itself stands";
}

TEST_F(SecurityPickerWindow, ListsStayAsBuiltUntilUnloaded) {
    // Portfolio 1 holds Eni and portfolio 2 holds Sap; the lists are first built while portfolio 1
    // is active.
    state.dataDb->exec("INSERT INTO Portafogli (Nome) VALUES ('Uno'), ('Due')");
    const auto eni = addSecurity("Eni", "Milano", "TITOLO");
    const auto sap = addSecurity("Sap", "Xetra", "TITOLO");
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, eni, 1).ok());
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 2, sap, 1).ok());
    state.currentPortfolio.rn = 1;
    picker->showFor(gui::kPickPlain);
    picker->cancelButton()->click();

    // A new security and a different active portfolio after the build: neither shows until the
    // lists are unloaded.
    addSecurity("Nuovo", "Milano", "TITOLO");
    state.currentPortfolio.rn = 2;
    picker->showFor(gui::kPickPlain);
    EXPECT_EQ(picker->alphabeticalList()->count(), 2);
    EXPECT_EQ(node({"Titoli", "Milano", "Nuovo"}), nullptr);
    EXPECT_NE(node({"Titoli del Portafoglio Corrente", "Milano    Eni    (TITOLO)"}), nullptr)
        << "the portfolio active when built";
    picker->cancelButton()->click();

    // unload drops the lists; the next showFor rebuilds them with Nuovo and with portfolio 2's
    // Sap.
    picker->unload();
    EXPECT_FALSE(picker->isLoaded());
    picker->showFor(gui::kPickPlain);
    EXPECT_TRUE(picker->isLoaded());
    EXPECT_EQ(picker->alphabeticalList()->count(), 3);
    EXPECT_NE(node({"Titoli", "Milano", "Nuovo"}), nullptr);
    EXPECT_NE(node({"Titoli del Portafoglio Corrente", "Xetra    Sap    (TITOLO)"}), nullptr);
}
