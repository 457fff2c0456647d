// The securities archive window, the parameters window and the ticker dialog, on a program folder
// of their own: navigation, creating, saving, deleting and finding securities, the Yahoo page, the
// ticker list, and every parameter written back, with the models and the chart-model list.

#include "app/commandtip.h"
#include "base/dates.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/parametermodels.h"
#include "store/parameterswindow.h"
#include "store/securities.h"
#include "store/securitieswindow.h"
#include "store/securityparams.h"
#include "store/securitypicker.h"
#include "store/tickerdialog.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Exercises the securities archive window, its ticker dialog and its parameters window on a fresh
// program folder made in a temporary folder. ArchiveTest starts the core state, builds the main
// window and registers the securities commands. It replaces the tip-window runner and the URL
// opener with lambdas that record what would be shown or opened, so tips and Yahoo links are
// checked without real windows. Its helpers add securities and values directly through the store
// layer, read and write records field by field, and drive buttons and line edits as a user would.
// ParametersTest adds one security, "Eni", and opens the archive on it before each test.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points user-scope QSettings at the temporary folder, so no real settings are touched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        auto r = app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()});
        ASSERT_TRUE(r.ok()) << r.error().message;
        state.introFlags = {0, 0, 0, 0};  // no tips unless a test turns them on
        main = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // Records each tip's title in place of showing it. The returned tipAnswer stands for the
        // user's choice, and false cancels the action the tip guards, as the ticker and equity
        // tests show.
        main->tipper().setWindowRunner([this](gui::TipWindow& w) {
            shownTips << w.titleLabel()->text();
            return tipAnswer;
        });
        // Keeps a pointer to the command set, which owns the archive window and accepts the grid
        // hook and the URL opener.
        commands = &gui::registerSecuritiesCommands(*main, state, prompter);
        // Collects every URL instead of launching a browser; returning true reports the page as
        // opened.
        commands->setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }

    void TearDown() override {
        // The windows go before the databases they use.
        main.reset();
    }

    // Any field not set here keeps its NewSecurity default. On failure it records a test failure
    // and returns 0, so later checks on the RN fail too instead of reading a random value.
    std::int32_t addSecurity(const QString& nome, const QString& paniere, const QString& tipo = "TITOLO") {
        store::NewSecurity s;
        s.nome = nome;
        s.paniere = paniere;
        s.tipo = tipo;
        auto rn = store::CreateSecurity(db(), s);
        EXPECT_TRUE(rn.ok());
        return rn.ok() ? *rn : 0;
    }

    // Only the date matters to the tests, which read the first and last value dates; the closing
    // price is always 1.
    void addValue(std::int32_t rn, QDate day) {
        store::Statement st(db(), "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, 1)");
        st.bind(1, rn).bind(2, base::toDaySerial(day)).execute();
    }

    store::Database& db() { return *state.dataDb; }
    // On a failed read it records a failure and returns an empty record, so the test goes on and
    // reports every mismatch.
    store::SecurityRecord record(std::int32_t rn) {
        auto r = store::readSecurityRecord(db(), rn);
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : store::SecurityRecord{};
    }
    // Writes only the named fields of r. This stands in for another window saving its own work on
    // the same security.
    void write(std::int32_t rn, const store::SecurityRecord& r, std::set<std::string> fields) {
        ASSERT_TRUE(store::writeSecurityFields(db(), rn, r, fields).ok());
    }
    // Returns the first column of the first row, so it is meant for COUNT queries.
    std::int64_t count(std::string_view sql) {
        store::Statement st(db(), sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    // Returns the archive window held by the commands, which is null if the command opened
    // nothing.
    gui::SecuritiesWindow* open() {
        EXPECT_TRUE(main->runCommand("archivioTitoli"));
        return commands->archiveWindow();
    }

    // A missing or disabled button fails the test here instead of the click silently doing
    // nothing. The ASSERTs leave only this helper, so the caller carries on.
    void click(gui::SecuritiesWindow* w, const char* name) {
        QPushButton* b = w->button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }

    // Replaces the whole text with simulated keystrokes, as a user typing over a selection would.
    void type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Opening the picker and cancelling it loads its list. Tests call this first so that a later
    // isLoaded() == false shows that the action under test unloaded the picker.
    void loadPicker() {
        main->picker().showFor(gui::kPickPlain);
        main->picker().cancelButton()->click();
        ASSERT_TRUE(main->picker().isLoaded());
    }

    static QString name(gui::SecuritiesWindow* w) { return w->field("Nome")->text(); }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> main;
    gui::SecuritiesCommands* commands = nullptr;
    QList<QUrl> opened;
    QStringList shownTips;
    bool tipAnswer = true;
};

// Exact match on the full text, searched among all descendant labels.
bool hasLabel(QWidget* w, const QString& text) {
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

}  // namespace

// ---- The archive window --------------------------------------------------------------------------

TEST_F(ArchiveTest, OpensOnceAsAChildWindowWithItsFieldsAndLists) {
    auto* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Archivio Titoli ...");
    // The archive opens as the only MDI subwindow and is counted as one data window.
    EXPECT_EQ(main->childArea()->subWindowList().size(), 1);
    EXPECT_EQ(state.dataWindowsOpen, 1);
    EXPECT_TRUE(main->runCommand("archivioTitoli"));
    // A second run of the command returns the same pointer, which shows the open window is reused.
    EXPECT_EQ(commands->archiveWindow(), w) << "the open window is brought forward, not opened twice";
    EXPECT_EQ(main->childArea()->subWindowList().size(), 1);

    for (const char* label :
         {"Nome:", "Paniere:", "Tipo:", "Commento:", "Ticker 1   (Formato Metastock):", "Ticker 2   (Libero):",
          "Ticker 3   (Yahoo Finanza Italia):", "Ticker 4   (Dorvel Fondi / TS ed Omega Supercharts):",
          "Ticker 5   (DownloadQuotes ASCII / dbStocks ASCII):", "Ticker 6   (BorsaGratis / Metastock ASCII generico):",
          "Data primo valore:", "Data ultimo valore:", "Apri la pagina del Titolo corrente su Yahoo Finanza Italia:"})
        EXPECT_TRUE(hasLabel(w, label)) << label;
    EXPECT_EQ(w->field("Nome")->maxLength(), 60);
    EXPECT_EQ(w->field("Commento")->maxLength(), 60);
    EXPECT_EQ(w->field("Ticker4")->maxLength(), 255);
    EXPECT_TRUE(w->firstDateBox()->isReadOnly());
    EXPECT_EQ(w->tipoBox()->count(), 4);
    EXPECT_EQ(w->tipoBox()->itemText(3), "VALUTA");
    EXPECT_FALSE(w->tipoBox()->isEditable());
    EXPECT_TRUE(w->paniereBox()->isEditable());
    // The basket list has 56 fixed entries, running from "S&P/MIB" at index 0 to "Eurostoxx 50" at
    // index 55, and accepts typed values too.
    EXPECT_EQ(w->paniereBox()->count(), 56);
    EXPECT_EQ(w->paniereBox()->itemText(0), "S&P/MIB");
    EXPECT_EQ(w->paniereBox()->itemText(55), "Eurostoxx 50");
    // With an empty Titoli table the counter reads 0 of 0.
    EXPECT_EQ(w->counterLabel()->text(), "Record: 0 di 0");

    for (const char* caption : {"&Nuovo", "&Salva Dati", "&Elimina", "Cerca &Titolo", "in &Griglia", "&Chiudi"}) {
        bool found = false;
        // Captions are compared with their '&' mnemonic markers, exactly as set on the buttons.
        for (QPushButton* b : w->findChildren<QPushButton*>()) found = found || b->text() == caption;
        EXPECT_TRUE(found) << caption;
    }
    EXPECT_TRUE(w->button("assegnaTicker1")->isEnabled());
    EXPECT_TRUE(w->button("assegnaTicker3")->isEnabled());
    EXPECT_TRUE(w->button("noteTrading")->isEnabled());
    // This fixture sets no hook through setGridHook, so the button stays disabled. The grid-hook
    // test shows it enabled once a hook is set.
    EXPECT_FALSE(w->button("inGriglia")->isEnabled()) << "no grid view hooked yet";
}

TEST_F(ArchiveTest, NavigatesInArchiveOrderWithTheCounterDatesAndCurrentSecurity) {
    // These are created in one order but shown in another, sorted by Tipo, Paniere and Nome. FONDO
    // comes first, then INDICE, then Alfa before Zeta.
    const auto zeta = addSecurity("Zeta", "Midex");
    const auto dax = addSecurity("Dax", "Indici Internazionali", "INDICE");
    const auto alfa = addSecurity("Alfa", "Midex");
    const auto fondo = addSecurity("Arca Azioni", "Azionario Italia", "FONDO");
    // The dates are added out of order. The shown first and last dates are 01/07/2003 and
    // 31/03/2005, the smallest and largest, not the first and last inserted.
    addValue(alfa, QDate(2004, 1, 2));
    addValue(alfa, QDate(2003, 7, 1));
    addValue(alfa, QDate(2005, 3, 31));

    auto* w = open();
    // Tipo, Paniere, Nome: FONDO, INDICE, TITOLO/Midex/Alfa, TITOLO/Midex/Zeta.
    EXPECT_EQ(w->counterLabel()->text(), "Record: 1 di 4");
    EXPECT_EQ(name(w), "Arca Azioni");
    EXPECT_EQ(state.currentSecurityRN, fondo);
    EXPECT_EQ(w->firstDateBox()->text(), "") << "no values: blank dates";

    struct Move {
        int button;  // 0 first, 1 previous, 2 next, 3 last
        int position;
        std::int32_t rn;
        const char* name;
        const char* first;
        const char* last;
    };
    // Positions are 1-based. Pressing next on the 4th row, or previous on the 1st, leaves the
    // position unchanged.
    const std::vector<Move> moves = {
        {2, 2, dax, "Dax", "", ""},
        {2, 3, alfa, "Alfa", "01/07/2003", "31/03/2005"},
        {2, 4, zeta, "Zeta", "", ""},
        {2, 4, zeta, "Zeta", "", ""},  // past the end: stays on the last
        {1, 3, alfa, "Alfa", "01/07/2003", "31/03/2005"},
        {0, 1, fondo, "Arca Azioni", "", ""},
        {1, 1, fondo, "Arca Azioni", "", ""},
        {3, 4, zeta, "Zeta", "", ""},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::string("to ") + m.name);
        w->navigationButton(m.button)->click();
        EXPECT_EQ(w->position(), m.position);
        EXPECT_EQ(w->counterLabel()->text(), QString("Record: %1 di 4").arg(m.position));
        EXPECT_EQ(name(w), m.name);
        // Every move also changes the program-wide current security, not just the displayed row.
        EXPECT_EQ(state.currentSecurityRN, m.rn);
        EXPECT_EQ(w->firstDateBox()->text(), m.first);
        EXPECT_EQ(w->lastDateBox()->text(), m.last);
    }
    EXPECT_EQ(w->tipoBox()->currentText(), "TITOLO");
    EXPECT_EQ(w->paniereBox()->currentText(), "Midex");
}

