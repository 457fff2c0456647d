// The portfolio and security analysis windows: the return analysis with its grid, totals and charts,
// the composition with its dial and advice, the generator in the portfolio archive, the lot returns
// and the performance window, and the commands that open and print them.
// With KALVIREN_GRAB_DIR set, each window is also saved as a PNG there, to be looked at.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/dates.h"
#include "gui/scriptedprompter.h"
#include "portfolio/analysiscommands.h"
#include "portfolio/analysisviews.h"
#include "portfolio/compositionwindow.h"
#include "portfolio/generatordialog.h"
#include "portfolio/openportfoliodialog.h"
#include "portfolio/portfoliocommands.h"
#include "portfolio/portfolios.h"
#include "portfolio/portfolioswindow.h"
#include "portfolio/returnswindow.h"
#include "portfolio/securityanalysiswindows.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Saves `w` as name.png in KALVIREN_GRAB_DIR when that is set.
void grab(QWidget& w, const char* name) {
    // An unset or empty KALVIREN_GRAB_DIR returns at once, so a normal test run never shows or
    // grabs any window.
    const QString dir = qEnvironmentVariable("KALVIREN_GRAB_DIR");
    if (dir.isEmpty()) return;
    // The widget is shown and pending events are processed first, so the grabbed picture has its
    // final layout rather than an unpolished first frame.
    w.show();
    QApplication::processEvents();
    // The file goes straight into that folder as name.png, so two calls with the same name
    // overwrite each other.
    w.grab().save(dir + "/" + QString::fromLatin1(name) + ".png");
}

// Converts a date into the integer day serial that the Data, DtQuota and DtAcquisto columns hold,
// so the SQL inserts below bind numbers rather than QDate values.
std::int64_t day(const QDate& d) { return base::toDaySerial(d); }

// Each test gets its own TempFolder, holding both the settings and the home folder, and a freshly
// started AppState.
class AnalysisWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // This must run before startupCore, so any QSettings reads and writes made during startup
        // land in the temporary folder instead of the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // Startup gets a home folder inside the temporary folder and today's date. An ASSERT in
        // SetUp ends the test before its body runs when startup fails.
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        // Set after startupCore, so it overrides whatever startup left in these four flags before
        // any window is built.
        state.introFlags = {0, 0, 0, 0};
    }

    // Only the tests that run commands need this. The window tests build their windows directly
    // and never create a MainWindow.
    void makeMainWindow() {
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // The tip runner returns true without showing anything, so no tip window can open and
        // block the test.
        window->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        window->resize(1400, 900);
        window->show();
        // This may be nullptr. The commands test asserts it before using it.
        commands = window->findChild<gui::PortfolioCommands*>();
    }

    // Writes the portfolio straight to the data database with a fixed manager and type, and
    // returns its record number. The .value() call takes it for granted that the save succeeded.
    std::int32_t addPortfolio(const QString& nome, portfolio::Allocation perc = {}, const QString& analisi = {}) {
        portfolio::Portafoglio p;
        p.nome = nome;
        p.gestore = "Banca Uno";
        p.tipologia = "Fondi";
        p.perc = perc;
        p.analisi = analisi;
        // The RN returned here is what activate and lot take as the portfolio key.
        return portfolio::savePortfolio(*state.dataDb, p).value();
    }
    // An ASSERT inside a void helper only leaves the helper. The failure is recorded, but the
    // calling test goes on.
    void activate(std::int32_t rn) { ASSERT_TRUE(portfolio::activatePortfolio(state, rn).ok()); }
    std::int32_t addSecurity(const QString& nome, const QString& paniere) {
        store::Statement st(*state.dataDb, "INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES (?1, ?2, 'FONDO')");
        st.bindAll(nome, paniere).execute();
        // The new row id is narrowed to the 32-bit RN type that the other helpers take.
        return static_cast<std::int32_t>(state.dataDb->lastInsertRowId());
    }
    // Inserts one daily value. The change defaults to 0, and only the performance test passes a
    // real one.
    void value(std::int32_t rn, QDate d, double close, double change = 0) {
        store::Statement st(*state.dataDb,
                            "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, ?4)");
        st.bindAll(rn, day(d), close, change).execute();
    }
    // Writes a purchase row of type 'A'. Importo is units × unit value, for example 10 units at 20
    // give 200. The date parameter ?1 fills Data, DtQuota and DtAcquisto alike, and RNOperazione
    // is 0, the value the operations tests count as a lot still open.
    void lot(std::int32_t portfolioRN, std::int32_t rn, QDate d, double units, double unitValue) {
        store::Statement st(*state.dataDb,
                            "INSERT INTO Operazioni (Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, "
                            "ValQuota, DtQuota, RNOperazione, DtAcquisto) VALUES (?1, ?2, ?3, 'A', 'ACQUISTO QUOTE', ?4, "
                            "?5, ?6, ?1, 0, ?1)");
        st.bindAll(day(d), portfolioRN, rn, units * unitValue, units, unitValue).execute();
    }
    // A portfolio of two funds: equity bought at 10 and 20 (close 15), bonds at 10 (close 12).
    std::int32_t fundPortfolio() {
        // Half of the plan goes to the first slot and half to the fourth. The composition test
        // later reads these back as the 50.00 planned shares of grid rows 0 and 3.
        const auto p = addPortfolio("Pensione", {50, 0, 0, 50, 0, 0}, "EQUILIBRATO");
        const auto equity = addSecurity("Alfa Azioni", "Azionari Europa");
        const auto bonds = addSecurity("Beta Bond", "Obbligazionari");
        // Equity costs 10 × 10 + 10 × 20 = 300 for 20 units, and at the close of 15 it is worth
        // 300, so its margin is exactly 0.
        lot(p, equity, today.addDays(-100), 10, 10);
        lot(p, equity, today.addDays(-50), 10, 20);
        // Bonds cost 25 × 10 = 250 and are worth 25 × 12 = 300, a gain of 20 %.
        lot(p, bonds, today.addDays(-30), 25, 10);
        // Both values are dated yesterday, so the analysis at today uses the latest close on or
        // before that date.
        value(equity, today.addDays(-1), 15);
        value(bonds, today.addDays(-1), 12);
        // Activation comes last. The windows read the current portfolio from state, not from the
        // record number.
        activate(p);
        return p;
    }
    // Returns an empty string for a cell that has no item, so blank cells can be compared without
    // dereferencing null.
    QString cell(QTableWidget* grid, int row, int column) const {
        const auto* item = grid->item(row, column);
        return item ? item->text() : QString();
    }
    // Unlike cell, this has no null check, so it is only called on cells that the test expects to
    // be filled.
    QColor ink(QTableWidget* grid, int row, int column) const {
        return grid->item(row, column)->foreground().color();
    }

    // Members are destroyed in reverse order, so window goes first, before the prompter, regional
    // settings and state it was built from.
    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    // Not owned here. It points into the main window's children and lives only as long as window
    // does.
    gui::PortfolioCommands* commands = nullptr;
    // Taken once when the fixture is built. Every lot and value date is relative to it, so the
    // data always sits just before the analysis date.
    const QDate today = QDate::currentDate();
};

}  // namespace

