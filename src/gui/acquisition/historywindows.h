#pragma once
// The windows of the historical download: "Scaricamento ed importazione Dati Storici da Yahoo ..."
// (the baskets and the period; "&Scarica e Importa" checks both dates, naming a bad box, and saves
// the selection and the period) and the progress window "Stato di avanzamento del Caricamento ...",
// whose list shows the run's lines and whose stop button ends the run between pages and securities.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kalviren::gui {

class CalendarService;

// The calendar modes of the "Dal:" and "Al:" boxes.
inline constexpr int kCalendarHistoryFrom = 29;
inline constexpr int kCalendarHistoryTo = 30;

class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    // A double click on "Dal:" or "Al:" opens `calendar`'s picker on that box (when given).
    HistoryWindow(app::AppState& state, Prompter& prompter, CalendarService* calendar = nullptr, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // The selected pages, as indices into the page list in list order (valid once accepted).
    std::vector<std::size_t> selectedPages() const;

    QListWidget* pages() const { return m_pages; }
    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();

    app::AppState& m_state;
    Prompter& m_prompter;
    CalendarService* m_calendar = nullptr;
    QListWidget* m_pages = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
};

class HistoryProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryProgressWindow(QWidget* parent = nullptr);

    // Adds a line and shows the list's last line.
    void addLine(const QString& line);
    void setRunning(bool running);
    bool stopRequested() const { return m_stop; }

    QListWidget* lines() const { return m_lines; }
    QPushButton* stopButton() const { return m_stopButton; }
    QPushButton* closeButton() const { return m_close; }

private:
    QListWidget* m_lines = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_close = nullptr;
    bool m_stop = false;
    bool m_running = false;
};

}  // namespace kalviren::gui
