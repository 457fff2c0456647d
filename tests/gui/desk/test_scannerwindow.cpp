// The scanner window: a scan of a small archive fills the grid and the counts; computed and identity
// conditions with the filter switch; the condition window; the filter list and its models; the
// periodic scan's interval; the reference date; sorting; the chart walking the grid; a second scan,
// a tick or a close while a scan yields.
//
// Set KALVIREN_GRAB_DIR to a folder to get PNG pictures of the window and the condition window.

#include "analysis/chartcommands.h"
#include "analysis/chartwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/dates.h"
#include "desk/conditiondialog.h"
#include "desk/scangrid.h"
#include "desk/scannerwindow.h"
#include "gui/scriptedprompter.h"
#include "render/deskpictures.h"
#include "store/securities.h"
#include "support/testsupport.h"
#include "widgets/calendar.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// The reference day of the fixture: far from any day the tests run on, so that the scan the window
// runs when it opens (on today) finds nothing.
const QDate kDay(2011, 3, 2);

// Saves a PNG of the widget into the folder named by KALVIREN_GRAB_DIR; with the variable unset or
// empty it returns before touching the widget, so the tests behave the same either way.
// processEvents first lets pending layout and paint events run, so the picture shows what the test
// has just set up.
void grab(QWidget* widget, const char* name) {
    const QByteArray dir = qgetenv("KALVIREN_GRAB_DIR");
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    widget->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(name) + ".png"));
}

// Each test gets a fresh temporary folder, settings redirected into it, an app state started on
// today, the four securities below and a shown main window built on the scripted prompter, so no
// test sees another's data, settings or answers.
class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points user-scope native QSettings into the temporary folder, so whatever the window
        // stores lands there and not in the settings of whoever runs the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // The home folder lies under the temporary folder and the startup date is today. An ASSERT
        // inside SetUp ends the test when startup fails, before any window is built on a half-made
        // state.
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        // Closes over the 60 days up to kDay (i = 0 ... 59): Eni rises every day (RSI 100) to 109,
        // Enel falls every day (RSI 0) to 9, Arca swings around 20; Senza stops the day before.
        eni = addSecurity("Eni", "TITOLO", "Milano", [](int i) { return 50.0f + static_cast<float>(i); });
        enel = addSecurity("Enel", "TITOLO", "Midex", [](int i) { return 68.0f - static_cast<float>(i); });
        // i % 2 alternates 20 and 20.5; at i = 59, which is odd, the last close is 20.5, the
        // middle value in the sort test (9, 20.5, 109).
        arca = addSecurity("Arca", "FONDO", "Fondi", [](int i) { return 20.0f + static_cast<float>(i % 2) * 0.5f; });
        // daysShort = 1 writes i = 0 ... 58 only, so Senza's last row falls the day before kDay
        // and a scan on kDay leaves it out, giving "3 di 4".
        senza = addSecurity("Senza", "TITOLO", "Milano", [](int i) { return 10.0f + static_cast<float>(i); }, 1);

        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // Replaces the tip window's runner with one that returns true without showing anything, so
        // opening the main window does not wait on a tip.
        window->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        window->resize(1280, 860);
        window->show();
    }

    // Creates the security and writes one Valori row per day, i = 0 ... 59 − daysShort, dated kDay
    // − 59 + i, so the last row falls on kDay − daysShort. Open and close both get c, high c +
    // 0.5, low c − 0.5, and volume is 1000 + 10·i, so the last two days hold 1590 and 1580.
    // Returns the new security's RN.
    std::int32_t addSecurity(const QString& nome, const QString& tipo, const QString& paniere,
                             const std::function<float(int)>& close, int daysShort = 0) {
        const auto rn = store::CreateSecurity(*state.dataDb, {nome, tipo, paniere, 0, {}, {}}).value();
        // One prepared statement serves every day: bindAll fills its seven parameters, and
        // Differenza is always written as 0 by the SQL itself.
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, "
                                           "Volume, Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)");
        for (int i = 0; i < 60 - daysShort; ++i) {
            const float c = close(i);
            st.bindAll(rn, base::toDaySerial(kDay.addDays(i - 59)), c, c + 0.5f, c - 0.5f, c,
                       1000.0f + 10.0f * static_cast<float>(i))
                .execute();
            // Resets the statement after each execute, so the next day's values can be bound to
            // the same prepared insert.
            st.reset();
        }
        return rn;
    }

    // Opens the window as the menu does; its first scan (today) leaves the grid empty.
    gui::ScannerWindow* open() {
        // Runs the same command the menu runs and returns nullptr when it fails, which each test
        // turns into an ASSERT. The date box is set only after the opening scan on today, so the
        // next scan() reads kDay.
        if (!window->runCommand("scansione")) return nullptr;
        auto* w = window->findChild<gui::ScannerWindow*>();
        if (w) w->dateBox()->setText(base::dateText(kDay));
        return w;
    }

    // Reads the display text of one model cell, which is what the grid shows, e.g. "109.000" for
    // Eni's value.
    QString cell(gui::ScannerWindow* w, int row, int column) {
        return w->model()->data(w->model()->index(row, column), Qt::DisplayRole).toString();
    }
    // Collects column 2 (Titolo) of each row in the model's present order, so a comparison checks
    // both which rows are there and how they are sorted.
    QStringList names(gui::ScannerWindow* w) {
        QStringList list;
        for (int r = 0; r < w->model()->rowCount(); ++r) list << cell(w, r, 2);
        return list;
    }

    // Members are destroyed in reverse order, so the window goes first, before the prompter, the
    // regional swap and the state it was given at construction, and the temporary folder goes
    // last.
    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    // The RNs returned by addSecurity, compared with state.currentSecurityRN and with the grid's
    // last column.
    std::int32_t eni = 0, enel = 0, arca = 0, senza = 0;
};