TEST_F(AnalysisWindows, ReturnAnalysisGridTotalsAndCharts) {
    fundPortfolio();
    // The analysis date is passed in as today instead of being read inside the window, which keeps
    // the expected returns fixed.
    gui::ReturnsWindow w(state, prompter, today);
    w.resize(1100, 700);
    EXPECT_EQ(w.windowTitle(), "Analisi dei Rendimenti dei Titoli del Portafoglio Corrente ...");
    EXPECT_EQ(w.findChild<QLineEdit*>("Gestore")->text(), "Banca Uno");
    EXPECT_EQ(w.findChild<QLineEdit*>("Nome")->text(), "Pensione");

    auto* g = w.grid();
    // One row per security plus the totals row: Alfa Azioni, Beta Bond, totals.
    ASSERT_EQ(g->rowCount(), 3);
    // The name is followed by spaces and the Paniere in parentheses, all inside one cell.
    EXPECT_EQ(cell(g, 0, 2), "Alfa Azioni      (Azionari Europa)");
    // Column 3 is the cost: 10 × 10 + 10 × 20 = 300.
    EXPECT_EQ(cell(g, 0, 3), "300.000");
    EXPECT_EQ(cell(g, 0, 4), "20.000");
    // Column 6 is the value: 20 units × 15 = 300.
    EXPECT_EQ(cell(g, 0, 6), "300.000");
    // The two lots return (15 − 10) / 10 = +50 % and (15 − 20) / 20 = −25 %.
    EXPECT_EQ(cell(g, 0, 7), "12.50");  // (+50 - 25) / 2
    EXPECT_EQ(ink(g, 0, 7), gui::positiveColour());
    // Column 5 is value minus cost: 300 − 300 = 0.
    EXPECT_EQ(cell(g, 0, 5), "0.000");
    EXPECT_EQ(ink(g, 0, 5), gui::negativeColour()) << "a margin of 0 is not a gain";
    // Bonds return (12 − 10) / 10 = 20 %.
    EXPECT_EQ(cell(g, 1, 7), "20.00");
    // The totals row carries the analysis date in column 1.
    EXPECT_EQ(cell(g, 2, 1), base::shortDateText(today));
    EXPECT_EQ(cell(g, 2, 2), QString::fromUtf8("VALORI TOTALI (€):"));
    // The totals sum the rows above: cost 300 + 250 = 550, units 20 + 25 = 45, value 300 + 300 =
    // 600.
    EXPECT_EQ(cell(g, 2, 3), "550.000");
    EXPECT_EQ(cell(g, 2, 4), "45.000");
    EXPECT_EQ(cell(g, 2, 6), "600.000");
    EXPECT_EQ(cell(g, 2, 7), "16.25");  // mean of 12.50 and 20.00
    // Only the totals row is checked for the totals background, here on its cost cell.
    EXPECT_EQ(g->item(2, 3)->background().color(), gui::totalsColour());
    // isVisibleTo is used because the window itself is never shown. It checks that the chart would
    // show once the window is shown, in contrast with the empty portfolio test.
    EXPECT_TRUE(w.chart(0)->isVisibleTo(&w));
    EXPECT_EQ(w.chart(2)->chart()->series().size(), 1);
    grab(w, "rendimenti_portafoglio");

    // Selecting cells copies them, tabs between cells and line breaks between rows.
    g->setRangeSelected(QTableWidgetSelectionRange(0, 6, 1, 7), true);
    // No copy call is made. Setting the selection alone fills the clipboard, row 0 columns 6 and 7
    // followed by row 1 columns 6 and 7.
    EXPECT_EQ(QApplication::clipboard()->text(), "300.000\t12.50\n300.000\t20.00");
    // A selection longer than 64000 characters copies nothing.
    g->clearSelection();
    // One cell gets 64001 characters, one more than the limit, so this one cell alone exceeds it.
    g->setCell(0, 2, QString(64001, QLatin1Char('x')));
    g->setRangeSelected(QTableWidgetSelectionRange(0, 2, 0, 2), true);
    // Only selectionText is checked here. The clipboard is not read after this selection.
    EXPECT_TRUE(g->selectionText().isEmpty());
}

