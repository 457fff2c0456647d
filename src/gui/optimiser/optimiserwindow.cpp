/*
 * A dialog that tunes one security's trading-system parameters with a genetic optimiser, and that
 * also evaluates, stores and charts the results. The constructor reads the security record, builds
 * the boxes and fills them from the remembered defaults. It then writes the record's own
 * commissions and current parameters into their boxes. "Elabora" checks every box and turns them
 * into settings. It then starts a worker thread that runs the optimiser and posts report lines,
 * progress and the outcome back to the window's thread through queued calls. m_running, m_stop and
 * m_stopping keep the run apart from the other commands. Closing writes the commissions back,
 * remembers the defaults and drops the calendar targets, and is ignored while a run is active.
 */
#include "optimiser/optimiserwindow.h"

#include "app/commandtip.h"
#include "base/dates.h"
#include "base/texthelpers.h"
#include "optimiser/simulation.h"
#include "widgets/calendar.h"
#include "widgets/fixedfont.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <span>
#include <set>

namespace kalviren::gui {

namespace {

// The same option as the parameters window's box, explained by the same tip.
const QString kEquityTip = QStringLiteral("04.01.01.02");
// The level handed to the tipper together with kEquityTip when the user clicks the cumulative box
// in cumulativeClicked.
constexpr int kEquityTipLevel = 2;

constexpr int kMaxWhole = 32767;      // populations, generations and periods are 16-bit numbers
// The upper bound that readSettings and calculate give readBox for the initial capital.
constexpr double kMaxCapital = 1e12;  // beyond any portfolio; keeps the arithmetic finite
// The upper bound for both fixed-commission boxes; the two percentage boxes are capped at 100
// instead.
constexpr double kMaxFixedCost = 1e6;

// The gene boxes: box number, caption, the security field "apply" writes, whether it is a period.
struct GeneBox {
    // The suffix of the t_parlb, t_parub and t_parres box names. RSI/ROC genes use 0 to 3 and the
    // averages use 4 and 5, so for the averages k differs from the gene index j used in the
    // settings and in best.genes.
    int k;
    const char* label;
    // Read with parameterText in the constructor and resultsApplied, and matched against the field
    // names that a grid window reports as written.
    const char* field;
    // Period genes take limits from 1 to kMaxWhole and results from 0 to kMaxWhole; the others
    // take values from 0 to 100.
    bool period;
};
// The array order is the gene order: element j fills settings lower[j] and upper[j], and it
// receives best.genes[j] after a run.
constexpr GeneBox kRsiRocGenes[] = {
    {0, "Base dell'RSI:", "TSPrGGBaseRSI", true},
    {1, "Livello di Soglia dell'RSI:", "TSPrSogliaRSI", false},
    {2, "Base del ROC:", "TSPrGGBaseROC", true},
    {3, "Giorni Media Mobile ROC:", "TSPrGGMediaMROC", true},
};
// Boxes 4 and 5, which become genes 0 and 1 when the security uses the moving-average system.
constexpr GeneBox kAverageGenes[] = {
    {4, "Giorni Media Mobile 1:", "TSPrGGMediaM1", true},
    {5, "Giorni Media Mobile 2:", "TSPrGGMediaM2", true},
};

// Builds a box name by joining a prefix and a number; for example, n("t_parlb", 4) gives
// "t_parlb4".
QString n(const char* prefix, int k) { return QString::fromLatin1(prefix) + QString::number(k); }

// A number as a box shows it: plain decimal text, no exponent, no trailing zeros.
QString plain(double value) {
    // Six fixed decimals: 2.5 becomes "2.500000", which is then trimmed to "2.5". Any digits past
    // the sixth decimal are rounded away.
    QString text = QString::number(value, 'f', 6);
    if (text.contains('.')) {
        while (text.endsWith('0')) text.chop(1);
        // A whole value loses its point too: "14.000000" becomes "14." and then "14".
        if (text.endsWith('.')) text.chop(1);
    }
    // A tiny negative value such as -0.0000001 comes out as "-0", which is shown as "0".
    return text == "-0" ? QStringLiteral("0") : text;
}

// The final capital as the report's "Best fitness = " line writes it.
QString capitalText(double value) { return QString::number(value, 'g', 15); }

QString rangeText(double min, double max, bool whole) {
    // The default explanation that refuse shows; for example, rangeText(0, 1, false) gives "un
    // numero da 0 a 1".
    return QString::fromUtf8(whole ? "un numero intero da %1 a %2" : "un numero da %1 a %2").arg(plain(min), plain(max));
}

}  // namespace

// Wraps the outcome so the worker can pass it to the window's thread inside a shared_ptr. The
// value starts as an error and holds that until Optimise's result is assigned.
struct OptimiserWindow::RunResult {
    Result<optimiser::OptimiserOutcome> outcome = makeError("");
};

// If the record cannot be read, the error is shown and the constructor returns with m_loaded false
// and no boxes built. Every command, setCalendar and done check m_loaded, so they never look up a
// box that does not exist.
OptimiserWindow::OptimiserWindow(app::AppState& state, store::SecurityParams& current, Prompter& prompter,
                                 CommandTipper& tipper, std::int32_t rn, QWidget* parent)
    : QDialog(parent), m_state(state), m_current(current), m_prompter(prompter), m_tipper(tipper), m_rn(rn) {
    setObjectName("frmGenetico");
    // Removes the title-bar help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const auto record = store::readSecurityRecord(*m_state.dataDb, rn);
    if (!record) {
        m_prompter.error(parent, m_state.appTitle, record.error());
        return;
    }
    m_loaded = true;
    // This must be set before buildBoxes, which uses it to decide which gene frame is enabled.
    m_rsiRoc = record->TipoTSPr;
    m_name = record->nome;
    // Runs and calculations use this copy as loaded. Edits in the commission boxes reach the
    // database only through writeCommissionsBack when the window closes.
    m_commissions = {record->TSCommissInFisse, record->TSCommissInPerc, record->TSCommissOutFisse,
                     record->TSCommissOutPerc};
    setWindowTitle("Algoritmo Genetico per l'Ottimizzazione dei Parametri del Titolo " + m_name + " ...");
    // box() finds nothing until buildBoxes has registered the edits, and its callers dereference
    // the result, so this order is required.
    buildBoxes();
    // The defaults fill only the settings and the limits of boxes 0 to 5, so the record's
    // commissions and results written below overlap none of them.
    fillFromDefaults();

    // The security's own values: commissions and the current parameters of both kinds.
    box("t_parlb10")->setText(QString::number(static_cast<double>(record->TSCommissInFisse), 'f', 1));
    // Fixed commissions are shown with one decimal and percentage commissions with two.
    box("t_parlb11")->setText(QString::number(static_cast<double>(record->TSCommissInPerc), 'f', 2));
    box("t_parlb12")->setText(QString::number(static_cast<double>(record->TSCommissOutFisse), 'f', 1));
    box("t_parlb13")->setText(QString::number(static_cast<double>(record->TSCommissOutPerc), 'f', 2));
    // Both kinds are filled, including the disabled frame; a field with no text leaves its box
    // empty.
    for (const auto& genes : {std::span<const GeneBox>(kRsiRocGenes), std::span<const GeneBox>(kAverageGenes)}) {
        for (const GeneBox& g : genes)
            box(n("t_parres", g.k))->setText(store::parameterText(*record, g.field).value_or(QString()));
    }
    // setChecked emits no clicked signal, so loading the shared setting does not go through the
    // tip check.
    m_cumulative->setChecked(m_current.cumulativeEquity);
    // Fills the date and time panels at once instead of waiting for the timer's first tick.
    updateClock();
}

OptimiserWindow::~OptimiserWindow() {
    // A window torn down under a run (the program quitting) stops it and waits for its thread.
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
}

void OptimiserWindow::buildBoxes() {
    // From top to bottom: the toolbar, the two-column body with the stretch, and the status bar.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // ---- Toolbar ----
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // One toolbar command. key is both the action's object name and its key in m_actions.
    struct Command {
        const char* key;
        const char* text;
        const char* tip;
        QStyle::StandardPixmap icon;
        std::function<void()> run;
    };
    // The array order is the toolbar order.
    const Command commands[] = {
        {"exit", "Uscita", "Uscita", QStyle::SP_DialogCloseButton, [this] { done(QDialog::Accepted); }},
        {"ricors", "Elabora", "Lancia l'Elaborazione dell'Algoritmo Genetico", QStyle::SP_MediaPlay,
         [this] { startRun(); }},
        {"stop", "Stop", "Interrompi l'Elaborazione", QStyle::SP_MediaStop, [this] { requestStop(); }},
        {"calc", "Calcola", "Calcola Fitness con i Risultati Correnti", QStyle::SP_FileDialogContentsView,
         [this] { calculate(); }},
        {"apply", "Applica", "Applica i Parametri Calcolati al Titolo", QStyle::SP_DialogApplyButton,
         [this] { applyParameters(); }},
        {"grid", "Griglia", "Consulta la Griglia delle Elaborazioni Migliori", QStyle::SP_FileDialogDetailedView,
         [this] { openGrid(); }},
        {"graph", "Grafico", "Rigenera il Grafico", QStyle::SP_BrowserReload, [this] { regenerateChart(); }},
    };
    for (const Command& c : commands) {
        auto* a = toolbar->addAction(style()->standardIcon(c.icon), QString::fromUtf8(c.text));
        a->setObjectName(c.key);
        a->setToolTip(QString::fromUtf8(c.tip));
        connect(a, &QAction::triggered, this, c.run);
        m_actions[QString::fromLatin1(c.key)] = a;
        // Puts a separator after "stop", which sets the run commands apart from the rest.
        if (QString::fromLatin1(c.key) == "stop") toolbar->addSeparator();
    }
    // setChartRedraw enables this later.
    m_actions["graph"]->setEnabled(false);  // only with the chart open and a way to redraw it
    toolbar->addSeparator();
    m_progress = new QProgressBar(toolbar);
    m_progress->setObjectName("progresso");
    // The range ends at 99 to match the cap in showProgress; a finished run or a failed start
    // resets the bar to 0.
    m_progress->setRange(0, 99);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(220);
    toolbar->addWidget(m_progress);
    layout->addWidget(toolbar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    layout->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    body->addLayout(left);
    // The right column takes all the extra width.
    body->addLayout(right, 1);

    // Registers each edit in m_boxes and its caption in m_labels under the same name. refuse and
    // readDateBox take the caption text from there for their messages.
    const auto addBox = [this](QFormLayout* form, QWidget* parent, const QString& name, const QString& label) {
        auto* caption = new QLabel(label, parent);
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaxLength(20);
        edit->setFixedWidth(90);
        caption->setBuddy(edit);
        form->addRow(caption, edit);
        m_boxes[name] = edit;
        m_labels[name] = caption;
        return edit;
    };

    // ---- The run's settings ----
    auto* settings = new QGroupBox("Parametri dell'Algoritmo Genetico:", this);
    auto* sf = new QFormLayout(settings);
    addBox(sf, settings, "t_popol", "Numero Individui (Popolazione):");
    addBox(sf, settings, "t_gener", "Numero Massimo di Generazioni:");
    addBox(sf, settings, QString::fromUtf8("t_xover"), QString::fromUtf8("Probabilità di Crossover:"));
    addBox(sf, settings, "t_mutat", QString::fromUtf8("Probabilità di Mutazione:"));
    addBox(sf, settings, "t_ini", "Data Iniziale:")->setToolTip("Doppio clic: il Calendario");
    addBox(sf, settings, "t_fin", "Data Finale:")->setToolTip("Doppio clic: il Calendario");
    addBox(sf, settings, "t_capitale", QString::fromUtf8("Capitale Iniziale (€):"));
    // Read-only. Only finishRun and calculate write the final capital here.
    auto* final = addBox(sf, settings, "t_capitale2", "Capitale Finale:");
    final->setReadOnly(true);
    final->setFixedWidth(150);  // the whole final capital, as the report's "Best fitness" line gives it
    m_longShort = new QCheckBox(settings);
    m_longShort->setObjectName("chkFields0");
    sf->addRow(new QLabel("Operazioni sia Long che Short:", settings), m_longShort);
    m_cumulative = new QCheckBox(settings);
    m_cumulative->setObjectName("chkFields4");
    auto* cumulativeLabel = new QLabel(QString::fromUtf8("Equity Line di tipo Cumulativo (anzichè Semplificata):"), settings);
    cumulativeLabel->setWordWrap(true);
    sf->addRow(cumulativeLabel, m_cumulative);
    // clicked fires only on user interaction, so the setChecked calls in the constructor and in
    // the revert inside cumulativeClicked do not re-enter it.
    connect(m_cumulative, &QCheckBox::clicked, this, [this](bool checked) { cumulativeClicked(checked); });
    left->addWidget(settings);

    auto* costs = new QGroupBox("Commissioni:", this);
    auto* cf = new QFormLayout(costs);
    addBox(cf, costs, "t_parlb10", "Commissioni Fisse (In):");
    addBox(cf, costs, "t_parlb11", "Commissioni % (In):");
    addBox(cf, costs, "t_parlb12", "Commissioni Fisse (Out):");
    addBox(cf, costs, "t_parlb13", "Commissioni % (Out):");
    left->addWidget(costs);
    left->addStretch(1);

    // ---- The genes: limits and results, one frame per kind; only the security's kind is enabled ----
    const auto geneFrame = [&](const QString& title, std::span<const GeneBox> genes, bool enabled) {
        auto* frame = new QGroupBox(title, this);
        frame->setObjectName(genes.front().k == 0 ? "fraRSIROC" : "fraMM");
        auto* g = new QGridLayout(frame);
        g->addWidget(new QLabel("Limite Inferiore", frame), 0, 1);
        g->addWidget(new QLabel("Limite Superiore", frame), 0, 2);
        g->addWidget(new QLabel("Risultato", frame), 0, 3);
        int row = 1;
        for (const GeneBox& gene : genes) {
            auto* caption = new QLabel(QString::fromUtf8(gene.label), frame);
            g->addWidget(caption, row, 0);
            int column = 1;
            for (const char* prefix : {"t_parlb", "t_parub", "t_parres"}) {
                auto* edit = new QLineEdit(frame);
                const QString name = n(prefix, gene.k);
                edit->setObjectName(name);
                edit->setAlignment(Qt::AlignRight);
                edit->setMaxLength(20);
                edit->setFixedWidth(80);
                g->addWidget(edit, row, column++);
                m_boxes[name] = edit;
                m_labels[name] = caption;
            }
            ++row;
        }
        g->setColumnStretch(4, 1);
        // The boxes of a disabled frame still exist; they are filled on load and saved by
        // rememberDefaults.
        frame->setEnabled(enabled);
        right->addWidget(frame);
    };
    geneFrame("Parametri da Ottimizzare (Sistema RSI/ROC):", kRsiRocGenes, m_rsiRoc);
    geneFrame("Parametri da Ottimizzare (Sistema con 2 MM):", kAverageGenes, !m_rsiRoc);

    m_report = new QListWidget(this);
    m_report->setObjectName("lstReport");
    m_report->setFont(fixedPitchFont());
    m_report->setMinimumHeight(200);
    right->addWidget(m_report, 1);
    m_copy = new QPushButton("Copia il Report negli Appunti di Windows", this);
    m_copy->setObjectName("copiaReport");
    // Keeps Enter pressed in a box from triggering the copy.
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, [this] { copyReport(); });
    auto* copyRow = new QHBoxLayout;
    copyRow->addStretch(1);
    copyRow->addWidget(m_copy);
    right->addLayout(copyRow);

    // ---- Status bar: messages, date, time ----
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The first panel stretches to hold the status messages, and the others sit at the right.
    // updateClock writes the date into panel 1 and the time into panel 2.
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setObjectName(QString("pannello%1").arg(i));
        if (i == 0) status->addWidget(m_panels[i], 1);
        else status->addPermanentWidget(m_panels[i]);
    }
    m_panels[0]->setText("Status");
    layout->addWidget(status);

