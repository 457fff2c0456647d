/*
 * Builds the modal portfolio chooser: a non-editable list whose entries show each portfolio's name
 * and carry its RN as item data, with "&Apri" wired to accept and "A&nnulla" to reject. chosenRN
 * reads the RN back from the current entry, so the caller acts on the RN rather than the shown
 * name.
 */
#include "portfolio/openportfoliodialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

OpenPortfolioDialog::OpenPortfolioDialog(const std::vector<portfolio::Portafoglio>& portfolios,
                                         std::int32_t activeRN, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmApriPortafoglio");
    setWindowTitle("Apri ed attiva un Portafoglio Titoli ...");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Nome Portafoglio da Aprire:", this));
    m_names = new QComboBox(this);
    m_names->setEditable(false);
    m_names->setMinimumWidth(320);
    for (const portfolio::Portafoglio& p : portfolios) {
        m_names->addItem(p.nome, p.rn);
        // When no entry has activeRN, the combo keeps the first entry added as current.
        if (p.rn == activeRN) m_names->setCurrentIndex(m_names->count() - 1);
    }
    layout->addWidget(m_names);

    auto* buttons = new QHBoxLayout;
    m_open = new QPushButton("&Apri", this);
    m_open->setDefault(true);
    m_cancel = new QPushButton("A&nnulla", this);
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::int32_t OpenPortfolioDialog::chosenRN() const {
    // The index is -1 only when no entry was added, and 0 then stands for no portfolio.
    if (m_names->currentIndex() < 0) return 0;
    // addItem stored rn as a QVariant, so it is read back as a 64-bit integer and narrowed to
    // int32.
    return static_cast<std::int32_t>(m_names->currentData().toLongLong());
}

}  // namespace kalviren::gui
