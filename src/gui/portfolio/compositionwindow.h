#pragma once
// "Analisi Statistica della Composizione del Portafoglio ...": the active portfolio's capital split
// over the six fund categories against its planned split, the dial of the actual dynamism score,
// three charts and the advice window ("Suggerimenti per l'Ottimizzazione ..."). Computed once, when
// it opens, from the rows of the return analysis it is given.

#include "app/appstate.h"
#include "portfolio/composition.h"
#include "render/gauges.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

class QChartView;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace kalviren::gui {

class AnalysisGrid;
class DialView;

// The scale of the dynamism dial: 0 to the score of 100 % equity funds, in the risk-class bands.
render::DialGauge compositionDial(double score);

class AdviceDialog : public QDialog {
    Q_OBJECT
public:
    AdviceDialog(const std::array<portfolio::AdvicePage, 3>& pages, QWidget* parent = nullptr);
    int page() const { return m_page; }
    void showPage(int page);
    QLabel* titleLabel() const { return m_title; }
    QPlainTextEdit* textArea() const { return m_text; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* previousButton() const { return m_previous; }

private:
    std::array<portfolio::AdvicePage, 3> m_pages;
    int m_page = 0;
    QLabel* m_title = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_previous = nullptr;
};

class CompositionWindow : public QWidget {
    Q_OBJECT
public:
    CompositionWindow(app::AppState& state, Prompter& prompter, const portfolio::PortfolioReturns& returns,
                      QWidget* parent = nullptr);

    const portfolio::Composition& composition() const { return m_composition; }
    AnalysisGrid* grid() const { return m_grid; }
    QLabel* plannedTypeLabel() const { return m_plannedType; }
    DialView* dial() const { return m_dial; }
    QPushButton* adviceButton() const { return m_advice; }
    // Runs the advice window in place of its modal exec(); tests drive the real window through it.
    void setAdviceRunner(std::function<void(AdviceDialog&)> runner) { m_runAdvice = std::move(runner); }
    bool print(QPrinter& printer);

private:
    void fill();
    void openAdvice();

    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;
    portfolio::Composition m_composition;
    std::function<void(AdviceDialog&)> m_runAdvice;

    AnalysisGrid* m_grid = nullptr;
    QLabel* m_plannedType = nullptr;
    DialView* m_dial = nullptr;
    QPushButton* m_advice = nullptr;
    QChartView* m_charts[3]{};
};

}  // namespace kalviren::gui
