/*
 * Edits the portfolio archive one record at a time: four identity fields, six fund-class
 * percentages and the derived allocation label, with a navigator and a record counter. The list of
 * portfolios is read into m_list and read again after each save or delete; m_index points into it,
 * and m_newRecord marks a blank record that is not yet in the list. Every move away from a record
 * goes through leaveRecord first, which saves an edited record or drops an unnamed new one: the
 * navigator, Nuovo, Cerca, Rendi Attivo, the list button, closing and positionOn. Changes of the
 * active portfolio go through PortfolioCommands, so that the other windows follow.
 */
#include "portfolio/portfolioswindow.h"

#include "app/mainwindow.h"
#include "portfolio/generatordialog.h"
#include "portfolio/portfoliocommands.h"
#include "widgets/confirm.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kalviren::gui {

namespace {

using portfolio::FundClass;

// Label and tooltip word for each fund-class box. The label also names the box in percentage
// errors, and leaveRecord matches it to focus the failing box.
struct BoxText {
    const char* label;
    const char* category;  // for the tip
};
// In FundClass order.
constexpr BoxText kBoxes[portfolio::kFundClassCount] = {
    {"Fondi Azionari (%):", "Azionari"},
    {"Fondi Bilanciati (%):", "Bilanciati"},
    {"Fondi Flessibili (%):", "Flessibili"},
    {"Fondi Obbligazionari (%):", "Obbligazionari"},
    {"Fondi Liquidità Area Euro (%):", "Liquidità Area Euro"},
    {"Fondi Sicav (%):", "Sicav"},
};

constexpr char kModelFilter[] = "File Modello Asset Allocation (*.maa)";

// The object names let button() find the buttons with findChild.
QPushButton* makeButton(QWidget* parent, const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

PortfoliosWindow::PortfoliosWindow(MainWindow& main, app::AppState& state, Prompter& prompter,
                                   PortfolioCommands& commands, QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter), m_commands(commands), m_guard(state) {
    setObjectName("frmPortafogli");
    setWindowTitle("Archivio Portafogli Titoli ...");

    auto* layout = new QVBoxLayout(this);
    // SetFixedSize keeps the window at its layout's size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Identity.
    auto* identity = new QGroupBox("Dati Anagrafici:", this);
    auto* form = new QFormLayout(identity);
    auto addField = [&](QLineEdit*& edit, const char* label, const char* name, int maxLength) {
        edit = new QLineEdit(identity);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(maxLength);
        edit->setMinimumWidth(360);
        form->addRow(QString::fromUtf8(label), edit);
        // textEdited fires only when the user types, so fill never marks the record as edited
        // through this handler.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (!m_filling) m_edited = true;
        });
    };
    addField(m_nome, "Portafoglio:", "Nome", 30);
    addField(m_gestore, "Gestore:", "Gestore", 50);
    addField(m_tipologia, "Tipologia:", "Tipologia", 60);
    addField(m_commento, "Commento:", "Commento", 60);
    auto* hint = new QLabel("Premere il pulsante Nuovo prima di inserire i dati di un nuovo Portafoglio, poi salvare "
                            "con Aggiorna.",
                            identity);
    hint->setWordWrap(true);
    form->addRow(hint);
    layout->addWidget(identity);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(new QLabel("Modifica la Lista dei Titoli del Portafoglio:", this));
    auto* listButton = makeButton(this, "...", "listaTitoli");
    listRow->addWidget(listButton);
    listRow->addStretch();
    layout->addLayout(listRow);