TEST_F(ArchiveTest, SavingWritesOnlyTheEditedFieldsThroughDbText) {
    const auto eni = addSecurity("Eni", "S&P/MIB");
    const auto fiat = addSecurity("Fiat", "S&P/MIB");
    auto* w = open();
    ASSERT_EQ(w->currentRN(), eni);

    // Another window stores its work on the same security after this one has read it.
    store::SecurityRecord other = record(eni);
    other.GGBaseRSI = 21;
    other.ticker2 = "ALTRO";
    // The window read Eni before this write, so its copy of GGBaseRSI and Ticker2 is stale. A save
    // that wrote the whole record would put the old values back.
    write(eni, other, {"GGBaseRSI", "Ticker2"});

    // The padding is trimmed on save: "  Eni SpA  " is stored as "Eni SpA" and " ENI.MI" as
    // "ENI.MI".
    type(w->field("Nome"), "  Eni SpA  ");
    type(w->field("Ticker3"), " ENI.MI");
    w->field("Commento")->setText("  ");
    w->tipoBox()->setCurrentText("INDICE");
    // The picker is loaded so the check below can show that saving unloads it, which makes the new
    // name appear on its next load.
    loadPicker();
    click(w, "salvaDati");

    const auto r = record(eni);
    EXPECT_EQ(r.nome, "Eni SpA");
    EXPECT_EQ(r.ticker3, "ENI.MI");
    EXPECT_EQ(r.commento, " ") << "an empty text is stored as one blank";
    EXPECT_EQ(r.tipo, "INDICE");
    EXPECT_EQ(r.GGBaseRSI, 21) << "not edited here: the other window's value stays";
    EXPECT_EQ(r.ticker2, "ALTRO");
    EXPECT_EQ(w->currentRN(), eni) << "the saved row stays current";
    EXPECT_EQ(w->field("Ticker2")->text(), "ALTRO") << "shown as now stored";
    EXPECT_EQ(w->position(), 1) << "INDICE now sorts before TITOLO";
    EXPECT_FALSE(main->picker().isLoaded());

    // Leaving a record saves its edits too.
    w->navigationButton(3)->click();
    ASSERT_EQ(w->currentRN(), fiat);
    // Ticker5 is never saved by the button here; moving to the first row must store it on the way
    // out.
    type(w->field("Ticker5"), "F");
    w->navigationButton(0)->click();
    EXPECT_EQ(record(fiat).ticker5, "F");
    EXPECT_EQ(w->currentRN(), eni);
}

