// The composition analysis of the active portfolio and its advice window.

#include "portfolio/compositionwindow.h"

#include "portfolio/analysisviews.h"
#include "portfolio/operations.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValueAxis>

#include <algorithm>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Column indices in the same order as the six Column entries given to the grid; fill addresses
// cells by these names.
enum Col { cN, cTipologia, cCapitale, cPianif, cAttuale, cDifferenza };

// One colour per fund class, used in index order by both the pies and nothing else; the list must
// hold kFundClassCount entries.
const QColor kCategoryColours[portfolio::kFundClassCount] = {
    QColor(220, 50, 47), QColor(255, 150, 0), QColor(240, 210, 0),
    QColor(0, 140, 200), QColor(90, 180, 90), QColor(150, 100, 200),
};

QChartView* makeChart(const QString& title, const QString& tip, QWidget* parent) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->setVisible(false);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setToolTip(tip);
    view->setMinimumSize(240, 210);
    return view;
}

// Classes with a share of zero or less get no slice. Each slice is labelled with its 1-based class
// number, but the label is shown only from 3 upward, so small slices stay unlabelled.
void fillPie(QChart* chart, const portfolio::Split& values) {
    auto* series = new QPieSeries;
    for (int c = 0; c < portfolio::kFundClassCount; ++c) {
        if (values[c] <= 0) continue;
        auto* slice = series->append(QString::number(c + 1), values[c]);
        slice->setColor(kCategoryColours[c]);
        slice->setLabelVisible(values[c] >= 3);
    }
    // Slices are appended to a new series each call, so this is meant to fill a chart once; fill
    // is called only from the constructor.
    series->setPieSize(0.65);
    chart->addSeries(series);
}

}  // namespace

render::DialGauge compositionDial(double score) {
    render::DialGauge d;
    d.min = 0;
    // The scale runs from 0 to 469. The first band is 94.83 wide and each of the other five about
    // 74.83, so six bands cover 0 to 469 exactly.
    d.max = 469;  // 100 % equity funds
    d.majorStep = 50;
    d.minorStep = 10;
    // The risk classes' stretches, calm to speculative.
    d.bands = {{0, 94.83, QColor(120, 200, 120)},     {94.83, 169.66, QColor(170, 220, 120)},
               {169.66, 244.5, QColor(240, 230, 110)}, {244.5, 319.33, QColor(250, 190, 90)},
               {319.33, 394.16, QColor(245, 130, 70)}, {394.16, 469, QColor(230, 60, 50)}};
    // A single needle at `score`. A score above 469 or below 0 lies outside the drawn scale.
    d.needles = {{score, QColor(0, 0, 128)}};
    // The caption is the risk class of the score; when riskClass gives no class, the caption is
    // empty.
    d.caption = portfolio::riskClass(static_cast<float>(score)).value_or(QString());
    return d;
}

// ---- Advice ---------------------------------------------------------------------------------------

AdviceDialog::AdviceDialog(const std::array<portfolio::AdvicePage, 3>& pages, QWidget* parent)
    : QDialog(parent), m_pages(pages) {
    setWindowTitle("Suggerimenti per l'Ottimizzazione ...");
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName("titolo");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setMinimumSize(460, 200);
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    m_previous = new QPushButton("&Precedente", this);
    m_previous->setToolTip("Visualizza il Suggerimento precedente");
    m_next = new QPushButton("&Successivo", this);
    m_next->setToolTip("Visualizza il Suggerimento successivo");
    auto* ok = new QPushButton("&OK", this);
    ok->setToolTip("Chiudi la Finestra");
    ok->setDefault(true);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Both buttons go through showPage, which clamps, so clicking past either end cannot leave the
    // three pages.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The size is fixed from the layout's hint before any page text is set, so it rests on the
    // minimum sizes, such as the 460x200 text box, and not on the length of a page.
    setFixedSize(sizeHint());
    showPage(0);
}