    m_clock = new QTimer(this);
    m_clock->setInterval(990);
    connect(m_clock, &QTimer::timeout, this, [this] { updateClock(); });
    m_clock->start();

    // Sends the date boxes' events through eventFilter, which opens the calendar on a
    // double-click.
    for (const char* name : {"t_ini", "t_fin"}) m_boxes.at(name)->installEventFilter(this);
    resize(1000, 640);
}

void OptimiserWindow::fillFromDefaults() {
    const app::OptimizerDefaults& d = m_state.optimizerDefaults;
    // An empty remembered date is replaced: the start date by four years before today, and the end
    // date by today.
    const QDate today = QDate::currentDate();
    box("t_popol")->setText(d.population);
    box("t_gener")->setText(d.generations);
    box("t_xover")->setText(d.crossover);
    box("t_mutat")->setText(d.mutation);
    box("t_ini")->setText(d.startDate.isEmpty() ? base::dateText(base::yearsBefore(today, 4)) : d.startDate);
    box("t_fin")->setText(d.endDate.isEmpty() ? base::dateText(today) : d.endDate);
    box("t_capitale")->setText(d.capital);
    // The limits in box order: the lower and upper limit of boxes 0 to 5.
    for (int k = 0; k < 6; ++k) {
        const auto at = static_cast<qsizetype>(2 * k);
        if (at + 1 < d.bounds.size()) {
            box(n("t_parlb", k))->setText(d.bounds.at(at));
            box(n("t_parub", k))->setText(d.bounds.at(at + 1));
        }
    }
    // Any non-empty text other than "0" checks the box, so " 1 " checks it while "" and "0" leave
    // it unchecked.
    m_longShort->setChecked(d.checkFlag.trimmed() != "0" && !d.checkFlag.trimmed().isEmpty());
}