TEST_F(ScannerTest, AScanFillsTheGridAndTheCounts) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Scansione Avanzata dei Titoli per il Trading ...");
    // The scan run on opening used today, and the fixture's values end at kDay, so the grid is
    // empty. The "di 4" part counts every security in the store, not only the rows shown.
    EXPECT_EQ(w->model()->rowCount(), 0) << "the first scan ran on today";
    EXPECT_EQ(w->countLabel()->text(), "Lista dei Titoli Selezionati (0 di 4):");
    EXPECT_EQ(w->indicatorList()->currentText(), "RSI");
    EXPECT_EQ(w->indicatorList()->count(), 8);
    EXPECT_EQ(w->indicatorList()->itemText(6), "Volatilità Storica");
    EXPECT_FALSE(w->filterSwitch()->isChecked());
    EXPECT_EQ(state.chartNavigationSource, gui::kNavigateScanner);
    // A second "scansione" still succeeds, but it reuses the open window instead of building
    // another one.
    EXPECT_TRUE(window->runCommand("scansione"));
    EXPECT_EQ(window->findChildren<gui::ScannerWindow*>().size(), 1) << "a second command brings the one window up";

    ASSERT_TRUE(w->scan());
    EXPECT_EQ(w->countLabel()->text(), "Lista dei Titoli Selezionati (3 di 4):") << "Senza has no value on the day";
    // Worked order: FONDO comes before TITOLO, so Arca leads; then, within TITOLO, Midex comes
    // before Milano, so Enel comes before Eni.
    EXPECT_EQ(names(w), (QStringList{"Arca", "Enel", "Eni"})) << "by Tipo, Paniere, Nome";
    // The header loop stops before the last column, the hidden key column, which holds the
    // security's RN as text (column 11 below).
    EXPECT_TRUE(w->grid()->isColumnHidden(gui::kScanKeyColumn));
    QStringList headers;
    for (int c = 0; c < gui::kScanColumns - 1; ++c)
        headers << w->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"Tipo", "Paniere", "Titolo", "Graf.", "Data", "Valore", "Diff. %", "Diff. % 5gg.",
                                    "Volume", "Diff. % Vol.", "Indicatore"}));

    // Eni: 109 after 108, 104 five bars back, volume 1590 after 1580, RSI 100 (every bar up).
    EXPECT_EQ(cell(w, 2, 0), "TITOLO");
    EXPECT_EQ(cell(w, 2, 1), "Milano");
    // The date cell shows a two-digit year, the value three decimals, and the percentages and the
    // indicator two.
    EXPECT_EQ(cell(w, 2, 4), "02/03/11");
    EXPECT_EQ(cell(w, 2, 5), "109.000");
    EXPECT_EQ(cell(w, 2, 6), "0.93");  // 100 × (109 / 108 − 1) = 0.9259
    EXPECT_EQ(cell(w, 2, 7), "4.81");  // 100 × (109 / 104 − 1) = 4.8077
    EXPECT_EQ(cell(w, 2, 8), "1590");
    EXPECT_EQ(cell(w, 2, 9), "0.63");  // 100 × (1590 / 1580 − 1) = 0.6329
    EXPECT_EQ(cell(w, 2, 10), "100.00");
    EXPECT_EQ(cell(w, 2, 11), QString::number(eni));
    EXPECT_EQ(cell(w, 1, 10), "0.00") << "Enel falls every day";
    // Reads a cell's DecorationRole as an image. Eni's daily change is up and Enel's five-day
    // change is down (9 against 14, five bars back), the "Graf." column carries the chart picture,
    // and the value column carries none.
    const auto picture = [&](int row, int column) {
        return qvariant_cast<QImage>(w->model()->data(w->model()->index(row, column), Qt::DecorationRole));
    };
    EXPECT_EQ(picture(2, 6), render::deskPicture(render::DeskPicture::ValueUp));
    EXPECT_EQ(picture(1, 7), render::deskPicture(render::DeskPicture::ValueDown));
    EXPECT_EQ(picture(0, 3), render::deskPicture(render::DeskPicture::Chart));
    EXPECT_TRUE(picture(0, 5).isNull());

    // Another indicator: the same rows, its value in the last column.
    w->indicatorList()->setCurrentText("ROC");
    ASSERT_TRUE(w->scan());
    EXPECT_NE(cell(w, 2, 10), "100.00");
    // Runs only when pictures are wanted. The two entries are there just for the picture, and the
    // clear button removes them, so the rest of the test sees the same empty filter list whether
    // or not pictures were taken.
    if (!qgetenv("KALVIREN_GRAB_DIR").isEmpty()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        // showNormal takes the subwindow out of a maximized or minimized state, so the resize
        // calls that follow set its size.
        sub->showNormal();
        sub->resize(1060, 640);
        w->conditionList()->addItem("Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'");
        w->conditionList()->addItem("Valori.Indicatore>=5");
        grab(sub, "scanner");
        sub->resize(640, 360);
        grab(sub, "scanner-piccola");
        w->clearButton()->click();
    }

    // A day without values: an empty list.
    w->dateBox()->setText("05/03/2011");
    ASSERT_TRUE(w->scan());
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_EQ(w->countLabel()->text(), "Lista dei Titoli Selezionati (0 di 4):");
}

