#pragma once
// "Preferenze dell'Utente ...": the help levels, the introduction window and three start-up options.
// The two buttons of the update options run what the main window gives them (its commands, tip
// check included); a button given nothing stays disabled.

#include "app/appstate.h"
#include "app/regional.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QPushButton;

namespace kalviren::gui {

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(app::AppState& state, app::RegionalSwap& regional, Prompter& prompter,
                      QWidget* parent = nullptr);

    QCheckBox* livello1() const { return m_livello1; }
    QCheckBox* livello2() const { return m_livello2; }
    QCheckBox* livello3() const { return m_livello3; }
    QCheckBox* intro() const { return m_intro; }
    QCheckBox* lastDatabase() const { return m_lastDatabase; }
    QCheckBox* lastPortfolio() const { return m_lastPortfolio; }
    QCheckBox* regionalSwap() const { return m_regional; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* resetTipsButton() const { return m_resetTips; }
    QPushButton* internetOptionsButton() const { return m_internetOptions; }
    QPushButton* metaStockOptionsButton() const { return m_metaStockOptions; }

    // What "&Imposta Aggiornamento Dati da Internet" and "&Imposta Aggiornamento Dati Metastock" run.
    void setOptionCommands(std::function<void()> internetOptions, std::function<void()> metaStockOptions);

private:
    void onOk();
    void onResetTips();

    app::AppState& m_state;
    app::RegionalSwap& m_regionalSwap;
    Prompter& m_prompter;
    QCheckBox* m_livello1;
    QCheckBox* m_livello2;
    QCheckBox* m_livello3;
    QCheckBox* m_intro;
    QCheckBox* m_lastDatabase;
    QCheckBox* m_lastPortfolio;
    QCheckBox* m_regional;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_resetTips;
    QPushButton* m_internetOptions;
    QPushButton* m_metaStockOptions;
    std::function<void()> m_runInternetOptions;
    std::function<void()> m_runMetaStockOptions;
};

}  // namespace kalviren::gui