void AdviceDialog::showPage(int page) {
    // The pages run from 0 to 2. "&Precedente" is disabled on the first page and "&Successivo" on
    // the last.
    m_page = std::clamp(page, 0, 2);
    m_title->setText(m_pages[static_cast<std::size_t>(m_page)].title);
    m_text->setPlainText(m_pages[static_cast<std::size_t>(m_page)].text);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < 2);
}

// ---- The composition window ------------------------------------------------------------------------

CompositionWindow::CompositionWindow(app::AppState& state, Prompter& prompter,
                                     const portfolio::PortfolioReturns& returns, QWidget* parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_guard(state) {
    // The object name matches the print id under which analysiscommands registers this window.
    setObjectName("composizione");
    setWindowTitle("Analisi della Composizione del Portafoglio " + m_state.currentPortfolio.name.trimmed() + " ...");
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_grid = new AnalysisGrid({{"N.", 300},
                               {"Tipologia di Fondo", 3740},
                               {QString::fromUtf8("Capitale (€)"), 1050},
                               {"% Pianif.", 930},
                               {"% Attuale", 890},
                               {"Differenza", 830}},
                              this);
    m_grid->setObjectName("griglia");
    m_grid->setToolTip("Griglia delle Tipologie di Fondo e Relative Percentuali di Composizione");
    m_grid->setRowCount(portfolio::kFundClassCount);
    // The minimum height fits the header, one default-height row per fund class and 6 pixels of
    // margin, so every class shows without scrolling.
    m_grid->setMinimumHeight(m_grid->horizontalHeader()->height() +
                             portfolio::kFundClassCount * m_grid->verticalHeader()->defaultSectionSize() + 6);
    left->addWidget(m_grid);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel("Tipologia Pianificata dell'Asset:", this));
    m_plannedType = new QLabel(this);
    m_plannedType->setObjectName("tipologiaPianificata");
    m_plannedType->setToolTip("Tipologia di Portafoglio Prevista");
    m_plannedType->setFrameShape(QFrame::Panel);
    m_plannedType->setFrameShadow(QFrame::Sunken);
    m_plannedType->setMinimumWidth(140);
    typeRow->addWidget(m_plannedType);
    typeRow->addStretch();
    m_advice = new QPushButton("&Suggerimenti ...", this);
    m_advice->setObjectName("suggerimenti");
    m_advice->setToolTip("Apri la Finestra con i Suggerimenti per l'Ottimizzazione");
    typeRow->addWidget(m_advice);
    left->addLayout(typeRow);
    top->addLayout(left, 1);
    m_dial = new DialView(this);
    m_dial->setObjectName("quadrante");
    m_dial->setToolTip("Indicatore della Tipologia Attuale del Portafoglio");
    m_dial->setMinimumSize(200, 200);
    top->addWidget(m_dial);
    layout->addLayout(top);

    auto* charts = new QHBoxLayout;
    m_charts[0] = makeChart("Composizione Pianificata", "Grafico della Composizione Percentuale Richiesta", this);
    m_charts[1] = makeChart("Composizione Attuale", "Grafico della Composizione Percentuale Attuale", this);
    m_charts[2] = makeChart("Confronto Composizioni (%)",
                            "Grafico per il confronto della Composizione Richiesta ed Attuale", this);
    for (auto* c : m_charts) charts->addWidget(c);
    layout->addLayout(charts, 1);

    connect(m_advice, &QPushButton::clicked, this, &CompositionWindow::openAdvice);

    // A failed analysis is reported, and the window still opens with a composition built from the
    // returns alone and no plan. In that case the planned column stays blank and the planned chart
    // stays empty.
    auto c = portfolio::analyseComposition(*m_state.dataDb, m_state.currentPortfolio.rn, returns);
    if (!c) {
        m_prompter.error(this, m_state.appTitle, c.error(), kDataErrorLead);
        m_composition = portfolio::composePortfolio(returns, std::nullopt);
    } else {
        m_composition = std::move(*c);
    }
    // Filling happens once, here; the charts and grid are not refreshed afterward.
    fill();
}

