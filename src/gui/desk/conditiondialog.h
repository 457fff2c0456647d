#pragma once
// "Aggiungi un nuovo Filtro di Colonna ...": the modal window in which the scanner's user composes
// one condition on a column of the grid: a field, up to three operator/value rows joined by "Or" or
// "And" (rows 2 and 3 only for the security's type, group and name), then "&Seleziona". The text it
// builds is read back by the scanner's own parser before the window closes, so that what enters the
// list is always a condition the scan can apply; a value that would not read is refused with a
// message naming its box, and the window stays open with everything typed.

#include "desk/scanfilters.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kalviren::gui {

inline constexpr char kConditionCaption[] = "Aggiungi un nuovo Filtro di Colonna ...";
inline constexpr char kConditionInstruction[] =
    "Selezionare la Colonna, gli Operatori, i Valori desiderati e la modalità AND/OR per la Selezione dei Record della "
    "Griglia:";

class ConditionDialog : public QDialog {
    Q_OBJECT
public:
    ConditionDialog(Prompter& prompter, const QString& messageCaption, QWidget* parent = nullptr);

    // The condition text accepted by "&Seleziona"; nothing until then (and after "&Annulla").
    const std::optional<QString>& condition() const { return m_condition; }

    // "&Seleziona": builds the text, checks it, and closes with it; false (window open) when refused.
    bool select();

    QComboBox* fieldList() const { return m_field; }
    QComboBox* operatorList(int row) const { return m_ops[static_cast<std::size_t>(row)]; }
    QLineEdit* valueBox(int row) const { return m_values[static_cast<std::size_t>(row)]; }
    QComboBox* connectorList(int row) const;  // rows 1 and 2 (the second and third); nullptr for 0
    QPushButton* selectButton() const { return m_select; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The prefix and delimiter the chosen field takes: "Titoli." with "'", or "Valori." with none.
    QString prefix() const;
    QString delimiter() const;

private:
    void fieldChanged();
    desk::FilterField field() const;

    Prompter& m_prompter;
    QString m_messageCaption;
    QComboBox* m_field = nullptr;
    std::array<QComboBox*, 3> m_ops{};
    std::array<QLineEdit*, 3> m_values{};
    std::array<QComboBox*, 2> m_connectors{};
    std::array<QLabel*, 3> m_rowLabels{};
    QPushButton* m_select = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<QString> m_condition;
};

}  // namespace kalviren::gui
