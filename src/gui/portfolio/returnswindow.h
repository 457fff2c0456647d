#pragma once
// "Analisi dei Rendimenti dei Titoli del Portafoglio Corrente ...": the active portfolio's
// securities with open lots, their invested amount, units, margin, capital and mean returns at the
// valuation day, the totals row, and three charts (capital shares, capital, mean annual returns).
// Selecting cells copies them to the clipboard. The composition button hands the computed rows
// (numbers, not grid text) to whoever opens the composition window.

#include "app/appstate.h"
#include "portfolio/returns.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QDate>
#include <QWidget>

#include <functional>

class QChartView;
class QLineEdit;
class QPushButton;
class QPrinter;

namespace kalviren::gui {

class AnalysisGrid;

class ReturnsWindow : public QWidget {
    Q_OBJECT
public:
    ReturnsWindow(app::AppState& state, Prompter& prompter, QDate valuationDay, QWidget* parent = nullptr);

    // Reads the analysis again; false (after saying why) when the archive fails.
    bool refresh();
    const portfolio::PortfolioReturns& returns() const { return m_returns; }
    void setCompositionAction(std::function<void(const portfolio::PortfolioReturns&)> action) {
        m_openComposition = std::move(action);
    }

    AnalysisGrid* grid() const { return m_grid; }
    QPushButton* compositionButton() const { return m_composition; }
    QChartView* chart(int which) const { return m_charts[which]; }  // 0 %, 1 €, 2 annual returns
    bool print(QPrinter& printer);

private:
    void fillGrid();
    void fillCharts();

    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;
    QDate m_day;
    portfolio::PortfolioReturns m_returns;
    std::function<void(const portfolio::PortfolioReturns&)> m_openComposition;

    QLineEdit* m_gestore = nullptr;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_tipo = nullptr;
    QPushButton* m_composition = nullptr;
    AnalysisGrid* m_grid = nullptr;
    QWidget* m_chartRow = nullptr;
    QChartView* m_charts[3]{};
};

}  // namespace kalviren::gui
