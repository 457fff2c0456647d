/*
 * Builds the modal dialog that edits the stored parameters of the current security. Its editors
 * are generated from store::parameterFields(), placed by section and row, and kept in m_editors
 * under their column name; setEditors and collect move values between these editors and a
 * SecurityParameters through each field's member pointer. The constructor reads the record and
 * value dates, fills the editors and then records in m_edited each column the user changes; save
 * checks ranges, writes only those columns, reads the row back and fills again. Closing the dialog
 * saves too, and the optimiser and results buttons save before opening their windows.
 */
#include "store/parameterswindow.h"
#include "base/dates.h"

#include "alarms/securitylevelsdialog.h"

#include "app/commandtip.h"
#include "optimiser/optimiserwindow.h"
#include "optimiser/resultswindow.h"
#include "base/texthelpers.h"
#include "store/parametermodels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cassert>
#include <type_traits>
#include <vector>

namespace kalviren::gui {

namespace {

using G = store::ParameterGroup;
using store::ParameterField;
using store::ParameterKind;

// The choices of the preferred indicator; fill matches the stored text against them without regard
// to case and falls back to the first.
const QStringList kIndicators = {"RSI", "ROC", "MACD", "Pista Ciclica", "Stocastico", "OBV", "Volatilità Storica",
                                 "ADX"};

// Command-tip codes and levels handed to CommandTipper::check; the results window uses the
// optimiser's level.
const QString kEquityTip = QStringLiteral("04.01.01.02");
constexpr int kEquityTipLevel = 2;
const QString kResultsTip = QStringLiteral("04.01.01.03");
const QString kOptimiserTip = QStringLiteral("04.01.01.04");
constexpr int kOptimiserTipLevel = 2;

// The titles and file filter of the model dialogs for one kind of model.
struct ModelTexts {
    const char* saveTitle;
    const char* loadTitle;
    const char* filter;
};

// Any kind other than Indicators gets the texts of the primary system.
ModelTexts modelTexts(store::ParameterModel kind) {
    if (kind == store::ParameterModel::Indicators) {
        return {"Salva i Parametri degli Indicatori su di un Modello ...",
                "Carica i Parametri degli Indicatori da un Modello ...", "File Modello Indicatori (*.mpi)"};
    }
    return {"Salva i Parametri del TS Primario su di un Modello ...",
            "Carica i Parametri del TS Primario da un Modello ...", "File Modello TS Primario (*.mpt)"};
}

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a QDialog an auto-default button can be pressed by Enter typed in an editor; none of
    // these buttons is auto-default.
    b->setAutoDefault(false);
    return b;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// Builds from the view's data and size, so the view need not end with a null.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString groupTitle(G group) { return text(store::parameterGroupTitle(group)); }

// The rows of a section in the order the window shows them.
std::vector<const ParameterField*> sectionRows(G group) {
    std::vector<const ParameterField*> rows;
    for (const ParameterField& f : store::parameterFields())
        if (f.group == group) rows.push_back(&f);
    // stable_sort keeps table order among rows of equal place, so a number and the switch sharing
    // its place stay in table order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->place < b->place; });
    return rows;
}

// The switch that stands beside a number: the one on the same row of the same section.
const ParameterField* switchBeside(const ParameterField& number) {
    for (const ParameterField& f : store::parameterFields())
        if (f.group == number.group && f.place == number.place && f.kind() == ParameterKind::Boolean) return &f;
    return nullptr;
}

}  // namespace

ParametersWindow::ParametersWindow(app::AppState& state, store::SecurityParams& current, Prompter& prompter,
                                   CommandTipper& tipper, std::function<void()> unloadPicker, QWidget* parent)
    : QDialog(parent),
      m_state(state),
      m_current(current),
      m_prompter(prompter),
      m_tipper(tipper),
      m_unloadPicker(std::move(unloadPicker)) {
    setObjectName("frmParametriTitoli");
    setWindowTitle("Impostazione Parametri del Titolo ...");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName("caption");
    QFont bold = m_caption->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);

    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);

    // ---- Indicators ----
    auto* indicators = new QGroupBox(groupTitle(G::Indicators), this);
    auto* ind = new QFormLayout(indicators);
    // A switch of this section whose place no number shares gets no editor here.
    for (const ParameterField* f : sectionRows(G::Indicators))
        if (f->isNumber()) addNumberRow(ind, indicators, *f);  // a moving average's switch stands beside it
    auto* indModels = new QHBoxLayout;
    auto* saveInd = makeButton("&Salva i Parametri su Modello", "salvaModelloIndicatori", indicators);
    auto* loadInd = makeButton("Carica i Parametri da &Modello", "caricaModelloIndicatori", indicators);
    indModels->addWidget(saveInd);
    indModels->addWidget(loadInd);
    ind->addRow(indModels);
    left->addWidget(indicators);
    left->addStretch(1);

    // ---- Primary system ----
    auto* primary = new QGroupBox(groupTitle(G::PrimarySystem), this);
    auto* pri = new QVBoxLayout(primary);
    for (const ParameterField* f : sectionRows(G::PrimarySystem)) {
        // Every field of this section goes through a cast to QCheckBox, so the section must hold
        // only switches.
        const bool kind = f->column == "TipoTSPr";
        if (kind) {
            // The caption stands above its check box and wraps, so that the column stays narrow.
            auto* kindCaption = new QLabel(
                "Sistema Combinato RSI e ROC  (o in alternativa un Sistema sull'Incrocio di 2 Medie Mobili)", primary);
            kindCaption->setObjectName("didascaliaTipoTSPr");
            kindCaption->setWordWrap(true);
            pri->addWidget(kindCaption);
        }
        auto* check = static_cast<QCheckBox*>(addEditor(*f));
        // The constructor connects m_primaryKind further down, so this section must contain the
        // TipoTSPr field.
        if (kind) m_primaryKind = check;
        pri->addWidget(check);
    }
    auto* systems = new QVBoxLayout;
    m_rsiRoc = new QGroupBox(groupTitle(G::PrimaryRsiRoc), primary);
    m_rsiRoc->setObjectName("sistemaRSIROC");
    auto* rr = new QFormLayout(m_rsiRoc);
    for (const ParameterField* f : sectionRows(G::PrimaryRsiRoc)) addNumberRow(rr, m_rsiRoc, *f);
    m_movingAverages = new QGroupBox(groupTitle(G::PrimaryAverages), primary);
    m_movingAverages->setObjectName("sistemaMM");
    auto* mm = new QFormLayout(m_movingAverages);
    for (const ParameterField* f : sectionRows(G::PrimaryAverages)) addNumberRow(mm, m_movingAverages, *f);
    systems->addWidget(m_rsiRoc);
    systems->addWidget(m_movingAverages);
    pri->addLayout(systems);
    auto* lastRunRow = new QHBoxLayout;
    lastRunRow->addWidget(new QLabel("Data ultima Elaborazione:", primary));
    m_lastRun = new QLabel(primary);
    m_lastRun->setObjectName("dataUltimaElaborazione");
    m_lastRun->setMinimumWidth(90);
    m_lastRun->setFrameShape(QFrame::StyledPanel);
    lastRunRow->addWidget(m_lastRun);
    lastRunRow->addStretch(1);
    pri->addLayout(lastRunRow);
    auto* priButtons = new QHBoxLayout;
    auto* savePri = makeButton("&Salva i Parametri su Modello", "salvaModelloTSPrimario", primary);
    auto* loadPri = makeButton("Carica i Parametri da &Modello", "caricaModelloTSPrimario", primary);
    priButtons->addWidget(savePri);
    priButtons->addWidget(loadPri);
    pri->addLayout(priButtons);
    auto* optimiserButtons = new QHBoxLayout;
    auto* optimise = makeButton("&Elabora con Algoritmo Genetico", "elaboraGenetico", primary);
    auto* results = makeButton("&Consulta i Dati già Elaborati", "consultaGenetico", primary);
    connect(optimise, &QPushButton::clicked, this, [this] { openOptimiser(); });
    connect(results, &QPushButton::clicked, this, [this] { openResults(); });
    optimiserButtons->addWidget(optimise);
    optimiserButtons->addWidget(results);
    pri->addLayout(optimiserButtons);
    middle->addWidget(primary);

    // ---- Secondary system ----
    auto* secondary = new QGroupBox(groupTitle(G::SecondarySystem), this);
    auto* sec = new QFormLayout(secondary);
    for (const ParameterField* f : sectionRows(G::SecondarySystem)) {
        if (f->isNumber()) addNumberRow(sec, secondary, *f);
        else sec->addRow(addEditor(*f));
    }
    middle->addWidget(secondary);
    middle->addStretch(1);

    // ---- Alarms ----
    auto* alarms = new QGroupBox(groupTitle(G::Alarms), this);
    auto* al = new QVBoxLayout(alarms);
    for (const ParameterField* f : sectionRows(G::Alarms)) al->addWidget(addEditor(*f));
    auto* levels = makeButton("&Imposta SL e TP", "impostaSLTP", alarms);
    connect(levels, &QPushButton::clicked, this,
            [this] { openSecurityLevels(m_tipper, m_state, m_prompter, m_record.rn, this); });
    al->addWidget(levels);
    right->addWidget(alarms);

    // ---- General ----
    auto* general = new QGroupBox(groupTitle(G::General), this);
    auto* gen = new QFormLayout(general);
    for (const ParameterField* f : sectionRows(G::General)) {
        if (f->isNumber()) {
            addNumberRow(gen, general, *f);
        } else if (f->kind() == ParameterKind::Text) {
            // The preferred indicator, then the default chart model (Aux1, stored as soon as chosen).
            m_preferred = new QComboBox(general);
            m_preferred->setObjectName(text(f->column));
            m_preferred->addItems(kIndicators);
            gen->addRow(fieldLabel(text(f->label), general), m_preferred);
            m_chartModel = new QComboBox(general);
            m_chartModel->setObjectName("modelloGrafico");
            m_chartModel->setMinimumContentsLength(24);
            gen->addRow(fieldLabel("Modello di Grafico predefinito:", general), m_chartModel);
        } else {
            // addEditor gives no caption to a switch of this section, since the form row carries
            // its label.
            gen->addRow(fieldLabel(text(f->label), general), addEditor(*f));  // "Flag per il Trading:"
        }
    }
    // Not a parameter field: it is missing from m_editors, so setEditors and collect skip it, and
    // its value lives in m_current.cumulativeEquity.
    m_cumulative = new QCheckBox(general);
    m_cumulative->setObjectName("equityCumulativa");
    gen->addRow(fieldLabel("Equity Line Cumulativa:", general), m_cumulative);
    right->addWidget(general);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* update = makeButton("&Aggiorna", "aggiorna", this);
    auto* close = makeButton("&Chiudi", "chiudi", this);
    buttons->addWidget(update);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(saveInd, &QPushButton::clicked, this, [this] { saveModel(store::ParameterModel::Indicators); });
    connect(loadInd, &QPushButton::clicked, this, [this] { loadModel(store::ParameterModel::Indicators); });
    connect(savePri, &QPushButton::clicked, this, [this] { saveModel(store::ParameterModel::PrimarySystem); });
    connect(loadPri, &QPushButton::clicked, this, [this] { loadModel(store::ParameterModel::PrimarySystem); });
    connect(update, &QPushButton::clicked, this, [this] { save(); });
    // done, overridden below, saves before the dialog closes.
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(m_primaryKind, &QCheckBox::toggled, this, [this] { primaryKindChanged(); });
    // The preferred indicator combo is not in m_editors, so its column is marked edited by name.
    connect(m_preferred, &QComboBox::currentIndexChanged, this, [this] { markEdited("PreferenzaTS"); });
    connect(m_chartModel, &QComboBox::currentIndexChanged, this, [this] { chartModelChosen(); });
    connect(m_cumulative, &QCheckBox::clicked, this, [this](bool checked) { cumulativeClicked(checked); });
    // FlagTrading must be in the table, or field returns nullptr and the connection fails.
    connect(static_cast<QCheckBox*>(field("FlagTrading")), &QCheckBox::toggled, this, [this] {
        if (!m_filling && m_unloadPicker) m_unloadPicker();  // its trading node must be built again
    });

    // The dates are read only when the record was read; a record error is carried into `dates`, so
    // one check covers both reads.
    auto record = store::readSecurityRecord(*m_state.dataDb, m_state.currentSecurityRN);
    auto dates = record ? store::readValueDates(*m_state.dataDb, m_state.currentSecurityRN)
                        : Result<store::SecurityValueDates>(record.error());
    if (!dates) {
        m_prompter.error(this, m_state.appTitle, dates.error());
        setEnabled(false);
        return;
    }
    m_record = *record;
    m_loaded = true;
    // securityParamsFrom rebuilds m_current from the record and dates; the caller's cumulative
    // equity option is kept across it.
    const bool cumulative = m_current.cumulativeEquity;
    m_current = store::securityParamsFrom(m_record, *dates);
    m_current.cumulativeEquity = cumulative;
    // fill comes after m_loaded is set, because fill calls showLastRun through primaryKindChanged,
    // which needs it.
    fill();
}

