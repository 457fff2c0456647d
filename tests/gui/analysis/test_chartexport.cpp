// The analysis window's export, printing, notes and file commands: the CSV export and the image of
// the chart written where the user chose (and a failed write said), printing through the print
// dialog into a PDF file from the window and from the main window, the trading notes window from
// the chart and from the securities archive, adding the security to the active portfolio, the
// quote page through the opener, and the chart of a security taken from a MetaStock folder.

#include "acquisition/metastock.h"
#include "acquisition/metastockwindows.h"
#include "analysis/chartcommands.h"
#include "analysis/chartsettingsdialog.h"
#include "analysis/chartwindow.h"
#include "analysis/drawingtools.h"
#include "analysis/tradingnotesdialog.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/dates.h"
#include "gui/scriptedprompter.h"
#include "portfolio/openportfoliodialog.h"
#include "portfolio/portfoliocommands.h"
#include "portfolio/portfolios.h"
#include "store/securities.h"
#include "store/securityparams.h"
#include "store/securitieswindow.h"
#include "store/tradingnotes.h"
#include "support/testsupport.h"
#include "widgets/chartcanvas.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// The PDF pages: each page object carries "/Type /Page" (the page tree "/Type /Pages").
int pdfPageCount(const QByteArray& pdf) {
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++pages;
    return pages;
}

class ChartExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        eni = store::CreateSecurity(*state.dataDb, {"ENI", "TITOLO", "S&P/MIB", 1, "ENI", {}}).value();
        addSeries(eni, 200);
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        window->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        window->setUrlOpener([this](const QUrl& url) {
            opened << url;
            return openerWorks;
        });
        window->resize(1200, 800);
        window->show();
        commands = window->findChild<gui::ChartCommands*>();
        ASSERT_NE(commands, nullptr);
    }

    // `count` working days of values ending today: a wave around 10.
    void addSeries(std::int32_t rn, int count) {
        store::Transaction tx(*state.dataDb);
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, "
                                           "Volume, Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)");
        QDate d = QDate::currentDate();
        for (int i = count - 1; i >= 0; --i) {
            while (d.dayOfWeek() > 5 && d != QDate::currentDate()) d = d.addDays(-1);
            const float close = static_cast<float>(10 + 2 * std::sin(i / 15.0));
            st.bindAll(rn, base::toDaySerial(d), close - 0.1f, close + 0.3f, close - 0.4f, close,
                       static_cast<float>(1000 + (i % 7) * 150));
            st.execute();
            st.reset();
            d = d.addDays(-1);
        }
        tx.commit();
    }

    gui::ChartWindow* open(std::int32_t rn) {
        gui::ChartWindow* w = commands->open(rn);
        if (w) w->setSettingsRunner([](gui::ChartSettingsDialog&) {});
        return w;
    }

    QToolButton* tool(gui::ChartWindow* w, const char* tipText) {
        QToolButton* b = w->toolButton(QString::fromUtf8(tipText));
        EXPECT_NE(b, nullptr) << tipText;
        return b;
    }

    std::int64_t portfolioRows(std::int32_t portfolioRN, std::int32_t security) {
        store::Statement st(*state.dataDb,
                            "SELECT COUNT(*) FROM TitoliPortafoglio WHERE RNPortafoglio = ?1 AND RNTitolo = ?2 AND NP = 1");
        st.bindAll(portfolioRN, security);
        st.step();
        return st.getInt64(0);
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::ChartCommands* commands = nullptr;
    std::int32_t eni = 0;
    QList<QUrl> opened;
    bool openerWorks = true;
};

}  // namespace

