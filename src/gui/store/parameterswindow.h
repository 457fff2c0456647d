#pragma once
// "Impostazione Parametri del Titolo ...": the analysis parameters of the current security
// (AppState::currentSecurityRN) in five groups, the parameter models of the indicators and of the
// primary system, the preferred indicator, the default chart model and the program-wide cumulative
// equity switch. It writes back only the fields the user edited (so the archive window open on the
// same security keeps its work), and after every save copies the row into the current-security
// record it was given, which the caller owns and which outlives the window.

#include "app/appstate.h"
#include "store/parametermodels.h"
#include "store/parametertable.h"
#include "store/securityparams.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <functional>
#include <map>
#include <set>
#include <string>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kalviren::gui {

class CalendarService;
class CommandTipper;

class ParametersWindow : public QDialog {
    Q_OBJECT
public:
    // Reads the security `state.currentSecurityRN` into the window and into `current` (keeping its
    // cumulative-equity switch). `unloadPicker` discards the picker's lists when the trading flag changes.
    ParametersWindow(app::AppState& state, store::SecurityParams& current, Prompter& prompter, CommandTipper& tipper,
                     std::function<void()> unloadPicker, QWidget* parent = nullptr);

    // False when the security could not be read (the reason was shown): the window has nothing to edit.
    bool isLoaded() const { return m_loaded; }
    const store::SecurityParams& params() const { return m_current; }

    // "&Aggiorna": writes the edited fields and copies the row into the current-security record.
    bool save();

    // The editor of a parameter, by its Titoli field name (a QSpinBox, QDoubleSpinBox or QCheckBox).
    QWidget* field(const QString& name) const;
    QComboBox* preferredIndicator() const { return m_preferred; }
    QComboBox* chartModel() const { return m_chartModel; }
    QCheckBox* cumulativeEquity() const { return m_cumulative; }
    QGroupBox* rsiRocGroup() const { return m_rsiRoc; }
    QGroupBox* movingAverageGroup() const { return m_movingAverages; }
    QLabel* captionLabel() const { return m_caption; }
    QLabel* lastRunLabel() const { return m_lastRun; }
    QPushButton* button(const QString& objectName) const;

    // What the optimiser window opened from here uses: the calendar of its date boxes and the
    // redraw of the analysis chart (its "graph" command); both optional.
    void setCalendar(CalendarService* calendar) { m_calendar = calendar; }
    void setChartRedraw(std::function<void()> redraw) { m_redrawChart = std::move(redraw); }
    // How the optimiser window and the results grid run; the default shows them modally. Tests
    // drive them and close them.
    void setDialogRunner(std::function<void(QDialog&)> runner) { m_runDialog = std::move(runner); }

    // "&Elabora con Algoritmo Genetico" and "&Consulta i Dati già Elaborati": the edits are saved
    // first, then the window opens on the stored row; what it applies lands in the editors.
    void openOptimiser();
    void openResults();

Q_SIGNALS:
    // After every save: the record as now stored.
    void saved(const store::SecurityParams& params);

public Q_SLOTS:
    void done(int result) override;  // every way of closing saves first

private:
    struct Editor {
        const store::ParameterField* field;  // its row of the parameter table
        QWidget* widget;
        QString label;  // the caption beside it, which messages name
    };

    // The editor of a number (a spin box) or a switch (a check box, its caption as its text unless
    // it stands in a form row of its own).
    QWidget* addEditor(const store::ParameterField& field);
    // A number's form row: its caption, its box and the switch that shares its place, if any.
    void addNumberRow(QFormLayout* form, QWidget* box, const store::ParameterField& field);
    // False, with a message naming the box and the box focused, when an edited number lies outside
    // what its parameter can take (a period of 0, a negative commission, ...).
    bool editedValuesInRange();
    void fill();
    store::SecurityParameters collect() const;
    void setEditors(const store::SecurityParameters& params, const std::vector<std::string>& only);
    void markEdited(const std::string& field);
    void showLastRun();
    void primaryKindChanged();
    void chartModelChosen();
    void cumulativeClicked(bool checked);
    void parametersApplied(const store::SecurityParameters& params, const std::vector<std::string>& fields);
    void saveModel(store::ParameterModel kind);
    void loadModel(store::ParameterModel kind);

    app::AppState& m_state;
    store::SecurityParams& m_current;
    Prompter& m_prompter;
    CommandTipper& m_tipper;
    std::function<void()> m_unloadPicker;
    CalendarService* m_calendar = nullptr;
    std::function<void()> m_redrawChart;
    std::function<void(QDialog&)> m_runDialog;

    bool m_loaded = false;
    bool m_filling = false;
    bool m_closing = false;
    store::SecurityRecord m_record;  // the row as last read
    std::set<std::string> m_edited;
    std::map<std::string, Editor> m_editors;

    QLabel* m_caption = nullptr;
    QComboBox* m_preferred = nullptr;
    QComboBox* m_chartModel = nullptr;
    QCheckBox* m_primaryKind = nullptr;
    QCheckBox* m_cumulative = nullptr;
    QGroupBox* m_rsiRoc = nullptr;
    QGroupBox* m_movingAverages = nullptr;
    QLabel* m_lastRun = nullptr;
};

}  // namespace kalviren::gui
