// The buy, sell and combined operation windows.

#include "portfolio/operationwindows.h"
#include "base/dates.h"

#include "app/appstate.h"
#include "widgets/calendar.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kalviren::gui {

using portfolio::amountText;
using portfolio::Box;
using portfolio::formatNumber;

namespace {

// The target argument given to CalendarService::PickDate in eventFilter.
constexpr int kNoCalendarTarget = 0;  // the window writes the picked date back itself


// Created without a parent; QFormLayout::addRow gives it to the window.
QLineEdit* readOnlyBox(const QString& text) {
    auto* box = new QLineEdit(text);
    box->setReadOnly(true);
    return box;
}

// Turns a Box into the index of m_captions and Read::readable.
std::size_t at(Box b) { return static_cast<std::size_t>(b); }

// A template so that one switch returns a reference into either a const or a non-const box set.
// Net is handled after the switch, so every path returns.
template <typename Boxes>
auto& field(Boxes& b, Box which) {
    switch (which) {
    case Box::Fixed: return b.fixed;
    case Box::Percent: return b.percent;
    case Box::UnitValue: return b.unitValue;
    case Box::Units: return b.units;
    case Box::Gross: return b.gross;
    case Box::Net: break;
    }
    return b.net;
}

// A rule changed a box when its value moved by more than the last digit a box can hold.
bool changed(double before, double after) {
    // The threshold scales with the old value but never drops below 1e-9. For example, 100 to
    // 100.0000000001 differs by 1e-10, below 1e-7, so it is unchanged; 0.5 to 0.6 is changed.
    return std::fabs(after - before) > 1e-9 * std::max(1.0, std::fabs(before));
}

}  // namespace