TEST_F(ScannerTest, ComputedConditionsActOnlyWithTheSwitchOn) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    // Adds the entry straight to the list widget, without going through the condition window.
    w->conditionList()->addItem("Valori.Indicatore>=70");
    ASSERT_TRUE(w->scan());
    EXPECT_EQ(names(w), (QStringList{"Arca", "Enel", "Eni"})) << "the switch is off";

    w->filterSwitch()->setChecked(true);
    ASSERT_TRUE(w->scan());
    // Among the three rows, only Eni's RSI (100) reaches 70; Enel's is 0.
    EXPECT_EQ(names(w), QStringList{"Eni"}) << "RSI at least 70";
    EXPECT_EQ(w->countLabel()->text(), "Lista dei Titoli Selezionati (1 di 4):");

    // Every entry must pass: with a second one nothing is left but the header.
    w->conditionList()->addItem("Valori.Valore<100");
    ASSERT_TRUE(w->scan());
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_EQ(w->countLabel()->text(), "Lista dei Titoli Selezionati (0 di 4):");
}

TEST_F(ScannerTest, AnIdentityConditionWithOrNarrowsTheQuery) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    // The runner replaces showing the condition window: it fills the window as a user would, then
    // clicks Seleziona, so addButton() adds whatever the window builds.
    w->setConditionRunner([](gui::ConditionDialog& d) {
        d.fieldList()->setCurrentText("Paniere");
        d.valueBox(0)->setText("  Milano ");
        d.connectorList(1)->setCurrentText("Or");
        d.valueBox(1)->setText("Midex");
        d.selectButton()->click();
    });
    w->addButton()->click();
    // The spaces around Milano are trimmed, each alternative repeats the Titoli. prefix and the
    // quotes, and row 1's connector joins them with Or.
    ASSERT_EQ(w->conditions(), QStringList{"Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'"});
    w->filterSwitch()->setChecked(true);
    ASSERT_TRUE(w->scan());
    // Arca's basket is Fondi, so it falls out; the count label shows 2 of the 4 securities.
    EXPECT_EQ(names(w), (QStringList{"Enel", "Eni"}));
    EXPECT_EQ(w->countLabel()->text(), "Lista dei Titoli Selezionati (2 di 4):");

    // A value with an apostrophe is a value, bound to the query like any other.
    w->setConditionRunner([](gui::ConditionDialog& d) {
        d.fieldList()->setCurrentText("Nome");
        d.valueBox(0)->setText("Sant'Anna");
        d.selectButton()->click();
    });
    w->addButton()->click();
    ASSERT_EQ(w->conditions().size(), 2);
    ASSERT_TRUE(w->scan());
    EXPECT_EQ(w->model()->rowCount(), 0);
    store::Statement count(*state.dataDb, "SELECT COUNT(*) FROM Titoli");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.getInt(0), 4);
}

