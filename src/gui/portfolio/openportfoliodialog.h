#pragma once
// "Apri ed attiva un Portafoglio Titoli ...": the modal window that chooses the portfolio to make
// active. It only chooses; PortfolioCommands activates (or, on "A&nnulla", deactivates). Each entry
// of the list carries its portfolio's RN, so two portfolios with the same name stay apart.

#include "portfolio/portfolios.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QPushButton;

namespace kalviren::gui {

class OpenPortfolioDialog : public QDialog {
    Q_OBJECT
public:
    // `portfolios` in name order; the entry of `activeRN` is preselected (the first entry when none).
    OpenPortfolioDialog(const std::vector<portfolio::Portafoglio>& portfolios, std::int32_t activeRN,
                        QWidget* parent = nullptr);

    // The RN of the entry shown in the list; 0 when the list is empty.
    std::int32_t chosenRN() const;

    QComboBox* nameList() const { return m_names; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QComboBox* m_names;
    QPushButton* m_open;
    QPushButton* m_cancel;
};

}  // namespace kalviren::gui
