/*
 * Builds the archive window, which shows one security record at a time from a list read out of the
 * data database, and the command object that opens that window. The constructor lays out the text
 * fields, the two combo boxes, the read-only date boxes, the record navigator and the command
 * column, then reads the list and shows row 0. A row is shown through reloadList, showRow and
 * fillFields; m_filling keeps the signals from fillFields out of m_edited, so m_edited holds only
 * what the user changed. Commands that move away first call leaveRecord, which saves through
 * saveRecord, and they stop when it fails; saveRecord re-reads the list and finds the row again by
 * its rn.
 */
#include "store/securitieswindow.h"
#include "base/dates.h"

#include "acquisition/metastockcommands.h"

#include "app/commandtip.h"
#include "app/mainwindow.h"
#include "base/texthelpers.h"
#include "store/parameterswindow.h"
#include "store/securities.h"
#include "store/securitypicker.h"
#include "store/tickerdialog.h"
#include "widgets/recordnavigator.h"
#include "widgets/confirm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Asked through ConfirmNo before onDelete removes the shown security; the delete goes ahead only
// when that call returns true.
const QString kDeleteQuestion =
    QStringLiteral("Il Titolo corrente sta per essere eliminato con tutta la sua Serie Storica. Continuare ?");
// onNew selects this kind with findText and puts the group below into the editable Paniere text.
const QString kNewTipo = QStringLiteral("TITOLO");
const QString kNewPaniere = QStringLiteral("S&P/MIB");

// The text fields of the window: Titoli field, label, most characters.
struct TextField {
    const char* field;
    const char* label;
    // Passed to QLineEdit::setMaxLength, so typing stops at this many characters.
    int maxLength;
};

// The six code fields, laid out in this order below Commento. The constructor finds Ticker1 and
// Ticker3 by field name to place their Assegna Ticker buttons, so renaming those entries leaves
// the buttons out of the grid.
constexpr TextField kTickerFields[] = {
    {"Ticker1", "Ticker 1   (Formato Metastock):", 255},
    {"Ticker2", "Ticker 2   (Libero):", 255},
    {"Ticker3", "Ticker 3   (Yahoo Finanza Italia):", 255},
    {"Ticker4", "Ticker 4   (Dorvel Fondi / TS ed Omega Supercharts):", 255},
    {"Ticker5", "Ticker 5   (DownloadQuotes ASCII / dbStocks ASCII):", 255},
    {"Ticker6", "Ticker 6   (BorsaGratis / Metastock ASCII generico):", 255},
};

// Auto-default is turned off so that Enter in a text field never presses a command button;
// button() looks a button up by the object name set here.
QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}


// A stored text as the window shows it: a lone blank (the stored form of an empty text) is empty.
QString shown(const QString& stored) { return stored.trimmed(); }

}  // namespace

// The fixed choices of the editable Paniere box. The box also accepts typed text that is not in
// this list, and saves it as the group.
const QStringList& SecuritiesWindow::groupList() {
    static const QStringList groups = {
        "S&P/MIB",
        "Midex",
        "Mibtel",
        "TECHSTAR",
        "ALL STARS",
        "STAR",
        "MTA",
        "MTAX",
        "Blue Chip",
        "Listino Ufficiale",
        "Ristretto",
        "Altri Titoli",
        "Warrants",
        "Covered Warrants",
        "Indici",
        "Indici Internazionali",
        "Indici Italiani",
        "Convertibili",
        "Commodities",
        "Bonds",
        "Valute",
        "ETF",
        "Fondi",
        "Azionario Italia",
        "Azionario Pacifico",
        "Azionario Area Euro",
        "Azionario Paesi Emergenti",
        "Azionario Europa",
        "Azionario Internazionale",
        "Azionario America",
        "Azionario Altre Specializzazioni",
        "Azionario Internazionale Nuove Tecnologie",
        "Bilanciato Azionario",
        "Bilanciato",
        "Bilanciato Obbligazionario",
        "Flessibile",
        "Obbligazionario Misto",
        "Obbligazionario Area Euro a B. T.",
        "Obbligazionario Area Euro a M. L. T.",
        "Obbligazionario Area Europa",
        "Obbligazionario Area Dollaro",
        "Obbligazionario Area Yen",
        "Obbligazionario Paesi Emergenti",
        "Obbligazionario Internazionale",
        "Obbligazionario Altre Specializzazioni",
        "Liquidità Area Euro",
        "Sicav",
        "Assicurativi",
        "New York NASDAQ 100",
        "New York NASDAQ Composite",
        "New York DJ Industrial",
        "New York S&P 500",
        "Londra FTSE 100",
        "Francoforte DAX 30",
        "Parigi CAC 40",
        "Eurostoxx 50",
    };
    // A function-local static, built on the first call and shared by every window.
    return groups;
}

