#pragma once
// The value commands of the "Titoli" menu: "editValori" opens the values window, "valoriAData" shows
// one day's values of a picked security, "split" transforms the prices of a period through the
// window "Trasformazione dei Valori di un Titolo o Indice ...", "ricalcolaDifferenze" recomputes
// every percentage change as a batch job. One ValueCommands, a child of the main window, registers
// the four handlers there; the main window runs the command-tip check before each. The work itself
// is done by store/valueseries.

#include "app/appstate.h"
#include "widgets/busyframe.h"
#include "widgets/calendar.h"
#include "widgets/prompter.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kalviren::gui {

class MainWindow;
class ValuesWindow;

// The calendar modes of these commands: the day of "valoriAData", the two ends of the period.
inline constexpr int kCalendarValuesAtDate = 4;
inline constexpr int kCalendarTransformFrom = 13;
inline constexpr int kCalendarTransformTo = 14;

inline constexpr char kTransformQuestion[] =
    "L'operazione selezionata trasformerà definitivamente i Valori del Titolo o Indice selezionato, Continuare ?";
inline constexpr char kRecomputeQuestion[] =
    "L'ordinamento di tutto l'Archivio ed il ricalcolo di tutte le Differenze % potrebbe richiedere alcuni minuti, "
    "Continuare ?";
inline constexpr char kRecomputeBusyRefusal[] =
    "È in corso un'altra elaborazione sull'Archivio: il ricalcolo delle Differenze % potrà essere avviato "
    "quando sarà terminata.";

// "Trasformazione dei Valori di un Titolo o Indice ...": the period and the choice of the factor for
// security `rn`. "&Ok" checks the period and the factor (a refusal is shown and closes the window),
// then transforms inside the busy frame and closes; "&Annulla" closes without changes.
class TransformDialog : public QDialog {
    Q_OBJECT
public:
    TransformDialog(app::AppState& state, Prompter& prompter, BusyFrame& busy, CalendarService& calendar,
                    std::int32_t rn, const QString& description, QWidget* parent = nullptr);

    QLabel* descriptionLabel() const { return m_description; }
    QLineEdit* fromField() const { return m_from; }
    QLineEdit* toField() const { return m_to; }
    QLineEdit* valueField() const { return m_value; }
    QRadioButton* multiplyChoice() const { return m_multiply; }
    QRadioButton* divideChoice() const { return m_divide; }
    QRadioButton* euroChoice() const { return m_euro; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onOk();

    app::AppState& m_state;
    Prompter& m_prompter;
    BusyFrame& m_busy;
    CalendarService& m_calendar;
    std::int32_t m_rn;

    QLabel* m_description = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_value = nullptr;
    QRadioButton* m_multiply = nullptr;
    QRadioButton* m_divide = nullptr;
    QRadioButton* m_euro = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

class ValueCommands : public QObject {
    Q_OBJECT
public:
    using TransformRunner = std::function<void(TransformDialog&)>;

    ValueCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

    // The commands, as their menu entries run them once the tip check has let them through.
    void openEditor();
    void findValuesAtDate();
    void transformValues();
    void recomputeChanges();
    // What a pick in calendar mode 4 runs: the values of the current security on `date`.
    void showValuesAtDate(QDate date);

    ValuesWindow* editor() const { return m_editor; }
    // Runs the transformation window in place of its modal exec(); tests fill it and press a button.
    void setTransformRunner(TransformRunner runner) { m_runTransform = std::move(runner); }

private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    QPointer<ValuesWindow> m_editor;
    TransformRunner m_runTransform;
};

// Creates the commands object (a child of `main`) and sets the handlers of "editValori",
// "valoriAData", "split" and "ricalcolaDifferenze".
void registerValueCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