// The reverse of fillFromDefaults. All twelve limits of both kinds are saved, so the next window
// fills every limit box.
void OptimiserWindow::rememberDefaults() {
    app::OptimizerDefaults& d = m_state.optimizerDefaults;
    d.population = box("t_popol")->text();
    d.generations = box("t_gener")->text();
    d.crossover = box("t_xover")->text();
    d.mutation = box("t_mutat")->text();
    d.startDate = box("t_ini")->text();
    d.endDate = box("t_fin")->text();
    d.capital = box("t_capitale")->text();
    d.bounds.clear();
    for (int k = 0; k < 6; ++k) d.bounds << box(n("t_parlb", k))->text() << box(n("t_parub", k))->text();
    d.checkFlag = m_longShort->isChecked() ? "1" : "0";
}

// Returns nullptr for a name that buildBoxes never registered. Callers dereference the result
// directly, so they must only pass registered names.
QLineEdit* OptimiserWindow::box(const QString& name) const {
    const auto it = m_boxes.find(name);
    return it == m_boxes.end() ? nullptr : it->second;
}

QAction* OptimiserWindow::action(const QString& key) const {
    const auto it = m_actions.find(key);
    return it == m_actions.end() ? nullptr : it->second;
}

// Registers the date boxes as targets for the calendar; done removes them. Registration is skipped
// when the record failed to load, because the boxes do not exist then.
void OptimiserWindow::setCalendar(CalendarService* calendar) {
    m_calendar = calendar;
    if (!m_calendar || !m_loaded) return;
    m_calendar->registerTarget(kCalendarOptimiserFrom, box("t_ini"));
    m_calendar->registerTarget(kCalendarOptimiserTo, box("t_fin"));
}

