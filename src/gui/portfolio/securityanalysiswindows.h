#pragma once
// The two analyses of one security. "Analisi Statistica delle Quote del Titolo Selezionato ..."
// (CalcQuoteFondo): each open lot of the security in the active portfolio with its cost, units,
// margin, capital and returns at the last close, with totals. "Analisi Avanzata delle Performance di
// un Titolo ..." (CalcPerfTitolo): first and last close of a period, its length, the total and
// annualised change on a large dial and the average daily rise and fall on two small ones.
// Both pick another security through the function they are given (the security picker).

#include "app/appstate.h"
#include "portfolio/performance.h"
#include "portfolio/returns.h"
#include "render/gauges.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QDate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace kalviren::gui {

class AnalysisGrid;
class CalendarService;
class DialView;

// Answers the key of the security the user picks, 0 when cancelled.
using SecurityChooser = std::function<std::int32_t()>;

class LotReturnsWindow : public QWidget {
    Q_OBJECT
public:
    LotReturnsWindow(app::AppState& state, Prompter& prompter, SecurityChooser choose, std::int32_t securityRN,
                     QDate valuationDay, QWidget* parent = nullptr);

    // Computes for `securityRN`; a security without values leaves the window as it was (and says so).
    bool load(std::int32_t securityRN);
    std::int32_t securityRN() const { return m_lots.securityRN; }
    const portfolio::SecurityLots& lots() const { return m_lots; }
    AnalysisGrid* grid() const { return m_grid; }
    QLineEdit* box(const QString& name) const;  // "Nome", "Paniere", "Tipo", "Data", "Valore"
    QPushButton* chooseButton() const { return m_choose; }
    bool print(QPrinter& printer);

private:
    void fill();

    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;
    SecurityChooser m_chooseSecurity;
    QDate m_day;
    portfolio::SecurityLots m_lots;
    AnalysisGrid* m_grid = nullptr;
    QPushButton* m_choose = nullptr;
};

// The dials of the performance window: the large one from -100 to 100 % a year, the small ones from
// 0 to 6 % a day.
render::DialGauge performanceDial(double needle);
render::DialGauge dailyChangeDial(double needle, bool rises);

class PerformanceWindow : public QWidget {
    Q_OBJECT
public:
    PerformanceWindow(app::AppState& state, Prompter& prompter, CalendarService* calendar, SecurityChooser choose,
                      std::int32_t securityRN, QDate today, QWidget* parent = nullptr);

    // Reads the two date boxes and computes; a date that does not read is refused with a message
    // naming its box, and nothing changes.
    bool recompute();
    std::int32_t securityRN() const { return m_securityRN; }
    const std::optional<portfolio::PerformanceFigures>& figures() const { return m_figures; }
    QLineEdit* box(const QString& name) const;  // "Nome", "Paniere", "Tipo", "DataPrimo", "DataUltimo"
    QLabel* readout(const QString& name) const; // "PrimoValore", "UltimoValore", "Periodo", captions
    DialView* dial(int which) const { return m_dials[which]; }  // 0 large, 1 rises, 2 falls
    QPushButton* button(const QString& name) const;             // "cercaTitolo", "ricalcola"
    bool print(QPrinter& printer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSecurity();
    void showFigures();

    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;
    CalendarService* m_calendar;
    SecurityChooser m_chooseSecurity;
    std::int32_t m_securityRN = 0;
    std::optional<portfolio::PerformanceFigures> m_figures;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    DialView* m_dials[3]{};
};

}  // namespace kalviren::gui
