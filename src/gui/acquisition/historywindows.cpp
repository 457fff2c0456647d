/*
 * Provides the historical download windows. HistoryWindow lists the security pages as the options
 * dialog does, preselected from listaPagineT, and takes a start and end date; starting checks the
 * dates, writes the new page selection into the update settings (to the archive first, when open)
 * and keeps the period in AppState before accepting. Callers then read the choice with
 * selectedPages(), which reads the saved selection string rather than the list.
 * HistoryProgressWindow is a plain widget that a running job fills with lines and polls for a stop
 * request, and whose close button is locked while setRunning(true) holds.
 */
#include "acquisition/historywindows.h"

#include "acquisition/downloadoptionswindow.h"
#include "base/dates.h"
#include "store/systemtables.h"
#include "widgets/calendar.h"
#include "widgets/fixedfont.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {
// The row's page index, needed because sorting reorders the rows.
constexpr int kPageIndexRole = Qt::UserRole + 1;
}

HistoryWindow::HistoryWindow(app::AppState& state, Prompter& prompter, CalendarService* calendar, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state),
      m_prompter(prompter),
      m_calendar(calendar) {
    setWindowTitle("Scaricamento ed importazione Dati Storici da Yahoo ...");
    setModal(true);
    ++m_state.dataWindowsOpen;
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Scaricamento Dati (richiede una connessione Internet):", this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(
        new QLabel("Selezionare i Panieri o gli Indici da scaricare (Lista caricata dal file DwnlPageT.cfg):", frame));
    m_pages = new QListWidget(frame);
    m_pages->setObjectName("listtit");
    m_pages->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pages->setFont(fixedPitchFont());
    m_pages->setSortingEnabled(true);
    // Character i of this text preselects page i; a shorter text leaves the later pages
    // unselected.
    const QString& selection = m_state.updateSettings.listaPagineT;
    for (std::size_t i = 0; i < m_state.pageListT.size(); ++i) {
        auto* item = new QListWidgetItem(DownloadOptionsWindow::pageRowText(m_state.pageListT[i]));
        item->setData(kPageIndexRole, static_cast<int>(i));
        m_pages->addItem(item);
        const auto at = static_cast<qsizetype>(i);
        item->setSelected(at < selection.size() && selection[at] == u'1');
    }
    frameLayout->addWidget(m_pages);
    frameLayout->addWidget(new QLabel("Selezionare il periodo storico da scaricare:", frame));
    auto* dates = new QHBoxLayout;
    // The boxes start from the period kept in AppState by the last accepted run.
    m_from = new QLineEdit(base::dateText(m_state.historyFrom), frame);
    m_to = new QLineEdit(base::dateText(m_state.historyTo), frame);
    m_from->setMaxLength(10);
    m_to->setMaxLength(10);
    dates->addWidget(new QLabel("Dal:", frame));
    dates->addWidget(m_from);
    dates->addWidget(new QLabel("Al:", frame));
    dates->addWidget(m_to);
    frameLayout->addLayout(dates);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_start = new QPushButton("&Scarica e Importa", this);
    m_cancel = new QPushButton("&Annulla", this);
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The double click filter is installed only when a calendar is given, so without one the boxes
    // behave as plain line edits.
    if (m_calendar) {
        m_calendar->registerTarget(kCalendarHistoryFrom, m_from);
        m_calendar->registerTarget(kCalendarHistoryTo, m_to);
        m_from->installEventFilter(this);
        m_to->installEventFilter(this);
    }
    connect(m_start, &QPushButton::clicked, this, &HistoryWindow::start);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both targets are unregistered before the boxes, children of this dialog, are deleted.