TEST_F(AnalysisWindows, EmptyPortfoliosShowOnlyTheHeader) {
    // A portfolio with no lots at all.
    activate(addPortfolio("Vuoto"));
    gui::ReturnsWindow empty(state, prompter, today);
    // Not even a totals row is added when there are no securities.
    EXPECT_EQ(empty.grid()->rowCount(), 0);
    EXPECT_FALSE(empty.chart(0)->isVisibleTo(&empty));

    // A security without values is listed with its cost, and nothing is made up for its value.
    const auto p = addPortfolio("Nuovo");
    // The security has no Valori rows, so only its cost can be known.
    const auto s = addSecurity("Senza Quote", "Azionari");
    // 5 units × 10 give a cost of 50.
    lot(p, s, today.addDays(-3), 5, 10);
    activate(p);
    gui::ReturnsWindow unvalued(state, prompter, today);
    // One security row plus the totals row.
    ASSERT_EQ(unvalued.grid()->rowCount(), 2);
    EXPECT_EQ(cell(unvalued.grid(), 0, 3), "50.000");
    // The value cell is left empty rather than shown as zero.
    EXPECT_TRUE(cell(unvalued.grid(), 0, 6).isEmpty());
    // A missing value is not reported with any message.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AnalysisWindows, CompositionAndAdvice) {
    fundPortfolio();
    gui::ReturnsWindow returns(state, prompter, today);
    std::unique_ptr<gui::CompositionWindow> composition;
    // The returns window hands its own computed PortfolioReturns to this callback. The test then
    // builds the composition window itself instead of letting the window open one.
    returns.setCompositionAction([&](const portfolio::PortfolioReturns& r) {
        composition = std::make_unique<gui::CompositionWindow>(state, prompter, r);
    });
    // The click runs the action synchronously, which is why the pointer can be asserted straight
    // after.
    returns.compositionButton()->click();
    ASSERT_TRUE(composition);
    auto& c = *composition;
    EXPECT_EQ(c.windowTitle(), "Analisi della Composizione del Portafoglio Pensione ...");
    auto* g = c.grid();
    // Six rows, one per entry of the six-value Allocation used above.
    ASSERT_EQ(g->rowCount(), 6);
    EXPECT_EQ(cell(g, 0, 1), "FONDI AZIONARI");
    EXPECT_EQ(cell(g, 4, 1), QString::fromUtf8("FONDI LIQUIDITÀ AREA EURO"));
    // Row 0 holds the equity value of 300.
    EXPECT_EQ(cell(g, 0, 2), "300.000");
    // Row 3 also shows 300, although the bonds cost 250, so this column holds current value and
    // not cost.
    EXPECT_EQ(cell(g, 3, 2), "300.000");
    // Planned 50 in column 3, and actual 300 / 600 = 50 in column 4.
    EXPECT_EQ(cell(g, 0, 3), "50.00");
    EXPECT_EQ(cell(g, 0, 4), "50.00");
    EXPECT_EQ(cell(g, 0, 5), "0.00");
    // A difference of exactly 0 is drawn in the positive colour here, whereas the return grid
    // draws a zero margin in the negative colour.
    EXPECT_EQ(ink(g, 0, 5), gui::positiveColour());
    // Row 1 is 0 planned and 0 held, so its difference is 0.00 as well.
    EXPECT_EQ(cell(g, 1, 5), "0.00");
    EXPECT_EQ(c.plannedTypeLabel()->text(), "EQUILIBRATO");
    // The dial weighs the actual percentages, which the comment on this line traces to 263.5.
    EXPECT_NEAR(c.dial()->dial().needles.at(0).value, 263.5, 1e-3);  // 50*4.69 + 50*0.58
    grab(c, "composizione");

    // Equal splits: the pages say so, and the buttons stop at the ends.
    int pagesSeen = 0;
    // The runner gets the dialog in place of a normal run, so the test can step through its pages
    // while it is alive.
    c.setAdviceRunner([&](gui::AdviceDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Suggerimenti per l'Ottimizzazione ...");
        EXPECT_EQ(d.titleLabel()->text(), "Da notare che ...");
        // On the first page the previous button is off.
        EXPECT_FALSE(d.previousButton()->isEnabled());
        d.nextButton()->click();
        // The first next click moves to the page with the current situation.
        EXPECT_EQ(d.titleLabel()->text(), "Situazione attuale:");
        EXPECT_EQ(d.textArea()->toPlainText(), "Il Portafoglio risulta attualmente conforme alle aspettative.\n");
        d.nextButton()->click();
        // After the second click the dialog is on its last page, page 2, and next is disabled.
        EXPECT_FALSE(d.nextButton()->isEnabled());
        d.nextButton()->click();
        // Clicking the disabled button does not move past page 2.
        EXPECT_EQ(d.page(), 2);
        grab(d, "suggerimenti");
        ++pagesSeen;
    });
    c.adviceButton()->click();
    // A single click on the advice button runs the runner exactly once.
    EXPECT_EQ(pagesSeen, 1);
}

