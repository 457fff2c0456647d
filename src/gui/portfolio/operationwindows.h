#pragma once
// The modal windows that record one operation in the active portfolio: the buy window, the sell
// window and the combined buy/sell window the analysis chart opens at a clicked bar and price.
// The boxes follow the linked rules of portfolio/operations.h after every edit, so they always agree
// with each other; amounts, unit values and units show as the operations grid shows them
// ("#,##0.000"). "&Ok" refuses a box that does not read (naming it), otherwise stores what the boxes
// show through recordBuy or recordSale and closes. The window owns nothing but its widgets; the
// database and the prompter belong to the caller.

#include "portfolio/operations.h"
#include "widgets/prompter.h"

#include <QDate>
#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kalviren::gui {

class CalendarService;

enum class OperationKind { Buy, Sell, Combined };

// What the window needs to know of the security and the portfolio.
struct OperationContext {
    std::int32_t portfolioRN = 0;
    std::int32_t securityRN = 0;
    QString securityName;     // Nome
    QString securityGroup;    // Paniere
    double fixedCommission = 0;    // TSCommissInFisse / TSCommissOutFisse
    double percentCommission = 0;  // TSCommissInPerc / TSCommissOutPerc
    QDate date;                    // the initial date (today; the clicked bar for the combined window)
    std::optional<double> price;   // the combined window's clicked price; otherwise the close is looked up
    QDate today;                   // stored as Data
};

class OperationWindow : public QDialog {
    Q_OBJECT
public:
    OperationWindow(OperationKind kind, store::Database& db, OperationContext context, Prompter& prompter,
                    CalendarService* calendar, QWidget* parent = nullptr);

    // False when the window refused to open (a sale with no units held: the message was shown).
    bool isUsable() const { return m_usable; }
    // Set after a buy added the security to the portfolio's list (the picker must be rebuilt).
    bool addedToPortfolioList() const { return m_addedToList; }
    std::int32_t savedOperation() const { return m_saved; }

    QLineEdit* fixedBox() const { return m_fixed; }
    QLineEdit* percentBox() const { return m_percent; }
    QLineEdit* dateBox() const { return m_date; }
    QLineEdit* unitValueBox() const { return m_unitValue; }
    QLineEdit* unitsBox() const { return m_units; }
    QLineEdit* grossBox() const { return m_gross; }
    QLineEdit* netBox() const { return m_net; }
    QLineEdit* heldBox() const { return m_held; }
    QRadioButton* sellOption() const { return m_sellOption; }
    QPushButton* okButton() const { return m_ok; }

    // Applies the window's rules after the user typed into `box` (what editing a box does). A box
    // that does not read changes nothing until it does.
    void boxEdited(portfolio::Box box);
    // Reads the date box and looks up the close of that day into the unit value; a date that does
    // not read changes nothing ("&Ok" says why).
    void dateChanged();
    // A number box the user has left shows its value in the box's format, and the rules follow.
    void boxFinished(portfolio::Box box);
    // Saves as "&Ok" does; false when the save failed or was refused (the reason was shown).
    bool save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Read {
        portfolio::OperationBoxes boxes;
        bool readable[6] = {true, true, true, true, true, true};  // by portfolio::Box
    };
    Read readBoxes() const;
    QLineEdit* box(portfolio::Box which) const;
    QString caption(portfolio::Box which) const;
    void showBoxes(const Read& before, const portfolio::OperationBoxes& after, portfolio::Box edited);
    bool isSale() const;

    OperationKind m_kind;
    store::Database& m_db;
    OperationContext m_ctx;
    Prompter& m_prompter;
    CalendarService* m_calendar;
    bool m_usable = true;
    bool m_updating = false;
    bool m_addedToList = false;
    std::int32_t m_saved = 0;
    double m_heldUnits = 0;  // H as the box shows it
    double m_heldExact = 0;  // H as the lots hold it

    QLineEdit* m_fixed = nullptr;
    QLineEdit* m_percent = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_unitValue = nullptr;
    QLineEdit* m_units = nullptr;
    QLineEdit* m_gross = nullptr;
    QLineEdit* m_net = nullptr;
    QLineEdit* m_held = nullptr;
    QString m_dateCaption;
    QString m_captions[6];  // by portfolio::Box
    QRadioButton* m_buyOption = nullptr;
    QRadioButton* m_sellOption = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace kalviren::gui