// Makes the editor that matches the field's kind and registers it under its column name, which is
// also its object name, so field and findChild both find it.
QWidget* ParametersWindow::addEditor(const ParameterField& field) {
    QWidget* widget = nullptr;
    const std::string key(field.column);
    const QString label = text(field.label);
    // The boxes take more than a parameter can hold, so that a value out of its range is refused
    // with a message on saving rather than swallowed while it is typed.
    if (field.kind() == ParameterKind::Integer) {
        auto* spin = new QSpinBox(this);
        spin->setRange(-99999, 99999);
        spin->setAlignment(Qt::AlignRight);
        connect(spin, &QSpinBox::valueChanged, this, [this, key] { markEdited(key); });
        widget = spin;
    } else if (field.kind() == ParameterKind::Single) {
        auto* spin = new QDoubleSpinBox(this);
        spin->setDecimals(4);
        spin->setRange(-9999999.0, 9999999.0);
        spin->setAlignment(Qt::AlignRight);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, key] { markEdited(key); });
        widget = spin;
    } else {
        assert(field.kind() == ParameterKind::Boolean);
        auto* check = new QCheckBox(this);
        // A switch in a form row of its own has its caption beside it in the row.
        if (field.group != G::General) check->setText(label);
        connect(check, &QCheckBox::toggled, this, [this, key] { markEdited(key); });
        widget = check;
    }
    widget->setObjectName(key.c_str());
    // A second editor for the same column replaces the earlier entry.
    m_editors[key] = Editor{&field, widget, label};
    return widget;
}