TEST_F(AnalysisWindows, CompositionAgainstAnotherPlanAndWithoutCategories) {
    // The whole plan is in the fourth slot, so the equity fund held in row 0 is entirely off plan.
    const auto p = addPortfolio("Azzardo", {0, 0, 0, 100, 0, 0}, "STATICO");
    const auto equity = addSecurity("Alfa", "Azionari");
    // "Milano" is not a fund category, so this holding is left out of the percentages.
    const auto stock = addSecurity("Eni", "Milano");  // no fund category
    lot(p, equity, today.addDays(-10), 10, 10);
    lot(p, stock, today.addDays(-10), 10, 10);
    value(equity, today, 10);
    value(stock, today, 10);
    activate(p);
    // Built directly from analysePortfolioReturns, without any returns window in between.
    gui::CompositionWindow c(state, prompter, portfolio::analysePortfolioReturns(*state.dataDb, p, today).value());
    // Alfa's 100 is 100 % of the 100 of categorised capital, not 50 % of the 200 held in total.
    EXPECT_EQ(cell(c.grid(), 0, 4), "100.00") << "shares of the categorised capital only";
    EXPECT_EQ(cell(c.grid(), 0, 5), "100.00");
    // Column 5 is actual minus planned: 100 − 0 = 100 in row 0. A share above plan is drawn in the
    // negative colour.
    EXPECT_EQ(ink(c.grid(), 0, 5), gui::negativeColour());
    // Row 3 is 0 − 100 = −100.
    EXPECT_EQ(cell(c.grid(), 3, 5), "-100.00");
    QString advice;
    c.setAdviceRunner([&](gui::AdviceDialog& d) {
        // A single next click reaches the situation page, whose text is then read.
        d.nextButton()->click();
        advice = d.textArea()->toPlainText();
    });
    c.adviceButton()->click();
    EXPECT_EQ(advice, "Il Portafoglio risulta attualmente esageratamente più dinamico del previsto.\n"
                      "Questo disequilibrio comporta un eccessivo aumento del rischio di investimento.");

    // Nothing categorised: "% Attuale" stays empty and the dial rests at 20.
    const auto q = addPortfolio("Azioni");
    // Portfolio q holds only the uncategorised stock, on the default allocation.
    lot(q, stock, today.addDays(-10), 10, 10);
    activate(q);
    gui::CompositionWindow none(state, prompter, portfolio::analysePortfolioReturns(*state.dataDb, q, today).value());
    // With no categorised capital, the actual share column stays blank rather than showing 0.
    EXPECT_TRUE(cell(none.grid(), 0, 4).isEmpty());
    // With nothing categorised, the dial rests at 20.
    EXPECT_EQ(none.dial()->dial().needles.at(0).value, 20);
}

