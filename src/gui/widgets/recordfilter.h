#pragma once
// The record filter window "Filtro di Selezione ...": five rows of field, operator and value, joined
// by And/Or, over the visible columns of an archive grid. Modal; the grid frame opens it from
// "Crea &Filtro" and applies the condition it returns. It only composes the condition: checking the
// values and reading the rows is store/gridquery's work.

#include "store/gridquery.h"

#include <QDialog>

#include <array>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kalviren::gui {

class RecordFilterDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = store::kMaxFilterRows;

    // The field lists hold " " and then the names of the visible columns, in order.
    explicit RecordFilterDialog(std::vector<store::GridColumn> columns, QWidget* parent = nullptr);

    // The condition "&Seleziona" built: the rows before the first one whose field is " ". Empty
    // when the window was cancelled, has not been confirmed, or row 1 has no field.
    const store::FilterCondition& condition() const { return m_condition; }
    // The condition as text (Paniere='ENI' And Data>#03/01/04#), for display.
    QString conditionText() const;

    // Rows are numbered from 0 here; row 0 has no connector (nullptr).
    QComboBox* fieldBox(int row) const { return m_rows.at(static_cast<std::size_t>(row)).field; }
    QComboBox* operatorBox(int row) const { return m_rows.at(static_cast<std::size_t>(row)).op; }
    QLineEdit* valueBox(int row) const { return m_rows.at(static_cast<std::size_t>(row)).value; }
    QComboBox* connectorBox(int row) const { return m_rows.at(static_cast<std::size_t>(row)).connector; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void select();

    struct Row {
        QComboBox* connector = nullptr;
        QComboBox* field = nullptr;
        QComboBox* op = nullptr;
        QLineEdit* value = nullptr;
    };
    std::vector<store::GridColumn> m_columns;
    std::array<Row, kRows> m_rows{};
    store::FilterCondition m_condition;
    QPushButton* m_select = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace kalviren::gui
