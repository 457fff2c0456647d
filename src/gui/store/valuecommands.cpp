/*
 * Holds the commands of the archive's price values: opening the values editor, showing a
 * security's values on a chosen date, transforming one security's values over a period, and
 * recomputing every percentage change. registerValueCommands creates one ValueCommands, parented
 * to the main window, and binds each command name to it. The commands pick a security through the
 * shared picker, which writes AppState::currentSecurityRN and pickedDescription, and take dates
 * from the calendar service. TransformDialog checks the period and the divisor and then applies
 * store::TransformValues. After a transform or a recompute, an open values editor is moved onto
 * its security again so that it shows the changed data.
 */
#include "store/valuecommands.h"
#include "base/dates.h"

#include "app/mainwindow.h"
#include "store/securityparams.h"
#include "store/securitypicker.h"
#include "store/valueseries.h"
#include "store/valueswindow.h"
#include "widgets/confirm.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {


}  // namespace

// ---- TransformDialog --------------------------------------------------------------------------------

TransformDialog::TransformDialog(app::AppState& state, Prompter& prompter, BusyFrame& busy,
                                 CalendarService& calendar, std::int32_t rn, const QString& description,
                                 QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_busy(busy), m_calendar(calendar), m_rn(rn) {
    setObjectName("frmTrasforma");
    setWindowTitle("Trasformazione dei Valori di un Titolo o Indice ...");
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel("Paniere   Titolo / Indice   (Tipo)", this));
    m_description = new QLabel(description, this);
    m_description->setObjectName("descrizione");
    m_description->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_description);

    auto* dates = new QGridLayout;
    // Each date edit takes at most 10 characters and is filtered by the dialog, so a double-click
    // opens the calendar.
    auto addDate = [&](const char* name, const QString& label, int row) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(10);
        edit->setToolTip("Doppio click per scegliere la Data dal Calendario");
        edit->installEventFilter(this);
        dates->addWidget(new QLabel(label, this), row, 0);
        dates->addWidget(edit, row, 1);
        return edit;
    };
    m_from = addDate("dataIniziale", "Data Iniziale del Periodo da trasformare:", 0);
    m_to = addDate("dataFinale", "Data Finale:", 1);
    layout->addLayout(dates);
    // These ids are the ones eventFilter passes to PickDate for each field.
    m_calendar.registerTarget(kCalendarTransformFrom, m_from);
    m_calendar.registerTarget(kCalendarTransformTo, m_to);

    const auto valueDates = store::readValueDates(*m_state.dataDb, m_rn);
    // The fields start on the first and last stored dates. When reading fails or either date is
    // invalid, both fields start on today.
    const bool hasValues = valueDates && valueDates->first.isValid() && valueDates->last.isValid();
    m_from->setText(base::dateText(hasValues ? valueDates->first : QDate::currentDate()));
    m_to->setText(base::dateText(hasValues ? valueDates->last : QDate::currentDate()));

    auto* choices = new QGridLayout;
    m_multiply = new QRadioButton("Moltiplica per un Valore Libero:", this);
    m_divide = new QRadioButton("Dividi per un Valore Libero:", this);
    m_euro = new QRadioButton("Dividi per il Valore di Cambio dell'Euro", this);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : {m_multiply, m_divide, m_euro}) group->addButton(b);
    m_multiply->setChecked(true);
    m_value = new QLineEdit(this);
    m_value->setObjectName("valore");
    choices->addWidget(m_multiply, 0, 0);
    choices->addWidget(m_divide, 1, 0);
    choices->addWidget(m_euro, 2, 0);
    choices->addWidget(new QLabel("Valore:", this), 0, 1);
    choices->addWidget(m_value, 0, 2);
    layout->addLayout(choices);
    // The euro choice uses the configured euro rate, so the free value field is disabled while
    // that choice is checked.
    connect(m_euro, &QRadioButton::toggled, this, [this](bool on) { m_value->setEnabled(!on); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton("&Ok", this);
    m_cancel = new QPushButton("&Annulla", this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TransformDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TransformDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && (watched == m_from || watched == m_to)) {
        const bool from = watched == m_from;
        // The calendar opens on the day already typed, when it is one.
        const QString typed = from ? m_from->text() : m_to->text();
        // Passing the typed text as both ends of the period just validates it. An invalid date
        // opens the calendar with a null QDate.
        const Result<store::DatePeriod> day = store::transformPeriod(typed, typed);
        m_calendar.PickDate(from ? kCalendarTransformFrom : kCalendarTransformTo, day ? day->from : QDate(), this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The period is checked first, then the divisor, then the values are written. Any failure shows
// the error and rejects the dialog, so the user does not get to correct the input.
void TransformDialog::onOk() {
    const Result<store::DatePeriod> period = store::transformPeriod(m_from->text(), m_to->text());
    if (!period) {
        m_prompter.error(this, m_state.appTitle, period.error(), {}, Prompter::Icon::Warning);
        reject();
        return;
    }
    // Euro takes precedence, then Divide; anything else counts as Multiply.
    const store::TransformChoice choice = m_euro->isChecked()     ? store::TransformChoice::Euro
                                          : m_divide->isChecked() ? store::TransformChoice::Divide
                                                                  : store::TransformChoice::Multiply;
    // Every choice is reduced to one float that is passed to TransformValues.
    const Result<float> divisor = store::transformDivisor(choice, m_value->text(), m_state.config.startup.valoreEuro);
    if (!divisor) {
        m_prompter.error(this, m_state.appTitle, divisor.error(), {}, Prompter::Icon::Warning);
        reject();
        return;
    }
    // changed is declared outside the block so that the busy frame closes before any error is
    // shown.
    Result<int> changed = 0;
    {
        BusyScope busy(m_busy, "Trasformazione dei Valori in corso ...");
        changed = store::TransformValues(*m_state.dataDb, m_rn, period->from, period->to, *divisor);
    }
    if (!changed) {
        m_prompter.error(this, m_state.appTitle, changed.error());
        reject();
        return;
    }
    accept();
}

// ---- ValueCommands ----------------------------------------------------------------------------------

ValueCommands::ValueCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main),
      m_main(main),
      m_state(state),
      m_prompter(prompter),
      m_runTransform([](TransformDialog& dialog) { dialog.exec(); }) {
    // A date picked in the calendar for this id reaches showValuesAtDate, with this object as the
    // context.
    m_main.calendar().registerTarget(kCalendarValuesAtDate, this, [this](QDate date) { showValuesAtDate(date); });
}

// Only one values editor is kept open. A further request restores it from minimized and makes its
// subwindow active instead of opening another.
void ValueCommands::openEditor() {
    if (m_editor) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_editor->parentWidget())) {
            if (sub->isMinimized()) sub->showNormal();
            m_main.childArea()->setActiveSubWindow(sub);
        }
        return;
    }
    auto* window = new ValuesWindow(m_main, m_state, m_prompter);
    m_editor = window;
    m_main.addChildWindow(window);
}