void OptimiserWindow::setChartRedraw(std::function<void()> redraw) {
    m_redrawChart = std::move(redraw);
    // Enabled only when a redraw function is set and the chart window is open at this moment;
    // regenerateChart checks both again when it runs.
    m_actions["graph"]->setEnabled(m_redrawChart && m_state.chartWindowOpen);
}

bool OptimiserWindow::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on a date box opens the calendar only when no run is active. Returning true
    // consumes the event, so the edit never handles that double-click itself.
    if (event->type() == QEvent::MouseButtonDblClick && m_calendar && !m_running) {
        if (watched == box("t_ini")) {
            m_calendar->PickDate(kCalendarOptimiserFrom, QDate(), this);
            return true;
        }
        if (watched == box("t_fin")) {
            m_calendar->PickDate(kCalendarOptimiserTo, QDate(), this);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Called from the constructor and on each tick of m_clock.
void OptimiserWindow::updateClock() {
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[1]->setText(now.toString("dd/MM/yyyy"));
    m_panels[2]->setText(now.toString("hh:mm:ss"));
}

void OptimiserWindow::cumulativeClicked(bool checked) {
    // If the tipper refuses, the box is unchecked again and the shared setting stays as it was.
    if (!m_tipper.check(kEquityTipLevel, kEquityTip, this)) {
        m_cumulative->setChecked(!checked);  // the command was dropped: the option stays as it was
        return;
    }
    // The shared setting that readSettings and calculate pass to the simulation.
    m_current.cumulativeEquity = checked;
}

// ---- Reading the boxes ----------------------------------------------------------------------------

std::optional<double> OptimiserWindow::readBox(const QString& name, double min, double max, bool whole,
                                               const QString& takes) {
    // Accepts a value only if it lies within the inclusive range and, when whole is set, has no
    // fraction. For example, "12.5" in a whole-number box fails because floor gives 12. On failure
    // the box is refused and the caller stops at it.
    const auto value = base::parseNumberText(box(name)->text().trimmed());
    if (value && *value >= min && *value <= max && (!whole || std::floor(*value) == *value)) return value;
    // An empty takes falls back to the range text built from min and max.
    refuse(name, takes.isEmpty() ? rangeText(min, max, whole) : takes);
    return std::nullopt;
}

void OptimiserWindow::refuse(const QString& name, const QString& takes) {
    QLineEdit* edit = box(name);
    // The commission boxes share the t_parlb prefix with the lower limits (10 to 13), so they are
    // excluded from the "(Limite Inferiore)" suffix.
    static const QStringList kCommissions = {"t_parlb10", "t_parlb11", "t_parlb12", "t_parlb13"};
    QString which;
    if (name.startsWith("t_parlb") && !kCommissions.contains(name)) which = " (Limite Inferiore)";
    else if (name.startsWith("t_parub")) which = " (Limite Superiore)";
    else if (name.startsWith("t_parres")) which = " (Risultato)";
    const QString typed = edit->text().trimmed();
    // An empty box is shown as "vuoto"; otherwise the typed text is shown in quotes.
    const QString shown = typed.isEmpty() ? QStringLiteral("vuoto") : "\"" + typed + "\"";
    m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                       "Il valore del campo \"" + m_labels.at(name)->text() + "\"" + which + " non è valido (" + shown +
                           "): deve essere " + takes + ".");
    // The box is focused with its text selected, so the user can retype it at once.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Parses the text as a day-first date. On failure it warns, selects the box and returns nullopt.
std::optional<QDate> OptimiserWindow::readDateBox(const QString& name) {
    QLineEdit* edit = box(name);
    if (const auto day = base::readDayFirstDate(edit->text())) return day;
    m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                       "Il valore del campo \"" + m_labels.at(name)->text() + "\" non è una data valida (\"" +
                           edit->text().trimmed() + "\"): scriverla come gg/mm/aaaa.");
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return std::nullopt;
}

// Reads the four boxes in the order in-fixed, in-percent, out-fixed, out-percent and stops at the
// first refusal. Each value is narrowed to float for the record.
std::optional<optimiser::Commissions> OptimiserWindow::readCommissions() {
    const auto inFixed = readBox("t_parlb10", 0, kMaxFixedCost, false, {});
    if (!inFixed) return std::nullopt;
    const auto inPerc = readBox("t_parlb11", 0, 100, false, {});
    if (!inPerc) return std::nullopt;
    const auto outFixed = readBox("t_parlb12", 0, kMaxFixedCost, false, {});
    if (!outFixed) return std::nullopt;
    const auto outPerc = readBox("t_parlb13", 0, 100, false, {});
    if (!outPerc) return std::nullopt;
    return optimiser::Commissions{static_cast<float>(*inFixed), static_cast<float>(*inPerc),
                                  static_cast<float>(*outFixed), static_cast<float>(*outPerc)};
}

std::optional<optimiser::GeneticSettings> OptimiserWindow::readSettings() {
    optimiser::GeneticSettings s;
    s.rsiRoc = m_rsiRoc;
    // The population must be a whole number of at least 2, while zero generations is accepted.
    const auto pop = readBox("t_popol", 2, kMaxWhole, true, {});
    if (!pop) return std::nullopt;
    const auto gens = readBox("t_gener", 0, kMaxWhole, true, {});
    if (!gens) return std::nullopt;
    const auto xover = readBox("t_xover", 0, 1, false, {});
    if (!xover) return std::nullopt;
    const auto mutation = readBox("t_mutat", 0, 1, false, {});
    if (!mutation) return std::nullopt;
    // The range accepts 0, so a zero capital passes readBox and is then refused by the check below
    // with the shorter explanation.
    const auto capital = readBox("t_capitale", 0, kMaxCapital, false,
                                 QString::fromUtf8("un numero maggiore di 0 (al più %1)").arg(plain(kMaxCapital)));
    if (!capital) return std::nullopt;
    if (*capital <= 0) {
        refuse("t_capitale", QStringLiteral("un numero maggiore di 0"));
        return std::nullopt;
    }
    s.popSize = static_cast<int>(*pop);
    s.maxGens = static_cast<int>(*gens);
    s.pxover = *xover;
    s.pmutation = *mutation;
    s.simulation.capital = *capital;
    // The simulation uses the shared cumulative setting and the commissions as loaded, not the
    // commission boxes.
    s.simulation.cumulative = m_current.cumulativeEquity;
    s.simulation.longShort = m_longShort->isChecked();
    s.simulation.commissions = m_commissions;

    // j counts genes in the kind's own order, so the averages fill indices 0 and 1 from boxes 4
    // and 5.
    int j = 0;
    for (const GeneBox& g : m_rsiRoc ? std::span<const GeneBox>(kRsiRocGenes) : std::span<const GeneBox>(kAverageGenes)) {
        // Limits need not be whole. For example, a threshold with lower 80 and upper 70 passes
        // both range checks and is then refused on the lower box, with 70 quoted.
        const double min = g.period ? 1 : 0;
        const double max = g.period ? kMaxWhole : 100;
        const auto lower = readBox(n("t_parlb", g.k), min, max, false, {});
        if (!lower) return std::nullopt;
        const auto upper = readBox(n("t_parub", g.k), min, max, false, {});
        if (!upper) return std::nullopt;
        if (*lower > *upper) {
            refuse(n("t_parlb", g.k), QString::fromUtf8("non maggiore del Limite Superiore (%1)").arg(plain(*upper)));
            return std::nullopt;
        }
        s.lower[static_cast<std::size_t>(j)] = *lower;
        s.upper[static_cast<std::size_t>(j)] = *upper;
        ++j;
    }
    // Uses at least one thread.
    s.threads = std::max(1, QThread::idealThreadCount());
    // validateSettings makes the last check, and its error is shown as a warning.
    if (const auto valid = optimiser::validateSettings(s); !valid) {
        m_prompter.error(this, m_state.appTitle, valid.error(), {}, Prompter::Icon::Warning);
        return std::nullopt;
    }
    return s;
}

std::optional<optimiser::SystemParams> OptimiserWindow::readResultBoxes() {
    optimiser::SystemParams p;
    p.rsiRoc = m_rsiRoc;
    // Results may be 0 even for periods. Each value is rounded by roundHalfEven before the casts
    // below.
    const auto read = [this](const GeneBox& g) -> std::optional<double> {
        const auto v = readBox(n("t_parres", g.k), 0, g.period ? kMaxWhole : 100, false, {});
        if (!v) return std::nullopt;
        return optimiser::roundHalfEven(*v);
    };
    // Only the boxes of the security's own kind are read; the other frame's results are ignored.
    if (m_rsiRoc) {
        std::array<double, 4> v{};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto r = read(kRsiRocGenes[i]);
            if (!r) return std::nullopt;
            v[i] = *r;
        }
        p.baseRSI = static_cast<int>(v[0]);
        p.sogliaRSI = static_cast<float>(v[1]);
        p.baseROC = static_cast<int>(v[2]);
        p.mediaROC = static_cast<int>(v[3]);
    } else {
        const auto m1 = read(kAverageGenes[0]);
        if (!m1) return std::nullopt;
        const auto m2 = read(kAverageGenes[1]);
        if (!m2) return std::nullopt;
        p.mediaM1 = static_cast<int>(*m1);
        p.mediaM2 = static_cast<int>(*m2);
    }
    return p;
}