// The kinds that the Tipo box always holds at indexes 0 to 3. fillFields and onNew trim the box
// back to this size, so any item beyond it is the extra entry for an unlisted kind.
const QStringList& SecuritiesWindow::typeList() {
    static const QStringList types = {"TITOLO", "INDICE", "FONDO", "VALUTA"};
    return types;
}

SecuritiesWindow::SecuritiesWindow(MainWindow& main, app::AppState& state, store::SecurityParams& current,
                                   Prompter& prompter, UrlOpener openUrl, QWidget* parent)
    : QWidget(parent),
      m_main(main),
      m_state(state),
      m_current(current),
      m_prompter(prompter),
      m_openUrl(std::move(openUrl)),
      m_guard(state) {
    setObjectName("frmTitoli");
    setWindowTitle("Archivio Titoli ...");

    // The left column takes all the spare width (stretch 1); the command buttons stand in a column
    // on the right.
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);

    auto* fields = new QGridLayout;
    left->addLayout(fields);
    int row = 0;
    // Each text field is stored in m_fields under its field name, the key that field(),
    // fillFields, typedRecord and markEdited use. Its textChanged marks that name as edited,
    // except while fillFields is writing. row then advances, so the next widget goes on the line
    // below.
    auto addText = [&](const char* field, const QString& label, int maxLength) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field);
        edit->setMaxLength(maxLength);
        const std::string key(field);
        connect(edit, &QLineEdit::textChanged, this, [this, key] { markEdited(key); });
        m_fields[key] = edit;
        fields->addWidget(new QLabel(label, this), row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
        return edit;
    };
    addText("Nome", "Nome:", 60);

    m_paniere = new QComboBox(this);
    m_paniere->setObjectName("Paniere");
    m_paniere->setEditable(true);
    // With NoInsert, a typed group stays as the box text and is saved from currentText, but it is
    // never added to the drop-down list.
    m_paniere->setInsertPolicy(QComboBox::NoInsert);
    m_paniere->addItems(groupList());
    m_paniere->lineEdit()->setMaxLength(255);
    // currentTextChanged fires both when a listed group is picked and on each typed character, so
    // either way marks Paniere as edited.
    connect(m_paniere, &QComboBox::currentTextChanged, this, [this] { markEdited("Paniere"); });
    fields->addWidget(new QLabel("Paniere:", this), row, 0);
    fields->addWidget(m_paniere, row++, 1);

    m_tipo = new QComboBox(this);
    m_tipo->setObjectName("Tipo");
    m_tipo->addItems(typeList());
    // Not editable, so only a change of index marks Tipo as edited.
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] { markEdited("Tipo"); });
    fields->addWidget(new QLabel("Tipo:", this), row, 0);
    fields->addWidget(m_tipo, row++, 1, Qt::AlignLeft);

    addText("Commento", "Commento:", 60);

    // Both buttons are made before the loop so that each can go into column 2 on the line of its
    // own field.
    auto* assign1 = makeButton("Assegna Ticker", "assegnaTicker1", this);
    auto* assign3 = makeButton("Assegna Ticker", "assegnaTicker3", this);
    for (const TextField& t : kTickerFields) {
        addText(t.field, t.label, t.maxLength);
        // addText has already advanced row, so row - 1 is the line just added.
        if (std::string_view(t.field) == "Ticker1") fields->addWidget(assign1, row - 1, 2);
        if (std::string_view(t.field) == "Ticker3") fields->addWidget(assign3, row - 1, 2);
    }
    auto* note = new QLabel("Attenzione: ogni codice Ticker deve essere unico nel proprio campo; due Titoli diversi "
                            "non devono avere lo stesso codice nello stesso Ticker.",
                            this);
    note->setObjectName("notaTicker");
    note->setWordWrap(true);
    fields->addWidget(note, row++, 0, 1, 3);

    // The date boxes are read-only and cannot take focus; only showRow fills them, from
    // readValueDates. They are left out of m_fields, so no edit is ever recorded for them. Their
    // width is that of a fixed sample text plus 16 pixels.
    auto addDate = [&](const char* name, const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setMaximumWidth(fontMetrics().horizontalAdvance("00/00/00000") + 16);
        fields->addWidget(new QLabel(label, this), row, 0);
        fields->addWidget(edit, row++, 1, Qt::AlignLeft);
        return edit;
    };
    m_firstDate = addDate("dataPrimoValore", "Data primo valore:");
    m_lastDate = addDate("dataUltimoValore", "Data ultimo valore:");

    auto* yahooRow = new QHBoxLayout;
    yahooRow->addWidget(new QLabel("Apri la pagina del Titolo corrente su Yahoo Finanza Italia:", this));
    auto* yahoo = makeButton("Yahoo! Finanza", "paginaYahoo", this);
    yahoo->setIcon(style()->standardIcon(QStyle::SP_DirLinkIcon));
    yahooRow->addWidget(yahoo);
    yahooRow->addStretch(1);
    left->addLayout(yahooRow);
    left->addStretch(1);

    // The record navigator.
    QFrame* navigator = buildRecordNavigator(this, m_nav, m_counter, [this](int which) { moveBy(which); });
    // buildRecordNavigator has filled m_nav and m_counter, which showCounter updates; each click
    // passes the button's index to moveBy.
    left->addWidget(navigator);

    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    auto* create = makeButton("&Nuovo", "nuovo", this);
    auto* save = makeButton("&Salva Dati", "salvaDati", this);
    auto* remove = makeButton("&Elimina", "elimina", this);
    auto* find = makeButton("Cerca &Titolo", "cercaTitolo", this);
    m_grid = makeButton("in &Griglia", "inGriglia", this);
    // Stays disabled until setGridHook gives it a hook.
    m_grid->setEnabled(false);
    auto* parameters = makeButton("&Parametri del Titolo ...", "parametri", this);
    auto* notes = makeButton("Note sul Trading ...", "noteTrading", this);
    auto* close = makeButton("&Chiudi", "chiudi", this);
    for (QPushButton* b : {create, save, remove, find, m_grid}) right->addWidget(b);
    right->addSpacing(12);
    right->addWidget(parameters);
    right->addWidget(notes);
    right->addStretch(1);
    right->addWidget(close);

    connect(create, &QPushButton::clicked, this, &SecuritiesWindow::onNew);
    connect(save, &QPushButton::clicked, this, &SecuritiesWindow::onSave);
    connect(remove, &QPushButton::clicked, this, &SecuritiesWindow::onDelete);
    connect(find, &QPushButton::clicked, this, &SecuritiesWindow::onFind);
    connect(m_grid, &QPushButton::clicked, this, &SecuritiesWindow::onGrid);
    connect(parameters, &QPushButton::clicked, this, &SecuritiesWindow::onParameters);
    connect(notes, &QPushButton::clicked, this, &SecuritiesWindow::onNotes);
    connect(yahoo, &QPushButton::clicked, this, &SecuritiesWindow::onYahoo);
    connect(assign3, &QPushButton::clicked, this, &SecuritiesWindow::onAssignTicker3);
    connect(assign1, &QPushButton::clicked, this, &SecuritiesWindow::onAssignTicker1);
    // Inside the MDI area the window's parent is a QMdiSubWindow, so the frame is closed rather
    // than only the inner widget.
    connect(close, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            sub->close();
        } else {
            QWidget::close();
        }
    });

    // The picker in mode 14 brings this window to the chosen security.
    m_main.picker().registerTarget(
        kPickArchivePosition, [this](const PickedSecurity& s) { positionOn(s.rn); }, this);

    // The list is read before a row is shown. With an empty archive, showRow falls through to
    // showEmpty, which disables the fields.
    reloadList();
    showRow(0);
}