void ValueCommands::findValuesAtDate() {
    // Cancelling (RN 0) ends the command before the calendar opens. Otherwise showValuesAtDate
    // later reads the chosen RN from AppState::currentSecurityRN.
    if (m_main.picker().pick(kPickPlain, &m_main) == 0) return;
    // The pick lands in showValuesAtDate through the target of mode 4.
    m_main.calendar().PickDate(kCalendarValuesAtDate, QDate::currentDate(), &m_main);
}

void ValueCommands::showValuesAtDate(QDate date) {
    // The security used is whichever one currentSecurityRN holds when the date arrives.
    const auto found = store::ValuesAtDate(*m_state.dataDb, m_state.currentSecurityRN, date);
    if (!found) {
        m_prompter.error(&m_main, m_state.appTitle, found.error());
        return;
    }
    m_prompter.message(&m_main, Prompter::Icon::Information, m_state.appTitle, store::valuesAtDateText(date, *found));
}

// The steps are: confirm, pick a security, then run the dialog on the RN and the description the
// picker left in AppState.
void ValueCommands::transformValues() {
    if (!ConfirmYes(m_prompter, &m_main, QString::fromUtf8(kTransformQuestion))) return;
    const int rn = m_main.picker().pick(kPickPlain, &m_main);
    if (rn == 0) return;
    TransformDialog dialog(m_state, m_prompter, m_main.busy(), m_main.calendar(), rn, m_state.pickedDescription,
                           &m_main);
    // m_runTransform defaults to a modal exec(), as set in the constructor.
    m_runTransform(dialog);
    // An open values window shows the new prices.
    if (m_editor && m_editor->currentRN() == rn) m_editor->positionOn(rn);
}

void ValueCommands::recomputeChanges() {
    // While a batch job is running, the recompute is refused before any confirmation is asked.
    if (m_state.batchJobRunning) {
        m_prompter.message(&m_main, Prompter::Icon::Warning, m_state.appTitle, QString::fromUtf8(kRecomputeBusyRefusal));
        return;
    }
    if (!ConfirmYes(m_prompter, &m_main, QString::fromUtf8(kRecomputeQuestion))) return;
    Result<int> done = 0;
    {
        // The job flag and the busy frame both last only for the recompute. The busy frame's
        // progress callback reports its advance.
        app::BatchJobFlag running(m_state);
        BusyScope busy(m_main.busy(), "Ricalcolo di tutte le Differenze Percentuali ...");
        done = store::RecomputeChanges(*m_state.dataDb, m_main.busy().progressCallback());
    }
    if (!done) {
        m_prompter.error(&m_main, m_state.appTitle, done.error(),
                         "Il ricalcolo delle Differenze % non è riuscito e l'Archivio è rimasto com'era.\n");
        return;
    }
    // After success, the open editor is moved onto its current security again, so it shows the
    // recomputed changes.
    if (m_editor) m_editor->positionOn(m_editor->currentRN());
}

void registerValueCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // The commands object is parented to the main window, so the raw pointer in each handler lives
    // as long as that window.
    auto* commands = new ValueCommands(main, state, prompter);
    main.setCommandHandler("editValori", [commands] { commands->openEditor(); });
    main.setCommandHandler("valoriAData", [commands] { commands->findValuesAtDate(); });
    main.setCommandHandler("split", [commands] { commands->transformValues(); });
    main.setCommandHandler("ricalcolaDifferenze", [commands] { commands->recomputeChanges(); });
}

}  // namespace kalviren::gui
