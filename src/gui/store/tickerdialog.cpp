/*
 * Shows the lines of one of two ticker files from the program folder, picked by two radio buttons,
 * and lets the user search them and choose one. Neither option is checked when the dialog is
 * built, so the list stays empty until prepare() checks one. Checking an option loads its file
 * through loadList, which also resets the search position. onFind and onFindNext move the current
 * row. The Select button, a double-click or Return on the list all go through choose, which hides
 * the dialog and then emits the code taken from the current line.
 */
#include "store/tickerdialog.h"

#include "base/textfile.h"
#include "store/parametermodels.h"
#include "widgets/fixedfont.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// All four push buttons of the dialog are made here, so none of them becomes the default button
// when it gets focus.
QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);  // Enter belongs to the list and the search box
    return b;
}

}  // namespace

TickerDialog::TickerDialog(const QString& programDir, QWidget* parent) : QDialog(parent), m_programDir(programDir) {
    setObjectName("frmSelezionaTicker");
    setWindowTitle("Selezione del Titolo per l'assegnazione del Ticker ...");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* options = new QHBoxLayout;
    m_securities = new QRadioButton("Titoli e Indici  (TickerYT.cfg)", this);
    m_funds = new QRadioButton("Fondi  (TickerYF.cfg)", this);
    options->addWidget(m_securities);
    options->addWidget(m_funds);
    options->addStretch(1);
    layout->addLayout(options);

    m_list = new QListWidget(this);
    m_list->setFont(fixedPitchFont());
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(460, 320);
    // The filter turns Return and Enter on the list into a choice.
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel("Testo da cercare:", this));
    m_search = new QLineEdit(this);
    searchRow->addWidget(m_search, 1);
    m_find = plainButton("&Cerca Testo", this);
    m_findNext = plainButton("&Trova Successivo", this);
    searchRow->addWidget(m_find);
    searchRow->addWidget(m_findNext);
    layout->addLayout(searchRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_select = plainButton("&Seleziona", this);
    m_cancel = plainButton("&Annulla", this);
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // toggled fires for the option turned off as well as for the one turned on, so only the option
    // being turned on loads its file.
    connect(m_securities, &QRadioButton::toggled, this, [this](bool on) {
        if (on) loadList("TickerYT.cfg");
    });
    connect(m_funds, &QRadioButton::toggled, this, [this](bool on) {
        if (on) loadList("TickerYF.cfg");
    });
    connect(m_find, &QPushButton::clicked, this, &TickerDialog::onFind);
    // Return in the search box searches from the first line.
    connect(m_search, &QLineEdit::returnPressed, this, &TickerDialog::onFind);
    connect(m_findNext, &QPushButton::clicked, this, &TickerDialog::onFindNext);
    connect(m_select, &QPushButton::clicked, this, &TickerDialog::choose);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TickerDialog::choose);
    // Cancelling emits no tickerChosen.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// setChecked(true) on an option that is already checked emits no toggled, so that case must load
// directly. Otherwise checking the securities option unchecks funds and loads the file through its
// toggled handler.
void TickerDialog::prepare() {
    m_search->clear();
    if (m_securities->isChecked()) {
        loadList("TickerYT.cfg");  // read again: the file may have changed since the last showing
    } else {
        m_securities->setChecked(true);
    }
}

void TickerDialog::loadList(const QString& fileName) {
    // A list that cannot be read leaves the one shown as it was.
    auto lines = store::readTickerList(base::findFileNoCase(m_programDir, fileName));
    // No data read: m_lines, m_found and the shown rows keep their previous contents.
    if (!lines) return;
    m_lines = *lines;
    // The next Find Next starts after the first line.
    m_found = 0;
    m_list->clear();
    m_list->addItems(m_lines);
    // An empty file leaves no current row, so choose does nothing.
    if (!m_lines.isEmpty()) m_list->setCurrentRow(0);
}

void TickerDialog::onFind() {
    if (m_lines.isEmpty()) return;
    const int at = store::findTickerLine(m_lines, m_search->text(), 0);
    // No match (negative result) falls back to the first line.
    m_found = at < 0 ? 0 : at;
    m_list->setCurrentRow(m_found);
    // Focus moves to the list, so a following Return chooses the line found.
    m_list->setFocus(Qt::OtherFocusReason);
}

void TickerDialog::onFindNext() {
    if (m_lines.isEmpty()) return;
    const int at = store::findTickerLine(m_lines, m_search->text(), m_found + 1);
    if (at >= 0) m_found = at;
    m_list->setCurrentRow(m_found);
    m_list->setFocus(Qt::OtherFocusReason);
}

void TickerDialog::choose() {
    const int row = m_list->currentRow();
    // Guards against an empty list or no current row.
    if (row < 0 || row >= m_lines.size()) return;
    const QString code = store::tickerCodeOfLine(m_lines[row]);
    accept();  // hidden, kept for the next use
    // The signal is emitted after accept(), so receivers run with the dialog already hidden.
    Q_EMIT tickerChosen(code);
}

bool TickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // The key is consumed, so it does not reach the dialog's own handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kalviren::gui