SecuritiesWindow::~SecuritiesWindow() = default;

// An empty hook disables the button again.
void SecuritiesWindow::setGridHook(GridHook hook) {
    m_gridHook = std::move(hook);
    m_grid->setEnabled(static_cast<bool>(m_gridHook));
}

// Returns nullptr for a name that is not a text field, for example "Paniere", which is a combo
// box.
QLineEdit* SecuritiesWindow::field(const QString& name) const {
    const auto it = m_fields.find(name.toStdString());
    return it == m_fields.end() ? nullptr : it->second;
}

// Looks the button up by the object name given in makeButton; returns nullptr when there is no
// such button.
QPushButton* SecuritiesWindow::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Reads the rn from the list entry at m_index, not from m_record.
std::int32_t SecuritiesWindow::currentRN() const {
    if (m_newRow || m_index < 0 || m_index >= count()) return 0;
    return m_list[static_cast<std::size_t>(m_index)].rn;
}

// On failure the error is reported and m_index is left as it was; showRow clamps it against
// whatever list is current.
void SecuritiesWindow::reloadList() {
    auto list = store::listSecurities(*m_state.dataDb);
    if (!list) {
        m_prompter.error(this, m_state.appTitle, list.error());
        return;  // the list as it was
    }
    m_list = std::move(*list);
}