// A number with a switch at the same group and place gets one row: label, number, switch, then
// stretch; otherwise a plain label and editor row.
void ParametersWindow::addNumberRow(QFormLayout* form, QWidget* box, const ParameterField& field) {
    QWidget* editor = addEditor(field);
    const ParameterField* beside = switchBeside(field);
    if (!beside) {
        form->addRow(fieldLabel(text(field.label), box), editor);
        return;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(editor);
    row->addWidget(addEditor(*beside));
    row->addStretch(1);
    form->addRow(fieldLabel(text(field.label), box), row);
}

QWidget* ParametersWindow::field(const QString& name) const {
    const auto it = m_editors.find(name.toStdString());
    // Returns nullptr for a column that has no editor.
    return it == m_editors.end() ? nullptr : it->second.widget;
}

QPushButton* ParametersWindow::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// An empty `only` sets every editor; otherwise only the listed columns. Signals are not blocked,
// so outside fill a value that really changes marks its column edited, while setting an unchanged
// value emits nothing and marks nothing.
void ParametersWindow::setEditors(const store::SecurityParameters& params, const std::vector<std::string>& only) {
    for (const auto& [name, editor] : m_editors) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        // The member pointer's type chooses the widget cast; a member of any other type is left
        // alone.
        std::visit(
            [&](auto member) {
                const auto& value = params.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>) {
                    static_cast<QCheckBox*>(editor.widget)->setChecked(value);
                } else if constexpr (std::is_same_v<T, float>) {
                    static_cast<QDoubleSpinBox*>(editor.widget)->setValue(static_cast<double>(value));
                } else if constexpr (std::is_same_v<T, std::int16_t>) {
                    static_cast<QSpinBox*>(editor.widget)->setValue(value);
                }
            },
            editor.field->member);
    }
}