TEST_F(ArchiveTest, NewRowIsStoredWithTheDefaultsOnlyWhenSavedOrNamed) {
    addSecurity("Eni", "S&P/MIB");
    auto* w = open();
    loadPicker();

    // The unsaved row counts in the counter as 2 of 2 and starts with TITOLO and S&P/MIB. The
    // current security is set to 0 because the row has no RN yet.
    click(w, "nuovo");
    EXPECT_TRUE(w->isNewRow());
    EXPECT_EQ(name(w), "");
    EXPECT_EQ(w->tipoBox()->currentText(), "TITOLO");
    EXPECT_EQ(w->paniereBox()->currentText(), "S&P/MIB");
    EXPECT_EQ(w->counterLabel()->text(), "Record: 2 di 2");
    EXPECT_EQ(state.currentSecurityRN, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 1) << "nothing stored before it is saved";

    type(w->field("Nome"), "Zeta Nuova");
    type(w->field("Ticker3"), "ZN.MI");
    click(w, "salvaDati");
    ASSERT_EQ(count("SELECT COUNT(*) FROM Titoli"), 2);
    const std::int32_t rn = w->currentRN();
    ASSERT_NE(rn, 0);
    const auto r = record(rn);
    EXPECT_EQ(r.nome, "Zeta Nuova");
    EXPECT_EQ(r.tipo, "TITOLO");
    EXPECT_EQ(r.paniere, "S&P/MIB");
    EXPECT_EQ(r.ticker3, "ZN.MI");
    // The ADX periods of 14 and the zero threshold come from the defaults a stored new row
    // receives.
    EXPECT_EQ(r.GGBaseADX, 14);
    EXPECT_EQ(r.GGMediaADX, 14);
    EXPECT_EQ(r.TSSecSogliaPercADX, 0.0f);
    EXPECT_EQ(state.currentSecurityRN, rn);
    EXPECT_EQ(w->counterLabel()->text(), "Record: 2 di 2");
    EXPECT_FALSE(main->picker().isLoaded()) << "the new security must appear in the picker";

    // Left without a name: dropped. Left with one: stored.
    click(w, "nuovo");
    w->navigationButton(0)->click();
    EXPECT_FALSE(w->isNewRow());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 2);
    EXPECT_EQ(w->position(), 1);
    // A named new row is stored on leaving, with the same defaults as a saved one, and the counter
    // grows to 3 of 3.
    click(w, "nuovo");
    type(w->field("Nome"), "Alfa");
    w->navigationButton(3)->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Nome = 'Alfa' AND GGBaseADX = 14"), 1);
    EXPECT_EQ(w->counterLabel()->text(), "Record: 3 di 3");

    // The parameters of a new row: none until it is named; once named, it is stored first.
    click(w, "nuovo");
    // An unnamed new row cannot open parameters. Once it has a name, the click stores it first,
    // which brings Titoli to 4 rows.
    click(w, "parametri");
    EXPECT_EQ(w->parametersWindow(), nullptr);
    type(w->field("Nome"), "Omega");
    click(w, "parametri");
    ASSERT_NE(w->parametersWindow(), nullptr);
    // The caption is the name, two blanks, then the basket in brackets.
    EXPECT_EQ(w->parametersWindow()->captionLabel()->text(), "Omega  [S&P/MIB]");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 4);
}

