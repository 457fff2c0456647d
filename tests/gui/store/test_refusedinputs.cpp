// Values typed where they cannot stand: letters in a price, a negative price or period, a number
// too large for its box, an empty name. Each is refused with a message that names the box, and the
// archive is left exactly as it was.

#include "alarms/alllevelswindow.h"
#include "alarms/levelcommands.h"
#include "alarms/securitylevelsdialog.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/parameterswindow.h"
#include "store/securities.h"
#include "store/securitieswindow.h"
#include "store/securityparams.h"
#include "store/securitypicker.h"
#include "support/testsupport.h"
#include "widgets/archivegrid.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Each test starts a core in a temporary folder with one security, Eni. Eni holds one value (close
// 10) and one level ('>' at 12, with note "nota"). The test then shows a main window with the
// securities and level commands registered.
class RefusedInputs : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        eni = *store::CreateSecurity(*state.dataDb, {"Eni", "TITOLO", "Milano", 0, {}, {}});
        store::Statement v(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, 45000, 10)");
        v.bind(1, eni).execute();
        store::Statement l(*state.dataDb, "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) "
                                          "VALUES (?1, '>', 12, 'nota', -1, 0)");
        l.bind(1, eni).execute();
        main = std::make_unique<gui::MainWindow>(state, regional, prompter);
        main->resize(1200, 800);
        main->show();
        // The securities commands are kept so that their archive window can be reached later.
        securities = &gui::registerSecuritiesCommands(*main, state, prompter);
        gui::registerLevelCommands(*main, state, prompter);
    }
    // The window is destroyed here, before the state and prompter it was built with.
    void TearDown() override { main.reset(); }

    // Everything the boxes below could change: the security's row and its levels.
    QString archive() {
        // Every column of every row of Titoli and SLeTP is joined as text with '|' between them. A
        // change to any stored value therefore changes the string compared before and after each
        // case.
        QString all;
        store::Statement t(*state.dataDb, "SELECT * FROM Titoli ORDER BY RN");
        while (t.step())
            for (int c = 0; c < t.columnCount(); ++c) all += t.getText(c) + "|";
        store::Statement s(*state.dataDb, "SELECT * FROM SLeTP ORDER BY RN");
        while (s.step())
            for (int c = 0; c < s.columnCount(); ++c) all += s.getText(c) + "|";
        return all;
    }

    // "Nuovo Segnale" of the all-levels window, with `value` typed at the second prompt.
    void newSignal(const QString& value) {
        // Opens the all-levels grid and queues the choice of Eni in the picker. It then scripts,
        // in order, the answers the new signal takes: yes to the question, and ">=", `value` and
        // "nota" to the three input boxes.
        ASSERT_TRUE(main->runCommand("grigliaSLTP"));
        auto* w = main->findChild<gui::AllLevelsWindow*>();
        ASSERT_NE(w, nullptr);
        gui::SecurityPicker& picker = main->picker();
        // The picker belongs to the main window, so capturing it by reference is valid when the
        // queued callback runs.
        QTimer::singleShot(0, &picker, [&picker] {
            const auto found = picker.tree()->findItems("Eni", Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_FALSE(found.isEmpty());
            found.front()->setSelected(true);
            picker.selectButton()->click();
        });
        prompter.answers = {true};
        prompter.inputs = {QString(">="), value, QString("nota")};
        w->newLevel();
    }

    gui::ParametersWindow* parameters() {
        // The archive window and its parameters window are opened only when not already open, so
        // the loops below reuse the same windows.
        if (!securities->archiveWindow()) main->runCommand("archivioTitoli");
        gui::SecuritiesWindow* archive = securities->archiveWindow();
        if (!archive->parametersWindow()) archive->button("parametri")->click();
        return archive->parametersWindow();
    }

    // Types `text` into the parameter's box as the user would, then "&Aggiorna".
    void typeParameter(const QString& field, const QString& text) {
        gui::ParametersWindow* p = parameters();
        ASSERT_NE(p, nullptr);
        auto* box = qobject_cast<QAbstractSpinBox*>(p->field(field));
        ASSERT_NE(box, nullptr) << field.toStdString();
        // The moving-average system's boxes take input once its kind is chosen.
        if (!box->isEnabled()) qobject_cast<QAbstractButton*>(p->field("TipoTSPr"))->click();
        ASSERT_TRUE(box->isEnabled());
        // The whole text is selected first so that the typed keys replace it, as typing over a
        // selection does.
        box->selectAll();
        QTest::keyClicks(box, text);
        p->button("aggiorna")->click();
    }
    // The box back on what is stored, so that the next case starts clean.
    void restoreParameter(const QString& field) {
        // After a refused update the box still shows what was typed. Putting the stored value back
        // keeps that value out of the next case's update.
        gui::ParametersWindow* p = parameters();
        ASSERT_NE(p, nullptr);
        const auto stored = store::readSecurityRecord(*state.dataDb, eni).value();
        const auto text = store::parameterText(stored, field.toStdString());
        if (auto* spin = qobject_cast<QSpinBox*>(p->field(field))) spin->setValue(text->toInt());
        if (auto* real = qobject_cast<QDoubleSpinBox*>(p->field(field))) real->setValue(text->toDouble());
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> main;
    gui::SecuritiesCommands* securities = nullptr;
    std::int32_t eni = 0;
};

}  // namespace