store::SecurityParameters ParametersWindow::collect() const {
    // Starts from the loaded record, so members with no editor keep their stored values.
    store::SecurityParameters params = m_record;
    for (const auto& [name, editor] : m_editors) {
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(params.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    params.*member = static_cast<QCheckBox*>(editor.widget)->isChecked();
                } else if constexpr (std::is_same_v<T, float>) {
                    params.*member = static_cast<float>(static_cast<QDoubleSpinBox*>(editor.widget)->value());
                } else if constexpr (std::is_same_v<T, std::int16_t>) {
                    params.*member = static_cast<std::int16_t>(static_cast<QSpinBox*>(editor.widget)->value());
                }
            },
            editor.field->member);
    }
    params.PreferenzaTS = m_preferred->currentText().toStdString();
    return params;
}

void ParametersWindow::fill() {
    // While m_filling is set, markEdited, chartModelChosen and the FlagTrading handler do nothing.
    m_filling = true;
    m_caption->setText(m_record.nome + "  [" + m_record.paniere + "]");
    setEditors(m_record, {});
    // MatchFixedString compares without case; a text not in the list selects index 0, the first
    // indicator.
    const int preferred = m_preferred->findText(QString::fromStdString(m_record.PreferenzaTS).trimmed(), Qt::MatchFixedString);
    m_preferred->setCurrentIndex(preferred < 0 ? 0 : preferred);

    m_chartModel->clear();
    // The empty first item means no model; it stays selected when aux1 matches no name.
    m_chartModel->addItem(QString());
    m_chartModel->addItems(store::chartModelNames(m_state.programDir));
    int model = 0;
    const QString aux1 = m_record.aux1.left(store::kChartModelLength).trimmed();
    // The first name whose first kChartModelLength characters, trimmed, equal aux1 without regard
    // to case wins.
    for (int i = 1; i < m_chartModel->count() && model == 0; ++i) {
        if (m_chartModel->itemText(i).left(store::kChartModelLength).trimmed().compare(aux1, Qt::CaseInsensitive) == 0)
            model = i;
    }
    m_chartModel->setCurrentIndex(model);
    m_cumulative->setChecked(m_current.cumulativeEquity);
    // Called directly because toggled does not fire when the loaded value equals the box's current
    // state.
    primaryKindChanged();
    // Cleared last, so the loaded values count as unedited.
    m_edited.clear();
    m_filling = false;
}