TEST_F(ArchiveTest, DeleteAsksAndMovesToTheNextOrTheLast) {
    struct Case {
        const char* name;
        int startAt;  // 0-based position of the row to delete
        bool answer;
        int rowsAfter;
        const char* shownAfter;
    };
    const std::vector<Case> cases = {
        {"No keeps it", 1, false, 3, "B"},
        {"Yes in the middle moves to the next", 1, true, 2, "C"},
        {"Yes on the last moves to the new last", 2, true, 2, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the rows A, B and C in basket G, so they sort by name and startAt
        // picks one of them.
        db().exec("DELETE FROM Titoli");
        db().exec("DELETE FROM Valori");
        const std::int32_t rns[] = {addSecurity("A", "G"), addSecurity("B", "G"), addSecurity("C", "G")};
        const std::int32_t victim = rns[c.startAt];
        // Only the row to delete has a value, so an empty Valori table proves its series was
        // deleted.
        addValue(victim, QDate(2004, 1, 2));
        auto* w = open();
        loadPicker();  // before moving: a cancelled pick leaves no current security
        // From the second case on, the command brings back the same window, which still holds the
        // old rows, so it is made to re-read the table.
        w->refresh();
        w->navigationButton(0)->click();
        for (int i = 0; i < c.startAt; ++i) w->navigationButton(2)->click();
        ASSERT_EQ(w->currentRN(), victim);
        prompter.shown.clear();
        // Queued answers for the confirmation prompt. true is Yes, and shown records each prompt's
        // caption, text and default.
        prompter.answers = {c.answer};

        click(w, "elimina");
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].caption, "Sei Sicuro ???");
        EXPECT_EQ(prompter.shown[0].text,
                  "Il Titolo corrente sta per essere eliminato con tutta la sua Serie Storica. Continuare ?");
        // The prompt defaults to No, so pressing Enter keeps the security.
        EXPECT_FALSE(prompter.shown[0].defaultYes);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), c.rowsAfter);
        EXPECT_EQ(name(w), c.shownAfter);
        EXPECT_EQ(w->counterLabel()->text(), QString("Record: %1 di %2").arg(w->position()).arg(c.rowsAfter));
        EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), c.answer ? 0 : 1) << "its series goes with it";
        // Only a real deletion unloads the picker; answering No leaves it loaded.
        EXPECT_EQ(main->picker().isLoaded(), !c.answer);
        EXPECT_EQ(state.currentSecurityRN, w->currentRN());
    }
}

TEST_F(ArchiveTest, CercaTitoloPositionsOnThePickedSecurity) {
    addSecurity("Alfa", "G");
    addSecurity("Beta", "G");
    const auto gamma = addSecurity("Gamma", "G");
    auto* w = open();
    ASSERT_EQ(name(w), "Alfa");

    // The timer fires only when an event loop runs, that is during the picker the click opens. It
    // selects Gamma by the RN held in its UserRole data and presses Return.
    QTimer::singleShot(0, [this, gamma] {
        QComboBox* list = main->picker().alphabeticalList();
        list->setCurrentIndex(list->findData(gamma, Qt::UserRole));
        QTest::keyClick(list, Qt::Key_Return);
    });
    click(w, "cercaTitolo");
    EXPECT_EQ(w->currentRN(), gamma);
    EXPECT_EQ(name(w), "Gamma");
    EXPECT_EQ(w->counterLabel()->text(), "Record: 3 di 3");
    EXPECT_EQ(state.currentSecurityRN, gamma);
}

TEST_F(ArchiveTest, GridHookSavesFirstAndTheGridPositionsTheWindowBack) {
    const auto a = addSecurity("A", "G");
    const auto b = addSecurity("B", "G");
    auto* w = open();
    int calls = 0;
    // The hook stands in for the grid. It first checks that the typed comment was stored, then
    // renames B as the grid might, then calls what the grid calls on closing.
    commands->setGridHook([&](gui::SecuritiesWindow& window) {
        ++calls;
        EXPECT_EQ(&window, w);
        EXPECT_EQ(record(a).commento, "visto") << "edits are stored before the grid reads the archive";
        // What the grid does meanwhile, then what it calls on closing.
        store::SecurityRecord r = record(b);
        r.nome = "B rinominato";
        write(b, r, {"Nome"});
        window.positionOn(b);
    });
    ASSERT_TRUE(w->button("inGriglia")->isEnabled());
    type(w->field("Commento"), "visto");
    click(w, "inGriglia");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w->currentRN(), b);
    // The new name is shown, so positionOn re-reads the row instead of reusing the window's cached
    // copy.
    EXPECT_EQ(name(w), "B rinominato");
}