HistoryWindow::~HistoryWindow() {
    if (m_calendar) {
        m_calendar->removeTarget(kCalendarHistoryFrom);
        m_calendar->removeTarget(kCalendarHistoryTo);
    }
    --m_state.dataWindowsOpen;
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the double click, so the box does not also handle it.
    if (m_calendar && event->type() == QEvent::MouseButtonDblClick && (watched == m_from || watched == m_to)) {
        m_calendar->PickDate(watched == m_from ? kCalendarHistoryFrom : kCalendarHistoryTo, QDate(), this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the stored selection text, not the list: after acceptance that is what start() wrote;
// before, it is the previous selection. The all-zero fallback yields an empty vector.
std::vector<std::size_t> HistoryWindow::selectedPages() const {
    std::vector<std::size_t> pages;
    for (std::size_t i = 0; i < m_state.pageListT.size(); ++i)
        if (m_state.updateSettings.listaPagineT.size() > static_cast<qsizetype>(i) &&
            m_state.updateSettings.listaPagineT[static_cast<qsizetype>(i)] == u'1')
            pages.push_back(i);
    return pages;
}

void HistoryWindow::start() {
    const auto refuse = [this](QLineEdit* box, const QString& text) {
        m_prompter.message(this, Prompter::Icon::Warning, app::appTitle(), text);
        box->setFocus();
        box->selectAll();
    };
    const auto from = base::readDayFirstDate(m_from->text().trimmed());
    if (!from) return refuse(m_from, "Data non valida nella casella \"Dal:\" (gg/mm/aaaa), reinserire ...");
    const auto to = base::readDayFirstDate(m_to->text().trimmed());
    if (!to) return refuse(m_to, "Data non valida nella casella \"Al:\" (gg/mm/aaaa), reinserire ...");
    // Equal dates pass; only a start after the end is refused, with the focus on "Dal:".
    if (*from > *to) return refuse(m_from, "La data della casella \"Dal:\" segue quella della casella \"Al:\", reinserire ...");

    // The same encoding as the options dialog: one character per page by page index, and one
    // hundred "0" when nothing is selected.
    QString text(m_pages->count(), u'0');
    for (int r = 0; r < m_pages->count(); ++r)
        if (m_pages->item(r)->isSelected()) text[m_pages->item(r)->data(kPageIndexRole).toInt()] = u'1';
    if (!text.contains(u'1')) text = QString(100, u'0');
    app::UpdateSettings s = m_state.updateSettings;
    s.listaPagineT = text;
    // A failed write keeps the dialog open and changes nothing in AppState, the period included.
    if (m_state.systemDb) {
        auto saved = store::writeUpdateSettings(*m_state.systemDb, s);
        if (!saved) {
            m_prompter.error(this, app::appTitle(), saved.error());
            return;
        }
    }
    m_state.updateSettings = s;
    // The period is stored only after the selection was saved.
    m_state.historyFrom = *from;
    m_state.historyTo = *to;
    accept();
}

HistoryProgressWindow::HistoryProgressWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Stato di avanzamento del Caricamento ...");
    // The widget deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Dati in elaborazione:", this));
    m_lines = new QListWidget(this);
    m_lines->setFont(fixedPitchFont());
    layout->addWidget(m_lines);
    auto* buttons = new QHBoxLayout;
    m_stopButton = new QPushButton("Interrompi il Caricamento", this);
    m_close = new QPushButton("Chiudi Finestra", this);
    buttons->addWidget(m_stopButton);
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    resize(560, 360);
    // Only raises a flag the running job must poll through stopRequested(); setRunning does not
    // clear it.
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_stop = true; });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // Not while a run is going on: the run writes into this list.
        if (m_running) return;
        // Inside an MDI subwindow the frame is closed so it goes with this widget; otherwise the
        // widget closes itself.
        if (QWidget* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow")) frame->close();
        else close();
    });
}

void HistoryProgressWindow::addLine(const QString& line) {
    m_lines->addItem(line);
    m_lines->scrollToBottom();
}

// Stop is usable only during a run and Close only outside one.
void HistoryProgressWindow::setRunning(bool running) {
    m_running = running;
    m_stopButton->setEnabled(running);
    m_close->setEnabled(!running);
}

}  // namespace kalviren::gui
