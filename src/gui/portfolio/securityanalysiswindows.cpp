// The lot-returns and performance windows of one security.

#include "portfolio/securityanalysiswindows.h"

#include "base/dates.h"
#include "portfolio/analysisviews.h"
#include "portfolio/operations.h"
#include "store/picker.h"
#include "widgets/calendar.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

constexpr int kNoCalendarTarget = 0;  // the window writes the picked date back itself

// These are the column indices of the lot grid and must follow the order of the headers passed to
// AnalysisGrid in the constructor.
enum LotCol { cData, cDescrizione, cImporto, cQuote, cValore, cMargine, cCapitale, cTotale, cAnnuo };

QString amount(double v) { return portfolio::formatNumber(v, 3, 3, true); }
QString pct(double v) { return portfolio::formatNumber(v, 2, 2); }

// The boxes are looked up later by object name through box(), so each name here must match the
// strings used in fill and showSecurity.
QLineEdit* readOnlyBox(QWidget* parent, const char* name, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setMinimumWidth(width);
    return edit;
}

// Both windows share this printing path: it returns true when printWindow succeeds, otherwise it
// shows a critical message and returns false.
bool printOrSay(QWidget& window, QPrinter& printer, Prompter& prompter, const QString& title) {
    if (printWindow(window, printer)) return true;
    prompter.message(&window, Prompter::Icon::Critical, title, "Stampa non riuscita: stampante non disponibile.");
    return false;
}

}  // namespace

// ---- Lot returns ----------------------------------------------------------------------------------

LotReturnsWindow::LotReturnsWindow(app::AppState& state, Prompter& prompter, SecurityChooser choose,
                                   std::int32_t securityRN, QDate valuationDay, QWidget* parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_guard(state), m_chooseSecurity(std::move(choose)),
      m_day(valuationDay) {
    setObjectName("rendimentiQuote");
    // The portfolio name goes into the title once, at construction.
    setWindowTitle("Analisi Statistica delle Quote del Titolo Selezionato ...   [Portafoglio: " +
                   m_state.currentPortfolio.name.trimmed() + "]");
    auto* layout = new QVBoxLayout(this);

    auto* identity = new QGroupBox("Dati Titolo:", this);
    auto* grid = new QGridLayout(identity);
    grid->addWidget(new QLabel("Nome:", identity), 0, 0);
    grid->addWidget(readOnlyBox(identity, "Nome", 300), 0, 1);
    grid->addWidget(new QLabel("Paniere:", identity), 1, 0);
    grid->addWidget(readOnlyBox(identity, "Paniere", 300), 1, 1);
    grid->addWidget(new QLabel("Tipo:", identity), 2, 0);
    grid->addWidget(readOnlyBox(identity, "Tipo", 300), 2, 1);
    auto* last = new QGroupBox("Ultima Quotazione del Titolo:", identity);
    auto* lastForm = new QFormLayout(last);
    lastForm->addRow("Data:", readOnlyBox(last, "Data", 100));
    lastForm->addRow("Valore:", readOnlyBox(last, "Valore", 100));
    // The last-quote group spans the three identity rows in column 2, and the choose button sits
    // at the top of column 3.
    grid->addWidget(last, 0, 2, 3, 1);
    m_choose = new QPushButton("&Scegli un altro Titolo", identity);
    m_choose->setObjectName("scegliTitolo");
    grid->addWidget(m_choose, 0, 3, Qt::AlignTop);
    // Stretching the empty column 4 keeps the identity fields packed to the left when the window
    // widens.
    grid->setColumnStretch(4, 1);
    layout->addWidget(identity);

    auto* stats = new QGroupBox("Statistiche sulle Quote Possedute:", this);
    auto* statsLayout = new QVBoxLayout(stats);
    m_grid = new AnalysisGrid({{"Data", 900},
                               {"Descrizione", 2000},
                               {QString::fromUtf8("Importo (€)"), 1400},
                               {"N. Quote", 1000},
                               {"Valore", 900},
                               {QString::fromUtf8("Margine (€)"), 1200},
                               {QString::fromUtf8("Capitale (€)"), 1300},
                               {"Rend. % Totale", 1200},
                               {"Rend. % Annuo", 1200}},
                              stats);
    m_grid->setObjectName("griglia");
    m_grid->setMinimumHeight(200);
    statsLayout->addWidget(m_grid);
    layout->addWidget(stats, 1);

    // A chooser that is unset, or that returns 0, leaves the window unchanged. A failed load also
    // keeps what was shown before, except on the very first load.
    connect(m_choose, &QPushButton::clicked, this, [this] {
        if (!m_chooseSecurity) return;
        if (const auto rn = m_chooseSecurity(); rn != 0) load(rn);
    });
    // A security key of 0 marks that nothing has been loaded yet; load uses it to tell the first
    // load apart from a later choice.
    m_lots.securityRN = 0;
    load(securityRN);
}

// findChild searches all descendants by object name and returns nullptr for a name that is not
// there; fill dereferences the result directly.
QLineEdit* LotReturnsWindow::box(const QString& name) const { return findChild<QLineEdit*>(name); }

bool LotReturnsWindow::load(std::int32_t securityRN) {
    // The lots are those of the active portfolio's security, valued at the day fixed at
    // construction.
    auto r = portfolio::CalcQuoteFondo(*m_state.dataDb, m_state.currentPortfolio.rn, securityRN, m_day);
    if (!r) {
        // On an archive error the window keeps the security and grid it was showing.
        m_prompter.error(this, m_state.appTitle, r.error(), kDataErrorLead);
        return false;
    }
    // Without any quote the lots cannot be valued. The user is told, and what happens next depends
    // on whether this is the first load.
    if (!r->last) {
        const bool first = m_lots.securityRN == 0;
        m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                           "Il Titolo " + r->nome + " non ha quotazioni in archivio: non è possibile valutarne le "
                           "Quote.");
        if (!first) return false;  // the window stays as it was
        // On the first load the security's identity is still shown, but its rows are dropped, so
        // the grid stays empty and the quote boxes blank.
        m_lots = std::move(*r);
        m_lots.rows.clear();
        fill();
        return false;
    }
    m_lots = std::move(*r);
    fill();
    return true;
}

