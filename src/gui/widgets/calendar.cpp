/*
 * Shows a modal, frameless month calendar and routes the picked day to a target chosen by mode.
 * CalendarDialog records the activated day and accepts. CalendarService keeps a table of targets
 * indexed by mode and the last picked date, chooses the date the dialog opens on, and runs the
 * dialog directly or through a runner. It then delivers a pick to the mode's target.
 */
#include "widgets/calendar.h"
#include "base/dates.h"

#include "store/gridquery.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <cassert>

namespace kalviren::gui {

CalendarDialog::CalendarDialog(QDate initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_calendar(new QCalendarWidget(this)) {
    setWindowTitle("Selezione Data dal Calendario ...");
    setModal(true);

    // The Italian locale sets the calendar's month and day names.
    m_calendar->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    m_calendar->setGridVisible(true);
    m_calendar->setToolTip("Effettuare un Doppio Click per selezionare la Data");
    m_calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    m_calendar->setFocus();

    // activated: a double click on a day, or Enter on the selected one.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        m_picked = date;
        accept();
    });
}

// Index 0 of m_targets is never handed out: modes below 1 or above 30 give nullptr.
CalendarService::Target* CalendarService::targetOf(int mode) {
    if (mode < kFirstMode || mode > kLastMode) return nullptr;
    return &m_targets[static_cast<std::size_t>(mode)];
}

void CalendarService::registerTarget(int mode, std::function<void(QDate)> target) {
    Target* t = targetOf(mode);
    assert(t && "calendar mode out of 1..30");
    if (t) *t = Target{std::move(target), nullptr, false, nullptr};
}

void CalendarService::registerTarget(int mode, QObject* owner, std::function<void(QDate)> target) {
    Target* t = targetOf(mode);
    assert(t && "calendar mode out of 1..30");
    assert(owner);
    if (t) *t = Target{std::move(target), owner, true, nullptr};
}

void CalendarService::registerTarget(int mode, QLineEdit* field) {
    // The field is registered as the owner, so its destruction drops the target. The field pointer
    // is kept as well, so PickDate can read the field's date.
    registerTarget(mode, field, [field](QDate date) { field->setText(base::dateText(date)); });
    if (Target* t = targetOf(mode)) t->field = field;
}

void CalendarService::removeTarget(int mode) {
    if (Target* t = targetOf(mode)) *t = Target{};
}

bool CalendarService::hasTarget(int mode) const {
    if (mode < kFirstMode || mode > kLastMode) return false;
    const Target& t = m_targets[static_cast<std::size_t>(mode)];
    // An owned target counts only while its QPointer owner is still alive; an unowned one counts
    // whenever it has a function.
    return t.deliver && (!t.owned || t.owner);
}

// The opening date is the first valid one of: `initial`, the date read from the mode's field, and
// m_picked; if none is valid, the dialog constructor opens on today. A pick is stored in m_picked
// before it is delivered.
std::optional<QDate> CalendarService::PickDate(int mode, QDate initial, QWidget* parent) {
    if (!initial.isValid() && hasTarget(mode)) {
        if (const QLineEdit* field = m_targets[static_cast<std::size_t>(mode)].field)
            initial = base::readDayFirstDate(field->text()).value_or(QDate());
    }
    if (!initial.isValid()) initial = m_picked;
    CalendarDialog dialog(initial, parent);
    if (m_runner) m_runner(dialog);
    else dialog.exec();

    const std::optional<QDate> picked = dialog.pickedDate();
    if (!picked) return std::nullopt;
    m_picked = *picked;
    if (hasTarget(mode)) {
        // A copy: the target may register another one for its mode while it runs.
        const std::function<void(QDate)> deliver = m_targets[static_cast<std::size_t>(mode)].deliver;
        deliver(*picked);
    }
    return picked;
}

}  // namespace kalviren::gui