    // Asset allocation.
    auto* allocation = new QGroupBox("Composizione Asset Allocation Fondi del Portafoglio:", this);
    auto* allocationForm = new QFormLayout(allocation);
    for (int i = 0; i < portfolio::kFundClassCount; ++i) {
        auto* box = new QLineEdit(allocation);
        box->setObjectName(QStringLiteral("perc%1").arg(i));
        box->setToolTip(QStringLiteral("Percentuale di Composizione dei Fondi ") + QString::fromUtf8(kBoxes[i].category));
        box->setMaximumWidth(100);
        allocationForm->addRow(QString::fromUtf8(kBoxes[i].label), box);
        m_perc[static_cast<std::size_t>(i)] = box;
        // Unlike textEdited, textChanged also fires on setText, so fill, the generator and model
        // loading all reach percentEdited, which returns early while m_filling is set.
        connect(box, &QLineEdit::textChanged, this, &PortfoliosWindow::percentEdited);
    }
    m_analisi = new QLabel(allocation);
    m_analisi->setObjectName("Analisi");
    m_analisi->setFrameShape(QFrame::Panel);
    m_analisi->setFrameShadow(QFrame::Sunken);
    m_analisi->setMinimumWidth(140);
    allocationForm->addRow("Tipologia dell'Asset Allocation Fondi Risultante:", m_analisi);
    auto* modelRow = new QHBoxLayout;
    auto* loadModel = makeButton(allocation, "Carica un Asset Allocation da &Modello", "caricaModello");
    auto* saveModel = makeButton(allocation, "&Salva l'Asset corrente su Modello", "salvaModello");
    auto* generator = makeButton(allocation, "Generatore di Asset Allocation ...", "generatore");
    modelRow->addWidget(loadModel);
    modelRow->addWidget(saveModel);
    modelRow->addWidget(generator);
    allocationForm->addRow(modelRow);
    layout->addWidget(allocation);

    // Navigator.
    auto* navRow = new QHBoxLayout;
    const char* arrows[4] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        m_nav[i] = new QToolButton(this);
        m_nav[i]->setText(QString::fromLatin1(arrows[i]));
        // Indexes 0 to 3 select first, previous, next and last in moveBy.
        connect(m_nav[i], &QToolButton::clicked, this, [this, i] { moveBy(i); });
    }
    m_counter = new QLabel(this);
    m_counter->setMinimumWidth(160);
    m_counter->setAlignment(Qt::AlignCenter);
    navRow->addWidget(m_nav[0]);
    navRow->addWidget(m_nav[1]);
    navRow->addWidget(m_counter);
    navRow->addWidget(m_nav[2]);
    navRow->addWidget(m_nav[3]);
    navRow->addStretch();
    layout->addLayout(navRow);

    auto* buttons = new QHBoxLayout;
    auto* nuovo = makeButton(this, "&Nuovo", "nuovo");
    auto* elimina = makeButton(this, "&Elimina", "elimina");
    auto* salva = makeButton(this, "&Salva Dati", "salva");
    auto* cerca = makeButton(this, "&Cerca", "cerca");
    auto* attiva = makeButton(this, "Rendi A&ttivo", "rendiAttivo");
    auto* chiudi = makeButton(this, "&Chiudi", "chiudi");
    for (QPushButton* b : {nuovo, elimina, salva, cerca, attiva, chiudi}) buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(listButton, &QPushButton::clicked, this, &PortfoliosWindow::onList);
    connect(loadModel, &QPushButton::clicked, this, &PortfoliosWindow::onLoadModel);
    connect(saveModel, &QPushButton::clicked, this, &PortfoliosWindow::onSaveModel);
    connect(generator, &QPushButton::clicked, this, &PortfoliosWindow::onGenerator);
    connect(nuovo, &QPushButton::clicked, this, &PortfoliosWindow::onNew);
    connect(elimina, &QPushButton::clicked, this, &PortfoliosWindow::onDelete);
    connect(salva, &QPushButton::clicked, this, &PortfoliosWindow::onSave);
    connect(cerca, &QPushButton::clicked, this, &PortfoliosWindow::onFind);
    connect(attiva, &QPushButton::clicked, this, &PortfoliosWindow::onActivate);
    connect(chiudi, &QPushButton::clicked, this, [this] {
        // Inside the MDI area the sub-window frame is closed; otherwise the widget itself is
        // closed.
        if (auto* sub = parentWidget(); sub && sub->inherits("QMdiSubWindow")) sub->close();
        else close();
    });

    // Starts on the first record, or on a blank one when the archive is empty or could not be
    // read.
    reloadList();
    showRow(0);
}