void LotReturnsWindow::fill() {
    box("Nome")->setText(m_lots.nome);
    box("Paniere")->setText(m_lots.paniere);
    box("Tipo")->setText(m_lots.tipo);
    // The date and value boxes stay empty when the security has no last quote, which is the case
    // after a first load that found no quote.
    box("Data")->setText(m_lots.last ? base::dateText(m_lots.last->day) : QString());
    box("Valore")->setText(m_lots.last ? amount(m_lots.last->close) : QString());

    m_grid->clearContents();
    const auto& rows = m_lots.rows;
    // One extra row holds the totals. An empty lot list leaves the grid with no rows and no totals
    // row.
    m_grid->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) + 1);
    if (rows.empty()) return;
    const auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    int i = 0;
    for (const auto& r : rows) {
        m_grid->setCell(i, cData, base::shortDateText(r.lot.entered), centre);
        m_grid->setCell(i, cDescrizione, r.lot.descrizione, left);
        m_grid->setCell(i, cImporto, amount(r.lot.amount));
        m_grid->setCell(i, cQuote, amount(r.lot.units));
        m_grid->setCell(i, cValore, amount(r.lot.unitValue));
        m_grid->setSignedCell(i, cMargine, r.figures.margin, amount(r.figures.margin));
        m_grid->setCell(i, cCapitale, amount(r.figures.capital));
        m_grid->setSignedCell(i, cTotale, r.figures.totalPct, pct(r.figures.totalPct));
        m_grid->setSignedCell(i, cAnnuo, r.figures.annualPct, pct(r.figures.annualPct));
        ++i;
    }
    // After the loop, i indexes the totals row.
    const auto& t = m_lots.totals;
    const QColor ground = totalsColour();
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // The totals row shows the valuation day as its date, and its unit-value cell stays blank.
    m_grid->setCell(i, cData, base::shortDateText(m_day), centre, {}, ground);
    m_grid->setCell(i, cDescrizione, QString::fromUtf8("VALORI TOTALI (€):"), left, {}, ground);
    m_grid->setCell(i, cImporto, amount(t.amount), right, {}, ground);
    m_grid->setCell(i, cQuote, amount(t.units), right, {}, ground);
    m_grid->setCell(i, cValore, QString(), right, {}, ground);
    m_grid->setSignedCell(i, cMargine, t.margin, amount(t.margin), ground);
    m_grid->setCell(i, cCapitale, amount(t.capital), right, {}, ground);
    m_grid->setSignedCell(i, cTotale, t.totalPct, pct(t.totalPct), ground);
    m_grid->setSignedCell(i, cAnnuo, t.annualPct, pct(t.annualPct), ground);
    // Columns are widened only after every cell, the totals row included, is written.
    m_grid->widenToContents();
}

bool LotReturnsWindow::print(QPrinter& printer) { return printOrSay(*this, printer, m_prompter, m_state.appTitle); }

// ---- Performance ----------------------------------------------------------------------------------

