#pragma once
// "Wizard di Import/Export dei Dati (Metastock e ASCII) ...": five pages that describe a price file
// (operation, extension, delimiter, the eleven fields, the date layout, the ticker reference) and
// run the MetaStock import, the ASCII import of many files or the ASCII export of one security, a
// group or the active portfolio. The description is saved to and loaded from ".wie" models. Every
// import ends with the alarm tests (when asked) and a summary of what was written and skipped.

#include "acquisition/asciiformat.h"
#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kalviren::gui {

class MainWindow;

inline constexpr char kWizardCaption[] = "Wizard di Import/Export dei Dati (Metastock e ASCII) ...";

class WizardWindow : public QWidget {
    Q_OBJECT
public:
    WizardWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);

    // The alarm tests that end an import (the main window wires SignalCommands::afterUpdate).
    void setAfterImport(std::function<void()> hook) { m_afterImport = std::move(hook); }
    // The security an export starts from: the picker by default; tests answer it.
    void setSecurityChooser(std::function<int()> chooser) { m_chooseSecurity = std::move(chooser); }

    acquisition::AsciiModel model() const;
    void setModel(const acquisition::AsciiModel& model);

    void showPage(int page);
    int page() const { return m_page; }

    // The buttons, as the user presses them.
    void loadModel();
    void saveModel();
    void runAction();

    QLabel* pageLabel() const { return m_pageLabel; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* actionButton() const { return m_action; }
    QRadioButton* operationButton(int i) const { return m_operation[static_cast<std::size_t>(i)]; }
    QComboBox* fieldList(int i) const { return m_fields[static_cast<std::size_t>(i)]; }
    QComboBox* dateLayoutList() const { return m_dateLayout; }
    QComboBox* delimiterList() const { return m_delimiter; }
    QCheckBox* tickerFromNameCheck() const { return m_tickerFromName; }
    QCheckBox* alarmTestsCheck() const { return m_alarmTests; }
    QCheckBox* wholeBasketCheck() const { return m_wholeBasket; }
    QLineEdit* exportFrom() const { return m_from; }
    QLineEdit* exportTo() const { return m_to; }
    QLabel* exampleLabel() const { return m_example; }

protected:
    // A double click on an export date opens the calendar on it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateEnabled();
    void updateExample();
    void status(const QString& text, bool always = false);
    void importMetaStock();
    void importAscii();
    void exportAsciiFile();
    void finishImport(const QString& report, bool complete);
    std::optional<QDate> exportDate(QLineEdit* box, const QString& boxName);
    QString caption() const;

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    std::function<void()> m_afterImport;
    std::function<int()> m_chooseSecurity;
    QElapsedTimer m_statusClock;

    int m_page = 1;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    std::array<QRadioButton*, 3> m_operation{};
    QComboBox* m_extension = nullptr;
    QComboBox* m_delimiter = nullptr;
    QCheckBox* m_tickerFromName = nullptr;
    std::array<QComboBox*, acquisition::kAsciiFieldLists> m_fields{};
    QLabel* m_example = nullptr;
    QComboBox* m_dateLayout = nullptr;
    QComboBox* m_tickerRef = nullptr;
    QCheckBox* m_create = nullptr;
    QCheckBox* m_wholeBasket = nullptr;
    QCheckBox* m_alarmTests = nullptr;
    QPushButton* m_action = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
};

// Registers "wizard" on `main`: opens the window (one at a time) as a child window.
void registerWizardCommand(MainWindow& main, app::AppState& state, Prompter& prompter, std::function<void()> afterImport);

}  // namespace kalviren::gui