void ParametersWindow::markEdited(const std::string& field) {
    if (!m_filling) m_edited.insert(field);
}

void ParametersWindow::primaryKindChanged() {
    // Checked enables the RSI and ROC section and disables the moving averages, then shows the
    // last run date of the chosen kind.
    const bool rsiRoc = m_primaryKind->isChecked();
    m_rsiRoc->setEnabled(rsiRoc);
    m_movingAverages->setEnabled(!rsiRoc);
    showLastRun();
}

void ParametersWindow::showLastRun() {
    if (!m_loaded) return;
    auto last = store::lastOptimiserRun(*m_state.dataDb, m_record.rn, m_primaryKind->isChecked());
    // Empty when the store reports no run.
    m_lastRun->setText(last ? base::dateText(*last) : QString());
}

void ParametersWindow::chartModelChosen() {
    if (m_filling || !m_loaded) return;
    // Stored at once, as chosen: the analysis windows open with it from now on.
    auto written = store::writeDefaultChartModel(*m_state.dataDb, m_record.rn, m_chartModel->currentText());
    if (!written) {
        m_prompter.error(this, m_state.appTitle, written.error());
        return;
    }
    m_record.aux1 = *written;
    m_current.chartModel = *written;
}

void ParametersWindow::cumulativeClicked(bool checked) {
    // clicked comes only from the user, so the setChecked that undoes a refused click does not
    // call this again.
    if (!m_tipper.check(kEquityTipLevel, kEquityTip, this)) {
        m_cumulative->setChecked(!checked);  // the command was dropped: the switch stays as it was
        return;
    }
    m_current.cumulativeEquity = checked;
}

bool ParametersWindow::editedValuesInRange() {
    // Only edited columns are checked, so a stored value out of range does not block saving other
    // changes.
    const auto wrong = store::parameterOutOfRange(collect(), m_edited);
    if (!wrong) return true;
    const Editor& editor = m_editors.at(*wrong);
    const auto range = store::parameterRange(*wrong);
    // The range text is left out when the store knows no range for the column; the focus then goes
    // to the offending box.
    m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                       QStringLiteral("Il valore del campo \"") + editor.label + QStringLiteral("\" deve essere ") +
                           (range ? store::parameterRangeText(*range) : QString()) +
                           QStringLiteral(": il Titolo non è stato aggiornato."));
    editor.widget->setFocus(Qt::OtherFocusReason);
    return false;
}

bool ParametersWindow::save() {
    if (!m_loaded) return false;
    if (!editedValuesInRange()) return false;
    store::SecurityRecord edited = m_record;
    // Copies only the parameter part of the record from the editors; the other members keep their
    // loaded values.
    static_cast<store::SecurityParameters&>(edited) = collect();
    auto written = store::writeSecurityFields(*m_state.dataDb, m_record.rn, edited, m_edited);
    if (!written) {
        m_prompter.error(this, m_state.appTitle, written.error());
        return false;
    }
    // Read back: the row as stored, with whatever another window saved meanwhile.
    auto record = store::readSecurityRecord(*m_state.dataDb, m_record.rn);
    if (!record) {
        m_prompter.error(this, m_state.appTitle, record.error());
        return false;
    }
    auto dates = store::readValueDates(*m_state.dataDb, m_record.rn);
    m_record = *record;
    const bool cumulative = m_current.cumulativeEquity;
    // A failed read of the dates is tolerated, with empty dates, since the record itself was
    // written and read back.
    m_current = store::securityParamsFrom(m_record, dates ? *dates : store::SecurityValueDates{});
    m_current.cumulativeEquity = cumulative;
    fill();
    // Listeners get the refilled parameters, with the cumulative option kept.
    Q_EMIT saved(m_current);
    return true;
}

