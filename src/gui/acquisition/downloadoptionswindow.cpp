/*
 * Builds the modal dialog that edits the daily update settings: nine index boxes, the fund and
 * security page lists, five action boxes, the cyclic update fields and the timed launch. The
 * constructor reloads AppState's update settings from the system archive when one is open, then
 * fills every widget from them; the cyclic and timed fields come from parsing buy1, and the
 * trading system box from sell1. Time boxes are checked when they lose the focus and again by
 * check() before save() builds a new UpdateSettings, writes it to the archive and only then stores
 * it in AppState. The constructor and destructor raise and lower AppState's count of open data
 * windows.
 */
#include "acquisition/downloadoptionswindow.h"

#include "acquisition/download.h"
#include "app/systemsettings.h"
#include "store/systemtables.h"
#include "widgets/fixedfont.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace kalviren::gui {

namespace {

// Shown both by the focus-out check and by check(); check() appends the name of the failing box.
const char kBadTime[] = "Ora non valida !!!  Reinserire ...";
// The row's index in its page list, so that the selection strings follow the list whatever the
// sorting of the rows.
constexpr int kPageIndexRole = Qt::UserRole + 1;

// "&&": an ampersand shown, not a shortcut.
const char* const kIndexCaptions[9] = {"Titoli del S&&P MIB", "Titoli del Midex",     "Titoli del TechStar",
                                       "Titoli del Mibtel",   "Titoli del DAX 30",    "Titoli del CAC 40",
                                       "Titoli del FTSE 100", "Titoli del Nasdaq 100", "Titoli del DJ Industrial"};

// Builds a sorted multi-selection list with one row per page; each row keeps its position in
// `pages` under kPageIndexRole and is preselected when the character at that position of
// `selection` is '1'. A selection shorter than the page list leaves the remaining rows unselected,
// e.g. "10" over four pages selects page 0 only.
QListWidget* pageList(const std::vector<app::PageRecord>& pages, const QString& selection, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setFont(fixedPitchFont());
    // Sorting reorders rows by their text, so a row number no longer equals its page index; this
    // is why every row carries kPageIndexRole.
    list->setSortingEnabled(true);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto* item = new QListWidgetItem(DownloadOptionsWindow::pageRowText(pages[i]));
        item->setData(kPageIndexRole, static_cast<int>(i));
        list->addItem(item);
        // Selected only after addItem: an item that is not yet in a list has no selection model to
        // record it.
        item->setSelected(static_cast<qsizetype>(i) < selection.size() && selection[static_cast<qsizetype>(i)] == u'1');
    }
    return list;
}

// One "1" or "0" per page in list order; one hundred "0" when nothing is selected.
QString selectionText(const QListWidget* list) {
    // Indexed by page index, not by row, and each index is below count(), so every write stays in
    // range. Example: three pages sorted as pages 2, 0, 1; selecting the first row sets position
    // 2, giving "001".
    QString text(list->count(), u'0');
    for (int r = 0; r < list->count(); ++r) {
        const QListWidgetItem* item = list->item(r);
        if (item->isSelected()) text[item->data(kPageIndexRole).toInt()] = u'1';
    }
    if (!text.contains(u'1')) return QString(100, u'0');
    return text;
}

// Checkbox state as the 1/0 value the settings store.
std::int16_t flag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

// The number is padded to at least two digits, so 7 gives "07" while 123 stays "123"; the true
// argument of leftJustified cuts a 30-character description down to its first 25.
QString DownloadOptionsWindow::pageRowText(const app::PageRecord& page) {
    return QStringLiteral("%1").arg(page.number, 2, 10, QChar(u'0')) + "  " + page.description.leftJustified(25, u' ', true) +
           "    (" + page.fileName + ")";
}

