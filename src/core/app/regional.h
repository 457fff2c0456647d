#pragma once
// The number and time format of the running program. With "Scambia Impostazioni Internazionali"
// on, the process formats numbers with "." as decimal and "," as thousands separator and times with
// ":" while it runs; the previous format comes back at exit or when the user turns the option off.
// No setting of the system or of other programs is touched.

#include <QByteArray>
#include <QLocale>

namespace kalviren::app {

class RegionalSwap {
public:
    void apply();
    void restore();  // does nothing when apply() has not run
    bool isApplied() const { return m_applied; }

private:
    QLocale m_savedLocale;
    QByteArray m_savedNumeric;
    QByteArray m_savedTime;
    bool m_applied = false;
};

}  // namespace kalviren::app