// A linear search of the list by rn; returns -1 when rn is absent.
int SecuritiesWindow::indexOf(std::int32_t rn) const {
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].rn == rn) return static_cast<int>(i);
    return -1;
}

void SecuritiesWindow::showRow(int index) {
    // Showing any row ends a new row and drops the edit marks, so callers must already have run
    // leaveRecord.
    m_newRow = false;
    m_edited.clear();
    if (m_list.empty()) {
        showEmpty();
        return;
    }
    // Out-of-range indexes are pulled into the list: with 5 rows, 7 becomes 4 and -1 becomes 0.
    m_index = std::clamp(index, 0, count() - 1);
    const std::int32_t rn = m_list[static_cast<std::size_t>(m_index)].rn;
    auto record = store::readSecurityRecord(*m_state.dataDb, rn);
    // If rn is still listed after the reload, the failed read was not a deletion, so it is
    // reported and no row is shown.
    if (!record) {
        // Deleted elsewhere since the list was read: read the list again and show that position.
        reloadList();
        if (indexOf(rn) >= 0) {
            m_prompter.error(this, m_state.appTitle, record.error());
            showEmpty();
            return;
        }
        if (m_list.empty()) {
            showEmpty();
            return;
        }
        // The same position, clamped to the shorter list. Index 2 whose row vanished now shows the
        // row that followed it; index 4, the last of 5, becomes 3, the new last.
        m_index = std::clamp(m_index, 0, count() - 1);
        record = store::readSecurityRecord(*m_state.dataDb, m_list[static_cast<std::size_t>(m_index)].rn);
        if (!record) {
            m_prompter.error(this, m_state.appTitle, record.error());
            showEmpty();
            return;
        }
    }
    // typedRecord starts from this copy, so record fields that the window does not show are
    // written back as they were read.
    m_record = *record;
    fillFields(m_record);
    auto dates = store::readValueDates(*m_state.dataDb, m_record.rn);
    // When the dates cannot be read, both boxes are left blank and no message is shown.
    m_firstDate->setText(dates ? base::dateText(dates->first) : QString());
    m_lastDate->setText(dates ? base::dateText(dates->last) : QString());
    // The app state is told which security is current; showEmpty and onNew send 0 instead.
    m_state.securityChanged(m_record.rn);
    showCounter();
}

