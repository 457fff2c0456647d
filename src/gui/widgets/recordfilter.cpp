/*
 * Builds a modal grid of kRows filter rows, each a field combo, an operator combo and a value
 * line, with an Or/And connector on every row but the first, and turns them into a FilterCondition
 * when Seleziona is pressed. select reads the rows top down and stops at the first blank field, so
 * the condition holds only the leading filled rows; Annulla clears it. conditionText renders
 * through store's filterText with the same column list the dialog was given, so the condition and
 * its text name the same columns.
 */
#include "widgets/recordfilter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

RecordFilterDialog::RecordFilterDialog(std::vector<store::GridColumn> columns, QWidget* parent)
    : QDialog(parent), m_columns(std::move(columns)) {
    setWindowTitle(QStringLiteral("Filtro di Selezione ..."));
    setModal(true);

    auto* instruction = new QLabel(
        QStringLiteral("Selezionare i Campi, gli Operatori, i Valori desiderati e la modalità AND/OR per la "
                       "Selezione dei Record della Griglia (con l'Operatore Like concludere il testo con un * per "
                       "usare il testo come radice per la selezione):"),
        this);
    instruction->setWordWrap(true);

    // The leading " " item is the blank choice, selected by default, that ends the condition in
    // select; hidden columns are never offered.
    QStringList fields{QStringLiteral(" ")};
    for (const store::GridColumn& c : m_columns) {
        if (!c.hidden) fields << c.name;
    }
    QStringList operators;
    // Operator items are the texts of filterOperators in its order, so operatorFromText in select
    // can map the chosen text back.
    for (store::FilterOperator op : store::filterOperators()) operators << store::operatorText(op);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Campo (Colonna):"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Operatore:"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Valore di Riferimento:"), this), 0, 3);
    for (int i = 0; i < kRows; ++i) {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        if (i > 0) {
            row.connector = new QComboBox(this);
            // Or sits at index 0 and And at index 1; index 1 makes And the default, and select
            // reads index 0 as Or.
            row.connector->addItems({store::connectorText(store::FilterConnector::Or),
                                     store::connectorText(store::FilterConnector::And)});
            row.connector->setCurrentIndex(1);
            grid->addWidget(row.connector, i + 1, 0);
        }
        row.field = new QComboBox(this);
        row.field->addItems(fields);
        row.field->setCurrentIndex(0);
        row.op = new QComboBox(this);
        row.op->addItems(operators);
        row.op->setCurrentIndex(0);
        row.value = new QLineEdit(this);
        grid->addWidget(row.field, i + 1, 1);
        grid->addWidget(row.op, i + 1, 2);
        grid->addWidget(row.value, i + 1, 3);
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 3);

    m_select = new QPushButton(QStringLiteral("&Seleziona"), this);
    m_select->setToolTip(QStringLiteral("Attiva il Filtro e chiudi la Finestra"));
    m_select->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setToolTip(QStringLiteral("Annulla l'Operazione e chiudi la Finestra"));
    connect(m_select, &QPushButton::clicked, this, &RecordFilterDialog::select);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Clearing here makes condition() empty after a cancel even when an earlier Seleziona had
        // filled it.
        m_condition = {};
        reject();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The width is fixed at 640 pixels while the height follows the layout's own size hint.
    resize(640, sizeHint().height());
    m_rows[0].field->setFocus();
}

void RecordFilterDialog::select() {
    // Cleared first, so a repeated Seleziona never appends to the rows of an earlier one.
    m_condition = {};
    for (const Row& row : m_rows) {
        const QString field = row.field->currentText();
        // The loop breaks rather than skips, so a blank field in row 2 drops rows 3 to 5 even when
        // they are filled.
        if (field.trimmed().isEmpty()) break;  // a row after a blank one is never used
        store::FilterRow r;
        // Row 0 has no connector and keeps FilterRow's default one; on later rows only index 0
        // sets Or, and And leaves the default.
        if (row.connector && row.connector->currentIndex() == 0) r.connector = store::FilterConnector::Or;
        r.column = field;
        // An operator text that operatorFromText does not recognise falls back to Equal.
        r.op = store::operatorFromText(row.op->currentText()).value_or(store::FilterOperator::Equal);
        // The value is taken as typed, without trimming or checking.
        r.value = row.value->text();
        m_condition.rows.push_back(std::move(r));
    }
    accept();
}

QString RecordFilterDialog::conditionText() const { return store::filterText(m_columns, m_condition); }

}  // namespace kalviren::gui