TEST_F(ArchiveTest, YahooPageOpensForTheTrimmedTicker3) {
    const auto rn = addSecurity("FTSE MIB", "Indici Italiani", "INDICE");
    // A default record, of which only Ticker3 is written, leaving every other field as it is.
    store::SecurityRecord r;
    r.ticker3 = "^FTSEMIB";
    write(rn, r, {"Ticker3"});
    addSecurity("Senza Codice", "Indici Italiani", "INDICE");
    auto* w = open();
    ASSERT_EQ(name(w), "FTSE MIB");
    click(w, "paginaYahoo");
    ASSERT_EQ(opened.size(), 1);
    // The ticker is appended to the quote address, with '^' percent-encoded as %5E.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), "https://it.finance.yahoo.com/q?s=%5EFTSEMIB");

    // The second security has no Ticker3, so no URL is opened and one message is shown instead.
    w->navigationButton(2)->click();
    prompter.shown.clear();
    click(w, "paginaYahoo");
    EXPECT_EQ(opened.size(), 1) << "no code, no page";
    ASSERT_EQ(prompter.shown.size(), 1u);
}

TEST_F(ArchiveTest, ClosingUnloadsThePickerAndEndsTheDataWindow) {
    addSecurity("A", "G");
    auto* w = open();
    loadPicker();
    // Left unsaved on purpose: closing must store it.
    type(w->field("Ticker6"), "A6");
    click(w, "chiudi");
    // The window is deleted later, so pending deletions run before the command's pointer is
    // checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(commands->archiveWindow(), nullptr);
    EXPECT_FALSE(main->picker().isLoaded());
    EXPECT_EQ(state.dataWindowsOpen, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Ticker6 = 'A6'"), 1) << "the edit was saved on closing";
}

// ---- The ticker dialog ---------------------------------------------------------------------------

TEST_F(ArchiveTest, TickerDialogSearchesTheNamesAndFillsTicker3) {
    // Each line holds a padded name column and then the ticker. The last line has "GENERALI" only
    // in its ticker, which the search must not match.
    test::writeAll(state.programDir + "TickerYT.cfg", "ASSICURAZIONI GENERALI        G.MI\r\n"
                                                      "BANCA GENERALI                BGN.MI\r\n"
                                                      "ENEL                          ENEL.MI\r\n"
                                                      "X                             GENERALI.MI\r\n");
    // The funds list, shown when the funds option is chosen.
    test::writeAll(state.programDir + "TickerYF.cfg", "ARCA AZIONI ITALIA            ARCAZ.MI\r\n");
    const auto rn = addSecurity("Generali", "S&P/MIB");
    auto* w = open();

    // With its tip on and cancelled, nothing opens.
    state.introFlags = {0, 0, 0, 1};
    tipAnswer = false;
    click(w, "assegnaTicker3");
    EXPECT_EQ(shownTips.size(), 1);
    EXPECT_EQ(w->tickerDialog(), nullptr);
    tipAnswer = true;
    click(w, "assegnaTicker3");

    gui::TickerDialog* d = w->tickerDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Selezione del Titolo per l'assegnazione del Ticker ...");
    EXPECT_TRUE(d->securitiesOption()->isChecked());
    ASSERT_EQ(d->list()->count(), 4);

    struct Step {
        const char* what;
        QPushButton* button;
        const char* text;
        int row;
    };
    // The search ignores case and looks only at names. "generali" finds row 0, then row 1 with
    // find-next. A further find-next keeps row 1 because row 3 matches only in its ticker. "zzz"
    // goes back to row 0, and "nel" finds ENEL at row 2.
    const std::vector<Step> steps = {
        {"first match", d->findButton(), "generali", 0},
        {"the next one", d->findNextButton(), "generali", 1},
        {"GENERALI.MI lies beyond the names: the last found stays", d->findNextButton(), "generali", 1},
        {"nothing found: the first line", d->findButton(), "zzz", 0},
        {"ENEL", d->findButton(), "nel", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        d->searchEntry()->setText(s.text);
        s.button->click();
        EXPECT_EQ(d->list()->currentRow(), s.row);
    }

    d->fundsOption()->setChecked(true);
    ASSERT_EQ(d->list()->count(), 1);
    d->securitiesOption()->setChecked(true);
    d->list()->setCurrentRow(1);
    // Return picks the line, hides the dialog and fills Ticker3. Nothing is stored until the save
    // button below is pressed.
    QTest::keyClick(d->list(), Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(w->field("Ticker3")->text(), "BGN.MI");
    click(w, "salvaDati");
    EXPECT_EQ(record(rn).ticker3, "BGN.MI");

    // Opened again: the first option, and a list file that has gone leaves the list as it was.
    QFile::remove(state.programDir + "TickerYF.cfg");
    click(w, "assegnaTicker3");
    d->fundsOption()->setChecked(true);
    // With TickerYF.cfg gone, choosing the funds option keeps the four lines already shown.
    EXPECT_EQ(d->list()->count(), 4);
    d->list()->setCurrentRow(2);
    d->selectButton()->click();
    EXPECT_EQ(w->field("Ticker3")->text(), "ENEL.MI");
    click(w, "assegnaTicker3");
    // Cancel hides the dialog and leaves Ticker3 as it was.
    d->cancelButton()->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(w->field("Ticker3")->text(), "ENEL.MI");
}

// ---- The parameters window -----------------------------------------------------------------------

class ParametersTest : public ArchiveTest {
protected:
    // Returns null if the click opened no parameters window.
    gui::ParametersWindow* openParameters() {
        click(archive, "parametri");
        return archive->parametersWindow();
    }

    void SetUp() override {
        ArchiveTest::SetUp();
        // Eni is the only security, so the archive opens on it.
        rn = addSecurity("Eni", "S&P/MIB");
        archive = open();
        ASSERT_EQ(archive->currentRN(), rn);
    }

    std::int32_t rn = 0;
    gui::SecuritiesWindow* archive = nullptr;
};

TEST_F(ParametersTest, EveryParameterRoundTripsThroughTheWindow) {
    auto* p = openParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), "Impostazione Parametri del Titolo ...");
    EXPECT_EQ(p->captionLabel()->text(), "Eni  [S&P/MIB]");
    for (const char* group : {"Parametri degli Indicatori:", "Trading Systems Primario:", "Trading Systems Secondario:",
                              "Gestione degli Allarmi:", "Parametri Generali del Titolo:", "Sistema su RSI/ROC:",
                              "Sistema su MM:"}) {
        bool found = false;
        for (QGroupBox* g : p->findChildren<QGroupBox*>()) found = found || g->title() == group;
        EXPECT_TRUE(found) << group;
    }
    for (const char* optimiser : {"elaboraGenetico", "consultaGenetico"})
        EXPECT_TRUE(p->button(optimiser)->isEnabled()) << optimiser;
    // Eight indicators, with "Volatilità Storica" at index 6.
    EXPECT_EQ(p->preferredIndicator()->count(), 8);
    EXPECT_EQ(p->preferredIndicator()->itemText(6), "Volatilità Storica");

    // Every parameter a value of its own: periods 101, 102, ...; reals n + 0.25; switches inverted.
    store::SecurityRecord expected = record(rn);
    int n = 0;
    // Walks every record field; fields without an editor in the window are skipped.
    for (std::string_view f : store::securityRecordFields()) {
        QWidget* editor = p->field(QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size())));
        if (!editor) continue;
        ++n;
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            spin->setValue(100 + n);
            // The expected record is updated through the same text conversion the store uses, so
            // both sides hold identical values.
            ASSERT_TRUE(store::setParameterFromText(expected, f, QString::number(100 + n)));
        } else if (auto* real = qobject_cast<QDoubleSpinBox*>(editor)) {
            // A fraction of .25 is exact in binary floating point, so the stored float compares
            // equal without tolerance.
            real->setValue(n + 0.25);
            ASSERT_TRUE(store::setParameterFromText(expected, f, QString::number(n) + ".25"));
        } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
            check->click();
        }
    }
    // 51 editors were found, which covers every parameter but the preferred indicator.
    EXPECT_EQ(n, 51) << "every parameter of Titoli but the preferred indicator has an editor";
    // The switches, inverted by their clicks.
    for (bool* b : {&expected.AttivazioneMM1, &expected.AttivazioneMM2, &expected.AttivazioneMM3,
                    &expected.AttivazioneTSPr, &expected.TipoTSPr, &expected.AttivazioneTSSec, &expected.AllarmeTSPr,
                    &expected.AllarmeTSSec, &expected.AllarmePerfUp, &expected.AllarmePerfDown, &expected.AllarmeSL,
                    &expected.AllarmeTP, &expected.FlagTrading})
        *b = !*b;
    // The preferred indicator has no field editor, so it is set through its own combo box.
    p->preferredIndicator()->setCurrentText("OBV");
    expected.PreferenzaTS = "OBV";

    p->button("aggiorna")->click();
    const auto stored = record(rn);
    // The parameter parts are compared as a whole. The loop below then reports each differing
    // field by name.
    EXPECT_TRUE(static_cast<const store::SecurityParameters&>(stored) ==
                static_cast<const store::SecurityParameters&>(expected));
    for (std::string_view f : store::securityRecordFields()) {
        if (auto t = store::parameterText(expected, f)) {
            EXPECT_EQ(store::parameterText(stored, f), t) << f;
        }
    }
    // Saving also refreshes the program-wide current-security parameters and their name.
    EXPECT_TRUE(static_cast<const store::SecurityParameters&>(state.securityParams) ==
                static_cast<const store::SecurityParameters&>(expected))
        << "the current-security record has the saved parameters";
    EXPECT_EQ(state.securityParams.name, "Eni");

    // Opened again, the window shows what is stored.
    p->button("chiudi")->click();
    // Closing deletes the window later, so pending deletions run before reopening, which builds a
    // new window from stored data.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(archive->parametersWindow(), nullptr);
    p = openParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<QSpinBox*>(p->field("GGMediaADX"))->value(), expected.GGMediaADX);
    EXPECT_EQ(static_cast<QDoubleSpinBox*>(p->field("TSCommissOutPerc"))->value(),
              static_cast<double>(expected.TSCommissOutPerc));
    EXPECT_EQ(p->preferredIndicator()->currentText(), "OBV");
}