TEST_F(ChartExportTest, CsvExportWritesTheDisplayedBarsWhereTheUserChose) {
    gui::ChartWindow* w = open(eni);
    ASSERT_FALSE(w->data().empty());
    const QString path = state.programDir + "Export/Ascii/scelto.csv";
    prompter.paths = {path};
    const QDate before = QDate::currentDate();
    w->csvButton()->click();
    const QDate after = QDate::currentDate();  // the same day unless the click crossed midnight

    ASSERT_EQ(prompter.dialogs.size(), 1u);
    const auto& asked = prompter.dialogs[0];
    EXPECT_EQ(asked.kind, ScriptedPrompter::Dialog::SaveFile);
    EXPECT_EQ(asked.caption, "Salva i Dati del Grafico su File CSV ...");
    const auto proposed = [&](QDate day) {
        return state.programDir + "Export/Ascii/" + day.toString("yyyyMMdd") + "_ENI.csv";
    };
    EXPECT_TRUE(asked.folder == proposed(before) || asked.folder == proposed(after)) << asked.folder.toStdString();
    EXPECT_TRUE(asked.filter.startsWith("File ASCII CSV (*.csv)"));
    EXPECT_TRUE(prompter.shown.empty());

    const QStringList lines = QString::fromUtf8(test::readAll(path)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(w->data().bars().displayed) + 1);
    // A new security shows MM1 and MM2.
    EXPECT_EQ(lines.front().toStdString(), "Data,Chiusura,MediaM1,MediaM2,Apertura,Minimo,Massimo,Volume");
    EXPECT_EQ(lines.back().left(12).toStdString(),
              ("\"" + QDate::currentDate().toString("yyyy/MM/dd") + "\"").toStdString());
    for (const QString& line : lines) EXPECT_EQ(line.count(','), 7) << line.toStdString();

    // A folder that is not there: the failure is said, with the file's name, and nothing is written.
    prompter.paths = {state.programDir + "Manca/dati.csv"};
    w->csvButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_TRUE(prompter.shown[0].text.contains("dati.csv")) << prompter.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(state.programDir + "Manca/dati.csv"));

    // Cancelled: nothing at all.
    prompter.shown.clear();
    w->csvButton()->click();
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ChartExportTest, ImageIsSavedAsBitmapOrPngUnderThePeriodsName) {
    gui::ChartWindow* w = open(eni);
    const QString bmp = state.programDir + "Export/Bitmap/ENI_6M.bmp";
    const QString png = state.programDir + "Export/Bitmap/ENI_6M.png";
    prompter.paths = {bmp, png, state.programDir + "Manca/ENI.bmp"};
    for (int i = 0; i < 3; ++i) tool(w, "Salva l'Immagine del Grafico su File Bitmap")->click();

    ASSERT_EQ(prompter.dialogs.size(), 3u);
    EXPECT_EQ(prompter.dialogs[0].caption, "Salva l'Immagine del Grafico su file BMP ...");
    EXPECT_EQ(prompter.dialogs[0].folder, state.programDir + "Export/Bitmap/ENI_6M.bmp");
    EXPECT_EQ(test::readAll(bmp).left(2), "BM");
    EXPECT_EQ(test::readAll(png).left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QImage saved(bmp);
    EXPECT_EQ(saved.size(), w->canvas()->image().size());
    if (qEnvironmentVariableIsSet("KALVIREN_GRAB")) {
        // To look at: the saved image and the window with its new buttons.
        QFile::copy(png, qEnvironmentVariable("KALVIREN_GRAB") + "/chart-export.png");
        window->grab().save(qEnvironmentVariable("KALVIREN_GRAB") + "/chart-window.png");
    }

    ASSERT_EQ(prompter.shown.size(), 1u);  // the missing folder
    EXPECT_TRUE(prompter.shown[0].text.contains("ENI.bmp")) << prompter.shown[0].text.toStdString();
}

TEST_F(ChartExportTest, PrintGoesThroughThePrintDialogIntoAOnePagePdf) {
    gui::ChartWindow* w = open(eni);
    const QString pdf = tmp.file("grafico.pdf");
    prompter.prints = {pdf};
    tool(w, "Stampa il Grafico")->click();
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].kind, ScriptedPrompter::Dialog::Print);
    const QByteArray bytes = test::readAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(bytes), 1);
    if (qEnvironmentVariableIsSet("KALVIREN_GRAB")) QFile::copy(pdf, qEnvironmentVariable("KALVIREN_GRAB") + "/chart-print.pdf");

    // The main window's command prints the open window through the same dialog.
    const QString again = tmp.file("menu.pdf");
    prompter.prints = {again};
    EXPECT_TRUE(window->runCommand("stampaGrafico"));
    EXPECT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_EQ(pdfPageCount(test::readAll(again)), 1);

    // Cancelled in the dialog: nothing printed, nothing said.
    tool(w, "Stampa il Grafico")->click();
    EXPECT_EQ(prompter.dialogs.size(), 3u);
    EXPECT_TRUE(prompter.shown.empty());

    // A file that cannot be written is said.
    prompter.prints = {tmp.file("manca/grafico.pdf")};
    tool(w, "Stampa il Grafico")->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Stampa non riuscita")) << prompter.shown[0].text.toStdString();
}

