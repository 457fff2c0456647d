#pragma once
// "Opzioni per l'Aggiornamento dei Dati Odierni da Internet ...": which pages the daily updates
// fetch, what they do with them, the cyclic update's interval, window and weekdays, and the daily
// timed launch. Reads the update settings from the system archive when it opens; "&Ok" checks every
// box (a bad one is named and gets the focus back, nothing is saved) and writes them there and into
// AppState; "&Annulla" changes nothing.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kalviren::gui {

class DownloadOptionsWindow : public QDialog {
    Q_OBJECT
public:
    DownloadOptionsWindow(app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~DownloadOptionsWindow() override;

    // A row of the page lists: number "00", two blanks, the description padded and cut to 25
    // characters, "    (", the file name, ")".
    static QString pageRowText(const app::PageRecord& page);

    QCheckBox* indexCheck(int i) const { return m_index[static_cast<std::size_t>(i)]; }
    QListWidget* fundPages() const { return m_funds; }
    QListWidget* securityPages() const { return m_securities; }
    QCheckBox* importCheck() const { return m_import; }
    QCheckBox* createCheck() const { return m_create; }
    QCheckBox* alarmsCheck() const { return m_alarms; }
    QCheckBox* systemCheck() const { return m_system; }
    QCheckBox* deleteCheck() const { return m_delete; }
    QPushButton* allOnButton() const { return m_allOn; }
    QPushButton* allOffButton() const { return m_allOff; }
    QLineEdit* minutesBox() const { return m_minutes; }
    QCheckBox* windowCheck() const { return m_window; }
    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QCheckBox* weekdaysCheck() const { return m_weekdays; }
    QCheckBox* startupCheck() const { return m_startup; }
    QCheckBox* timedCheck() const { return m_timed; }
    QLineEdit* launchBox() const { return m_launch; }
    QCheckBox* timedFundsCheck() const { return m_timedFunds; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void setAll(bool on);
    // Checks the boxes; the first bad one is named in a message and gets the focus. False then.
    bool check();
    void save();

    app::AppState& m_state;
    Prompter& m_prompter;
    std::array<QCheckBox*, 9> m_index{};
    QListWidget* m_funds = nullptr;
    QListWidget* m_securities = nullptr;
    QCheckBox* m_import = nullptr;
    QCheckBox* m_create = nullptr;
    QCheckBox* m_alarms = nullptr;
    QCheckBox* m_system = nullptr;
    QCheckBox* m_delete = nullptr;
    QPushButton* m_allOn = nullptr;
    QPushButton* m_allOff = nullptr;
    QLineEdit* m_minutes = nullptr;
    QCheckBox* m_window = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QCheckBox* m_weekdays = nullptr;
    QCheckBox* m_startup = nullptr;
    QCheckBox* m_timed = nullptr;
    QLineEdit* m_launch = nullptr;
    QCheckBox* m_timedFunds = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_checkingTime = false;
};

}  // namespace kalviren::gui
