/*
 * Builds the modal condition window and turns its boxes into one condition text. The constructor
 * lays out the field list, three operator/value rows and two "Or"/"And" connectors, then calls
 * fieldChanged so that rows 2 and 3 start enabled or disabled to match the first field. select
 * finds the field through a clamped index into kFieldOrder and refuses an empty first value, or a
 * non-numeric one for a computed column. It then hands operators, values and connectors to
 * desk::conditionText and accepts only when desk::parseScanCondition reads that text back. prefix
 * and delimiter both follow desk::isIdentityField of the current field.
 */
#include "desk/conditiondialog.h"

#include "base/texthelpers.h"

#include <algorithm>
#include <iterator>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

using desk::FilterField;
using desk::FilterOp;

namespace {

// Items are added to the field list from this array, so a field's position here is its combo
// index, and field() maps the index back through the same array.
constexpr FilterField kFieldOrder[] = {FilterField::Tipo,   FilterField::Paniere,    FilterField::Nome,
                                       FilterField::Valore, FilterField::Differenza, FilterField::Diff5,
                                       FilterField::Volume, FilterField::DiffVol,    FilterField::Indicatore};
// Each operator list is filled from this array, and select clamps the chosen index to 0…4, the
// five positions it holds.
constexpr FilterOp kOpOrder[] = {FilterOp::Equal, FilterOp::GreaterOrEqual, FilterOp::LessOrEqual, FilterOp::Greater,
                                 FilterOp::Less};

}  // namespace

