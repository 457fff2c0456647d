#pragma once
// The calendar window "Selezione Data dal Calendario ...": a frameless modal window holding only a
// month calendar; a double click on a day (or Enter) picks it, Esc leaves without a pick.
// CalendarService keeps the program's last picked date and, per calling mode (1..30), the target
// that receives a pick: a date field of the window that opened the calendar, or an action. One
// service, owned by the program, is passed to the windows that open the calendar.

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QCalendarWidget;
class QLineEdit;

namespace kalviren::gui {

class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on `initial` (today when not valid).
    explicit CalendarDialog(QDate initial, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    // The day picked; nullopt until a pick, and after Esc.
    std::optional<QDate> pickedDate() const { return m_picked; }

private:
    QCalendarWidget* m_calendar;
    std::optional<QDate> m_picked;
};

class CalendarService {
public:
    static constexpr int kFirstMode = 1;
    static constexpr int kLastMode = 30;

    // Runs the dialog in place of its modal exec(); tests drive the real dialog through it.
    using Runner = std::function<void(CalendarDialog&)>;

    // The target of `mode`, replacing an earlier one. With an owner, the target is dropped when the
    // owner is destroyed (a closed window receives nothing).
    void registerTarget(int mode, std::function<void(QDate)> target);
    void registerTarget(int mode, QObject* owner, std::function<void(QDate)> target);
    // A date field: the pick is written into it as "dd/mm/yyyy", and the calendar of this mode
    // opens on the date the field holds.
    void registerTarget(int mode, QLineEdit* field);
    void removeTarget(int mode);
    bool hasTarget(int mode) const;

    // Shows the calendar on `initial`; when that is not valid, on the date the mode's date field
    // holds (as shown or as typed, "1/2/24" too), else the last picked date, else today. On a pick
    // the date becomes the shared picked date, the target of `mode` (if any) receives it, and it is
    // returned. Esc: nothing changes, nullopt.
    std::optional<QDate> PickDate(int mode, QDate initial, QWidget* parent = nullptr);

    // The shared date: the last pick, or what a caller set before opening the calendar.
    QDate pickedDate() const { return m_picked; }
    void setPickedDate(QDate date) { m_picked = date; }

    void setRunner(Runner runner) { m_runner = std::move(runner); }

private:
    struct Target {
        std::function<void(QDate)> deliver;
        QPointer<QObject> owner;
        bool owned = false;
        QPointer<QLineEdit> field;  // a date field target
    };
    Target* targetOf(int mode);

    std::array<Target, kLastMode + 1> m_targets{};  // by mode; index 0 unused
    QDate m_picked;
    Runner m_runner;
};

}  // namespace kalviren::gui