TEST_F(ChartExportTest, NotesAreShownCutAtTheLimitAndSavedOnClose) {
    store::TradingNotes stored{"Entrare", "Supporto a 9,5", " ", " "};
    ASSERT_TRUE(store::writeTradingNotes(*state.dataDb, eni, stored).ok());
    gui::ChartWindow* w = open(eni);
    bool ran = false;
    w->setNotesRunner([&](gui::TradingNotesDialog& d) {
        ran = true;
        EXPECT_EQ(d.windowTitle(), "Inserimento Annotazioni per il Trading ...");
        EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(d.shortAdvice()->currentText(), "Entrare");
        EXPECT_EQ(d.shortNote()->toPlainText(), "Supporto a 9,5");
        EXPECT_EQ(d.shortAdvice()->count(), 18);
        EXPECT_EQ(d.longAdvice()->count(), 12);
        // A typed advice that is not in the list is taken as it stands.
        d.longAdvice()->setCurrentText("Attendere il breakout");
        // 1,025 characters pasted: the box keeps the first 1,024.
        d.longNote()->setPlainText(QString(1024, 'x') + "y");
        EXPECT_EQ(d.longNote()->toPlainText(), QString(1024, 'x'));
        EXPECT_TRUE(d.longCount()->text().startsWith("1024 / 1024"));
        if (qEnvironmentVariableIsSet("KALVIREN_GRAB")) {
            d.resize(d.sizeHint());
            d.grab().save(qEnvironmentVariable("KALVIREN_GRAB") + "/notes.png");
        }
        d.closeButton()->click();
    });
    tool(w, "Edit delle Note sul Trading")->click();
    ASSERT_TRUE(ran);
    const auto read = store::readTradingNotes(*state.dataDb, eni).value();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->operativitaBreve, "Entrare");
    EXPECT_EQ(read->operativitaLungo, "Attendere il breakout");
    EXPECT_EQ(read->noteLungo, QString(1024, 'x'));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ChartExportTest, EscapeSavesTooAndAMissingSecuritySavesNothing) {
    {
        gui::TradingNotesDialog d(*state.dataDb, eni, prompter, state.appTitle);
        ASSERT_TRUE(d.isLoaded());
        d.shortNote()->setPlainText("  scritto e chiuso con Esc  ");
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(store::readTradingNotes(*state.dataDb, eni).value()->noteBreve, "scritto e chiuso con Esc");

    gui::TradingNotesDialog missing(*state.dataDb, 999, prompter, state.appTitle);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(missing.shortNote()->toPlainText().isEmpty());
    missing.shortNote()->setPlainText("perso");
    missing.closeButton()->click();
    EXPECT_TRUE(prompter.shown.empty());
    store::Statement count(*state.dataDb, "SELECT COUNT(*) FROM Titoli WHERE NoteBreve = 'perso'");
    count.step();
    EXPECT_EQ(count.getInt64(0), 0);
}

TEST_F(ChartExportTest, SecuritiesArchiveOpensTheSameNotesWindow) {
    ASSERT_TRUE(window->runCommand("archivioTitoli"));
    auto* archive = window->findChild<gui::SecuritiesWindow*>();
    ASSERT_NE(archive, nullptr);
    QPushButton* notes = archive->button("noteTrading");
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isEnabled());
    std::int32_t shownFor = 0;
    archive->setNotesRunner([&](gui::TradingNotesDialog& d) {
        shownFor = d.isLoaded() ? archive->currentRN() : -1;
        d.shortAdvice()->setCurrentText("Uscire");
        d.closeButton()->click();
    });
    notes->click();
    EXPECT_EQ(shownFor, eni);
    EXPECT_EQ(store::readTradingNotes(*state.dataDb, eni).value()->operativitaBreve, "Uscire");
}

TEST_F(ChartExportTest, AddingToTheActivePortfolioAddsOneRowEachTime) {
    gui::ChartWindow* w = open(eni);
    auto* portfolios = window->findChild<gui::PortfolioCommands*>();
    ASSERT_NE(portfolios, nullptr);
    QToolButton* add = tool(w, "Aggiungi il Titolo corrente al Portafoglio attivo");

    // No portfolio active: the open window comes first; cancelled there, the error.
    int openWindows = 0;
    portfolios->setDialogRunner([&](gui::OpenPortfolioDialog&) {
        ++openWindows;
        return int(QDialog::Rejected);
    });
    add->click();
    EXPECT_EQ(openWindows, 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_EQ(prompter.shown[0].text, "Nessun Portafoglio attivo !!! Prima è necessario aprire un Portafoglio.");

    portfolio::Portafoglio p;
    p.nome = "Principale";
    const std::int32_t rn = portfolio::savePortfolio(*state.dataDb, p).value();
    // Chosen in the open window: the security goes into it at once.
    portfolios->setDialogRunner([](gui::OpenPortfolioDialog&) { return int(QDialog::Accepted); });
    add->click();
    EXPECT_EQ(state.currentPortfolio.rn, rn);
    EXPECT_EQ(portfolioRows(rn, eni), 1);
    // Twice: two rows, as asked.
    add->click();
    EXPECT_EQ(portfolioRows(rn, eni), 2);
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[2].text, "L'inserimento del Titolo corrente nel Portafoglio attivo è avvenuto con successo.");
}