ConditionDialog::ConditionDialog(Prompter& prompter, const QString& messageCaption, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_messageCaption(messageCaption) {
    setObjectName("f_segf");
    setWindowTitle(QString::fromUtf8(kConditionCaption));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* instruction = new QLabel(QString::fromUtf8(kConditionInstruction), this);
    instruction->setWordWrap(true);
    layout->addWidget(instruction);

    auto* fieldRow = new QHBoxLayout;
    auto* fieldLabel = new QLabel("Campo da filtrare (Colonna):", this);
    m_field = new QComboBox(this);
    m_field->setObjectName("campo");
    for (const FilterField f : kFieldOrder) m_field->addItem(desk::filterFieldName(f));
    fieldLabel->setBuddy(m_field);
    fieldRow->addWidget(fieldLabel);
    fieldRow->addWidget(m_field);
    fieldRow->addStretch(1);
    layout->addLayout(fieldRow);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(6);
    rows->addWidget(new QLabel("Mod.:", this), 0, 1);
    rows->addWidget(new QLabel("Operatore:", this), 0, 2);
    rows->addWidget(new QLabel("Valore di Riferimento:", this), 0, 3);
    // Row 0 has no connector: the connector shown on row r joins it to the row above and is stored
    // at m_connectors[r - 1], so connectorList(1) is the one on the second row.
    for (int row = 0; row < 3; ++row) {
        const auto r = static_cast<std::size_t>(row);
        m_rowLabels[r] = new QLabel(QString::number(row + 1) + QStringLiteral("."), this);
        rows->addWidget(m_rowLabels[r], row + 1, 0);
        if (row > 0) {
            auto* connector = new QComboBox(this);
            connector->setObjectName(QStringLiteral("mod%1").arg(row + 1));
            connector->addItems({QStringLiteral("Or"), QStringLiteral("And")});
            // Index 1 is "And", so rows join with And unless changed; select reads index 0 as Or.
            connector->setCurrentIndex(1);
            m_connectors[r - 1] = connector;
            rows->addWidget(connector, row + 1, 1);
        }
        m_ops[r] = new QComboBox(this);
        m_ops[r]->setObjectName(QStringLiteral("operatore%1").arg(row + 1));
        for (const FilterOp op : kOpOrder) m_ops[r]->addItem(desk::filterOpText(op));
        rows->addWidget(m_ops[r], row + 1, 2);
        m_values[r] = new QLineEdit(this);
        m_values[r]->setObjectName(QStringLiteral("valore%1").arg(row + 1));
        // About eighteen "M" widths of the current font, so the box grows with the font size.
        m_values[r]->setMinimumWidth(m_values[r]->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 18);
        rows->addWidget(m_values[r], row + 1, 3);
    }
    rows->setColumnStretch(3, 1);
    layout->addLayout(rows);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_select = new QPushButton("&Seleziona", this);
    m_select->setToolTip("Attiva il Filtro e chiudi la Finestra");
    m_select->setDefault(true);
    m_cancel = new QPushButton("&Annulla", this);
    m_cancel->setToolTip("Annulla l'Operazione e chiudi la Finestra");
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { fieldChanged(); });
    connect(m_select, &QPushButton::clicked, this, [this] { select(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_field->setCurrentIndex(0);
    // The first addItem already made index 0 current before the connection existed, so
    // setCurrentIndex(0) emits nothing; this call sets the initial enabled state.
    fieldChanged();
    // Fixed to the size hint once every widget is laid out, so the window cannot be resized.
    setFixedSize(sizeHint());
}

QComboBox* ConditionDialog::connectorList(int row) const {
    // Only rows 1 and 2 carry a connector; row 0, negative or larger rows give nullptr instead of
    // indexing outside m_connectors.
    return row >= 1 && row <= 2 ? m_connectors[static_cast<std::size_t>(row - 1)] : nullptr;
}

FilterField ConditionDialog::field() const {
    // An empty or unselected list reports -1, which the clamp turns into 0, the first field of
    // kFieldOrder.
    const int i = std::clamp(m_field->currentIndex(), 0, static_cast<int>(std::size(kFieldOrder)) - 1);
    return kFieldOrder[i];
}

QString ConditionDialog::prefix() const {
    return desk::isIdentityField(field()) ? QStringLiteral("Titoli.") : QStringLiteral("Valori.");
}

QString ConditionDialog::delimiter() const { return desk::isIdentityField(field()) ? QStringLiteral("'") : QString(); }

// The security's type, group and name take up to three alternatives; a computed column takes one.
void ConditionDialog::fieldChanged() {
    // Row 0 always stays enabled. Disabled rows keep whatever was typed, and select leaves their
    // values out for a computed field.
    const bool identity = desk::isIdentityField(field());
    for (int row = 1; row < 3; ++row) {
        const auto r = static_cast<std::size_t>(row);
        m_ops[r]->setEnabled(identity);
        m_values[r]->setEnabled(identity);
        m_connectors[r - 1]->setEnabled(identity);
        m_rowLabels[r]->setEnabled(identity);
    }
}

bool ConditionDialog::select() {
    const FilterField f = field();
    const QString first = m_values[0]->text().trimmed();
    // Shows the warning, then puts focus and a full selection on the offending box so the user can
    // retype; returns false so the window stays open.
    const auto refuse = [this](QLineEdit* box, const QString& text) {
        m_prompter.message(this, Prompter::Icon::Warning, m_messageCaption, text);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return false;
    };
    // An empty first value would add an entry that filters nothing: say so instead.
    if (first.isEmpty())
        return refuse(m_values[0], QStringLiteral("Digitare il Valore di Riferimento della prima riga: senza un valore il "
                                                  "Filtro non seleziona nulla."));
    // Only computed columns need a number here; the message quotes the trimmed text and the
    // column's name.
    if (!desk::isIdentityField(f) && !base::parseNumberText(first))
        return refuse(m_values[0], QStringLiteral("Il Valore di Riferimento \"%1\" non è un numero: la Colonna \"%2\" si "
                                                  "confronta con un numero (es. 70 oppure -2,5).")
                                       .arg(first, desk::filterFieldName(f)));
    // Values are passed as typed; only the emptiness and number checks above use the trimmed first
    // value.
    std::array<FilterOp, 3> ops{};
    std::array<QString, 3> values;
    for (std::size_t r = 0; r < 3; ++r) {
        ops[r] = kOpOrder[std::clamp(m_ops[r]->currentIndex(), 0, 4)];
        // Rows 2 and 3 count only where they are enabled (the security's own fields).
        values[r] = r == 0 || desk::isIdentityField(f) ? m_values[r]->text() : QString();
    }
    // Index 0 of a connector is "Or", so true means Or; both connectors are read even when rows 2
    // and 3 are disabled.
    const std::array<bool, 2> orConnectors{m_connectors[0]->currentIndex() == 0, m_connectors[1]->currentIndex() == 0};
    const QString text = desk::conditionText(f, ops, values, orConnectors);
    // The dialog's own text is parsed back. On failure the parser's error is shown after a fixed
    // prefix, focus returns to the first value, and nothing typed is lost.
    if (const auto parsed = desk::parseScanCondition(text); !parsed) {
        m_prompter.error(this, m_messageCaption, parsed.error(), QStringLiteral("Filtro non accettato: "),
                         Prompter::Icon::Warning);
        m_values[0]->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Set only on success, so after a refusal or "&Annulla" condition() stays empty.
    m_condition = text;
    accept();
    return true;
}

}  // namespace kalviren::gui