TEST_F(ParametersTest, SavesOnlyItsEditsAndShowsWhatOthersStored) {
    auto* p = openParameters();
    ASSERT_NE(p, nullptr);
    // Saved elsewhere while the window is open.
    store::SecurityRecord other = record(rn);
    other.GGBaseROC = 33;
    other.nome = "ENI";
    // Another writer changes GGBaseROC and Nome while this window is open, and the window never
    // touches Nome.
    write(rn, other, {"GGBaseROC", "Nome"});

    static_cast<QSpinBox*>(p->field("GGBaseRSI"))->setValue(21);
    p->button("aggiorna")->click();
    const auto r = record(rn);
    EXPECT_EQ(r.GGBaseRSI, 21);
    EXPECT_EQ(r.GGBaseROC, 33);
    EXPECT_EQ(r.nome, "ENI");
    // After saving, the window and the program state show the other writer's GGBaseROC, 33, rather
    // than the value the window first read.
    EXPECT_EQ(static_cast<QSpinBox*>(p->field("GGBaseROC"))->value(), 33);
    EXPECT_EQ(state.securityParams.GGBaseROC, 33);

    // "&Chiudi" saves too.
    static_cast<QSpinBox*>(p->field("GGMediaOBV"))->setValue(44);
    // No update click here: closing must store GGMediaOBV on its own.
    p->button("chiudi")->click();
    EXPECT_EQ(record(rn).GGMediaOBV, 44);
}

