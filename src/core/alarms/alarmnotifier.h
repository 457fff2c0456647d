#pragma once
// How the alarm tests announce an alarm that fires. A test writes its Allarmi row first, then hands
// the notice to the notifier it was given; the alarm popup implements this interface, a batch run
// without a desktop passes none. The notifier never owns the test, the test never owns the notifier.

#include <QString>

#include <cstdint>

namespace kalviren::alarms {

enum class AlarmKind {
    StopLoss,
    TakeProfit,
    TrendlineUp,    // an armed trend line broken upwards
    TrendlineDown,  // ... downwards
    SystemBuy,      // the primary trading system's buy on the last bar
    SystemSell,
};

// One fired alarm as the popup shows it: its kind, the security it names (the popup's chart button
// opens that one), the caption and the full sentence.
struct AlarmNotice {
    AlarmKind kind = AlarmKind::StopLoss;
    std::int32_t securityRN = 0;
    QString caption;
    QString text;
};

class AlarmNotifier {
public:
    virtual ~AlarmNotifier() = default;
    virtual void notify(const AlarmNotice& notice) = 0;
};

}  // namespace kalviren::alarms