OperationWindow::OperationWindow(OperationKind kind, store::Database& db, OperationContext context,
                                 Prompter& prompter, CalendarService* calendar, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_db(db), m_ctx(std::move(context)), m_prompter(prompter), m_calendar(calendar) {
    // Only Sell takes the sale captions; the combined window uses the buy captions for its boxes.
    const bool sell = kind == OperationKind::Sell;
    setModal(true);
    setWindowTitle(kind == OperationKind::Buy    ? QStringLiteral("Crea una nuova Operazione di Acquisto ...")
                   : kind == OperationKind::Sell ? QStringLiteral("Crea una nuova Operazione di Vendita ...")
                                                 : QStringLiteral("Crea una nuova Operazione Acquisto/Vendita ..."));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto addBox = [this, form](QLineEdit*& edit, Box which, const QString& label, const QString& text) {
        edit = new QLineEdit(text);
        m_captions[at(which)] = label;
        form->addRow(label, edit);
    };

    form->addRow(QStringLiteral("Titolo:"),
                 readOnlyBox(m_ctx.securityName + QStringLiteral(" [") + m_ctx.securityGroup + QStringLiteral("]")));
    // The combined window shows buy and sell options instead of commission boxes. m_fixed and
    // m_percent then stay null, and every loop over the boxes skips them.
    if (kind == OperationKind::Combined) {
        m_buyOption = new QRadioButton(QStringLiteral("Operazione di Acquisto (Buy)"));
        m_sellOption = new QRadioButton(QStringLiteral("Operazione di Vendita (Sell)"));
        m_buyOption->setChecked(true);
        form->addRow(m_buyOption);
        form->addRow(m_sellOption);
    } else {
        addBox(m_fixed, Box::Fixed,
               sell ? QStringLiteral("Commissioni Fisse di Vendita:") : QStringLiteral("Commissioni Fisse di Acquisto:"),
               formatNumber(m_ctx.fixedCommission, 1, 1));
        addBox(m_percent, Box::Percent,
               sell ? QStringLiteral("Commissioni % di Vendita:") : QStringLiteral("Commissioni % di Acquisto:"),
               formatNumber(m_ctx.percentCommission, 2, 2));
    }
    m_dateCaption = sell ? QStringLiteral("Data di Vendita Quote:") : QStringLiteral("Data di Acquisto Quote:");
    m_date = new QLineEdit(base::dateText(m_ctx.date));
    // Lets eventFilter open the calendar when the date box is double-clicked.
    m_date->installEventFilter(this);
    form->addRow(m_dateCaption, m_date);

    double price = 0;
    // A price given by the chart comes first, then the close on the operation date, and 0 when
    // neither exists.
    if (m_ctx.price) {
        price = *m_ctx.price;
    } else if (auto close = portfolio::closeOnDate(m_db, m_ctx.securityRN, m_ctx.date)) {
        price = *close;
    }
    addBox(m_unitValue, Box::UnitValue,
           sell ? QStringLiteral("Valore Quota alla Data di Vendita:") : QStringLiteral("Valore Quota alla Data di Acquisto:"),
           amountText(price));

    // Sell and Combined show the units held; in the buy window m_held stays null.
    if (kind != OperationKind::Buy) {
        m_held = readOnlyBox(amountText(0));
        form->addRow(QStringLiteral("Numero Totale di Quote del Titolo possedute in Portafoglio:"), m_held);
    }
    addBox(m_units, Box::Units, QStringLiteral("Numero di Quote:"), amountText(0));
    // The combined window has no gross box, so m_gross stays null there and only the net amount is
    // kept.
    if (kind != OperationKind::Combined) {
        addBox(m_gross, Box::Gross,
               sell ? QStringLiteral("Controvalore Lordo di Vendita:") : QStringLiteral("Controvalore Lordo di Acquisto:"),
               amountText(0));
    }
    addBox(m_net, Box::Net,
           sell ? QStringLiteral("Controvalore Netto di Vendita:") : QStringLiteral("Controvalore Netto di Acquisto:"),
           amountText(0));

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&Ok"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"));
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // textEdited fires only on the user's typing, not on setText, so rewrites made by showBoxes do
    // not call boxEdited again. editingFinished normalises the box when it loses focus or Enter is
    // pressed.
    for (Box which : {Box::Fixed, Box::Percent, Box::UnitValue, Box::Units, Box::Gross, Box::Net}) {
        QLineEdit* edit = box(which);
        if (!edit) continue;
        connect(edit, &QLineEdit::textEdited, this, [this, which] { boxEdited(which); });
        connect(edit, &QLineEdit::editingFinished, this, [this, which] { boxFinished(which); });
    }
    connect(m_date, &QLineEdit::editingFinished, this, &OperationWindow::dateChanged);
    // Choosing a sale in the combined window brings the units within the units held.
    if (m_sellOption) connect(m_sellOption, &QRadioButton::toggled, this, [this] { boxEdited(Box::Units); });

    if (kind != OperationKind::Buy) {
        // A failed query reports the error and makes the window unusable, so the caller skips
        // exec.
        auto held = portfolio::unitsHeld(m_db, m_ctx.portfolioRN, m_ctx.securityRN);
        if (!held) {
            m_prompter.error(this, app::appTitle(), held.error());
            m_usable = false;
        } else {
            // The units held as the box shows them: a sale never goes beyond what is shown.
            m_held->setText(amountText(*held));
            // m_heldUnits is the figure as the box shows it and caps a sale; m_heldExact keeps
            // every decimal for save, where a sale of all units shown stores the exact amount.
            m_heldUnits = portfolio::readBoxNumber(m_held->text()).value_or(0.0);
            m_heldExact = *held;
            // With units held, the units box starts at all of them.
            if (m_heldUnits > 0) {
                m_units->setText(m_held->text());
            } else if (sell) {
                m_prompter.message(this, Prompter::Icon::Critical, app::appTitle(),
                                   portfolio::noUnitsMessage(m_ctx.securityName,
                                                             QStringLiteral("ripetere l'operazione e selezionare "
                                                                            "un altro Titolo !!!")));
                m_usable = false;
            }
        }
    }
    // The amounts of the units the window opens with.
    if (m_usable && kind != OperationKind::Buy) boxEdited(Box::Units);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool OperationWindow::isSale() const {
    // m_sellOption exists only in the combined window, and the kind test before it keeps it from
    // being read when it is null.
    return m_kind == OperationKind::Sell || (m_kind == OperationKind::Combined && m_sellOption->isChecked());
}