TEST_F(AnalysisWindows, GeneratorFillsTheArchiveBoxes) {
    // The generator is reached through the archive window, which is opened by a main window
    // command.
    makeMainWindow();
    // The 12 in the sixth slot is what the test expects to find untouched in the Sicav box after
    // generating.
    addPortfolio("Fondi", {0, 0, 0, 0, 0, 12});
    // runCommand returns true once the command has run, and the archive is then found among the
    // main window's children.
    ASSERT_TRUE(window->runCommand("archivioPortafogli"));
    auto* archive = window->findChild<gui::PortfoliosWindow*>();
    ASSERT_NE(archive, nullptr);
    using portfolio::FundClass;

    // A bad age: the warning, the focus back on the box, and nothing written.
    archive->setGeneratorRunner([&](gui::GeneratorDialog& d) {
        // The dialog opens on the first risk entry with a horizon of 1.
        EXPECT_EQ(d.windowTitle(), "Generatore di Asset Allocation ...");
        EXPECT_EQ(d.riskList()->currentText(), "Ultra Conservativo (minimo rischio)");
        EXPECT_EQ(d.horizonList()->currentText(), "1");
        // Empty, non-numeric, zero and too-large ages are each refused. result() stays false, so
        // the dialog is not accepted.
        for (const char* bad : {"", "abc", "0", "999"}) {
            d.ageBox()->setText(QString::fromLatin1(bad));
            d.generateButton()->click();
            EXPECT_FALSE(d.result()) << bad;
        }
        // With a valid age, a horizon typed as a word is refused in its turn.
        d.ageBox()->setText("35");
        d.horizonList()->setEditText("tanti");
        d.generateButton()->click();
        EXPECT_FALSE(d.result());
    });
    archive->button("generatore")->click();
    // Five warnings in all: the four ages, then the horizon.
    ASSERT_EQ(prompter.shown.size(), 5u);
    EXPECT_EQ(prompter.shown[0].caption, "Applicazione Kalviren ...");
    EXPECT_EQ(prompter.shown[0].text, QString::fromUtf8("Parametro Età non corretto !!!  Reinserire il valore ...  "));
    EXPECT_TRUE(prompter.shown[4].text.contains("Orizzonte Temporale"));
    // Since no attempt was accepted, the archive boxes still hold their old values.
    EXPECT_EQ(archive->percentBox(FundClass::Azionari)->text(), "0.00");

    archive->setGeneratorRunner([&](gui::GeneratorDialog& d) {
        d.ageBox()->setText("35");
        // Index 0 of both lists, the same starting choices the first runner checked.
        d.riskList()->setCurrentIndex(0);
        d.horizonList()->setCurrentIndex(0);
        grab(d, "generatore");
        d.generateButton()->click();
    });
    archive->button("generatore")->click();
    // The generated shares add up to 7 + 0 + 0 + 56 + 37 = 100, leaving the Sicav share aside.
    EXPECT_EQ(archive->percentBox(FundClass::Azionari)->text(), "7.00");
    EXPECT_EQ(archive->percentBox(FundClass::Bilanciati)->text(), "0.00");
    EXPECT_EQ(archive->percentBox(FundClass::Flessibili)->text(), "0.00");
    EXPECT_EQ(archive->percentBox(FundClass::Obbligazionari)->text(), "56.00");
    EXPECT_EQ(archive->percentBox(FundClass::Liquidita)->text(), "37.00");
    EXPECT_EQ(archive->percentBox(FundClass::Sicav)->text(), "12.00") << "Sicav stays as it was";
    // 7*4.69 + 56*0.58 + 37*0.21 + 12*0.2 = 75.48: the class follows the boxes.
    EXPECT_EQ(archive->analysisLabel()->text(), "STATICO");
}