// ---- Commands -------------------------------------------------------------------------------------

void OptimiserWindow::setRunning(bool running) {
    // m_running blocks every other command, the calendar double-click and closing.
    m_running = running;
    if (running) setCursor(Qt::WaitCursor);
    else unsetCursor();
}

bool OptimiserWindow::startRun() {
    // A start attempt that is refused leaves the report and the boxes as they were.
    if (!m_loaded || m_running) return false;
    // This flag lives in the shared state, so a job started from elsewhere also blocks a new run.
    if (m_state.batchJobRunning) {
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                           QString::fromUtf8("È in corso un'altra elaborazione: attendere che finisca."));
        return false;
    }
    const auto settings = readSettings();
    if (!settings) return false;
    const auto from = readDateBox("t_ini");
    if (!from) return false;
    const auto to = readDateBox("t_fin");
    if (!to) return false;
    // The same date for both ends is accepted.
    if (*from > *to) {
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                           QString::fromUtf8("La \"Data Iniziale:\" è successiva alla \"Data Finale:\"."));
        box("t_ini")->setFocus(Qt::OtherFocusReason);
        return false;
    }

    m_report->clear();
    m_progress->setValue(0);
    m_maxGens = settings->maxGens;
    // Clears any stop left from an earlier run, so the new run does not end at once.
    m_stop = false;
    m_stopping = false;
    setRunning(true);
    // Held for the run's length and dropped in finishRun.
    m_batchFlag = std::make_unique<app::BatchJobFlag>(m_state);
    m_panels[0]->setText("Elaborazione in corso ...");

    optimiser::OptimiserRequest request;
    request.rn = m_rn;
    request.from = *from;
    request.to = *to;
    request.settings = *settings;
    request.programDir = m_state.programDir;
    // The worker reads m_stop through this pointer, which is why the destructor sets it and joins
    // the thread.
    request.stop = &m_stop;
    // Called on the worker thread: each line and each generation is handed to the window's thread.
    request.listLine = [this](const QString& text) {
        QMetaObject::invokeMethod(this, [this, text] { appendLine(text); }, Qt::QueuedConnection);
    };
    request.progress = [this](const optimiser::GenerationReport& r) {
        QMetaObject::invokeMethod(this, [this, r] { showProgress(r); }, Qt::QueuedConnection);
    };
    store::Database* db = m_state.dataDb.get();
    // Assigning to a joinable std::thread terminates the program, so any earlier worker is joined
    // first. finishRun normally joins it already.
    if (m_worker.joinable()) m_worker.join();
    m_worker = std::thread([this, db, request = std::move(request)] {
        // A shared_ptr is used because the queued lambda must be copyable, and the outcome has to
        // outlive the worker's scope.
        auto result = std::make_shared<RunResult>();
        result->outcome = optimiser::Optimise(*db, request);
        QMetaObject::invokeMethod(this, [this, result] { finishRun(result); }, Qt::QueuedConnection);
    });
    return true;
}