QLineEdit* OperationWindow::box(Box which) const {
    switch (which) {
    case Box::Fixed: return m_fixed;
    case Box::Percent: return m_percent;
    case Box::UnitValue: return m_unitValue;
    case Box::Units: return m_units;
    case Box::Gross: return m_gross;
    case Box::Net: break;
    }
    return m_net;
}

QString OperationWindow::caption(Box which) const { return m_captions[at(which)]; }

// Each missing box is skipped, so its value and readable flag keep their defaults. held is taken
// from m_heldUnits because it is not one of the editable boxes.
OperationWindow::Read OperationWindow::readBoxes() const {
    Read r;
    for (Box which : {Box::Fixed, Box::Percent, Box::UnitValue, Box::Units, Box::Gross, Box::Net}) {
        const QLineEdit* edit = box(which);
        if (!edit) continue;
        const auto value = portfolio::readBoxNumber(edit->text());
        r.readable[at(which)] = value.has_value();
        field(r.boxes, which) = value.value_or(0.0);  // a box that does not read is rewritten or refused
    }
    r.boxes.held = m_heldUnits;
    return r;
}

void OperationWindow::showBoxes(const Read& before, const portfolio::OperationBoxes& after, Box edited) {
    // While m_updating is set, boxEdited and boxFinished return at once, so these rewrites start
    // no new rule pass.
    m_updating = true;
    // Only the three amount boxes are written back; the commission and unit value boxes are never
    // changed here.
    for (Box which : {Box::Units, Box::Gross, Box::Net}) {
        QLineEdit* edit = box(which);
        if (!edit) continue;
        const double was = field(before.boxes, which);
        const double now = field(after, which);
        // The box being typed into keeps its text unless the rule changed its value (a cap).
        const bool rewrite = changed(was, now) || (which != edited && !before.readable[at(which)]);
        if (rewrite && edit->text() != amountText(now)) edit->setText(amountText(now));
    }
    m_updating = false;
}

void OperationWindow::boxEdited(Box edited) {
    if (m_updating) return;
    const Read before = readBoxes();
    // The rules work only from an edited box that can be read as a number.
    if (!before.readable[at(edited)]) return;  // nothing follows a box that does not read yet
    auto b = before.boxes;
    Result<void> done;
    switch (m_kind) {
    case OperationKind::Buy: done = portfolio::applyBuyEdit(b, edited); break;
    case OperationKind::Sell: done = portfolio::applySellEdit(b, edited); break;
    // Nothing is taken from applyCombinedEdit here, so done keeps the value it started with.
    case OperationKind::Combined: portfolio::applyCombinedEdit(b, edited, isSale()); break;
    }
    // The boxes are updated before any warning, so the message appears over the values after the
    // rule.
    showBoxes(before, b, edited);
    if (!done) m_prompter.error(this, app::appTitle(), done.error(), {}, Prompter::Icon::Warning);
}

void OperationWindow::boxFinished(Box which) {
    if (m_updating || which == Box::Fixed || which == Box::Percent) return;  // commissions keep their text
    QLineEdit* edit = box(which);
    const auto value = portfolio::readBoxNumber(edit->text());
    // Nothing is done when the text cannot be read or is already in the form amountText gives it.
    if (!value || edit->text() == amountText(*value)) return;
    m_updating = true;
    edit->setText(amountText(*value));
    m_updating = false;
    // The value the box shows now is what the other boxes must agree with.
    if (changed(*value, *portfolio::readBoxNumber(edit->text()))) boxEdited(which);
}

void OperationWindow::dateChanged() {
    const auto d = base::readDayFirstDate(m_date->text());
    // A date that cannot be read leaves the unit value as it is.
    if (!d) return;
    auto close = portfolio::closeOnDate(m_db, m_ctx.securityRN, *d);
    // A day without a close sets the unit value to 0.
    const QString text = amountText(close ? *close : 0.0);
    if (m_unitValue->text() == text) return;
    m_updating = true;
    m_unitValue->setText(text);
    m_updating = false;
    // The amounts follow the new unit value.
    boxEdited(Box::UnitValue);
}