TEST_F(ScannerTest, TheConditionWindow) {
    // Built directly, without a scanner window: the prompter receives its messages and the app
    // title serves as their caption.
    gui::ConditionDialog d(prompter, state.appTitle);
    EXPECT_EQ(d.windowTitle(), "Aggiungi un nuovo Filtro di Colonna ...");
    EXPECT_TRUE(d.findChild<QLabel*>() != nullptr);
    QStringList fields;
    for (int i = 0; i < d.fieldList()->count(); ++i) fields << d.fieldList()->itemText(i);
    EXPECT_EQ(fields, (QStringList{"Tipo", "Paniere", "Nome", "Valore", "Differenza%", "Diff%5gg", "Volume", "Diff%Vol",
                                   "Indicatore"}));
    EXPECT_EQ(d.fieldList()->currentText(), "Tipo");
    // Each of the three rows has five operators starting at "="; row 0 has no connector, row 1's
    // starts at And, and row 2 offers Or first.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(d.operatorList(row)->count(), 5);
        EXPECT_EQ(d.operatorList(row)->currentText(), "=");
    }
    EXPECT_EQ(d.connectorList(0), nullptr);
    EXPECT_EQ(d.connectorList(1)->currentText(), "And");
    EXPECT_EQ(d.connectorList(2)->itemText(0), "Or");
    EXPECT_EQ(d.selectButton()->text(), "&Seleziona");
    EXPECT_EQ(d.selectButton()->toolTip(), "Attiva il Filtro e chiudi la Finestra");
    EXPECT_EQ(d.cancelButton()->text(), "&Annulla");
    EXPECT_EQ(d.cancelButton()->toolTip(), "Annulla l'Operazione e chiudi la Finestra");
    // An identity field (Tipo, the default) is written with the Titoli. prefix and quoted values;
    // a computed field such as Indicatore switches to Valori. with no quotes and disables rows 1
    // and 2, since it uses only its first row.
    EXPECT_EQ(d.prefix(), "Titoli.");
    EXPECT_EQ(d.delimiter(), "'");
    EXPECT_TRUE(d.valueBox(2)->isEnabled());

    d.fieldList()->setCurrentText("Indicatore");
    EXPECT_EQ(d.prefix(), "Valori.");
    EXPECT_EQ(d.delimiter(), "");
    EXPECT_FALSE(d.valueBox(1)->isEnabled());
    EXPECT_FALSE(d.connectorList(2)->isEnabled());
    d.show();
    grab(&d, "condizione");

    // Refused, with the window left open and what was typed kept: no value, a value that is no
    // number for a computed column, an identity value hiding a fourth alternative.
    struct Refused {
        const char* name;
        const char* field;
        std::array<const char*, 3> values;
        const char* says;
    };
    const Refused refused[] = {
        {"empty", "Valore", {"  ", "", ""}, "Digitare il Valore di Riferimento"},
        {"letters", "Indicatore", {"settanta", "", ""}, "\"settanta\" non è un numero"},
        {"too large", "Volume", {"1e999", "", ""}, "non è un numero"},
        {"hidden alternative", "Nome", {"a' Or Titoli.Nome='b", "c", "d"}, "non è un filtro valido"},
    };
    for (const Refused& r : refused) {
        // Cleared on each pass, so each case is checked for exactly one message of its own.
        prompter.shown.clear();
        d.fieldList()->setCurrentText(r.field);
        for (int row = 0; row < 3; ++row) d.valueBox(row)->setText(r.values[static_cast<std::size_t>(row)]);
        EXPECT_FALSE(d.select()) << r.name;
        ASSERT_EQ(prompter.shown.size(), 1u) << r.name;
        EXPECT_TRUE(prompter.shown[0].text.contains(QString::fromUtf8(r.says))) << r.name << ": " << prompter.shown[0].text.toStdString();
        EXPECT_FALSE(d.condition().has_value()) << r.name;
        EXPECT_EQ(d.valueBox(0)->text(), r.values[0]) << r.name;
    }

    // Row 3 joins even when row 2 is empty; a computed column takes its first row only.
    d.fieldList()->setCurrentText("Tipo");
    d.valueBox(0)->setText("TITOLO");
    d.valueBox(1)->clear();
    d.operatorList(2)->setCurrentText(">=");
    d.connectorList(2)->setCurrentText("Or");
    d.valueBox(2)->setText("FONDO");
    EXPECT_TRUE(d.select());
    EXPECT_EQ(d.condition(), QString("Titoli.Tipo='TITOLO' Or Titoli.Tipo>='FONDO'"));

    gui::ConditionDialog computed(prompter, state.appTitle);
    computed.fieldList()->setCurrentText("Diff%5gg");
    computed.operatorList(0)->setCurrentText("<");
    // The comma is kept as typed in the condition text, and the text in row 1 does not appear in
    // it.
    computed.valueBox(0)->setText("-2,5");
    computed.valueBox(1)->setText("ignored");
    EXPECT_TRUE(computed.select());
    EXPECT_EQ(computed.condition(), QString("Valori.Diff%5gg<-2,5"));

    gui::ConditionDialog cancelled(prompter, state.appTitle);
    cancelled.valueBox(0)->setText("TITOLO");
    // Cancel leaves no condition, even though a valid value was typed.
    cancelled.cancelButton()->click();
    EXPECT_FALSE(cancelled.condition().has_value());
}