// Each case types one value into one box and expects one message, or none for letters that a
// number box will not take. In every case the archive string must be the same afterwards.
TEST_F(RefusedInputs, EachBoxRefusesWhatItCannotHoldAndNothingIsStored) {
    enum class Box { NewSignal, AllLevelsValore, SecurityLevelsValore, ArchiveNome, Parameter };
    struct Case {
        Box box;
        QString field;  // the parameter, for Box::Parameter
        QString typed;
        QString message;
    };
    const QString notUpdated = ": il Titolo non è stato aggiornato.";
    // The place an Error names follows its message on a line of its own.
    const QString inLevels = "\nDove: SLeTP";
    const QString inSecurities = "\nDove: Titoli";
    const std::vector<Case> cases = {
        {Box::NewSignal, {}, "dodici", "Il valore del Segnale \"dodici\" non è un numero: scrivere il prezzo con il "
                                       "punto come separatore decimale (es. 12.5)." + inLevels},
        {Box::NewSignal, {}, "12,5", "Il valore del Segnale \"12,5\" non è un numero: scrivere il prezzo con il "
                                     "punto come separatore decimale (es. 12.5)." + inLevels},
        {Box::NewSignal, {}, "-3", "Il valore del Segnale \"-3\" è negativo: un prezzo non lo è mai." + inLevels},
        {Box::NewSignal, {}, "1e40", "Il valore del Segnale \"1e40\" è troppo grande." + inLevels},
        {Box::AllLevelsValore, {}, "dodici",
         "Errore nei dati: il valore \"dodici\" non è un numero per la colonna \"Valore\"."},
        {Box::AllLevelsValore, {}, "-3",
         "Errore nei dati: Il Valore di uno Stop Loss o Take Profit non può essere negativo." + inLevels},
        {Box::AllLevelsValore, {}, "1e40",
         "Errore nei dati: il valore \"1e40\" non è un numero per la colonna \"Valore\"."},
        {Box::SecurityLevelsValore, {}, "dodici",
         "Si è verificato il seguente errore: il valore \"dodici\" non è un numero per la colonna \"Valore:\"."},
        {Box::SecurityLevelsValore, {}, "-3",
         "Si è verificato il seguente errore: Il Valore di uno Stop Loss o Take Profit non può essere negativo." +
             inLevels},
        {Box::ArchiveNome, {}, "",
         "Il campo \"Nome:\" del Titolo è vuoto: scrivere il nome del Titolo prima di salvarlo." + inSecurities},
        {Box::ArchiveNome, {}, "   ",
         "Il campo \"Nome:\" del Titolo è vuoto: scrivere il nome del Titolo prima di salvarlo." + inSecurities},
        {Box::Parameter, "GGMediaM1", "0",
         "Il valore del campo \"Media Mobile 1 (giorni):\" deve essere un numero intero da 1 a 32767" + notUpdated},
        {Box::Parameter, "GGBaseRSI", "-14",
         "Il valore del campo \"RSI, periodo base (giorni):\" deve essere un numero intero da 1 a 32767" + notUpdated},
        {Box::Parameter, "TSPrGGMediaM2", "40000",
         "Il valore del campo \"Seconda Media Mobile (giorni):\" deve essere un numero intero da 1 a 32767" +
             notUpdated},
        {Box::Parameter, "TSPrSogliaRSI", "101", "Il valore del campo \"RSI, soglia:\" deve essere un numero da 0 a 100" + notUpdated},
        {Box::Parameter, "TSCommissInPerc", "-0.5",
         "Il valore del campo \"Commissioni % in acquisto:\" deve essere un numero da 0 a 100" + notUpdated},
        {Box::Parameter, "TSCommissOutFisse", "1000000",
         "Il valore del campo \"Commissioni fisse in vendita:\" deve essere un numero da 0 a 999999" + notUpdated},
        {Box::Parameter, "NSTDDEVBollinger", "-2",
         "Il valore del campo \"Bande di Bollinger, n. deviazioni standard:\" deve essere un numero da 0 a 999999" +
             notUpdated},
        {Box::Parameter, "TSSecSogliaPercADX", "250",
         "Il valore del campo \"Soglia % ADX:\" deve essere un numero da 0 a 100" + notUpdated},
        // Letters never get into a number box: nothing to refuse, nothing changes.
        {Box::Parameter, "GGMediaM2", "abc", {}},
        {Box::Parameter, "TSCommissInFisse", "xyz", {}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString() + " <- \"" + c.typed.toStdString() + "\"");
        const QString before = archive();
        prompter.shown.clear();
        switch (c.box) {
        case Box::NewSignal: newSignal(c.typed); break;
        case Box::AllLevelsValore: {
            ASSERT_TRUE(main->runCommand("grigliaSLTP"));
            gui::ArchiveGridModel* m = main->findChild<gui::AllLevelsWindow*>()->grid()->model();
            // Row 0 is the fixture's only level and column 4 is its Valore; setData returning
            // false means the edit was refused.
            EXPECT_FALSE(m->setData(m->index(0, 4), c.typed, Qt::EditRole));
            break;
        }
        case Box::SecurityLevelsValore: {
            gui::SecurityLevelsDialog dialog(state, prompter, eni, main.get());
            // In the dialog's model, the level's Valore sits in column 2.
            EXPECT_FALSE(dialog.model()->setData(dialog.model()->index(0, 2), c.typed, Qt::EditRole));
            break;
        }
        case Box::ArchiveNome: {
            if (!securities->archiveWindow()) {
                ASSERT_TRUE(main->runCommand("archivioTitoli"));
            }
            gui::SecuritiesWindow* w = securities->archiveWindow();
            // Selecting and deleting empties the box before typing, so "" leaves it empty and "
            // " leaves only spaces; both must count as empty.
            w->field("Nome")->selectAll();
            QTest::keyClick(w->field("Nome"), Qt::Key_Delete);
            QTest::keyClicks(w->field("Nome"), c.typed);
            w->button("salvaDati")->click();
            w->field("Nome")->setText("Eni");  // back, for the cases after this one
            break;
        }
        case Box::Parameter:
            typeParameter(c.field, c.typed);
            restoreParameter(c.field);
            break;
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            // A new signal is first confirmed with the scripted yes, so its error is the second
            // entry; the other boxes show the error alone.
            ASSERT_EQ(prompter.shown.size(), c.box == Box::NewSignal ? 2u : 1u);  // the question first
            EXPECT_EQ(prompter.shown.back().text, c.message);
        }
        EXPECT_EQ(archive(), before) << "nothing stored";
    }
}