// Shows no record: position() becomes 0, and showCounter disables the fields.
void SecuritiesWindow::showEmpty() {
    m_index = -1;
    m_record = store::SecurityRecord{};
    fillFields(m_record);
    m_firstDate->clear();
    m_lastDate->clear();
    m_state.securityChanged(0);
    showCounter();
}

// m_filling stops the textChanged and index signals caused here from marking fields as edited;
// m_edited is cleared again at the end for safety.
void SecuritiesWindow::fillFields(const store::SecurityRecord& record) {
    m_filling = true;
    m_fields["Nome"]->setText(shown(record.nome));
    m_fields["Commento"]->setText(shown(record.commento));
    for (int n = 1; n <= 6; ++n) m_fields["Ticker" + std::to_string(n)]->setText(shown(record.ticker(n)));
    m_paniere->setEditText(shown(record.paniere));

    // A kind outside the list is shown as it stands, as an extra entry while the row is shown.
    while (m_tipo->count() > typeList().size()) m_tipo->removeItem(m_tipo->count() - 1);
    const QString tipo = shown(record.tipo);
    // MatchFixedString compares without regard to case, so a stored "indice" selects the listed
    // INDICE.
    int at = m_tipo->findText(tipo, Qt::MatchFixedString);
    // An empty kind adds nothing, so at stays -1 and the box shows no selection. An unlisted kind,
    // for example a stored "OPZIONE", is added at index 4 and selected.
    if (at < 0 && !tipo.isEmpty()) {
        m_tipo->addItem(tipo);
        at = m_tipo->count() - 1;
    }
    m_tipo->setCurrentIndex(at);
    m_edited.clear();
    m_filling = false;
}

void SecuritiesWindow::showCounter() {
    // With 10 rows, a new row reads "Record: 11 di 11". With an empty archive, position() is 0, so
    // the label reads "Record: 0 di 0".
    const int total = count() + (m_newRow ? 1 : 0);
    const int at = m_newRow ? total : position();
    m_counter->setText("Record: " + QString::number(at) + " di " + QString::number(total));
    // The navigation buttons depend only on the list being non-empty, so they stay enabled on a
    // new row.
    for (QToolButton* b : m_nav) b->setEnabled(!m_list.empty());
    const bool onRecord = m_newRow || m_index >= 0;
    // The fields are editable only while a stored or new record is shown.
    for (auto& [name, edit] : m_fields) edit->setEnabled(onRecord);
    m_paniere->setEnabled(onRecord);
    m_tipo->setEnabled(onRecord);
}

void SecuritiesWindow::markEdited(const std::string& field) {
    if (!m_filling) m_edited.insert(field);
}

// Starting from m_record keeps the rn and every field that the window does not show.
store::SecurityRecord SecuritiesWindow::typedRecord() const {
    // Names, comment, codes and kind are stored trimmed, an empty text as a single blank; the
    // group too, so that a stray blank never makes a second group of the same name.
    store::SecurityRecord r = m_record;
    r.nome = base::DbText(m_fields.at("Nome")->text());
    r.commento = base::DbText(m_fields.at("Commento")->text());
    for (int n = 1; n <= 6; ++n) r.ticker(n) = base::DbText(m_fields.at("Ticker" + std::to_string(n))->text());
    r.tipo = base::DbText(m_tipo->currentText());
    r.paniere = base::DbText(m_paniere->currentText());
    return r;
}