TEST_F(ScannerTest, TheFilterListRemovesEntriesAfterAsking) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    for (const char* e : {"Valori.Valore>1", "Valori.Volume>2", "Titoli.Tipo='FONDO'"}) w->conditionList()->addItem(e);

    prompter.shown.clear();
    // With no entry selected, the button asks nothing and removes nothing.
    w->removeButton()->click();
    EXPECT_TRUE(prompter.shown.empty()) << "nothing selected: nothing asked";

    w->conditionList()->setCurrentRow(1);
    // The first confirmation is answered no: the message names the entry between two spaces on
    // each side, defaults to no, and the list keeps all three entries. The next click, answered
    // yes, removes the entry at row 1.
    prompter.answers = {false};
    w->removeButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Sei Sicuro ???");
    EXPECT_EQ(prompter.shown[0].text, "Rimuovere  Valori.Volume>2  dalla lista dei Filtri?");
    EXPECT_FALSE(prompter.shown[0].defaultYes);
    EXPECT_EQ(w->conditions().size(), 3);
    prompter.answers = {true};
    w->removeButton()->click();
    EXPECT_EQ(w->conditions(), (QStringList{"Valori.Valore>1", "Titoli.Tipo='FONDO'"}));

    // A double click on an entry asks the same.
    QListWidget* list = w->conditionList();
    const QRect at = list->visualItemRect(list->item(0));
    prompter.answers = {true};
    // A single click comes first, as a mouse sends it, so entry 0 is selected before the double
    // click asks to remove it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(prompter.shown.back().text, "Rimuovere  Valori.Valore>1  dalla lista dei Filtri?");
    EXPECT_EQ(w->conditions(), QStringList{"Titoli.Tipo='FONDO'"});

    prompter.shown.clear();
    w->clearButton()->click();
    EXPECT_TRUE(w->conditions().isEmpty());
    EXPECT_TRUE(prompter.shown.empty()) << "emptied without asking";
}

TEST_F(ScannerTest, AModelIsSavedAndLoadedWholeOrNotAtAll) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    const QStringList entries{"Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'", "Valori.Indicatore>=70"};
    for (const QString& e : entries) w->conditionList()->addItem(e);
    const QString path = state.programDir + "Modelli/forti.mfs";
    // The scripted prompter answers the save dialog with this path; the dialog records its
    // caption, start folder, filter and default suffix.
    prompter.paths = {path};
    w->saveButton()->click();
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].kind, ScriptedPrompter::Dialog::SaveFile);
    EXPECT_EQ(prompter.dialogs[0].caption, "Salva la Lista dei Filtri correnti su di un Modello ...");
    EXPECT_EQ(QDir(prompter.dialogs[0].folder), QDir(state.programDir + "Modelli"));
    EXPECT_EQ(prompter.dialogs[0].filter, "File Modello Filtri Scansione (*.mfs)");
    EXPECT_EQ(prompter.dialogs[0].suffix, "mfs");
    // Entries are written one per line, each ending in CRLF, the last one included, encoded as
    // UTF-8.
    EXPECT_EQ(test::readAll(path), entries.join("\r\n").toUtf8() + "\r\n");

    w->clearButton()->click();
    prompter.paths = {path};
    // Loading after a clear brings the entries back in the same order. With the switch on, both
    // apply: Milano or Midex, and RSI at least 70, which leaves only Eni.
    w->loadButton()->click();
    EXPECT_EQ(prompter.dialogs.back().kind, ScriptedPrompter::Dialog::OpenFile);
    EXPECT_EQ(prompter.dialogs.back().caption, "Carica la Lista dei Filtri correnti su di un Modello ...");
    EXPECT_EQ(w->conditions(), entries);
    w->filterSwitch()->setChecked(true);
    ASSERT_TRUE(w->scan());
    EXPECT_EQ(names(w), QStringList{"Eni"});

    // Cancelling either dialog changes nothing.
    prompter.shown.clear();
    // prompter.paths is empty by now, so both dialogs end with no file chosen; neither touches the
    // list or shows a message.
    w->loadButton()->click();
    w->saveButton()->click();
    EXPECT_EQ(w->conditions(), entries);
    EXPECT_TRUE(prompter.shown.empty());

    // A hostile line refuses the whole model, naming the file and the line; the list stays.
    const QString hostile = state.programDir + "Modelli/ostile.mfs";
    test::writeAll(hostile, "Valori.Valore>1\r\nTitoli.Nome='x' OR 1=1; DELETE FROM Titoli --\r\n");
    prompter.paths = {hostile};
    w->loadButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("ostile.mfs")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.contains("riga 2")) << prompter.shown[0].text.toStdString();
    EXPECT_EQ(w->conditions(), entries);

    // A file that cannot be read or written is said, with its name.
    prompter.shown.clear();
    // The first path does not exist, for the load; the second lies in folders that do not exist,
    // for the save. Each gives its own message, in that order, and the list stays as it was.
    prompter.paths = {state.programDir + "Modelli/manca.mfs", tmp.path() + "nessuna/cartella/nuovo.mfs"};
    w->loadButton()->click();
    w->saveButton()->click();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(prompter.shown[0].text.contains("manca.mfs")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[1].text.contains("nuovo.mfs")) << prompter.shown[1].text.toStdString();
    EXPECT_EQ(w->conditions(), entries);
}