TEST_F(AnalysisWindows, LotReturnsOfOneSecurity) {
    const auto p = addPortfolio("Pensione");
    // Nuda gets a lot but never a value, so picking it later cannot be analysed.
    const auto alfa = addSecurity("Alfa", "Azionari");
    const auto nuda = addSecurity("Nuda", "Azionari");
    lot(p, alfa, today.addDays(-365), 10, 10);
    // This lot's date is also the date of the only value, 15.
    lot(p, alfa, today, 10, 20);  // bought on the last value's day
    lot(p, nuda, today, 1, 1);
    value(alfa, today, 15);
    activate(p);

    int picks = 0;
    // The picker returns Nuda on its first call and 0 after that. The test's later comment treats
    // 0 as a picker that was cancelled.
    gui::LotReturnsWindow w(state, prompter, [&] { return ++picks == 1 ? nuda : 0; }, alfa, today);
    // The title also names the current portfolio.
    EXPECT_EQ(w.windowTitle(), "Analisi Statistica delle Quote del Titolo Selezionato ...   [Portafoglio: Pensione]");
    EXPECT_EQ(w.box("Nome")->text(), "Alfa");
    EXPECT_EQ(w.box("Data")->text(), base::dateText(today));
    EXPECT_EQ(w.box("Valore")->text(), "15.000");
    auto* g = w.grid();
    // Alfa's two lots plus the totals row. Nuda does not appear, because the window shows one
    // security.
    ASSERT_EQ(g->rowCount(), 3);
    // (15 − 10) / 10 = 50 % over exactly 365 days, so the annual return equals the total.
    EXPECT_EQ(cell(g, 0, 7), "50.00");
    EXPECT_EQ(cell(g, 0, 8), "50.00");  // a year: the annual return is the total
    // (15 − 20) / 20 = −25 %.
    EXPECT_EQ(cell(g, 1, 7), "-25.00");
    // A lot bought on the day of the last value shows 0.00 per year, in the negative colour.
    EXPECT_EQ(cell(g, 1, 8), "0.00");
    EXPECT_EQ(ink(g, 1, 8), gui::negativeColour());
    EXPECT_EQ(cell(g, 2, 1), QString::fromUtf8("VALORI TOTALI (€):"));
    // Total cost 100 + 200 = 300 against a value of 20 × 15 = 300, so the totals margin is 0.
    EXPECT_EQ(cell(g, 2, 5), "0.000");
    // The mean of +50 and −25.
    EXPECT_EQ(cell(g, 2, 7), "12.50");
    grab(w, "rendimenti_quote");

    // A security without values leaves the window as it was, and says why.
    w.chooseButton()->click();
    // The first pick, Nuda, has no values, so the window keeps Alfa and its grid.
    EXPECT_EQ(w.securityRN(), alfa);
    EXPECT_EQ(w.box("Nome")->text(), "Alfa");
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The single message names the security that was refused.
    EXPECT_TRUE(prompter.shown[0].text.contains("Nuda"));
    w.chooseButton()->click();  // cancelled in the picker
    // The picker's 0 leaves the grid as it was.
    EXPECT_EQ(g->rowCount(), 3);
}