render::DialGauge performanceDial(double needle) {
    // The annual-performance gauge runs from -100 to 100 with ticks every 25 (minor every 5), red
    // below zero and green above, and a single navy needle.
    render::DialGauge d;
    d.min = -100;
    d.max = 100;
    d.majorStep = 25;
    d.minorStep = 5;
    d.bands = {{-100, 0, QColor(240, 120, 110)}, {0, 100, QColor(130, 210, 130)}};
    d.needles = {{needle, QColor(0, 0, 128)}};
    d.caption = QStringLiteral("% annua");
    return d;
}

render::DialGauge dailyChangeDial(double needle, bool rises) {
    // The daily-change gauges run from 0 to 6. A single band covers the whole scale, green for
    // rises and red for falls, and the caption names which of the two it shows.
    render::DialGauge d;
    d.min = 0;
    d.max = 6;
    d.majorStep = 1;
    d.minorStep = 0.5;
    d.bands = {{0, 6, rises ? QColor(130, 210, 130) : QColor(240, 120, 110)}};
    d.needles = {{needle, QColor(0, 0, 128)}};
    d.caption = rises ? QStringLiteral("% rialzo") : QStringLiteral("% ribasso");
    return d;
}

PerformanceWindow::PerformanceWindow(app::AppState& state, Prompter& prompter, CalendarService* calendar,
                                     SecurityChooser choose, std::int32_t securityRN, QDate today, QWidget* parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_guard(state), m_calendar(calendar),
      m_chooseSecurity(std::move(choose)), m_securityRN(securityRN) {
    setObjectName("performance");
    setWindowTitle("Analisi Avanzata delle Performance di un Titolo ...");
    auto* layout = new QVBoxLayout(this);

    auto* identity = new QGroupBox("Dati Titolo:", this);
    auto* grid = new QGridLayout(identity);
    grid->addWidget(new QLabel("Nome:", identity), 0, 0);
    grid->addWidget(readOnlyBox(identity, "Nome", 280), 0, 1);
    grid->addWidget(new QLabel("Paniere:", identity), 1, 0);
    grid->addWidget(readOnlyBox(identity, "Paniere", 280), 1, 1);
    grid->addWidget(new QLabel("Tipo:", identity), 2, 0);
    grid->addWidget(readOnlyBox(identity, "Tipo", 280), 2, 1);
    // The default period runs from twelve months before the given day up to that day.
    m_first = new QLineEdit(base::dateText(today.addMonths(-12)), identity);
    m_first->setObjectName("DataPrimo");
    m_last = new QLineEdit(base::dateText(today), identity);
    m_last->setObjectName("DataUltimo");
    // Both date boxes take at most ten characters, and the window filters their events to open the
    // calendar on a double click.
    for (auto* e : {m_first, m_last}) {
        e->setMaxLength(10);
        e->setMaximumWidth(100);
        e->installEventFilter(this);
    }
    grid->addWidget(new QLabel("Data Primo Valore:", identity), 0, 2);
    grid->addWidget(m_first, 0, 3);
    grid->addWidget(new QLabel("Data Ultimo Valore:", identity), 1, 2);
    grid->addWidget(m_last, 1, 3);
    auto* find = new QPushButton("&Cerca Titolo", identity);
    find->setObjectName("cercaTitolo");
    auto* again = new QPushButton("&Ricalcola", identity);
    again->setObjectName("ricalcola");
    grid->addWidget(find, 0, 4);
    grid->addWidget(again, 1, 4);
    layout->addWidget(identity);

    auto* perf = new QGroupBox("Performance Titolo:", this);
    auto* perfLayout = new QGridLayout(perf);
    // Readouts are sunken, right-aligned labels. They are found later by object name through
    // readout(), so the names given here are the ones showFigures uses.
    auto readoutLabel = [perf](const char* name) {
        auto* l = new QLabel(perf);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(90);
        return l;
    };
    auto* readouts = new QFormLayout;
    readouts->addRow("Primo Valore:", readoutLabel("PrimoValore"));
    readouts->addRow("Ultimo Valore:", readoutLabel("UltimoValore"));
    auto* period = new QHBoxLayout;
    period->addWidget(readoutLabel("Periodo"));
    period->addWidget(new QLabel("gg", perf));
    readouts->addRow("Periodo:", period);
    perfLayout->addLayout(readouts, 0, 0, Qt::AlignTop);

    // Entry i of tips and of captions belongs to dial i: 0 is the annual performance, 1 the rises
    // and 2 the falls.
    const char* const tips[3] = {
        "Indicatore delle Performance del Titolo o Indice su Base Annua",
        "Indicatore della Variazione Media Positiva Giornaliera del Titolo o Indice",
        "Indicatore della Variazione Media Negativa Giornaliera del Titolo o Indice",
    };
    struct Caption {
        const char* name;
        const char* label;
    };
    // Rows with a null name are skipped in the loop below, so dial 0 gets two readouts and dials 1
    // and 2 get one each.
    const Caption captions[3][2] = {{{"CaptionTotale", "Var. Totale:"}, {"CaptionAnnua", "Var. Annua:"}},
                                    {{"CaptionMigliore", "Migliore:"}, {nullptr, nullptr}},
                                    {{"CaptionPeggiore", "Peggiore:"}, {nullptr, nullptr}}};
    for (int i = 0; i < 3; ++i) {
        auto* column = new QVBoxLayout;
        m_dials[i] = new DialView(perf);
        m_dials[i]->setObjectName(QStringLiteral("quadrante%1").arg(i));
        m_dials[i]->setToolTip(QString::fromUtf8(tips[i]));
        // The annual dial is given a larger minimum size than the two daily ones.
        m_dials[i]->setMinimumSize(i == 0 ? 230 : 160, i == 0 ? 230 : 160);
        column->addWidget(m_dials[i], 1);
        for (const Caption& c : captions[i]) {
            if (!c.name) continue;
            auto* line = new QHBoxLayout;
            line->addWidget(new QLabel(QString::fromUtf8(c.label), perf));
            auto* l = readoutLabel(c.name);
            l->setAlignment(Qt::AlignCenter);
            line->addWidget(l, 1);
            column->addLayout(line);
        }
        column->addStretch(0);
        perfLayout->addLayout(column, 0, i + 1);
    }
    // Column 1, holding the annual dial, stretches twice as much as the daily dials; the readout
    // column 0 does not stretch.
    perfLayout->setColumnStretch(1, 2);
    perfLayout->setColumnStretch(2, 1);
    perfLayout->setColumnStretch(3, 1);
    layout->addWidget(perf, 1);

    // These tooltips can only be set here, after the loop, because readout() finds the labels by
    // name and they do not exist before it.
    readout("CaptionTotale")->setToolTip("Variazione % totale del Periodo");
    readout("CaptionAnnua")->setToolTip("Variazione % su base annua (361 giorni)");
    readout("CaptionMigliore")->setToolTip("Migliore Variazione Giornaliera del Periodo");
    readout("CaptionPeggiore")->setToolTip("Peggiore Variazione Giornaliera del Periodo (di segno invertito)");

    connect(again, &QPushButton::clicked, this, &PerformanceWindow::recompute);
    connect(find, &QPushButton::clicked, this, [this] {
        // The typed dates are read first: a date that does not read stops here.
        if (!base::readDayFirstDate(m_first->text()) || !base::readDayFirstDate(m_last->text())) {
            // recompute reports the date that does not read and puts the focus on its box, so the
            // chooser is not opened with a bad period.
            recompute();
            return;
        }
        if (!m_chooseSecurity) return;
        // A chooser returning 0 keeps the current security, and the figures are not recomputed.
        if (const auto rn = m_chooseSecurity(); rn != 0) {
            m_securityRN = rn;
            recompute();
        }
    });
    // The first computation runs at construction; any error it meets is shown before the window
    // appears.
    recompute();
}

QLineEdit* PerformanceWindow::box(const QString& name) const { return findChild<QLineEdit*>(name); }
QLabel* PerformanceWindow::readout(const QString& name) const { return findChild<QLabel*>(name); }
QPushButton* PerformanceWindow::button(const QString& name) const { return findChild<QPushButton*>(name); }

void PerformanceWindow::showSecurity() {
    // When the lookup fails or finds no record, the three identity boxes are cleared instead of
    // keeping the previous security's name.
    auto s = store::lookupPickedSecurity(*m_state.dataDb, m_securityRN);
    if (!s || !*s) {
        for (const char* n : {"Nome", "Paniere", "Tipo"}) box(QString::fromLatin1(n))->clear();
        return;
    }
    box("Nome")->setText((*s)->nome.trimmed());
    box("Paniere")->setText((*s)->paniere.trimmed());
    box("Tipo")->setText((*s)->tipo.trimmed());
}

// The first date is checked before the last; the first one that does not read stops the
// computation and gets the focus. Only after both read are the figures computed.
bool PerformanceWindow::recompute() {
    const auto first = portfolio::boxDate({"Data Primo Valore:", m_first->text()});
    if (!first) {
        m_prompter.error(this, m_state.appTitle, first.error());
        m_first->setFocus();
        return false;
    }
    const auto last = portfolio::boxDate({"Data Ultimo Valore:", m_last->text()});
    if (!last) {
        m_prompter.error(this, m_state.appTitle, last.error());
        m_last->setFocus();
        return false;
    }
    auto r = portfolio::CalcPerfTitolo(*m_state.dataDb, m_securityRN, *first, *last);
    // On an archive error the window keeps the security and figures it showed before.
    if (!r) {
        m_prompter.error(this, m_state.appTitle, r.error());
        return false;
    }
    // The identity boxes are refreshed before the figures, so they match m_securityRN even when no
    // figures come back.
    showSecurity();
    m_figures = *r;
    showFigures();
    // No figures for the period leaves every readout and gauge at zero, shows a critical message
    // and returns false.
    if (!m_figures) {
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, portfolio::noValuesMessage());
        return false;
    }
    return true;
}