void CompositionWindow::fill() {
    const auto& c = m_composition;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const QColor blue = positiveColour();
    for (int i = 0; i < portfolio::kFundClassCount; ++i) {
        m_grid->setCell(i, cN, QString::number(i + 1), right, blue, Qt::white);
        m_grid->setCell(i, cTipologia, portfolio::fundCategoryName(i), Qt::AlignLeft | Qt::AlignVCenter, blue, Qt::white);
        m_grid->setCell(i, cCapitale, portfolio::formatNumber(c.capital[i], 3, 3, true), right, {}, sumsColour());
        // A composition without a plan leaves this column blank rather than showing zeros. The
        // actual column behaves the same way when hasActual is false.
        m_grid->setCell(i, cPianif, c.planned ? portfolio::formatNumber((*c.planned)[i], 2, 2) : QString(), right);
        m_grid->setCell(i, cAttuale, c.hasActual ? portfolio::formatNumber(c.actual[i], 2, 2) : QString(), right);
        // The tolerance is 0: every difference that shows as non-zero is red.
        const QString diff = portfolio::formatNumber(c.difference[i], 2, 2);
        // The test runs on the formatted text, so a difference that rounds to "0.00" stays blue
        // even when it is not exactly zero.
        const bool off = diff != QLatin1String("0.00");
        m_grid->setCell(i, cDifferenza, diff, right, off ? negativeColour() : blue, sumsColour());
    }
    // Widening runs after every cell is set, so it measures the final texts, such as long capital
    // amounts.
    m_grid->widenToContents();
    m_plannedType->setText(c.plannedType);
    m_dial->setDial(compositionDial(c.dialValue()));

    // Without a plan, the planned pie and bars use an all-zero split. Because fillPie skips zero
    // classes, that pie is left with no slices.
    const portfolio::Split planned = c.planned.value_or(portfolio::Split{});
    fillPie(m_charts[0]->chart(), planned);
    fillPie(m_charts[1]->chart(), c.actual);

    QChart* compare = m_charts[2]->chart();
    auto* plannedSet = new QBarSet("Pianif.");
    auto* actualSet = new QBarSet("Attuale");
    plannedSet->setColor(QColor(0, 110, 220));
    actualSet->setColor(QColor(230, 120, 30));
    // Every class gets a bar pair and a 1-based category label, zero shares included, so the
    // categories line up with the grid's "N." column.
    QStringList categories;
    for (int i = 0; i < portfolio::kFundClassCount; ++i) {
        *plannedSet << planned[i];
        *actualSet << c.actual[i];
        categories << QString::number(i + 1);
    }
    auto* series = new QBarSeries;
    series->append(plannedSet);
    series->append(actualSet);
    compare->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    compare->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    // The axis is fixed at 0 to 100 because both sets are percentages; a value above 100 would be
    // cut off.
    y->setRange(0, 100);
    compare->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    compare->legend()->setVisible(true);
    compare->legend()->setAlignment(Qt::AlignBottom);
}

void CompositionWindow::openAdvice() {
    // The pages compare the planned and the actual percentages of the grid.
    const portfolio::Split planned = m_composition.planned.value_or(portfolio::Split{});
    // The advice pages are built from the same planned and actual splits the grid shows, with an
    // all-zero plan when there is none.
    AdviceDialog advice(portfolio::DefAll(planned, m_composition.actual), this);
    // When a handler is set it runs the dialog instead of exec, so the dialog can be driven
    // without a modal loop.
    if (m_runAdvice) m_runAdvice(advice);
    else advice.exec();
}

bool CompositionWindow::print(QPrinter& printer) {
    // A printer that cannot start is reported here and gives false; a successful print shows no
    // message.
    if (printWindow(*this, printer)) return true;
    m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, "Stampa non riuscita: stampante non disponibile.");
    return false;
}

}  // namespace kalviren::gui