// A new row is created whole. A stored row has only the fields named in m_edited written. After
// either, the list is read again and the row is found by its rn.
bool SecuritiesWindow::saveRecord() {
    std::int32_t rn = 0;
    if (m_newRow) {
        auto created = store::CreateSecurityRecord(*m_state.dataDb, typedRecord());
        if (!created) {
            m_prompter.error(this, m_state.appTitle, created.error());
            return false;
        }
        rn = *created;
    } else {
        // No row is shown, so there is nothing to save and this counts as success.
        if (m_index < 0) return true;
        rn = m_record.rn;
        auto written = store::writeSecurityFields(*m_state.dataDb, rn, typedRecord(), m_edited);
        if (!written) {
            m_prompter.error(this, m_state.appTitle, written.error());
            return false;
        }
    }
    // The saved row stays current, wherever the archive order now puts it.
    m_newRow = false;
    m_edited.clear();
    reloadList();
    // If the saved rn is missing from the re-read list, for example because the reload failed
    // after a create, indexOf returns -1 and max falls back to row 0.
    showRow(std::max(indexOf(rn), 0));
    return true;
}

bool SecuritiesWindow::leaveRecord() {
    if (m_newRow) {
        // Trimmed, so a name made only of blanks counts as no name.
        if (m_fields.at("Nome")->text().trimmed().isEmpty()) {
            // Nothing typed that names it: the new row is dropped and the row shown before returns.
            showRow(m_indexBeforeNew < 0 ? count() - 1 : m_indexBeforeNew);
            return true;
        }
        return saveRecord();
    }
    // A row left without edits is never written.
    if (m_edited.empty()) return true;
    return saveRecord();
}

// which is 0 for first, 1 for previous, 2 for next, and any other value for last.
void SecuritiesWindow::moveBy(int which) {
    // A new row stands after the last one; dropped unnamed, the move starts from there.
    const bool droppingNew = m_newRow && m_fields.at("Nome")->text().trimmed().isEmpty();
    if (!leaveRecord()) return;
    const int last = count() - 1;
    // With 5 rows and an unnamed new row being dropped, from is 5: Previous gives 4, the last row,
    // and Next gives 6, which is clamped to 4. After a save, m_index is already the row's place in
    // the re-read list.
    const int from = droppingNew ? count() : m_index;  // a saved row: where the archive order now puts it
    int to = last;
    switch (which) {
    case 0: to = 0; break;
    case 1: to = from - 1; break;
    case 2: to = from + 1; break;
    default: break;
    }
    // max(last, 0) keeps the bound at 0 for an empty list, where showRow then shows nothing.
    showRow(std::clamp(to, 0, std::max(last, 0)));
}

// If the shown row fails to save, the user stays on it and no new row starts.
void SecuritiesWindow::onNew() {
    if (!leaveRecord()) return;
    // Remembered so that a new row dropped unnamed returns to this position.
    m_indexBeforeNew = m_index;
    m_newRow = true;
    m_record = store::SecurityRecord{};
    // The clears and defaults below are not user edits; the m_filling guard keeps them out of
    // m_edited.
    m_filling = true;
    for (auto& [name, edit] : m_fields) edit->clear();
    m_paniere->setEditText(kNewPaniere);
    while (m_tipo->count() > typeList().size()) m_tipo->removeItem(m_tipo->count() - 1);
    m_tipo->setCurrentIndex(m_tipo->findText(kNewTipo));
    m_filling = false;
    m_edited.clear();
    m_firstDate->clear();
    m_lastDate->clear();
    // No stored security is current while a new row is shown.
    m_state.securityChanged(0);
    showCounter();
    m_fields["Nome"]->setFocus(Qt::OtherFocusReason);
}

// With no row shown, this does nothing.
void SecuritiesWindow::onSave() {
    if (!m_newRow && m_index < 0) return;
    // Unloading makes the picker rebuild its lists from the archive the next time it is shown.
    if (saveRecord()) unloadPicker();  // names, groups and kinds may have changed
}