TEST_F(ScannerTest, ThePeriodicScanAsksItsIntervalOnceMoreAndClampsIt) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    // answers feeds the input prompts in order (nullopt is a cancel), seconds is the expected
    // interval, and asked is how many prompts appear.
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> answers;
        int seconds;  // 0: not started
        int asked;
    };
    // An answer out of range or not a number asks once more; the second answer is clamped into
    // 5...60 (3 or 0 gives 5, 999999 gives 60) or, if not a number, refused. "17,6" reads with a
    // decimal comma and rounds to 18.
    const Case cases[] = {
        {"in range", {QString("12")}, 12, 1},
        {"rounded", {QString("17,6")}, 18, 1},
        {"low twice", {QString("3"), QString("4")}, 5, 2},
        {"high then low", {QString("100"), QString("0")}, 5, 2},
        {"huge twice", {QString("1e9"), QString("999999")}, 60, 2},
        {"retry in range", {QString("abc"), QString("30")}, 30, 2},
        {"letters twice", {QString("abc"), QString("dieci")}, 0, 2},
        {"cancelled", {std::nullopt}, 0, 1},
        {"cancelled retry", {QString("2"), std::nullopt}, 0, 2},
    };
    for (const Case& c : cases) {
        // Stopping first puts the timer and the buttons back in their idle state before each case;
        // the stored interval is set to 40 again so the prompt's default text can be checked.
        w->stopButton()->click();
        state.config.startup.intervalloAggiornamentoScansione = 40;
        prompter.asked.clear();
        prompter.shown.clear();
        prompter.inputs.assign(c.answers.begin(), c.answers.end());
        w->periodicButton()->click();
        ASSERT_EQ(static_cast<int>(prompter.asked.size()), c.asked) << c.name;
        EXPECT_EQ(prompter.asked[0].caption, "Temporizzazione Aggiornamento Ciclico ...") << c.name;
        EXPECT_EQ(prompter.asked[0].prompt, "Digitare un numero di secondi compreso tra 5 e 60:") << c.name;
        EXPECT_EQ(prompter.asked[0].defaultText, "40") << c.name;
        if (c.asked > 1) {
            EXPECT_EQ(prompter.asked[1].prompt,
                      "Inserimento non corretto !!!  Digitare un numero di secondi compreso tra 5 e 60:")
                << c.name;
        }
        // A refused or cancelled answer leaves the timer stopped, the stored interval at 40 and
        // the stop button hidden.
        if (c.seconds == 0) {
            EXPECT_FALSE(w->timer()->isActive()) << c.name;
            EXPECT_EQ(state.config.startup.intervalloAggiornamentoScansione, 40) << c.name;
            EXPECT_FALSE(w->stopButton()->isVisibleTo(w)) << c.name;
            continue;
        }
        EXPECT_TRUE(w->timer()->isActive()) << c.name;
        // The stored interval is in seconds and the timer's in milliseconds, e.g. 12 gives 12000;
        // the stop button takes the place of the periodic button.
        EXPECT_EQ(w->timer()->interval(), c.seconds * 1000) << c.name;
        EXPECT_EQ(state.config.startup.intervalloAggiornamentoScansione, c.seconds) << c.name;
        EXPECT_TRUE(w->stopButton()->isVisibleTo(w)) << c.name;
        EXPECT_FALSE(w->periodicButton()->isVisibleTo(w)) << c.name;
        EXPECT_TRUE(prompter.shown.empty()) << c.name;
    }
    // Letters twice are said, not read as a number.
    ASSERT_EQ(prompter.shown.size(), 0u);
    prompter.inputs = {QString("abc"), QString("dieci")};
    w->periodicButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The message quotes the second answer, the one that ended the asking.
    EXPECT_TRUE(prompter.shown[0].text.contains("\"dieci\" non è un numero di secondi"));

    // Each tick scans; the stop button ends it.
    prompter.inputs = {QString("5")};
    w->periodicButton()->click();
    ASSERT_TRUE(w->timer()->isActive());
    // A tick scans the date in the box (kDay), giving the three rows.
    w->tick();
    EXPECT_EQ(w->model()->rowCount(), 3);
    w->stopButton()->click();
    EXPECT_FALSE(w->timer()->isActive());
    EXPECT_TRUE(w->periodicButton()->isVisibleTo(w));
}