QLineEdit* PortfoliosWindow::field(const QString& name) const {
    if (name == "Nome") return m_nome;
    if (name == "Gestore") return m_gestore;
    if (name == "Tipologia") return m_tipologia;
    if (name == "Commento") return m_commento;
    return nullptr;
}

QPushButton* PortfoliosWindow::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

std::int32_t PortfoliosWindow::currentRN() const {
    // 0 means no stored record: either a new record or an index outside the list.
    if (m_newRecord || m_index < 0 || m_index >= count()) return 0;
    return m_list[static_cast<std::size_t>(m_index)].rn;
}

void PortfoliosWindow::reloadList() {
    auto rows = portfolio::loadPortfolios(*m_state.dataDb);
    if (!rows) {
        // After a failed read the list is emptied, so the window behaves as it does for an empty
        // archive.
        m_prompter.error(this, app::appTitle(), rows.error(), kDataErrorLead);
        m_list.clear();
        return;
    }
    m_list = std::move(*rows);
}

int PortfoliosWindow::indexOf(std::int32_t rn) const {
    for (int i = 0; i < count(); ++i)
        if (m_list[static_cast<std::size_t>(i)].rn == rn) return i;
    return -1;
}

void PortfoliosWindow::showRow(int index) {
    m_newRecord = false;
    if (m_list.empty()) {
        m_index = -1;
        fill(portfolio::Portafoglio{});
    } else {
        // Out-of-range indexes are clamped. With 5 records, showRow(-1) shows record 0 and
        // showRow(7) shows record 4, so moveBy needs no bounds checks.
        m_index = std::clamp(index, 0, count() - 1);
        fill(m_list[static_cast<std::size_t>(m_index)]);
    }
    showCounter();
}

void PortfoliosWindow::fill(const portfolio::Portafoglio& record) {
    // While m_filling is set, percentEdited neither marks the record nor recomputes the label, so
    // the stored analysis text is shown. m_edited is cleared afterwards.
    m_filling = true;
    m_nome->setText(record.nome);
    m_gestore->setText(record.gestore);
    m_tipologia->setText(record.tipologia);
    m_commento->setText(record.commento);
    for (std::size_t i = 0; i < m_perc.size(); ++i) m_perc[i]->setText(portfolio::percentageText(record.perc[i]));
    m_analisi->setText(record.analisi);
    m_filling = false;
    m_edited = false;
}

void PortfoliosWindow::showCounter() {
    // A new record counts as one past the end: with 3 stored records it shows "Record: 4 di 4".
    const int shown = m_newRecord ? count() + 1 : position();
    const int total = m_newRecord ? count() + 1 : count();
    m_counter->setText(QStringLiteral("Record: %1 di %2").arg(shown).arg(total));
}

Result<portfolio::Portafoglio> PortfoliosWindow::typedRecord() const {
    portfolio::Portafoglio r;
    // rn is 0 for a new record. savePortfolio returns the stored rn, which leaveRecord uses to
    // find the record again.
    r.rn = currentRN();
    r.nome = m_nome->text();
    r.gestore = m_gestore->text();
    r.tipologia = m_tipologia->text();
    r.commento = m_commento->text();
    r.analisi = m_analisi->text();
    for (std::size_t i = 0; i < m_perc.size(); ++i) {
        auto perc = portfolio::percentageFromBox(QString::fromUtf8(kBoxes[i].label), m_perc[i]->text());
        // The first percentage box that does not read stops the read; its error names the box by
        // its label.
        if (!perc) return perc.error();
        r.perc[i] = *perc;
    }
    return r;
}