void SecuritiesWindow::onDelete() {
    if (m_newRow) {
        // Never stored: dropping it is all there is to delete.
        m_newRow = false;
        // showRow also clears m_newRow; the position before Nuovo comes back.
        showRow(m_indexBeforeNew < 0 ? count() - 1 : m_indexBeforeNew);
        return;
    }
    if (m_index < 0) return;
    if (!ConfirmNo(m_prompter, this, kDeleteQuestion)) return;
    // Taken before the reload, so the row that followed the deleted one moves into this position.
    const int at = m_index;
    auto deleted = store::DeleteSecurityRows(*m_state.dataDb, m_record.rn);
    if (!deleted) {
        m_prompter.error(this, m_state.appTitle, deleted.error());
        return;
    }
    // The picker may still list the deleted security, so it is unloaded.
    unloadPicker();
    reloadList();
    // Deleting row 2 of 5 shows the old row 3 at index 2; deleting index 4 of 5 is clamped to 3.
    showRow(at);  // the next row, or the last when the deleted one was the last
}

// Opens the picker modally in mode 14. A choice runs the target registered in the constructor,
// which calls positionOn.
void SecuritiesWindow::onFind() {
    m_main.picker().pick(kPickArchivePosition, this);
}

void SecuritiesWindow::positionOn(std::int32_t rn) {
    leaveRecord();  // a failure has been shown; the archive is read again all the same
    // Read after leaveRecord, which may have moved m_index when saveRecord re-sorted the list.
    const int at = m_index;
    reloadList();
    const int found = indexOf(rn);
    showRow(found >= 0 ? found : at);
}

// Saves edits, re-reads the archive and stays on the shown security, or on its old position.
void SecuritiesWindow::refresh() { positionOn(currentRN()); }

// The hook runs only after the shown row is saved, so it sees the stored data.
void SecuritiesWindow::onGrid() {
    if (!m_gridHook) return;
    if (!leaveRecord()) return;
    m_gridHook(*this);
}

// Uses the typed Ticker3 text, so a code not yet saved still opens its page.
void SecuritiesWindow::onYahoo() {
    const QString code = m_fields.at("Ticker3")->text().trimmed();
    if (code.isEmpty()) {
        m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                           "Il Titolo corrente non ha un codice nel campo Ticker 3 (Yahoo Finanza Italia).");
        return;
    }
    const QUrl url = store::yahooQuotePageUrl(code);
    // A missing opener and an opener that returns false both give the same warning, which shows
    // the URL.
    if (!m_openUrl || !m_openUrl(url)) {
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                           "Impossibile aprire la pagina " + url.toString() + " .");
    }
}

// Does nothing without a shown or new row, or when the main window's tipper check fails.
void SecuritiesWindow::onAssignTicker1() {
    if (!m_newRow && m_index < 0) return;
    if (!m_main.tipper().check(3, "04.01.03.00", this)) return;
    // The symbol of a security chosen in a MetaStock folder.
    if (auto symbol = assignMetaStockTicker(this, m_state, m_prompter)) m_fields.at("Ticker1")->setText(*symbol);
}

void SecuritiesWindow::onAssignTicker3() {
    if (!m_newRow && m_index < 0) return;
    if (!m_main.tipper().check(3, "04.01.04.00", this)) return;
    // Made once as a child of this window and reused. The chosen code is written into Ticker3,
    // which marks it as edited.
    if (!m_tickerDialog) {
        m_tickerDialog = new TickerDialog(m_state.programDir, this);
        connect(m_tickerDialog, &TickerDialog::tickerChosen, this,
                [this](const QString& code) { m_fields.at("Ticker3")->setText(code); });
    }
    m_tickerDialog->prepare();
    // QDialog::open is window-modal and returns at once; the code arrives later through
    // tickerChosen.
    m_tickerDialog->open();
}