TEST_F(ScannerTest, ABadReferenceDateIsRefused) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->scan());
    ASSERT_EQ(w->model()->rowCount(), 3);
    // In order: a day that February lacks, letters, no year, a day and month out of range, an
    // empty box, and a letter inside the year.
    for (const char* bad : {"31/02/2011", "abc", "2/3", "99/99/9999", "", "02/03/20x1"}) {
        prompter.shown.clear();
        w->dateBox()->setText(bad);
        // Each refusal gives one message, captioned with the app title; the text stays in the box
        // and the grid keeps the rows of the last good scan.
        EXPECT_FALSE(w->scan()) << bad;
        ASSERT_EQ(prompter.shown.size(), 1u) << bad;
        EXPECT_EQ(prompter.shown[0].text, "Data non valida, digitare una Data valida !!!") << bad;
        EXPECT_EQ(prompter.shown[0].caption, state.appTitle);
        EXPECT_EQ(w->dateBox()->text(), bad) << "what was typed stays to be mended";
        EXPECT_EQ(w->model()->rowCount(), 3) << bad << ": the grid keeps the last scan";
        // A tick while the box holds no date neither scans nor speaks.
        w->tick();
        EXPECT_EQ(prompter.shown.size(), 1u) << bad;
    }

    // Leaving the box says it, with the focus back in the box; the click that left it says no more.
    w->dateBox()->setFocus();
    w->dateBox()->setText("32/01/2011");
    prompter.shown.clear();
    Q_EMIT w->dateBox()->editingFinished();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Data non valida, digitare una Data valida !!!");
    EXPECT_FALSE(w->scan());
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_FALSE(w->scan());
    EXPECT_EQ(prompter.shown.size(), 2u) << "a second click says it again";

    // A date typed short is read and shown in full.
    w->dateBox()->setText("2/3/11");
    // A day, month and two-digit year without leading zeros read as kDay, and the box is rewritten
    // in full.
    EXPECT_TRUE(w->scan());
    EXPECT_EQ(w->dateBox()->text(), "02/03/2011");
    EXPECT_EQ(w->model()->rowCount(), 3);

    // A double click opens the calendar on the box's date; the day picked is written back.
    QDate openedOn;
    // The runner stands in for showing the calendar: it records the date the calendar opened on,
    // waits until the dialog is exposed, picks the first of the month and presses Return in the
    // calendar's day table.
    window->calendar().setRunner([&](gui::CalendarDialog& d) {
        openedOn = d.calendar()->selectedDate();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.calendar()->setSelectedDate(QDate(2011, 3, 1));
        QTest::keyClick(d.calendar()->findChild<QTableView*>(), Qt::Key_Return);
    });
    QTest::mouseDClick(w->dateBox(), Qt::LeftButton);
    EXPECT_EQ(openedOn, kDay);
    EXPECT_EQ(w->dateBox()->text(), "01/03/2011");
    EXPECT_TRUE(w->scan());
    EXPECT_EQ(cell(w, 0, 4), "01/03/11");
}