TEST_F(AnalysisWindows, PerformanceWindow) {
    // Both securities are analysed from their Valori rows alone, with no portfolio or lots.
    const auto alfa = addSecurity("Alfa", "Milano");
    const auto beta = addSecurity("Beta", "Milano");
    const QDate start = today.addDays(-361);
    // Alfa runs from 8 to 10. The daily changes are +3, −2 and +4, and the first row's 0 does not
    // count as a rise.
    value(alfa, start, 8, 0);
    value(alfa, start.addDays(100), 9, 3);
    value(alfa, start.addDays(200), 8.5, -2);
    value(alfa, today, 10, 4);
    // Beta rises 100 → 120 over 5 days, with changes +1 and +2.
    value(beta, today.addDays(-5), 100, 1);  // only rises
    value(beta, today, 120, 2);

    int picks = 0;
    // The third argument is nullptr. The picker returns Beta on its first call and 0 after that.
    gui::PerformanceWindow w(state, prompter, nullptr, [&] { return ++picks == 1 ? beta : 0; }, alfa, today);
    EXPECT_EQ(w.windowTitle(), "Analisi Avanzata delle Performance di un Titolo ...");
    // figures() is true once the opening computation has produced its readouts.
    ASSERT_TRUE(w.figures());
    EXPECT_EQ(w.box("Nome")->text(), "Alfa");
    // The first date box is set to the date of the first value found, 361 days ago.
    EXPECT_EQ(w.box("DataPrimo")->text(), base::dateText(start)) << "the first value of the period";
    EXPECT_EQ(w.readout("PrimoValore")->text(), "8.000");
    EXPECT_EQ(w.readout("UltimoValore")->text(), "10.000");
    EXPECT_EQ(w.readout("Periodo")->text(), "361");
    // (10 − 8) / 8 = 25 %.
    EXPECT_EQ(w.readout("CaptionTotale")->text(), "25.00 %");
    // Over this 361-day period the annual figure equals the total.
    EXPECT_EQ(w.readout("CaptionAnnua")->text(), "25.00 %");
    // The best change is the largest Differenza, 4. The worst is shown as the size of the only
    // fall, 2.
    EXPECT_EQ(w.readout("CaptionMigliore")->text(), "4.00 %");
    EXPECT_EQ(w.readout("CaptionPeggiore")->text(), "2.00 %");
    EXPECT_DOUBLE_EQ(w.dial(0)->dial().needles.at(0).value, 25);
    // The rises gauge is the mean of the positive changes: (3 + 4) / 2 = 3.5.
    EXPECT_DOUBLE_EQ(w.dial(1)->dial().needles.at(0).value, 3.5);
    EXPECT_DOUBLE_EQ(w.dial(2)->dial().needles.at(0).value, 2);
    // The falls gauge shows the size of the mean fall, while its tooltip keeps the sign, −2.
    EXPECT_TRUE(w.dial(2)->toolTip().endsWith(": -2.00"));
    grab(w, "performance");

    // A date that does not read is refused, naming its box; nothing changes.
    for (const char* bad : {"31/02/2024", "ieri", ""}) {
        // Cleared on every pass, so each bad date must raise exactly one message of its own.
        prompter.shown.clear();
        w.box("DataPrimo")->setText(QString::fromLatin1(bad));
        // recompute returns false and leaves the readouts from the last good computation, still
        // 25.00 %.
        EXPECT_FALSE(w.recompute()) << bad;
        ASSERT_EQ(prompter.shown.size(), 1u) << bad;
        EXPECT_TRUE(prompter.shown[0].text.contains("Data Primo Valore")) << bad;
        EXPECT_EQ(w.readout("CaptionTotale")->text(), "25.00 %");
    }
    // A period without values: zeros and the message.
    prompter.shown.clear();
    // Both dates read, but no value falls inside 1990.
    w.box("DataPrimo")->setText("01/01/1990");
    w.box("DataUltimo")->setText("31/12/1990");
    EXPECT_FALSE(w.recompute());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "Valori non presenti per le Date selezionate, cambiare le Date del Periodo da analizzare ...");
    // Unlike a date that does not read, an empty period resets the readouts and gauges to zero.
    EXPECT_EQ(w.readout("CaptionAnnua")->text(), "0.00 %");
    EXPECT_EQ(w.dial(0)->dial().needles.at(0).value, 0);

    // Another security with rises only: the falls gauge goes back to 0 and its plain tip.
    w.box("DataPrimo")->setText(base::dateText(today.addYears(-1)));
    // The period is set to cover the past year first, so both of Beta's values fall inside it once
    // Beta is picked.
    w.box("DataUltimo")->setText(base::dateText(today));
    // Picking a security recomputes at once with the dates already in the boxes.
    w.button("cercaTitolo")->click();
    EXPECT_EQ(w.securityRN(), beta);
    EXPECT_EQ(w.box("Nome")->text(), "Beta");
    // Beta's first value is shown with two decimals, where Alfa's was shown with three.
    EXPECT_EQ(w.readout("PrimoValore")->text(), "100.00");
    EXPECT_EQ(w.dial(2)->dial().needles.at(0).value, 0);
    // Without any fall, the tooltip loses its ": value" suffix and shows only the plain
    // description.
    EXPECT_EQ(w.dial(2)->toolTip(), "Indicatore della Variazione Media Negativa Giornaliera del Titolo o Indice");
    // 100 → 120 is 20 % in 5 days. Per the test's message the figure is capped, so the dial shows
    // 97 and not the raw annual rate.
    EXPECT_DOUBLE_EQ(w.dial(0)->dial().needles.at(0).value, 97) << "20 % in 5 days is capped";
}