DownloadOptionsWindow::DownloadOptionsWindow(app::AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state), m_prompter(prompter) {
    setWindowTitle("Opzioni per l'Aggiornamento dei Dati Odierni da Internet ...");
    setModal(true);
    // Paired with the decrement in the destructor, so the count covers exactly the dialog's
    // lifetime.
    ++m_state.dataWindowsOpen;

    // The saved settings, fresh from the archive when it is open.
    if (m_state.systemDb) {
        // A failed read leaves the settings already in memory; a successful one replaces only
        // their update part before any widget is filled.
        if (auto read = store::readSystemSettings(*m_state.systemDb)) m_state.updateSettings = read->update;
    }
    const app::UpdateSettings& s = m_state.updateSettings;

    auto* layout = new QVBoxLayout(this);
    auto* pagesFrame = new QGroupBox("Pagine da scaricare da Yahoo Finanza (download in  ...\\Kalviren v9\\Temp\\):", this);
    auto* pagesLayout = new QHBoxLayout(pagesFrame);
    auto* indexColumn = new QVBoxLayout;
    // Position i ties together kIndexCaptions[i], dwnldYahoo[i] and m_index[i]; save() writes back
    // through the same positions.
    for (int i = 0; i < 9; ++i) {
        auto* box = new QCheckBox(kIndexCaptions[i], pagesFrame);
        box->setChecked(s.dwnldYahoo[static_cast<std::size_t>(i)] != 0);
        m_index[static_cast<std::size_t>(i)] = box;
        indexColumn->addWidget(box);
    }
    indexColumn->addStretch();
    pagesLayout->addLayout(indexColumn);
    auto* lists = new QVBoxLayout;
    lists->addWidget(new QLabel("Pagine dei Fondi:", pagesFrame));
    m_funds = pageList(m_state.pageListF, s.listaPagineF, pagesFrame);
    m_funds->setObjectName("listfon");
    lists->addWidget(m_funds);
    lists->addWidget(new QLabel("Pagine dei Titoli:", pagesFrame));
    m_securities = pageList(m_state.pageListT, s.listaPagineT, pagesFrame);
    m_securities->setObjectName("listtit");
    lists->addWidget(m_securities);
    pagesLayout->addLayout(lists, 1);
    layout->addWidget(pagesFrame);

    auto* actions = new QGroupBox("Azioni da compiere su tutte le pagine:", this);
    auto* actionsLayout = new QGridLayout(actions);
    m_import = new QCheckBox("Importa i Dati dalle Pagine TXT", actions);
    m_create = new QCheckBox("Crea i Titoli non presenti in Kalviren durante l'importazione", actions);
    m_alarms = new QCheckBox("Effettua i Test sugli Allarmi SL, TP e Trendline", actions);
    m_system = new QCheckBox("Effettua il Test del TS Principale su tutti i Titoli", actions);
    m_delete = new QCheckBox("Cancella le Pagine TXT scaricate", actions);
    m_import->setChecked(s.importa != 0);
    m_create->setChecked(s.creaTitoli != 0);
    m_alarms->setChecked(s.testAllarmi != 0);
    // This box has no field of its own: it is read through sell1Value(), and save() writes "1" or
    // "0" into sell1.
    m_system->setChecked(s.sell1Value() != 0);
    m_delete->setChecked(s.cancellaTXT != 0);
    int row = 0;
    for (QCheckBox* box : {m_import, m_create, m_alarms, m_system, m_delete}) actionsLayout->addWidget(box, row++, 0);
    m_allOn = new QPushButton("Accendi &Tutti", actions);
    m_allOff = new QPushButton("&Spegni Tutti", actions);
    actionsLayout->addWidget(m_allOn, 0, 1);
    actionsLayout->addWidget(m_allOff, 1, 1);
    layout->addWidget(actions);

    // The cyclic and timed options are packed into the buy1 text; save() packs them back with
    // buy1Text.
    const acquisition::CyclicSettings cyclic = acquisition::parseBuy1(s.buy1);
    auto* cyclicFrame = new QGroupBox("Aggiornamento Ciclico:", this);
    auto* cyclicLayout = new QGridLayout(cyclicFrame);
    m_minutes = new QLineEdit(QString::number(s.minutiIntAgg), cyclicFrame);
    // Five characters are enough for 32767, the largest interval check() accepts.
    m_minutes->setMaxLength(5);
    cyclicLayout->addWidget(new QLabel("Numero di Minuti di intervallo:", cyclicFrame), 0, 0);
    cyclicLayout->addWidget(m_minutes, 0, 1);
    m_window = new QCheckBox("Limita il funzionamento al periodo seguente:", cyclicFrame);
    m_window->setChecked(cyclic.limitWindow);
    cyclicLayout->addWidget(m_window, 1, 0, 1, 4);
    m_from = new QLineEdit(cyclic.windowFrom, cyclicFrame);
    m_to = new QLineEdit(cyclic.windowTo, cyclicFrame);
    cyclicLayout->addWidget(new QLabel("dalle (hh:mm):", cyclicFrame), 2, 0);
    cyclicLayout->addWidget(m_from, 2, 1);
    cyclicLayout->addWidget(new QLabel("alle (hh:mm):", cyclicFrame), 2, 2);
    cyclicLayout->addWidget(m_to, 2, 3);
    m_weekdays = new QCheckBox("Limita il funzionamento ai soli giorni feriali", cyclicFrame);
    m_weekdays->setChecked(cyclic.weekdaysOnly);
    m_startup = new QCheckBox("Attiva il Timer dell'Aggiornamento Ciclico all'avvio", cyclicFrame);
    m_startup->setChecked(cyclic.atStartup);
    cyclicLayout->addWidget(m_weekdays, 3, 0, 1, 4);
    cyclicLayout->addWidget(m_startup, 4, 0, 1, 4);
    layout->addWidget(cyclicFrame);

    auto* timedFrame = new QGroupBox("Aggiornamento EOD Temporizzato:", this);
    auto* timedLayout = new QGridLayout(timedFrame);
    m_timed = new QCheckBox("Attiva il lancio giornaliero (feriale) dell'Aggiornamento dei Dati da Internet", timedFrame);
    m_timed->setChecked(cyclic.timedLaunch);
    m_launch = new QLineEdit(cyclic.launchAt, timedFrame);
    m_timedFunds = new QCheckBox("Lancia anche l'Aggiornamento Odierno dei Fondi", timedFrame);
    m_timedFunds->setChecked(cyclic.funds);
    timedLayout->addWidget(m_timed, 0, 0, 1, 2);
    timedLayout->addWidget(new QLabel("Orario di lancio (hh:mm):", timedFrame), 1, 0);
    timedLayout->addWidget(m_launch, 1, 1);
    timedLayout->addWidget(m_timedFunds, 2, 0, 1, 2);
    layout->addWidget(timedFrame);

    // Up to eight characters per time box; the filter validates each one when it loses the focus.
    for (QLineEdit* box : {m_from, m_to, m_launch}) {
        box->setMaxLength(8);
        box->installEventFilter(this);
    }
    // The time boxes are enabled only while their checkbox is on; the focus-out check skips
    // disabled boxes, while check() reads all three either way.
    const auto follow = [this] {
        m_from->setEnabled(m_window->isChecked());
        m_to->setEnabled(m_window->isChecked());
        m_launch->setEnabled(m_timed->isChecked());
    };
    // Run once so the boxes match the loaded settings before any toggle.
    follow();
    connect(m_window, &QCheckBox::toggled, this, follow);
    connect(m_timed, &QCheckBox::toggled, this, follow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton("&Ok", this);
    m_ok->setToolTip("Salva le Opzioni per l'Aggiornamento e Chiudi la Finestra");
    m_cancel = new QPushButton("&Annulla", this);
    m_cancel->setToolTip("Annulla l'Operazione e chiudi la Finestra");
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // "Accendi Tutti" and "Spegni Tutti" reach only the index and action boxes, not the page lists
    // or the cyclic options.
    connect(m_allOn, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(m_allOff, &QPushButton::clicked, this, [this] { setAll(false); });
    // Ok passes through save(), which closes the dialog only after the settings were stored;
    // Annulla rejects without writing.
    connect(m_ok, &QPushButton::clicked, this, &DownloadOptionsWindow::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

DownloadOptionsWindow::~DownloadOptionsWindow() { --m_state.dataWindowsOpen; }

// Sets the nine index boxes and the five action boxes to the same state.
void DownloadOptionsWindow::setAll(bool on) {
    for (QCheckBox* box : m_index) box->setChecked(on);
    for (QCheckBox* box : {m_import, m_create, m_alarms, m_system, m_delete}) box->setChecked(on);
}

// Every event still goes on to QDialog::eventFilter, so the box receives its focus-out as usual.
bool DownloadOptionsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a time box with a text that is not a time says so and brings the focus back.
    if (event->type() == QEvent::FocusOut && !m_checkingTime) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // Trimmed text is tested, so blanks around a valid time are accepted; disabled boxes never
        // complain.
        if (box && box->isEnabled() && !acquisition::readClockTime(box->text().trimmed())) {
            m_checkingTime = true;
            m_prompter.message(this, Prompter::Icon::Warning, app::appTitle(), kBadTime);
            box->setFocus();
            box->selectAll();
            m_checkingTime = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Tests the minutes first and then "dalle", "alle" and the launch time, stopping at the first
// failure, so only one message is shown.
bool DownloadOptionsWindow::check() {
    const auto refuse = [this](QLineEdit* box, const QString& text) {
        m_prompter.message(this, Prompter::Icon::Warning, app::appTitle(), text);
        box->setFocus();
        box->selectAll();
        return false;
    };
    bool ok = false;
    const int minutes = m_minutes->text().trimmed().toInt(&ok);
    // The range 1 to 32767 fits std::int16_t, so the cast in save() cannot overflow; "0", "40000"
    // or "abc" are refused, " 15 " is accepted.
    if (!ok || minutes < 1 || minutes > std::numeric_limits<std::int16_t>::max())
        return refuse(m_minutes, "Numero di Minuti di intervallo non valido: digitare un numero intero tra 1 e 32767, reinserire ...");
    const struct {
        QLineEdit* box;
        const char* name;
    } times[] = {{m_from, "dalle (hh:mm)"}, {m_to, "alle (hh:mm)"}, {m_launch, "Orario di lancio (hh:mm)"}};
    for (const auto& t : times) {
        if (!acquisition::readClockTime(t.box->text().trimmed()))
            return refuse(t.box, QString(kBadTime) + "\n\nCasella: \"" + t.name + "\"");
    }
    return true;
}

// Starts from a copy of the current settings, so fields this window does not show keep their
// values.
void DownloadOptionsWindow::save() {
    if (!check()) return;
    app::UpdateSettings s = m_state.updateSettings;
    for (std::size_t i = 0; i < 9; ++i) s.dwnldYahoo[i] = flag(m_index[i]);
    s.listaPagineF = selectionText(m_funds);
    s.listaPagineT = selectionText(m_securities);
    s.importa = flag(m_import);
    s.creaTitoli = flag(m_create);
    s.testAllarmi = flag(m_alarms);
    s.cancellaTXT = flag(m_delete);
    s.sell1 = m_system->isChecked() ? "1" : "0";
    // No parse check needed here: check() has already proved the text is an integer from 1 to
    // 32767.
    s.minutiIntAgg = static_cast<std::int16_t>(m_minutes->text().trimmed().toInt());
    acquisition::CyclicSettings c;
    c.limitWindow = m_window->isChecked();
    c.windowFrom = m_from->text().trimmed();
    c.windowTo = m_to->text().trimmed();
    c.weekdaysOnly = m_weekdays->isChecked();
    c.atStartup = m_startup->isChecked();
    c.funds = m_timedFunds->isChecked();
    c.timedLaunch = m_timed->isChecked();
    c.launchAt = m_launch->text().trimmed();
    s.buy1 = acquisition::buy1Text(c);
    // Without an archive the settings change only in memory; a failed write shows the error, keeps
    // the dialog open and leaves AppState unchanged.
    if (m_state.systemDb) {
        auto saved = store::writeUpdateSettings(*m_state.systemDb, s);
        if (!saved) {
            m_prompter.error(this, app::appTitle(), saved.error());
            return;
        }
    }
    // AppState is updated only after the write succeeded, so memory and archive agree.
    m_state.updateSettings = s;
    accept();
}

}  // namespace kalviren::gui