void OptimiserWindow::appendLine(const QString& text) {
    m_report->addItem(text);
    // Selects the new last row so the list scrolls to the latest line.
    m_report->setCurrentRow(m_report->count() - 1);
}

void OptimiserWindow::showProgress(const optimiser::GenerationReport& r) {
    // For example, with 50 generations, generation 25 gives 25 × 1.98 = 49.5, shown as 49, and
    // generation 50 reaches 99. With zero generations the bar is left unchanged.
    if (m_maxGens > 0) m_progress->setValue(std::min(99, static_cast<int>(r.generation * (99.0 / m_maxGens))));
    // After a stop request the status keeps the interruption message.
    if (!m_stopping)
        m_panels[0]->setText("Generazione n. " + QString::number(r.generation) + "  (" + plain(r.best) + ") ...");
}

void OptimiserWindow::finishRun(const std::shared_ptr<RunResult>& result) {
    // The worker's last act is posting this call, so the join returns quickly.
    if (m_worker.joinable()) m_worker.join();
    m_batchFlag.reset();
    m_progress->setValue(0);
    if (result->outcome) {
        const optimiser::OptimiserOutcome& o = *result->outcome;
        const optimiser::Member& best = o.genetic.best;
        const auto& genes = m_rsiRoc ? std::span<const GeneBox>(kRsiRocGenes) : std::span<const GeneBox>(kAverageGenes);
        // best.genes follows the kind's gene order, so index j goes to box genes[j].k after
        // rounding.
        for (std::size_t j = 0; j < genes.size(); ++j)
            box(n("t_parres", genes[j].k))->setText(plain(optimiser::roundHalfEven(best.genes[j])));
        box("t_capitale2")->setText(capitalText(best.fitness));
        // The worker posted its lines before this call, so the warnings come after them in the
        // report.
        for (const QString& w : o.warnings) appendLine(w);
    } else {
        // No close in the range, a security gone: the reason stands in the report.
        appendLine(QString::fromStdString(result->outcome.error().message));
        appendLine("Fine Elaborazione   [" + optimiser::logDateText(QDateTime::currentDateTime()) + "]");
    }
    m_panels[0]->setText("Fine Elaborazione ... ");
    m_stopping = false;
    setRunning(false);
    // Emitted on both paths, after the window is idle again.
    Q_EMIT runFinished();
}