TEST_F(ChartExportTest, QuotePageGoesToTheOpenerWithTheCodeEncoded) {
    store::SecurityRecord edited;
    edited.ticker3 = " ^FTSE&MIB ";
    ASSERT_TRUE(store::writeSecurityFields(*state.dataDb, eni, edited, {"Ticker3"}).ok());
    gui::ChartWindow* w = open(eni);
    QToolButton* page = tool(w, "Apri la pagina del Titolo corrente su Yahoo Finanza Italia");
    page->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(opened[0].path(), "/q");
    EXPECT_EQ(opened[0].query(QUrl::FullyEncoded), "s=%5EFTSE%26MIB");
    EXPECT_TRUE(prompter.shown.empty());

    // The desktop could not open it: said.
    openerWorks = false;
    page->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Impossibile aprire la pagina")) << prompter.shown[0].text.toStdString();

    // Without a code nothing is opened.
    edited.ticker3 = " ";
    ASSERT_TRUE(store::writeSecurityFields(*state.dataDb, eni, edited, {"Ticker3"}).ok());
    page->click();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(prompter.shown.size(), 2u);
}

TEST_F(ChartExportTest, MetaStockFolderIsImportedAndItsSecurityCharted) {
    const QString folder = QStringLiteral(KALVIREN_TEST_DATA) + "/../core/acquisition/data/cli_tree/Sotto";
    ASSERT_TRUE(QFile::exists(folder + "/MASTER"));
    int selections = 0;
    commands->setSecuritySelector([&](QWidget*, const std::vector<acquisition::MasterEntry>& entries, bool assignMode)
                                      -> std::optional<QStringList> {
        ++selections;
        EXPECT_FALSE(assignMode);
        if (entries.empty()) return std::nullopt;
        return QStringList{acquisition::PrintableText(entries[0].name) + "\t" + entries[0].symbol};
    });
    // The main window's command: the folder window, the selection, then the chart on the new security.
    prompter.paths = {folder};
    ASSERT_TRUE(window->runCommand("graficoMetastock"));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].caption, QString::fromUtf8(gui::kMetaStockFolderCaption));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(state.lastFolder, folder);
    gui::ChartWindow* w = commands->window();
    ASSERT_NE(w, nullptr);
    const std::int32_t figlio = state.currentSecurityRN;
    EXPECT_NE(figlio, 0);
    EXPECT_NE(figlio, eni);
    EXPECT_EQ(state.securityParams.displayCode, "fig");
    EXPECT_EQ(state.securityParams.name, "Figlio");

    // From the window, back on ENI first: the same folder again finds the same security.
    w->openOn(eni);
    prompter.paths = {folder};
    tool(w, "Apri un Titolo da File Metastock")->click();
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(state.currentSecurityRN, figlio);

    // Cancelled in the folder window: nothing changes.
    w->openOn(eni);
    tool(w, "Apri un Titolo da File Metastock")->click();
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(state.currentSecurityRN, eni);
    EXPECT_TRUE(prompter.shown.empty());

    // A folder without "Master": said, no selection window, the chart stays.
    prompter.paths = {tmp.path()};
    tool(w, "Apri un Titolo da File Metastock")->click();
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(state.currentSecurityRN, eni);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("non ci sono Titoli Metastock")) << prompter.shown[0].text.toStdString();
}

// The CSV button lies outside the toolbar: a drawing tool in hand stays armed. The toolbar's
// commands put it down first, even when the user then cancels their dialog.
TEST_F(ChartExportTest, OnlyTheToolbarCommandsPutDownTheDrawingTool) {
    gui::ChartWindow* w = open(eni);
    gui::DrawingTools* tools = w->drawingTools();
    ASSERT_TRUE(tools->armKind(chart::EntityKind::Line));
    w->csvButton()->click();  // cancelled in the file dialog
    EXPECT_EQ(tools->tool(), gui::DrawingTool::Entity);
    for (const char* tipText : {"Salva l'Immagine del Grafico su File Bitmap", "Stampa il Grafico",
                                "Apri un Titolo da File Metastock"}) {
        ASSERT_TRUE(tools->armKind(chart::EntityKind::Line));
        tool(w, tipText)->click();
        EXPECT_EQ(tools->tool(), gui::DrawingTool::None) << tipText;
    }
    EXPECT_TRUE(prompter.shown.empty());
}
