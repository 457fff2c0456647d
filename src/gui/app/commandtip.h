#pragma once
// CommandTip: the check nearly every command runs first. With the command's tip level switched on
// and the tip still to be shown, the tip window "Suggerimenti sul Comando ..." explains the command
// and lets the user run it ("&Continua", also Esc) or drop it ("&Annulla").

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kalviren::gui {

class TipWindow : public QDialog {
    Q_OBJECT
public:
    TipWindow(store::Database& systemDb, const QString& code, const QString& title, const QString& message,
              QWidget* parent = nullptr);

    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }
    QCheckBox* dontShowAgain() const { return m_dontShow; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }

protected:
    void reject() override;  // Esc answers "&Continua"

private:
    QPushButton* m_continue;
    QPushButton* m_cancel;
    QCheckBox* m_dontShow;
    QLabel* m_title;
    QLabel* m_message;
};

class CommandTipper {
public:
    // Runs the tip window modally and answers true for "run"; tests replace it.
    using WindowRunner = std::function<bool(TipWindow&)>;

    CommandTipper(app::AppState& state, Prompter& prompter);

    // True when the command may run.
    bool check(int level, const QString& code, QWidget* parent);
    void setWindowRunner(WindowRunner runner) { m_runner = std::move(runner); }

private:
    app::AppState& m_state;
    Prompter& m_prompter;
    WindowRunner m_runner;
};

}  // namespace kalviren::gui
