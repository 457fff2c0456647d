// The return-analysis window of the active portfolio.

#include "portfolio/returnswindow.h"

#include "base/dates.h"
#include "portfolio/analysisviews.h"
#include "portfolio/operations.h"
#include "portfolio/portfolios.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPieSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace kalviren::gui {

namespace {

enum Col { cN, cInizio, cTitolo, cImporto, cQuote, cMargine, cCapitale, cTotale, cAnnua };

// Amounts and units are written with three decimals and percentages with two, both through
// portfolio::formatNumber, so the security rows and the totals row format the same way.
QString amount(double v) { return portfolio::formatNumber(v, 3, 3, true); }
QString pct(double v) { return portfolio::formatNumber(v, 2, 2); }

// Each chart view starts with an empty chart, a title and no legend; fillCharts and fillBars add
// the series on every refresh.
QChartView* makeChartView(const QString& title, QWidget* parent) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(260, 220);
    return view;
}

// A bar chart of one value per security, the categories being their running numbers.
void fillBars(QChart* chart, const QString& name, const std::vector<double>& values, const QColor& colour) {
    // The old series and axes are removed first, so a second refresh replaces the bars and axes
    // instead of adding new ones beside the old.
    chart->removeAllSeries();
    for (auto* axis : chart->axes()) chart->removeAxis(axis);
    auto* set = new QBarSet(name);
    set->setColor(colour);
    QStringList categories;
    // Both bounds start at 0, so the value axis always includes zero. With values 10 and 40, lo
    // stays 0 and hi becomes 40.
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        *set << values[i];
        // The category labels are the positions 1..n of the values in the vector, in the order the
        // values arrive.
        categories << QString::number(i + 1);
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    // A tenth of headroom above (and below) the bars, so that none touches the frame.
    const double span = hi > lo ? hi - lo : 1.0;
    y->setRange(lo < 0 ? lo - span / 10 : lo, hi + span / 10);
    // Nice numbers can widen the range further, so that the ticks fall on round values.
    y->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

}  // namespace

