#pragma once
// The expert window's gauge panel ("Indicatori Tecnici del Titolo o Indice"): the price bar of the
// selected security within its three-year highest and lowest close, and the RSI, ROC, MACD and
// cyclic-track dials, each with the oscillator's last value (needle 1) and its average's (needle 0)
// and the verdict beside its name. Filled from the row's hidden number columns by a pure function;
// the widget only paints what that function gives, with the render library's gauge painters.
//
// Example: highest 12, lowest 8, last 11 fills the bar to 255·(11 − 8)/(12 − 8) = 191.25. A ROC
// range of −7.34 … 5.91 gives the dial −7.3 … 5.9, majors every 1.1 ((5.9 + 7.3)/12), minors 0.55.

#include "desk/expertgrid.h"
#include "render/gauges.h"

#include <QString>
#include <QWidget>

#include <array>

namespace kalviren::gui {

struct ExpertGaugeValues {
    bool filled = false;       // false: nothing selected (empty row), the panel shows blank gauges
    double bar = 0;            // 0 … 255
    QString maxText, minText, valueText;  // "(Max)", "(Min)", "Val.:"
    std::array<QString, 4> names{"RSI:", "ROC:", "MACD:", "Pista C.:"};
    std::array<QString, 4> verdicts;  // the verdict cells' texts
    std::array<render::DialGauge, 4> dials;
};

// The panel's contents for one row's 41 cell texts (expertCells); a row without a key (the empty
// row) leaves it unfilled. Numbers that do not read count as 0, as the hidden cells are ours.
ExpertGaugeValues expertGaugeValues(const std::array<QString, desk::kExpertColumns>& cells);

class ExpertGauges : public QWidget {
    Q_OBJECT
public:
    explicit ExpertGauges(QWidget* parent = nullptr);

    void showRow(const std::array<QString, desk::kExpertColumns>& cells);
    const ExpertGaugeValues& values() const { return m_values; }

    // Paints the panel into `area` of any device (the window, a printed page).
    void paintPanel(QPainter& painter, const QRect& area) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExpertGaugeValues m_values;
};

}  // namespace kalviren::gui