TEST_F(ParametersTest, PrimarySystemKindSwitchesItsGroupsAndLastRun) {
    // Adds an optimiser run for Eni, stored with its kind and its date as a day serial.
    auto run = [&](int tipo, QDate day) {
        store::Statement st(db(), "INSERT INTO DatiGenetico (RNTitolo, TipoTSPr, DataElaborazione, Descrizione) "
                                  "VALUES (?1, ?2, ?3, ?4)");
        st.bindAll(rn, tipo, base::toDaySerial(day), day.toString().toStdString()).execute();
    };
    run(-1, QDate(2006, 5, 1));
    run(-1, QDate(2006, 9, 12));
    run(0, QDate(2007, 1, 3));
    auto* p = openParameters();
    auto* kind = static_cast<QCheckBox*>(p->field("TipoTSPr"));
    EXPECT_EQ(p->findChild<QLabel*>("didascaliaTipoTSPr")->text(),
              "Sistema Combinato RSI e ROC  (o in alternativa un Sistema sull'Incrocio di 2 Medie Mobili)");
    ASSERT_TRUE(kind->isChecked()) << "a new security starts on the RSI and ROC system";
    EXPECT_TRUE(p->rsiRocGroup()->isEnabled());
    EXPECT_FALSE(p->movingAverageGroup()->isEnabled());
    // A checked box shows the latest kind -1 run, 12/09/2006, later than 01/05/2006. Unchecked, it
    // shows the kind 0 run of 03/01/2007.
    EXPECT_EQ(p->lastRunLabel()->text(), "12/09/2006");
    kind->click();
    EXPECT_FALSE(p->rsiRocGroup()->isEnabled());
    EXPECT_TRUE(p->movingAverageGroup()->isEnabled());
    EXPECT_EQ(p->lastRunLabel()->text(), "03/01/2007");
}

TEST_F(ParametersTest, ChartModelListStoresTheChosenModelAtOnce) {
    const QString models = store::modelsFolder(state.programDir);
    // Two lower-case .mgr files, one .MGR file and one .txt. The .txt is ignored and the
    // upper-case extension is accepted.
    for (const char* file : {"Analisi Candlestick 6 Mesi.mgr", "Lineare.MGR", "Una Analisi dal nome davvero lungo.mgr",
                             "appunti.txt"})
        test::writeAll(models + file, "x");
    store::SecurityRecord r;
    r.aux1 = "Analisi Candlestick 6 Mesi";
    write(rn, r, {"Aux1"});

    auto* p = openParameters();
    QComboBox* list = p->chartModel();
    // A blank entry comes first, then the model names without extension, in alphabetical order,
    // including "Analisi Lineare 1 Anno" that a new program folder already has.
    ASSERT_EQ(list->count(), 5) << "with the other model a new program folder has";
    EXPECT_EQ(list->itemText(0), "");
    EXPECT_EQ(list->itemText(1), "Analisi Candlestick 6 Mesi");
    EXPECT_EQ(list->itemText(2), "Analisi Lineare 1 Anno");
    EXPECT_EQ(list->itemText(3), "Lineare");
    EXPECT_EQ(list->currentIndex(), 1) << "the model of Aux1 is selected";

    list->setCurrentIndex(4);
    // Choosing a model stores it at once, without a save click. "Una Analisi dal nome davvero
    // lungo" is cut to 30 characters, ending at "l".
    EXPECT_EQ(record(rn).aux1, "Una Analisi dal nome davvero l") << "its first 30 characters, stored at once";
    EXPECT_EQ(state.securityParams.chartModel, "Una Analisi dal nome davvero l");
    list->setCurrentIndex(0);
    // The blank entry stores one blank, as empty texts are stored elsewhere.
    EXPECT_EQ(record(rn).aux1, " ");

    // A model whose file has gone: the blank entry is shown, and closing keeps Aux1 as it is.
    r.aux1 = "Modello Cancellato";
    write(rn, r, {"Aux1"});
    p->button("chiudi")->click();
    p = openParameters();
    // No entry matches the missing model, so the blank one is selected; closing must not store
    // that blank over Aux1.
    EXPECT_EQ(p->chartModel()->currentIndex(), 0);
    p->button("chiudi")->click();
    EXPECT_EQ(record(rn).aux1, "Modello Cancellato");
}