bool OperationWindow::eventFilter(QObject* watched, QEvent* event) {
    // The double-click is consumed whether or not a date was picked.
    if (watched == m_date && event->type() == QEvent::MouseButtonDblClick && m_calendar) {
        // The calendar opens at the typed date, or at the context date when the text does not
        // read.
        const QDate initial = base::readDayFirstDate(m_date->text()).value_or(m_ctx.date);
        if (auto picked = m_calendar->PickDate(kNoCalendarTarget, initial, this)) {
            m_date->setText(base::dateText(*picked));
            dateChanged();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool OperationWindow::save() {
    const bool sale = isSale();
    // A combined sale with nothing held reports it and closes the window with reject. It returns
    // false so the Ok handler does not also call accept.
    if (sale && m_kind == OperationKind::Combined && m_heldUnits <= 0) {
        m_prompter.message(this, Prompter::Icon::Critical, app::appTitle(),
                           portfolio::noUnitsMessage(m_ctx.securityName,
                                                     QStringLiteral("ripetere l'operazione selezionando un altro "
                                                                    "Titolo !!!")));
        reject();
        return false;
    }
    // Every box as it shows, in the window's order; the first that does not read is named.
    const auto date = portfolio::boxDate({m_dateCaption, m_date->text()});
    if (!date) {
        m_prompter.error(this, app::appTitle(), date.error());
        m_date->setFocus();
        return false;
    }
    // Each box is checked in the window's order, and the first that does not read is named and
    // focused.
    for (Box which : {Box::Fixed, Box::Percent, Box::UnitValue, Box::Units, Box::Gross, Box::Net}) {
        QLineEdit* edit = box(which);
        if (!edit) continue;
        if (auto n = portfolio::boxNumber({caption(which), edit->text()}); !n) {
            m_prompter.error(this, app::appTitle(), n.error());
            edit->setFocus();
            return false;
        }
        // Brings the box to its displayed form, which may recompute the others before readBoxes
        // reads them all.
        boxFinished(which);  // stored as the box shows it
    }
    const auto b = readBoxes().boxes;
    // Only buy and sell windows have commission boxes. grossFromNet is called only to check them
    // against the net amount.
    if (m_percent) {
        if (auto g = portfolio::grossFromNet(b.net, b.fixed, b.percent); !g) {
            m_prompter.error(this, app::appTitle(), g.error());
            m_percent->setFocus();
            return false;
        }
    }
    // The sell window stores the gross amount, the others the net one.
    const Box amountBox = m_kind == OperationKind::Sell ? Box::Gross : Box::Net;
    const double amount = m_kind == OperationKind::Sell ? b.gross : b.net;
    if (auto checked = portfolio::checkOperationAmounts(
            b.units, b.unitValue, amount, {caption(Box::Units), caption(Box::UnitValue), caption(amountBox)});
        !checked) {
        m_prompter.error(this, app::appTitle(), checked.error());
        return false;
    }

    portfolio::OperationInput in;
    in.portfolioRN = m_ctx.portfolioRN;
    in.securityRN = m_ctx.securityRN;
    in.date = *date;
    // Selling all the units shown sells all the units held, also when a lot holds more decimals than
    // a box shows: no crumb of a lot stays open.
    in.units = sale && amountText(b.units) == amountText(m_heldExact) ? m_heldExact : b.units;
    in.unitValue = b.unitValue;
    // The entry date is the context's today, or the current date when today is not valid.
    in.entered = m_ctx.today.isValid() ? m_ctx.today : QDate::currentDate();
    in.amount = amount;

    if (sale) {
        auto r = portfolio::recordSale(m_db, in);
        if (!r) {
            m_prompter.error(this, app::appTitle(), r.error());
            return false;
        }
        // A sale keeps only the saved RN; m_addedToList is set only by a buy.
        m_saved = *r;
    } else {
        auto r = portfolio::recordBuy(m_db, in);
        if (!r) {
            m_prompter.error(this, app::appTitle(), r.error());
            return false;
        }
        m_saved = r->rn;
        m_addedToList = r->addedToPortfolioList;
    }
    return true;
}

}  // namespace kalviren::gui