bool OptimiserWindow::requestStop() {
    // Acts once per run and returns whether a stop was newly requested. m_running stays true until
    // finishRun, so other commands remain blocked until the worker ends.
    if (!m_running || m_stopping) return false;
    m_stopping = true;
    m_stop = true;
    m_panels[0]->setText("Interruzione Elaborazione ... ");
    unsetCursor();
    return true;
}

// Evaluates the result boxes once, synchronously on the window's thread, over the chosen dates and
// capital. The population, generations, probabilities and limits are not read.
bool OptimiserWindow::calculate() {
    if (!m_loaded || m_running) return false;
    const auto from = readDateBox("t_ini");
    if (!from) return false;
    const auto to = readDateBox("t_fin");
    if (!to) return false;
    const auto capital = readBox("t_capitale", 0, kMaxCapital, false, {});
    if (!capital) return false;
    if (*capital <= 0) {
        refuse("t_capitale", QStringLiteral("un numero maggiore di 0"));
        return false;
    }
    const auto params = readResultBoxes();
    if (!params) return false;

    optimiser::SimulationOptions options;
    options.capital = *capital;
    options.cumulative = m_current.cumulativeEquity;
    options.longShort = m_longShort->isChecked();
    options.commissions = m_commissions;
    setRunning(true);
    m_report->clear();
    const auto evaluation = optimiser::EvaluateParameters(*m_state.dataDb, m_rn, *from, *to, *params, options);
    setRunning(false);
    if (!evaluation) {
        // The null-parameters case is recognised by its message. Focus then goes to the first
        // result box of the security's kind.
        if (evaluation.error().message == optimiser::kParametriNulli) {
            m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle, QString::fromUtf8(optimiser::kParametriNulli));
            box(m_rsiRoc ? "t_parres0" : "t_parres4")->setFocus(Qt::OtherFocusReason);
        } else {
            m_prompter.error(this, m_state.appTitle, evaluation.error(), {}, Prompter::Icon::Warning);
        }
        return false;
    }
    for (const QString& line : evaluation->lines) appendLine(line);
    box("t_capitale2")->setText(capitalText(evaluation->fitness));
    return true;
}