TEST_F(ParametersTest, ModelButtonsSaveAndLoadThroughTheirDialogs) {
    auto* p = openParameters();
    const QString models = store::modelsFolder(state.programDir);

    // Queued answers for file dialogs. The name has no extension, so the save must add .mpi.
    prompter.paths = {models + "indicatori"};
    static_cast<QSpinBox*>(p->field("GGMediaM1"))->setValue(7);
    p->button("salvaModelloIndicatori")->click();
    ASSERT_TRUE(QFile::exists(models + "indicatori.mpi")) << "the extension is added";
    // The indicator model is one value per line, 20 lines in all, and its first line holds
    // GGMediaM1.
    EXPECT_EQ(store::readTickerList(models + "indicatori.mpi")->size(), 20);
    EXPECT_EQ(store::readTickerList(models + "indicatori.mpi")->front(), "7");

    // A primary-system model with only two lines sets TSPrGGBaseRSI and TSPrSogliaRSI. Later
    // fields, such as TSPrGGBaseROC, keep their values.
    test::writeAll(models + "corto.mpt", "30\r\n61.5\r\n");
    prompter.paths = {models + "corto.mpt"};
    const int rocBefore = static_cast<QSpinBox*>(p->field("TSPrGGBaseROC"))->value();
    p->button("caricaModelloTSPrimario")->click();
    EXPECT_EQ(static_cast<QSpinBox*>(p->field("TSPrGGBaseRSI"))->value(), 30);
    EXPECT_EQ(static_cast<QDoubleSpinBox*>(p->field("TSPrSogliaRSI"))->value(), 61.5);
    EXPECT_EQ(static_cast<QSpinBox*>(p->field("TSPrGGBaseROC"))->value(), rocBefore) << "beyond the file's end";

    // With no queued path each dialog counts as cancelled and changes nothing, but it is still
    // recorded, which brings the total to four.
    prompter.paths.clear();  // cancelled: nothing happens
    p->button("caricaModelloIndicatori")->click();
    p->button("salvaModelloTSPrimario")->click();
    EXPECT_EQ(static_cast<QSpinBox*>(p->field("GGMediaM1"))->value(), 7);

    using Dialog = ScriptedPrompter::Dialog;
    const auto& asked = prompter.dialogs;
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].kind, Dialog::SaveFile);
    EXPECT_EQ(asked[0].caption, "Salva i Parametri degli Indicatori su di un Modello ...");
    EXPECT_EQ(asked[0].filter, "File Modello Indicatori (*.mpi)");
    EXPECT_EQ(asked[0].folder, models);
    EXPECT_EQ(asked[0].suffix, "mpi");
    EXPECT_EQ(asked[1].kind, Dialog::OpenFile);
    EXPECT_EQ(asked[1].caption, "Carica i Parametri del TS Primario da un Modello ...");
    EXPECT_EQ(asked[1].filter, "File Modello TS Primario (*.mpt)");
    EXPECT_EQ(asked[2].kind, Dialog::OpenFile);
    EXPECT_EQ(asked[2].caption, "Carica i Parametri degli Indicatori da un Modello ...");
    EXPECT_EQ(asked[3].kind, Dialog::SaveFile);
    EXPECT_EQ(asked[3].caption, "Salva i Parametri del TS Primario su di un Modello ...");

    p->button("aggiorna")->click();
    const auto r = record(rn);
    EXPECT_EQ(r.TSPrGGBaseRSI, 30) << "a loaded model is saved like typed values";
    EXPECT_EQ(r.TSPrSogliaRSI, 61.5f);
    EXPECT_EQ(r.GGMediaM1, 7);
}

TEST_F(ParametersTest, CumulativeEquityStaysInMemoryAndTradingFlagUnloadsThePicker) {
    auto* p = openParameters();
    EXPECT_FALSE(p->cumulativeEquity()->isChecked());
    // The third flag turns on the tip shown before the cumulative-equity switch, and a cancelled
    // tip leaves the switch off.
    state.introFlags = {0, 0, 1, 0};
    tipAnswer = false;
    p->cumulativeEquity()->click();
    EXPECT_EQ(shownTips.size(), 1);
    EXPECT_FALSE(p->cumulativeEquity()->isChecked()) << "the tip was cancelled: the switch stays off";
    EXPECT_FALSE(state.securityParams.cumulativeEquity);
    tipAnswer = true;
    p->cumulativeEquity()->click();
    EXPECT_TRUE(state.securityParams.cumulativeEquity);
    // Flags are turned off again so the steps below open no tips.
    state.introFlags = {0, 0, 0, 0};

    loadPicker();
    // Changing FlagTrading unloads the picker, and closing stores the flag.
    static_cast<QCheckBox*>(p->field("FlagTrading"))->click();
    EXPECT_FALSE(main->picker().isLoaded());
    p->button("chiudi")->click();
    EXPECT_TRUE(record(rn).FlagTrading);

    // Program-wide: the switch outlives the window and a new load of the security.
    p = openParameters();
    // The switch reads back from program state, not from Titoli, so the new window still shows it
    // on.
    EXPECT_TRUE(p->cumulativeEquity()->isChecked());
    EXPECT_TRUE(state.securityParams.cumulativeEquity);
    EXPECT_TRUE(state.securityParams.FlagTrading);
}
