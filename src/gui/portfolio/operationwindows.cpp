// The buy, sell and combined operation windows.

#include "portfolio/operationwindows.h"

#include "widgets/calendar.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kalviren::gui {

using portfolio::Box;
using portfolio::formatNumber;
using portfolio::plainNumber;

namespace {

constexpr int kNoCalendarTarget = 0;  // the window writes the picked date back itself

QString dateText(QDate d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QDate dateFromText(const QString& text) {
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

QLineEdit* readOnlyBox(const QString& text) {
    auto* box = new QLineEdit(text);
    box->setReadOnly(true);
    return box;
}

}  // namespace

OperationWindow::OperationWindow(OperationKind kind, store::Database& db, OperationContext context,
                                 Prompter& prompter, CalendarService* calendar, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_db(db), m_ctx(std::move(context)), m_prompter(prompter), m_calendar(calendar) {
    const bool sell = kind == OperationKind::Sell;
    setModal(true);
    setWindowTitle(kind == OperationKind::Buy    ? QStringLiteral("Crea una nuova Operazione di Acquisto ...")
                   : kind == OperationKind::Sell ? QStringLiteral("Crea una nuova Operazione di Vendita ...")
                                                 : QStringLiteral("Crea una nuova Operazione Acquisto/Vendita ..."));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    form->addRow(QStringLiteral("Titolo:"),
                 readOnlyBox(m_ctx.securityName + QStringLiteral(" [") + m_ctx.securityGroup + QStringLiteral("]")));
    if (kind == OperationKind::Combined) {
        m_buyOption = new QRadioButton(QStringLiteral("Operazione di Acquisto (Buy)"));
        m_sellOption = new QRadioButton(QStringLiteral("Operazione di Vendita (Sell)"));
        m_buyOption->setChecked(true);
        form->addRow(m_buyOption);
        form->addRow(m_sellOption);
    } else {
        m_fixed = new QLineEdit(formatNumber(m_ctx.fixedCommission, 1, 1));
        m_percent = new QLineEdit(formatNumber(m_ctx.percentCommission, 2, 2));
        form->addRow(sell ? QStringLiteral("Commissioni Fisse di Vendita:") : QStringLiteral("Commissioni Fisse di Acquisto:"),
                     m_fixed);
        form->addRow(sell ? QStringLiteral("Commissioni % di Vendita:") : QStringLiteral("Commissioni % di Acquisto:"),
                     m_percent);
    }
    m_date = new QLineEdit(dateText(m_ctx.date));
    m_date->installEventFilter(this);
    form->addRow(sell ? QStringLiteral("Data di Vendita Quote:") : QStringLiteral("Data di Acquisto Quote:"), m_date);

    double price = 0;
    if (m_ctx.price) {
        price = *m_ctx.price;
    } else if (auto close = portfolio::closeOnDate(m_db, m_ctx.securityRN, m_ctx.date)) {
        price = *close;
    }
    m_unitValue = new QLineEdit(kind == OperationKind::Combined ? formatNumber(price, 3, 3) : plainNumber(price));
    form->addRow(sell ? QStringLiteral("Valore Quota alla Data di Vendita:")
                      : QStringLiteral("Valore Quota alla Data di Acquisto:"),
                 m_unitValue);

    if (kind != OperationKind::Buy) {
        m_held = readOnlyBox(QStringLiteral("0.000"));
        form->addRow(QStringLiteral("Numero Totale di Quote del Titolo possedute in Portafoglio:"), m_held);
    }
    m_units = new QLineEdit(QStringLiteral("0"));
    form->addRow(QStringLiteral("Numero di Quote:"), m_units);
    if (kind != OperationKind::Combined) {
        m_gross = new QLineEdit(QStringLiteral("0"));
        form->addRow(sell ? QStringLiteral("Controvalore Lordo di Vendita:") : QStringLiteral("Controvalore Lordo di Acquisto:"),
                     m_gross);
    }
    m_net = new QLineEdit(QStringLiteral("0"));
    form->addRow(sell ? QStringLiteral("Controvalore Netto di Vendita:") : QStringLiteral("Controvalore Netto di Acquisto:"),
                 m_net);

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

    const auto link = [this](QLineEdit* box, Box which) {
        if (box) connect(box, &QLineEdit::textEdited, this, [this, which] { boxEdited(which); });
    };
    link(m_fixed, Box::Fixed);
    link(m_percent, Box::Percent);
    link(m_unitValue, Box::UnitValue);
    link(m_units, Box::Units);
    link(m_gross, Box::Gross);
    link(m_net, Box::Net);
    connect(m_date, &QLineEdit::editingFinished, this, &OperationWindow::dateChanged);

    if (kind != OperationKind::Buy) {
        auto held = portfolio::unitsHeld(m_db, m_ctx.portfolioRN, m_ctx.securityRN);
        if (!held) {
            m_prompter.message(this, Prompter::Icon::Critical, windowTitle(), QString::fromStdString(held.error().message));
            m_usable = false;
        } else {
            m_heldUnits = *held;
            if (m_heldUnits > 0) {
                m_held->setText(formatNumber(m_heldUnits, 3, 3));
                m_units->setText(plainNumber(m_heldUnits));
            } else if (sell) {
                m_prompter.message(this, Prompter::Icon::Critical, windowTitle(),
                                   portfolio::noUnitsMessage(m_ctx.securityName,
                                                             QStringLiteral("ripetere l'operazione e selezionare un altro Titolo !!!")));
                m_usable = false;
            }
        }
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool OperationWindow::isSale() const {
    return m_kind == OperationKind::Sell || (m_kind == OperationKind::Combined && m_sellOption->isChecked());
}

portfolio::OperationBoxes OperationWindow::readBoxes() const {
    portfolio::OperationBoxes b;
    const auto read = [](QLineEdit* box) { return box ? portfolio::boxNumber(box->text()) : 0.0; };
    b.fixed = read(m_fixed);
    b.percent = read(m_percent);
    b.unitValue = read(m_unitValue);
    b.units = read(m_units);
    b.gross = read(m_gross);
    b.net = read(m_net);
    b.held = m_heldUnits;
    return b;
}

void OperationWindow::showBoxes(const portfolio::OperationBoxes& b, Box edited) {
    m_updating = true;
    const auto show = [edited](QLineEdit* box, Box which, const QString& text) {
        if (box && which != edited && box->text() != text) box->setText(text);
    };
    show(m_units, Box::Units, plainNumber(b.units));
    show(m_net, Box::Net, plainNumber(b.net));
    if (m_kind == OperationKind::Buy)
        show(m_gross, Box::Gross, formatNumber(b.gross, 1, 3));
    else
        show(m_gross, Box::Gross, plainNumber(b.gross));
    m_updating = false;
}

void OperationWindow::boxEdited(Box box) {
    if (m_updating) return;
    auto b = readBoxes();
    const auto before = b;
    switch (m_kind) {
    case OperationKind::Buy:
        if (auto r = portfolio::applyBuyEdit(b, box); !r) {
            showBoxes(b, box);
            m_prompter.message(this, Prompter::Icon::Warning, windowTitle(), QString::fromStdString(r.error().message));
            return;
        }
        break;
    case OperationKind::Sell:
        portfolio::applySellEdit(b, box);
        // The cap rewrites the box the user typed into.
        if (box == Box::Units && b.units != before.units) {
            m_updating = true;
            m_units->setText(plainNumber(b.units));
            m_updating = false;
        }
        break;
    case OperationKind::Combined:
        portfolio::applyCombinedEdit(b, box);
        break;
    }
    showBoxes(b, box);
}

void OperationWindow::dateChanged() {
    const QDate d = dateFromText(m_date->text());
    if (!d.isValid()) return;
    auto close = portfolio::closeOnDate(m_db, m_ctx.securityRN, d);
    m_updating = true;
    m_unitValue->setText(plainNumber(close ? *close : 0.0));
    m_updating = false;
    boxEdited(Box::UnitValue);
}

bool OperationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_date && event->type() == QEvent::MouseButtonDblClick && m_calendar) {
        const QDate initial = dateFromText(m_date->text());
        if (auto picked = m_calendar->PickDate(kNoCalendarTarget, initial, this)) {
            m_date->setText(dateText(*picked));
            dateChanged();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool OperationWindow::save() {
    const auto b = readBoxes();
    const bool sale = isSale();
    if (sale && m_kind == OperationKind::Combined && m_heldUnits <= 0) {
        m_prompter.message(this, Prompter::Icon::Critical, windowTitle(),
                           portfolio::noUnitsMessage(m_ctx.securityName,
                                                     QStringLiteral("ripetere l'operazione selezionando un altro Titolo !!!")));
        reject();
        return false;
    }
    QDate date = dateFromText(m_date->text());
    if (!date.isValid()) date = m_ctx.date;
    portfolio::OperationInput in;
    in.portfolioRN = m_ctx.portfolioRN;
    in.securityRN = m_ctx.securityRN;
    in.date = date;
    in.units = b.units;
    in.unitValue = b.unitValue;
    in.entered = m_ctx.today.isValid() ? m_ctx.today : QDate::currentDate();
    in.amount = m_kind == OperationKind::Sell ? b.gross : b.net;

    if (sale) {
        auto r = portfolio::recordSale(m_db, in);
        if (!r) {
            m_prompter.message(this, Prompter::Icon::Critical, windowTitle(), QString::fromStdString(r.error().message));
            return false;
        }
        m_saved = *r;
    } else {
        auto r = portfolio::recordBuy(m_db, in);
        if (!r) {
            m_prompter.message(this, Prompter::Icon::Critical, windowTitle(), QString::fromStdString(r.error().message));
            return false;
        }
        m_saved = r->rn;
        m_addedToList = r->addedToPortfolioList;
    }
    return true;
}

}  // namespace kalviren::gui