// Reads the record again, sets only the fields of p's kind through their text form, and writes
// only those fields. The && chain stops at the first field that fails to set.
bool OptimiserWindow::storeParameters(const optimiser::SystemParams& p) {
    auto record = store::readSecurityRecord(*m_state.dataDb, m_rn);
    if (!record) {
        m_prompter.error(this, m_state.appTitle, record.error());
        return false;
    }
    std::vector<std::string> fields;
    const auto set = [&](const char* field, double value) {
        if (!store::setParameterFromText(*record, field, plain(value))) return false;
        fields.emplace_back(field);
        return true;
    };
    const bool ok = p.rsiRoc ? set("TSPrGGBaseRSI", p.baseRSI) && set("TSPrSogliaRSI", static_cast<double>(p.sogliaRSI)) &&
                                   set("TSPrGGBaseROC", p.baseROC) && set("TSPrGGMediaMROC", p.mediaROC)
                             : set("TSPrGGMediaM1", p.mediaM1) && set("TSPrGGMediaM2", p.mediaM2);
    if (!ok) return false;  // readResultBoxes kept every value within its field
    const auto written =
        store::writeSecurityFields(*m_state.dataDb, m_rn, *record, std::set<std::string>(fields.begin(), fields.end()));
    if (!written) {
        m_prompter.error(this, m_state.appTitle, written.error());
        return false;
    }
    // Tells the handler which record values and fields were written.
    if (m_applied) m_applied(*record, fields);
    return true;
}

// Once readResultBoxes succeeds, every result box of the kind parses, so the dereference below
// holds.
bool OptimiserWindow::applyParameters() {
    if (!m_loaded || m_running) return false;
    const auto params = readResultBoxes();
    if (!params) return false;
    // The boxes show what was stored: whole numbers.
    const auto& genes = m_rsiRoc ? std::span<const GeneBox>(kRsiRocGenes) : std::span<const GeneBox>(kAverageGenes);
    for (const GeneBox& g : genes) {
        QLineEdit* edit = box(n("t_parres", g.k));
        // Each box is rewritten with its rounded value, so the text matches what is stored.
        edit->setText(plain(optimiser::roundHalfEven(*base::parseNumberText(edit->text().trimmed()))));
    }
    return storeParameters(*params);
}

bool OptimiserWindow::regenerateChart() {
    if (!m_loaded || m_running || !m_redrawChart || !m_state.chartWindowOpen) return false;
    // The parameters must be stored before the redraw, so that the chart is drawn from them.
    if (!applyParameters()) return false;
    m_redrawChart();
    return true;
}

// Called by the grid window after it writes parameters. Only the result boxes whose field appears
// in fields are refreshed, whichever kind they belong to, and the call is then passed on to
// m_applied.
void OptimiserWindow::resultsApplied(const store::SecurityParameters& params, const std::vector<std::string>& fields) {
    for (const auto& genes : {std::span<const GeneBox>(kRsiRocGenes), std::span<const GeneBox>(kAverageGenes)}) {
        for (const GeneBox& g : genes) {
            if (std::find(fields.begin(), fields.end(), std::string(g.field)) == fields.end()) continue;
            box(n("t_parres", g.k))->setText(store::parameterText(params, g.field).value_or(QString()));
        }
    }
    if (m_applied) m_applied(params, fields);
}

bool OptimiserWindow::openGrid() {
    if (!m_loaded || m_running) return false;
    // The grid window lives on the stack and is shown modally. If a m_runGrid hook is set, it runs
    // the window instead of exec.
    ResultsWindow grid(m_state, m_prompter, m_rn, this);
    if (!grid.isLoaded()) return false;
    grid.setAppliedHandler([this](const store::SecurityParameters& p, const std::vector<std::string>& f) { resultsApplied(p, f); });
    if (m_runGrid) m_runGrid(grid);
    else grid.exec();
    return true;
}

void OptimiserWindow::copyReport() {
    QString text;
    // Each line ends in CRLF, including the last one.
    for (int i = 0; i < m_report->count(); ++i) text += m_report->item(i)->text() + "\r\n";
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// Returns false only when a commission box fails to read. A failed database write is shown and
// still returns true.
bool OptimiserWindow::writeCommissionsBack() {
    const auto commissions = readCommissions();
    if (!commissions) return false;
    const auto written = optimiser::writeCommissions(*m_state.dataDb, m_rn, *commissions);
    if (!written) m_prompter.error(this, m_state.appTitle, written.error());
    return true;  // a failed write has been shown; the window closes all the same
}

void OptimiserWindow::done(int result) {
    // Closing with Escape or from the title bar also reaches here, through reject.
    if (m_running) return;  // "exit" and closing are ignored while a run is active
    if (m_loaded) {
        // The defaults are remembered only after the commissions have read successfully.
        if (!writeCommissionsBack()) return;  // a commission that does not read keeps the window open on its box
        rememberDefaults();
        if (m_calendar) {
            // Removes the targets that setCalendar registered.
            m_calendar->removeTarget(kCalendarOptimiserFrom);
            m_calendar->removeTarget(kCalendarOptimiserTo);
        }
    }
    QDialog::done(result);
}

}  // namespace kalviren::gui