TEST_F(AnalysisWindows, CommandsNeedAPortfolioAndPrintOnlyOpenWindows) {
    makeMainWindow();
    ASSERT_NE(commands, nullptr);
    // All eight actions are enabled even before any portfolio is open. The refusal comes only when
    // a command runs.
    for (const char* id : {"rendimentiPortafoglio", "rendimentiOperazioni", "rendimentiQuote", "performance",
                           "stampaRendimentoPortafoglio", "stampaComposizione", "stampaRendimentoQuote",
                           "stampaPerformance"})
        EXPECT_TRUE(window->action(QString::fromLatin1(id))->isEnabled()) << id;

    // No portfolio and none chosen in the open window: the access message.
    commands->setDialogRunner([](gui::OpenPortfolioDialog& d) {
        // The open portfolio dialog is cancelled, so no portfolio gets opened on the way.
        d.cancelButton()->click();
        return d.result();
    });
    for (const char* id : {"rendimentiPortafoglio", "rendimentiOperazioni", "rendimentiQuote"}) {
        prompter.shown.clear();
        // runCommand returns true even when refused. The refusal shows as exactly one message.
        ASSERT_TRUE(window->runCommand(QString::fromLatin1(id))) << id;
        ASSERT_EQ(prompter.shown.size(), 1u) << id;
        EXPECT_EQ(prompter.shown[0].text, "Accesso non consentito, Prima è necessario aprire un Portafoglio.");
    }

    prompter.shown.clear();
    // Printing needs an open composition window, not just an open portfolio.
    ASSERT_TRUE(window->runCommand("stampaComposizione"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "Stampa non possibile, la finestra dell'Analisi della Composizione del Portafoglio deve essere aperta.");

    // The return analysis opens as a child window and its composition button opens the composition.
    fundPortfolio();
    // fundPortfolio has activated a portfolio, so the command opens its window without the open
    // dialog.
    ASSERT_TRUE(window->runCommand("rendimentiPortafoglio"));
    // The window is found by findChild among the main window's descendants, as a child window.
    auto* returns = window->findChild<gui::ReturnsWindow*>();
    ASSERT_NE(returns, nullptr);
    returns->compositionButton()->click();
    auto* composition = window->findChild<gui::CompositionWindow*>();
    ASSERT_NE(composition, nullptr);

    // Printed as drawn, onto one page.
    QPrinter printer;
    // Printing goes to a PDF in the temporary folder, so no printer is needed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.file("rendimenti.pdf"));
    EXPECT_TRUE(returns->print(printer));
    // Over 1000 bytes means the page has content and is not a blank document.
    EXPECT_GT(QFileInfo(tmp.file("rendimenti.pdf")).size(), 1000);

    // Two return analyses open: closing the first leaves the second printable.
    ASSERT_TRUE(window->runCommand("rendimentiPortafoglio"));
    // The first analysis is closed through its parent, the child window frame. processEvents then
    // lets the close take effect.
    returns->parentWidget()->close();
    QApplication::processEvents();
    window->printer().setOutputFormat(QPrinter::PdfFormat);
    window->printer().setOutputFileName(tmp.file("seconda.pdf"));
    prompter.shown.clear();
    // The print command uses the main window's printer and finds the analysis still open. No
    // message means it did not refuse.
    ASSERT_TRUE(window->runCommand("stampaRendimentoPortafoglio"));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(QFile::exists(tmp.file("seconda.pdf")));

    // Closed, the composition can no longer be printed.
    composition->parentWidget()->close();
    // The composition's frame is closed the same way, after which the print command is refused
    // again.
    QApplication::processEvents();
    prompter.shown.clear();
    ASSERT_TRUE(window->runCommand("stampaComposizione"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Stampa non possibile"));
}

TEST_F(AnalysisWindows, OperationsExportSaysWhatItWrote) {
    makeMainWindow();
    const auto p = fundPortfolio();
    // Rows RN 1 and RN 2 are taken to be the two securities fundPortfolio added, as the file names
    // checked at the end require.
    store::Statement list(*state.dataDb, "INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (?1, ?2, ?3)");
    list.bindAll(p, 1, 1).execute();
    // The statement is reset before binding the second row's values.
    list.reset();
    list.bindAll(p, 2, 2).execute();
    prompter.shown.clear();
    ASSERT_TRUE(window->runCommand("rendimentiOperazioni"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The message starts with the count of files written, one per listed security.
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Elaborazione completata: 2 file scritti")) << prompter.shown[0].text.toStdString();
    // Each file is named after its security, under Export/Ascii in programDir.
    EXPECT_TRUE(QFile::exists(state.programDir + "Export/Ascii/Alfa Azioni.csv"));
    EXPECT_TRUE(QFile::exists(state.programDir + "Export/Ascii/Beta Bond.csv"));
}