TEST_F(ScannerTest, HeaderClicksSortNumbersAsNumbersAlternating) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->scan());
    QHeaderView* header = w->grid()->horizontalHeader();
    const auto click = [&](int column) {
        // Scrolls the column into sight, then clicks 5 pixels inside the left edge of its header
        // section at mid height.
        w->grid()->scrollTo(w->model()->index(0, column));  // in sight, whatever the font's width
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // Valore: 9, 20.5, 109 (as texts "109.000" would come first).
    click(5);
    // Ascending by number: 9, 20.5, 109. As texts, "109.000" < "20.500" < "9.000", which would
    // reverse the first and last rows.
    EXPECT_EQ(names(w), (QStringList{"Enel", "Arca", "Eni"}));
    EXPECT_EQ(header->sortIndicatorSection(), 5);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(5);
    EXPECT_EQ(names(w), (QStringList{"Eni", "Arca", "Enel"})) << "the next click: descending";
    click(2);
    EXPECT_EQ(names(w), (QStringList{"Arca", "Enel", "Eni"})) << "and the next ascending again, on any column";
    // A click on the pictures column leaves the rows where they were, and the click on Volume
    // after it sorts descending.
    click(gui::kScanChartColumn);
    EXPECT_EQ(names(w), (QStringList{"Arca", "Enel", "Eni"})) << "the pictures do not sort";
    // Each row's volume on the day is 1590, so the descending sort keeps the rows in their order.
    click(8);  // Volume, descending: the same volume everywhere keeps the order
    EXPECT_EQ(names(w), (QStringList{"Arca", "Enel", "Eni"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    grab(w->parentWidget(), "scanner-ordinata");
    // A new scan clears the sort indicator, and its rows come in Tipo, Paniere, Nome order again.
    ASSERT_TRUE(w->scan());
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "a new scan comes in its own order";
}

TEST_F(ScannerTest, TheChartWalksTheGridAndClosingGivesTheRoleBack) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->scan());
    // The grid has three rows, 0 to 2, so row 7 opens nothing.
    EXPECT_FALSE(w->openChart(7)) << "no such row";

    // A double click on another column opens nothing; on "Graf." the chart of the row.
    // As a mouse sends it: a click, then the double click.
    const auto doubleClick = [&](int row, int column) {
        w->grid()->scrollTo(w->model()->index(row, column));
        const QPoint at = w->grid()->visualRect(w->model()->index(row, column)).center();
        QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(1, 2);
    EXPECT_EQ(window->findChild<gui::ChartWindow*>(), nullptr);
    doubleClick(1, gui::kScanChartColumn);
    auto* chart = window->findChild<gui::ChartWindow*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(state.currentSecurityRN, enel);
    EXPECT_EQ(state.chartNavigationSource, gui::kNavigateScanner);

    // The chart walks the grid's rows: one forward from Enel (row 1) reaches Eni (row 2), and the
    // grid's current row follows.
    chart->navigate(1);
    EXPECT_EQ(state.currentSecurityRN, eni);
    EXPECT_EQ(w->currentRow(), 2);
    chart->navigate(1);
    EXPECT_EQ(state.currentSecurityRN, eni) << "not past the last row";
    chart->navigate(-1);
    chart->navigate(-1);
    EXPECT_EQ(state.currentSecurityRN, arca);
    chart->navigate(-1);
    EXPECT_EQ(state.currentSecurityRN, arca) << "not before the first row";

    // The walk follows the grid's order after a sort.
    ASSERT_EQ(w->currentRow(), 0);
    // Sorting by value puts Arca in row 1; the current row moves with it, so the chart's position
    // in the walk is kept.
    w->sortByColumn(5);  // Enel, Arca, Eni
    EXPECT_EQ(w->currentRow(), 1) << "the current row follows its security";
    // Row 0 is now Enel, so one step forward reaches Arca, not Eni as in the scan's own order.
    ASSERT_TRUE(w->openChart(0));
    chart->navigate(1);
    EXPECT_EQ(state.currentSecurityRN, arca);

    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->close();
    // Posted events run first, then deferred deletes, so the scanner window is gone before the
    // checks. After that, navigation falls back to the portfolio.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<gui::ScannerWindow*>(), nullptr);
    EXPECT_EQ(state.chartNavigationSource, gui::kNavigatePortfolio);
    chart->navigate(1);
    EXPECT_EQ(state.currentSecurityRN, arca) << "no portfolio: nothing moves";
}

TEST_F(ScannerTest, WhileAScanYieldsNoSecondScanStartsAndClosingIsSafe) {
    gui::ScannerWindow* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->scan());
    // Sorted first, so the final check shows that the new scan's own order replaced this one.
    w->sortByColumn(5);  // Enel, Arca, Eni: a header click during the scan must not sort
    ASSERT_EQ(names(w), (QStringList{"Enel", "Arca", "Eni"}));

    // Posted before the scan starts, run while it yields after its first row.
    bool seen = false;
    // A zero timer with w as its context runs only from the event loop, and not at all if w is
    // gone; it fires inside the scan while the scan yields. A second scan is refused, and the tick
    // and the header sort during the scan are expected to do nothing; the label drops its counts.
    QTimer::singleShot(0, w, [&] {
        seen = true;
        EXPECT_TRUE(w->isScanning());
        EXPECT_FALSE(w->scan()) << "one scan at a time";
        w->tick();
        w->sortByColumn(2);
        EXPECT_EQ(w->countLabel()->text(), "Lista dei Titoli Selezionati:");
        grab(w->parentWidget(), "scanner-in-corso");
    });
    ASSERT_TRUE(w->scan());
    EXPECT_TRUE(seen);
    EXPECT_FALSE(w->isScanning());
    EXPECT_EQ(names(w), (QStringList{"Arca", "Enel", "Eni"})) << "the scan's own order";

    // Closing the window while it scans: the scan stops at its next row and nothing is touched.
    QPointer<gui::ScannerWindow> alive(w);
    // The posted close fires while the scan yields, so this scan() returns false.
    QTimer::singleShot(0, w, [w] { qobject_cast<QMdiSubWindow*>(w->parentWidget())->close(); });
    EXPECT_FALSE(w->scan());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(state.chartNavigationSource, gui::kNavigatePortfolio);
    // With the window closed, navigation goes back to the portfolio and no data windows are
    // counted as open.
    EXPECT_EQ(state.dataWindowsOpen, 0);
}

}  // namespace