ReturnsWindow::ReturnsWindow(app::AppState& state, Prompter& prompter, QDate valuationDay, QWidget* parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_guard(state), m_day(valuationDay) {
    setWindowTitle("Analisi dei Rendimenti dei Titoli del Portafoglio Corrente ...");
    setObjectName("rendimentiPortafoglio");
    auto* layout = new QVBoxLayout(this);

    auto* identity = new QGroupBox("Dati Portafoglio:", this);
    auto* row = new QHBoxLayout(identity);
    auto* form = new QFormLayout;
    // Each box is read-only and carries an object name; its label is given as UTF-8.
    auto field = [&](QLineEdit*& edit, const char* label, const char* name) {
        edit = new QLineEdit(identity);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setMinimumWidth(320);
        form->addRow(QString::fromUtf8(label), edit);
    };
    field(m_gestore, "Gestore:", "Gestore");
    field(m_nome, "Nome:", "Nome");
    field(m_tipo, "Tipo:", "Tipologia");
    row->addLayout(form);
    // The leading spaces in the text are part of the button's caption.
    m_composition = new QPushButton("       &Analisi Composizione", identity);
    m_composition->setObjectName("analisiComposizione");
    row->addWidget(m_composition, 0, Qt::AlignBottom);
    row->addStretch();
    layout->addWidget(identity);

    auto* stats = new QGroupBox("Statistiche:", this);
    auto* statsLayout = new QVBoxLayout(stats);
    m_grid = new AnalysisGrid({{"N.", 300},
                               {"Inizio", 800},
                               {"Titolo", 3600},
                               {QString::fromUtf8("Importo (€)"), 1250},
                               {"N. Quote", 1000},
                               {QString::fromUtf8("Margine (€)"), 1250},
                               {QString::fromUtf8("Capitale (€)"), 1250},
                               {"% Totale", 850},
                               {"% Annua", 850}},
                              stats);
    m_grid->setObjectName("griglia");
    m_grid->setMinimumHeight(180);
    statsLayout->addWidget(m_grid);
    m_chartRow = new QWidget(stats);
    auto* charts = new QHBoxLayout(m_chartRow);
    charts->setContentsMargins(0, 0, 0, 0);
    m_charts[0] = makeChartView("Composizione Investimento (%)", m_chartRow);
    m_charts[1] = makeChartView(QString::fromUtf8("Composizione Investimento (€)"), m_chartRow);
    m_charts[2] = makeChartView("Rendimenti Medi Annui (%)", m_chartRow);
    for (auto* c : m_charts) charts->addWidget(c);
    statsLayout->addWidget(m_chartRow);
    layout->addWidget(stats, 1);

    // The lambda reads m_returns when the button is clicked, so it passes the figures of the
    // latest successful refresh. With no action set, a click does nothing.
    connect(m_composition, &QPushButton::clicked, this, [this] {
        if (m_openComposition) m_openComposition(m_returns);
    });

    // The identity boxes are filled only when the portfolio reads and is found; otherwise they
    // stay empty and no message is shown. They are read once here; refresh does not update them.
    if (auto p = portfolio::loadPortfolio(*m_state.dataDb, m_state.currentPortfolio.rn); p && *p) {
        m_gestore->setText((*p)->gestore.trimmed());
        m_nome->setText((*p)->nome.trimmed());
        m_tipo->setText((*p)->tipologia.trimmed());
    }
    // The constructor ignores refresh's result. On an archive error the window still opens, with
    // an empty grid and the chart row left as built.
    refresh();
}

bool ReturnsWindow::refresh() {
    // The analysis always uses the valuation day fixed at construction; only the archive contents
    // can change between refreshes.
    auto r = portfolio::analysePortfolioReturns(*m_state.dataDb, m_state.currentPortfolio.rn, m_day);
    if (!r) {
        // On failure m_returns, the grid and the charts keep what the last successful refresh put
        // in them.
        m_prompter.error(this, m_state.appTitle, r.error(), kDataErrorLead);
        return false;
    }
    m_returns = std::move(*r);
    fillGrid();
    fillCharts();
    return true;
}

void ReturnsWindow::fillGrid() {
    const auto& rows = m_returns.rows;
    m_grid->clearContents();
    // One extra row holds the totals. With no securities there are zero rows and no totals row at
    // all.
    m_grid->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) + 1);
    if (rows.empty()) return;
    const auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    int i = 0;
    for (const auto& s : rows) {
        m_grid->setCell(i, cN, QString::number(s.number));
        m_grid->setCell(i, cInizio, base::shortDateText(s.start), centre);
        m_grid->setCell(i, cTitolo, portfolio::titleCell(s.nome, s.paniere), left);
        m_grid->setCell(i, cImporto, amount(s.figures.amount));
        m_grid->setCell(i, cQuote, portfolio::formatNumber(s.figures.units, 3, 3));
        // Only securities that have a last value get margin, capital and returns. The others keep
        // their amount and units, with those four cells blank.
        if (s.last) {
            m_grid->setSignedCell(i, cMargine, s.figures.margin, amount(s.figures.margin));
            m_grid->setCell(i, cCapitale, amount(s.figures.capital));
            m_grid->setSignedCell(i, cTotale, s.figures.totalPct, pct(s.figures.totalPct));
            m_grid->setSignedCell(i, cAnnua, s.figures.annualPct, pct(s.figures.annualPct));
        } else {
            // No value up to the valuation day: nothing to value the lots with.
            for (int c : {cMargine, cCapitale, cTotale, cAnnua}) m_grid->setCell(i, c, QString());
            // The title cell already exists here because setCell filled it a few lines above, so
            // item() returns it.
            m_grid->item(i, cTitolo)->setToolTip("Nessuna quotazione del Titolo fino alla data dell'analisi.");
        }
        ++i;
    }
    // After the loop, i equals rows.size(), which is the extra totals row.
    const auto& t = m_returns.totals;
    const QColor ground = totalsColour();
    m_grid->setCell(i, cN, QString(), Qt::AlignRight | Qt::AlignVCenter, {}, ground);
    // In the totals row the start column shows the valuation day.
    m_grid->setCell(i, cInizio, base::shortDateText(m_day), centre, {}, ground);
    m_grid->setCell(i, cTitolo, QString::fromUtf8("VALORI TOTALI (€):"), left, {}, ground);
    m_grid->setCell(i, cImporto, amount(t.amount), Qt::AlignRight | Qt::AlignVCenter, {}, ground);
    m_grid->setCell(i, cQuote, amount(t.units), Qt::AlignRight | Qt::AlignVCenter, {}, ground);
    m_grid->setSignedCell(i, cMargine, t.margin, amount(t.margin), ground);
    m_grid->setCell(i, cCapitale, amount(t.capital), Qt::AlignRight | Qt::AlignVCenter, {}, ground);
    m_grid->setSignedCell(i, cTotale, t.totalPct, pct(t.totalPct), ground);
    m_grid->setSignedCell(i, cAnnua, t.annualPct, pct(t.annualPct), ground);
    m_grid->widenToContents();
}

void ReturnsWindow::fillCharts() {
    const auto& rows = m_returns.rows;
    // The whole chart row is hidden when there are no securities, and the charts keep their old
    // series.
    m_chartRow->setVisible(!rows.empty());
    if (rows.empty()) return;

    QChart* pie = m_charts[0]->chart();
    pie->removeAllSeries();
    auto* shares = new QPieSeries;
    // Shares are taken against the total capital. A total of zero or less gives 0 % for every
    // slice instead of a division by zero.
    const double total = m_returns.totals.capital;
    for (const auto& s : rows) {
        // Each slice is sized by the rounded capital, but its label uses the unrounded share.
        // Example: capitals 970 and 30 out of 1000 give labels of 97.0 % and 3.0 %, and both are
        // shown. A share of 2.9 % would keep its label hidden.
        const double capital = std::round(s.figures.capital);
        auto* slice = shares->append(QString::number(s.number), capital);
        const double share = total > 0 ? 100.0 * s.figures.capital / total : 0.0;
        slice->setLabel(QStringLiteral("%1: %2 %").arg(s.number).arg(portfolio::formatNumber(share, 1, 1)));
        slice->setLabelVisible(share >= 3.0);
    }
    shares->setPieSize(0.6);
    pie->addSeries(shares);

    std::vector<double> capital, annual;
    for (const auto& s : rows) {
        // The capital bars use the same rounded values as the pie slices; the annual returns go in
        // unrounded.
        capital.push_back(std::round(s.figures.capital));
        annual.push_back(s.figures.annualPct);
    }
    fillBars(m_charts[1]->chart(), QString::fromUtf8("Capitale (€)"), capital, QColor(0, 110, 220));
    fillBars(m_charts[2]->chart(), "% Annua", annual, QColor(0, 160, 80));
}

bool ReturnsWindow::print(QPrinter& printer) {
    if (printWindow(*this, printer)) return true;
    m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, "Stampa non riuscita: stampante non disponibile.");
    return false;
}

}  // namespace kalviren::gui