// Every number box of the parameters window, not only those above: a negative number and one past
// its range are refused; the values a new security starts with are all accepted.
TEST_F(RefusedInputs, EveryParameterBoxRefusesANegativeAndAnOversizedNumber) {
    gui::ParametersWindow* p = parameters();
    ASSERT_NE(p, nullptr);
    int boxes = 0;
    // Fields with no range, or with no box in this window, are skipped; the rest are counted.
    for (std::string_view f : store::securityRecordFields()) {
        // The field name is a string_view, so its size is passed explicitly rather than relying on
        // a terminator.
        const QString field = QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size()));
        const auto range = store::parameterRange(f);
        if (!range || !p->field(field)) continue;
        ++boxes;
        // Each box gets -1 and its maximum plus one, written with no decimals: a box that goes up
        // to 32767 gets "32768", and one that goes up to 100 gets "101".
        for (const double wrong : {-1.0, range->max + 1}) {
            SCOPED_TRACE(field.toStdString() + " <- " + std::to_string(wrong));
            const QString before = archive();
            prompter.shown.clear();
            typeParameter(field, QString::number(wrong, 'f', 0));
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_TRUE(prompter.shown[0].text.startsWith("Il valore del campo \"")) << prompter.shown[0].text.toStdString();
            // The message must carry the range text of that field.
            EXPECT_TRUE(prompter.shown[0].text.contains(store::parameterRangeText(*range)));
            EXPECT_EQ(archive(), before);
            restoreParameter(field);
        }
    }
    EXPECT_EQ(boxes, 38) << "the periods, thresholds, commissions and the Bollinger factor";
    // With every box put back, the values are those of the newly created security, so one more
    // update must pass with no message.
    prompter.shown.clear();
    p->button("aggiorna")->click();
    EXPECT_TRUE(prompter.shown.empty()) << "the values of a new security all fit";
}