bool PortfoliosWindow::leaveRecord() {
    m_refused = false;
    // The name is trimmed because onNew fills the fields with a single space.
    if (m_newRecord && m_nome->text().trimmed().isEmpty()) {
        showRow(m_indexBeforeNew);  // a new record without a name is dropped
        return true;
    }
    // A stored record that was not edited, or no record at all, is left without a save.
    if (!m_newRecord && (!m_edited || m_index < 0)) return true;
    auto typed = typedRecord();
    if (!typed) {
        // A box that does not read: nothing is saved and the record stays shown as typed.
        m_refused = true;
        m_prompter.error(this, app::appTitle(), typed.error());
        for (std::size_t i = 0; i < m_perc.size(); ++i)
            if (QString::fromUtf8(kBoxes[i].label).startsWith(QString::fromStdString(typed.error().where)))
                m_perc[i]->setFocus();
        return false;
    }
    auto saved = portfolio::savePortfolio(*m_state.dataDb, *typed);
    if (!saved) {
        m_prompter.error(this, app::appTitle(), saved.error(), kDataErrorLead);
        // A failed save leaves m_refused false, so closeEvent still lets the window close.
        return false;
    }
    m_edited = false;
    m_newRecord = false;
    reloadList();
    // The record is found again by rn because the position of a new or renamed record in the
    // reloaded list is not known beforehand.
    m_index = indexOf(*saved);
    showRow(m_index);
    // The active portfolio renamed: its status text follows.
    if (*saved == m_state.currentPortfolio.rn) m_commands.activate(*saved);
    return true;
}

void PortfoliosWindow::positionOn(std::int32_t rn) {
    // Called from PortfolioCommands::activeChanged. The current record is left first; an rn not in
    // the list keeps the current index.
    leaveRecord();
    reloadList();
    const int index = indexOf(rn);
    showRow(index < 0 ? m_index : index);
}

void PortfoliosWindow::onGenerator() {
    // When the check fails, the boxes are left unchanged.
    if (!m_main.tipper().check(2, "03.02.02.00", this)) return;
    GeneratorDialog generator(m_prompter, this);
    // m_runGenerator, when set, replaces the modal exec.
    if (m_runGenerator) m_runGenerator(generator);
    else generator.exec();
    const auto& split = generator.result();
    // A generator with no result changes nothing.
    if (!split) return;
    // Equity, bonds and liquidity as generated, balanced and flexible funds at 0; Sicav as it was.
    using portfolio::FundClass;
    const auto put = [this](FundClass c, int value) {
        // Each setText reaches percentEdited, so the risk label is recomputed after every box.
        m_perc[static_cast<std::size_t>(c)]->setText(portfolio::percentageText(static_cast<float>(value)));
    };
    put(FundClass::Azionari, split->equity);
    put(FundClass::Bilanciati, 0);
    put(FundClass::Flessibili, 0);
    put(FundClass::Obbligazionari, split->bonds);
    put(FundClass::Liquidita, split->liquidity);
}

void PortfoliosWindow::percentEdited() {
    if (m_filling) return;
    m_edited = true;
    portfolio::Allocation perc{};
    // Each box is read as a plain number. The label is replaced only when riskClass yields one;
    // otherwise the label keeps its previous text.
    for (std::size_t i = 0; i < m_perc.size(); ++i) perc[i] = portfolio::percentageFromText(m_perc[i]->text());
    if (auto label = portfolio::riskClass(portfolio::allocationScore(perc))) m_analisi->setText(*label);
}

void PortfoliosWindow::moveBy(int which) {
    // A refused or failed save keeps the current record shown.
    if (!leaveRecord()) return;
    switch (which) {
    case 0: showRow(0); break;
    case 1: showRow(m_index - 1); break;
    case 2: showRow(m_index + 1); break;
    default: showRow(count() - 1); break;
    }
}

void PortfoliosWindow::onNew() {
    if (!leaveRecord()) return;
    // Remembered so that Elimina, or an unnamed new record, returns to this record.
    m_indexBeforeNew = m_index;
    portfolio::Portafoglio blank;
    // Single spaces, not empty text; leaveRecord trims them when it checks for a name.
    blank.nome = blank.gestore = blank.tipologia = blank.commento = " ";
    fill(blank);
    // Set after fill, which does not touch m_newRecord, so that showCounter counts the new record
    // one past the end.
    m_newRecord = true;
    showCounter();
    m_nome->setFocus();
}