void ParametersWindow::saveModel(store::ParameterModel kind) {
    const ModelTexts texts = modelTexts(kind);
    const QString extension = store::parameterModelExtension(kind);
    const auto chosen = m_prompter.saveFile(this, texts.saveTitle, store::modelsFolder(m_state.programDir),
                                            texts.filter, extension);
    if (!chosen) return;
    QString path = *chosen;
    // The extension is added only when the name lacks it, compared without case, so a name already
    // ending in it stays as typed.
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0) path += "." + extension;
    // Saves what the editors show, saved or not.
    auto saved = store::saveParameterModel(path, kind, collect());
    if (!saved) m_prompter.error(this, m_state.appTitle, saved.error());
}

void ParametersWindow::loadModel(store::ParameterModel kind) {
    const ModelTexts texts = modelTexts(kind);
    const auto path =
        m_prompter.openFile(this, texts.loadTitle, store::modelsFolder(m_state.programDir), texts.filter);
    if (!path) return;
    // Starts from the editors, so fields the model lacks keep their on-screen values.
    store::SecurityParameters params = collect();
    auto loaded = store::loadParameterModel(*path, kind, params);
    if (!loaded) {
        m_prompter.error(this, m_state.appTitle, loaded.error());
        return;
    }
    // Only the fields the model filled are set.
    setEditors(params, loaded->filled);  // the editors mark what they take as edited
    if (!loaded->warnings.empty()) {
        QString text = "Alcuni valori del Modello non sono stati caricati:";
        for (const std::string& w : loaded->warnings) text += "\n" + QString::fromStdString(w);
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle, text);
    }
}

void ParametersWindow::parametersApplied(const store::SecurityParameters& params,
                                         const std::vector<std::string>& fields) {
    // Already stored by the window that applied them; the editors show them (and save them again,
    // unchanged, with this window's record).
    setEditors(params, fields);
}

void ParametersWindow::openOptimiser() {
    // Stops at the first refusal: not loaded, tip refused, or a save that failed or found a value
    // out of range.
    if (!m_loaded || !m_tipper.check(kOptimiserTipLevel, kOptimiserTip, this) || !save()) return;
    OptimiserWindow window(m_state, m_current, m_prompter, m_tipper, m_record.rn, this);
    if (!window.isLoaded()) return;
    window.setAppliedHandler(
        [this](const store::SecurityParameters& p, const std::vector<std::string>& f) { parametersApplied(p, f); });
    window.setCalendar(m_calendar);
    if (m_redrawChart) window.setChartRedraw(m_redrawChart);
    // m_runDialog, when set, runs the window in place of a modal exec.
    if (m_runDialog) m_runDialog(window);
    else window.exec();
    // setChecked does not emit clicked, so no tip check runs here.
    m_cumulative->setChecked(m_current.cumulativeEquity);  // the optimiser's box is the same option
    showLastRun();
}

void ParametersWindow::openResults() {
    if (!m_loaded || !m_tipper.check(kOptimiserTipLevel, kResultsTip, this) || !save()) return;
    ResultsWindow window(m_state, m_prompter, m_record.rn, this);
    if (!window.isLoaded()) return;
    window.setAppliedHandler(
        [this](const store::SecurityParameters& p, const std::vector<std::string>& f) { parametersApplied(p, f); });
    if (m_runDialog) m_runDialog(window);
    else window.exec();
    // The results window may have applied parameters; the last run date is shown again.
    showLastRun();
}

void ParametersWindow::done(int result) {
    // m_closing lets a second done, such as the one from a failed save, close without saving
    // again. A reject also ends here, so Escape saves too.
    if (!m_closing) {
        // A value out of its range keeps the window open on its box; any other failure has been
        // shown and the window closes all the same.
        if (m_loaded && !editedValuesInRange()) return;
        m_closing = true;
        save();
    }
    QDialog::done(result);
}

}  // namespace kalviren::gui
