// The asset-allocation generator window.

#include "portfolio/generatordialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

// Builds the three inputs inside the group box. Age is a free-text line of at most five
// characters, risk is a fixed list from riskPropensityNames, and the horizon is an editable list
// from horizonChoices. The object names let each input be found with findChild.
GeneratorDialog::GeneratorDialog(Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter) {
    setWindowTitle("Generatore di Asset Allocation ...");
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Caratteristiche Investitore/Investimento:", this);
    auto* grid = new QGridLayout(frame);
    m_age = new QLineEdit(frame);
    m_age->setObjectName("eta");
    m_age->setMaxLength(5);
    m_age->setMaximumWidth(70);
    m_risk = new QComboBox(frame);
    m_risk->setObjectName("propensione");
    m_risk->addItems(portfolio::riskPropensityNames());
    m_horizon = new QComboBox(frame);
    m_horizon->setObjectName("orizzonte");
    // Editable, so a horizon that is not in the list can be typed; generate reads currentText, not
    // the index.
    m_horizon->setEditable(true);
    m_horizon->addItems(portfolio::horizonChoices());
    m_horizon->setMaximumWidth(70);
    grid->addWidget(new QLabel(QString::fromUtf8("Età Investitore:"), frame), 0, 0);
    grid->addWidget(m_age, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel("Propensione al Rischio:", frame), 1, 0);
    grid->addWidget(m_risk, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Orizzonte Temporale:", frame), 2, 0);
    auto* years = new QHBoxLayout;
    years->addWidget(m_horizon);
    years->addWidget(new QLabel("anni", frame));
    years->addStretch();
    grid->addLayout(years, 2, 1, 1, 2);
    layout->addWidget(frame);
    m_generate = new QPushButton("&Genera l'Asset Allocation", this);
    m_generate->setObjectName("genera");
    m_generate->setToolTip("Genera un Asset Allocation partendo dai Parametri correnti");
    m_generate->setDefault(true);
    layout->addWidget(m_generate);
    connect(m_generate, &QPushButton::clicked, this, &GeneratorDialog::generate);
    // Called after every widget is in the layout, so the fixed size covers all of them; calling it
    // earlier would fix a smaller window.
    setFixedSize(sizeHint());
}

void GeneratorDialog::generate() {
    // currentIndex is -1 when the combo has no current item; clamping to 0 makes that case read as
    // the first propensity instead of a cast of -1 to the enum.
    const auto risk = static_cast<portfolio::RiskPropensity>(std::max(0, m_risk->currentIndex()));
    auto r = portfolio::generateAllocationFromText(m_age->text(), risk, m_horizon->currentText());
    if (!r) {
        m_prompter.message(this, Prompter::Icon::Warning, portfolio::generatorTitle(),
                           QString::fromStdString(r.error().message));
        // The error's where field picks the box to focus: "Orizzonte" goes to the horizon list,
        // and every other failure goes to the age box.
        if (r.error().where == "Orizzonte") m_horizon->setFocus();
        else m_age->setFocus();
        return;
    }
    // The allocation is kept only on success; accept() then ends exec with Accepted, so the caller
    // reads the result after a successful exec.
    m_result = *r;
    accept();
}

}  // namespace kalviren::gui