void PerformanceWindow::showFigures() {
    // Without figures, each readout shows 0 and every gauge is reset with its needle at 0.
    const auto zero = portfolio::percentCaption(0);
    if (!m_figures) {
        for (const char* n : {"PrimoValore", "UltimoValore", "Periodo"}) readout(QString::fromLatin1(n))->setText("0");
        for (const char* n : {"CaptionTotale", "CaptionAnnua", "CaptionMigliore", "CaptionPeggiore"})
            readout(QString::fromLatin1(n))->setText(zero);
        m_dials[0]->setDial(performanceDial(0));
        m_dials[1]->setDial(dailyChangeDial(0, true));
        m_dials[2]->setDial(dailyChangeDial(0, false));
        return;
    }
    const auto& f = *m_figures;
    // The date boxes are rewritten with the first and last days the figures came from.
    m_first->setText(base::dateText(f.firstDay));
    m_last->setText(base::dateText(f.lastDay));
    // Both close values are formatted against the first close, which serves as their common
    // reference.
    readout("PrimoValore")->setText(portfolio::closeText(f.firstClose, f.firstClose));
    readout("UltimoValore")->setText(portfolio::closeText(f.lastClose, f.firstClose));
    readout("Periodo")->setText(QString::number(f.days));
    readout("CaptionTotale")->setText(portfolio::percentCaption(f.totalPct));
    readout("CaptionAnnua")->setText(portfolio::percentCaption(f.annualPct));
    readout("CaptionMigliore")->setText(portfolio::percentCaption(f.best));
    // The worst daily change is shown with its sign inverted, as its tooltip says.
    readout("CaptionPeggiore")->setText(portfolio::percentCaption(-static_cast<double>(f.worst)));
    m_dials[0]->setDial(performanceDial(f.needle));
    // Without rises (falls) in the period the gauge goes back to 0 and to its plain tip.
    m_dials[1]->setDial(dailyChangeDial(f.upNeedle(), true));
    // When there is an average rise, the tooltip states it with two decimals; otherwise it falls
    // back to the plain tip given in the constructor.
    m_dials[1]->setToolTip(f.averageUp ? "Indicatore della Variazione Media Positiva Giornaliera del Titolo: " +
                                             portfolio::formatNumber(*f.averageUp, 2, 2)
                                       : "Indicatore della Variazione Media Positiva Giornaliera del Titolo o Indice");
    m_dials[2]->setDial(dailyChangeDial(f.downNeedle(), false));
    m_dials[2]->setToolTip(f.averageDown ? "Indicatore della Variazione Media Negativa Giornaliera del Titolo: " +
                                               portfolio::formatNumber(*f.averageDown, 2, 2)
                                         : "Indicatore della Variazione Media Negativa Giornaliera del Titolo o Indice");
}

bool PerformanceWindow::eventFilter(QObject* watched, QEvent* event) {
    // A double click on either date box opens the calendar when one is available; without a
    // calendar the event takes the normal path.
    if ((watched == m_first || watched == m_last) && event->type() == QEvent::MouseButtonDblClick && m_calendar) {
        auto* box = static_cast<QLineEdit*>(watched);
        // The calendar opens on the typed date, or on today when the text does not read as a
        // day-first date.
        const QDate initial = base::readDayFirstDate(box->text()).value_or(QDate::currentDate());
        // A picked date replaces the text; a cancelled pick leaves the box as typed. Returning
        // true consumes the double click either way.
        if (auto picked = m_calendar->PickDate(kNoCalendarTarget, initial, this)) box->setText(base::dateText(*picked));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool PerformanceWindow::print(QPrinter& printer) { return printOrSay(*this, printer, m_prompter, m_state.appTitle); }

}  // namespace kalviren::gui