void PortfoliosWindow::onSave() {
    if (!m_newRecord && m_index < 0) return;
    // Forcing m_edited makes leaveRecord write a stored record even when nothing was typed; a new
    // record is saved in any case.
    if (!m_newRecord) m_edited = true;  // saved even when nothing was typed
    leaveRecord();
}

void PortfoliosWindow::onDelete() {
    // On a new record, Elimina discards it and returns to the record shown before Nuovo.
    if (m_newRecord) {
        showRow(m_indexBeforeNew);
        return;
    }
    const std::int32_t rn = currentRN();
    if (rn == 0) return;
    if (!ConfirmNo(m_prompter, this, "Il Portafoglio corrente sta per essere eliminato, Continuare ?")) return;
    // Read before deletePortfolio, which receives the state and may change the active portfolio.
    const bool wasActive = m_state.currentPortfolio.rn == rn;
    const int index = m_index;
    auto deleted = portfolio::deletePortfolio(m_state, rn);
    if (!deleted) {
        m_prompter.error(this, app::appTitle(), deleted.error(), kDataErrorLead);
        return;
    }
    m_edited = false;
    reloadList();
    // The same index, clamped, shows the record that followed the deleted one, or the new last
    // record.
    showRow(index);
    // activeChanged calls positionOn here; m_edited was cleared above, so no save runs.
    if (wasActive) m_commands.activeChanged();
}

void PortfoliosWindow::onFind() {
    if (!m_main.tipper().check(1, "03.01.00.00", this)) return;
    if (!leaveRecord()) return;
    // openPortfolio may activate or deactivate a portfolio; an activation repositions this window
    // through activeChanged.
    m_commands.openPortfolio();  // an activation moves this window to the chosen portfolio
}

void PortfoliosWindow::onActivate() {
    if (!leaveRecord()) return;
    const std::int32_t rn = currentRN();
    if (rn != 0) m_commands.activate(rn);
}

void PortfoliosWindow::onList() {
    if (!m_main.tipper().check(2, "03.02.01.00", this)) return;
    if (!leaveRecord()) return;
    const std::int32_t rn = currentRN();
    // The list window works on the active portfolio, so the record is activated first; if the
    // activation fails, nothing opens.
    if (rn == 0 || !m_commands.activate(rn)) return;
    m_commands.openList();
}

// The folder is appended with no separator, so programDir must already end with one.
QString PortfoliosWindow::modelFolder() const { return m_state.programDir + "Modelli/"; }

void PortfoliosWindow::onLoadModel() {
    const auto path =
        m_prompter.openFile(this, "Carica un Asset Allocation da un File Modello ...", modelFolder(), kModelFilter);
    if (!path) return;
    auto boxes = portfolio::loadAllocationModel(*path);
    // An unreadable model leaves both the boxes and the title as they were.
    if (!boxes) return;  // an unreadable model changes nothing
    setWindowTitle("Archivio Portafogli Titoli [" + QFileInfo(*path).fileName() + "] ...");
    // Values beyond the six fund classes are ignored; a short model leaves the remaining boxes
    // unchanged.
    for (int i = 0; i < boxes->size() && i < portfolio::kFundClassCount; ++i)
        m_perc[static_cast<std::size_t>(i)]->setText((*boxes)[i]);
}

void PortfoliosWindow::onSaveModel() {
    const auto path = m_prompter.saveFile(this, "Salva l'Asset Allocation corrente su di un Modello ...",
                                          modelFolder(), kModelFilter, {});
    if (!path) return;
    QStringList boxes;
    for (QLineEdit* box : m_perc) boxes << box->text();
    (void)portfolio::saveAllocationModel(*path, boxes);  // a failed write is not reported
}

void PortfoliosWindow::closeEvent(QCloseEvent* event) {
    // A box that does not read keeps the window open, so that what was typed is not lost; an
    // archive that failed has been reported and the window closes all the same.
    if (!leaveRecord() && m_refused) {
        // Ignoring the event keeps the window open with the typed text and the failing box
        // focused.
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace kalviren::gui