void SecuritiesWindow::onParameters() {
    // A new row without a name is no security yet: there is nothing to set.
    if (m_newRow && m_fields.at("Nome")->text().trimmed().isEmpty()) return;
    if (!m_main.tipper().check(2, "04.01.01.00", this)) return;
    if (!leaveRecord()) return;  // the parameters window works on the stored row
    const std::int32_t rn = currentRN();
    // 0 here means no stored row is shown, for example with an empty archive.
    if (rn == 0) return;
    // Only one parameters window is kept open at a time; a previous one is closed first.
    if (m_parameters) m_parameters->close();
    m_state.securityChanged(rn);
    auto* window = new ParametersWindow(m_state, m_current, m_prompter, m_main.tipper(),
                                        [this] { unloadPicker(); }, this);
    // A window that failed to load is deleted at once, and m_parameters never holds it.
    if (!window->isLoaded()) {
        delete window;
        return;
    }
    window->setCalendar(&m_main.calendar());
    // When it deletes itself on close, the QPointer m_parameters reads null, so closeEvent skips
    // it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_parameters = window;
    window->open();
}

void SecuritiesWindow::onNotes() {
    // A new row without a name is no security yet: it has no notes.
    if (m_newRow && m_fields.at("Nome")->text().trimmed().isEmpty()) return;
    if (!m_main.tipper().check(2, "04.01.02.00", this)) return;
    if (!leaveRecord()) return;  // the notes window works on the stored row
    const std::int32_t rn = currentRN();
    if (rn == 0) return;
    // The dialog lives on the stack for the runner call only, so the runner must finish with it
    // before returning.
    TradingNotesDialog dialog(*m_state.dataDb, rn, m_prompter, m_state.appTitle, this);
    m_runNotes(dialog);
}

// The close is accepted even when the save fails; the error has already been shown.
void SecuritiesWindow::closeEvent(QCloseEvent* event) {
    leaveRecord();  // a failure has been shown; the window closes all the same
    if (m_parameters) m_parameters->close();
    // Unloaded so the picker does not keep lists that edits made here may have outdated.
    unloadPicker();
    event->accept();
}

// Unloads only a loaded picker, so calling this twice is harmless.
void SecuritiesWindow::unloadPicker() {
    SecurityPicker& picker = m_main.picker();
    if (picker.isLoaded()) picker.unload();
}


// ---- The main window's command -------------------------------------------------------------------

SecuritiesCommands::SecuritiesCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter), m_openUrl(desktopUrlOpener()) {}

// Keeps a single archive window. m_window is a QPointer, so once that window object is destroyed,
// the next call builds a new one.
void SecuritiesCommands::openArchive() {
    if (m_window) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_window->parentWidget())) {
            // A minimized frame is restored before it is activated.
            if (sub->isMinimized()) sub->showNormal();
            m_main.childArea()->setActiveSubWindow(sub);
        }
        return;
    }
    // The window edits the app state's securityParams and opens URLs through the opener held here,
    // so setUrlOpener affects only windows built afterwards.
    auto* window = new SecuritiesWindow(m_main, m_state, m_state.securityParams, m_prompter, m_openUrl);
    if (m_gridHook) window->setGridHook(m_gridHook);
    m_window = window;
    m_main.addChildWindow(window);
}

// Stores the hook for later windows and applies it to the open window, if any.
void SecuritiesCommands::setGridHook(SecuritiesWindow::GridHook hook) {
    m_gridHook = std::move(hook);
    if (m_window) m_window->setGridHook(m_gridHook);
}

// The commands object is parented to the main window, which deletes it; the handler captures its
// raw pointer.
SecuritiesCommands& registerSecuritiesCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    auto* commands = new SecuritiesCommands(main, state, prompter);
    main.setCommandHandler("archivioTitoli", [commands] { commands->openArchive(); });
    return *commands;
}

}  // namespace kalviren::gui
