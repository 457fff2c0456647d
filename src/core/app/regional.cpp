/*
 * Switches this process's Qt default locale and the C library's number and time categories to the
 * C locale, and puts the saved ones back.
 */
#include "app/regional.h"

#include <clocale>

namespace kalviren::app {

void RegionalSwap::apply() {
    // Without this check, a second apply() would save the forced locale and lose the original one.
    if (m_applied) return;
    m_savedLocale = QLocale();
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    const char* time = std::setlocale(LC_TIME, nullptr);
    m_savedNumeric = numeric ? QByteArray(numeric) : QByteArray("C");
    m_savedTime = time ? QByteArray(time) : QByteArray("C");

    // The C locale writes numbers as "1,234.5" and times as "13:45:00".
    QLocale forced = QLocale::c();
    // Only the separators change; the user's number options stay.
    forced.setNumberOptions(m_savedLocale.numberOptions());
    QLocale::setDefault(forced);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    m_applied = true;
}

void RegionalSwap::restore() {
    if (!m_applied) return;
    QLocale::setDefault(m_savedLocale);
    std::setlocale(LC_NUMERIC, m_savedNumeric.constData());
    std::setlocale(LC_TIME, m_savedTime.constData());
    m_applied = false;
}

}  // namespace kalviren::app
