/*
 * Builds a modal dialog that edits the line chart settings held in `m_state.config`. It has tabs
 * for frame, axes, statistic lines, two single-security studies and a multiple chart of twelve
 * securities. Each add helper creates a box bound by reference to one config member and records a
 * check and a commit closure in `m_fields`. "&Ok" runs every check in creation order and stops at
 * the first refusal; members are written only once all checks pass. Colour buttons write their
 * member at once, and the twelve-row list can be saved to or loaded from .lst files.
 */
#include "linecharts/linechartoptions.h"

#include "app/mainwindow.h"
#include "base/dates.h"
#include "linechart/options.h"
#include "store/securitypicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Converts the stored red, green and blue components into a QColor, with no alpha given.
QColor colourOf(app::Rgb c) { return QColor(c.r, c.g, c.b); }

// Shows a colour as the button's background through a style sheet; the text is cleared so only the
// colour shows.
void paint(QPushButton* button, app::Rgb c) {
    button->setText(QString());
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colourOf(c).name()));
}

// Nine significant digits are enough to bring a float back unchanged when it is read again, e.g.
// 0.1f is shown as "0.100000001".
QString numberText(float v) { return QString::number(static_cast<double>(v), 'g', 9); }

// Double clicks on a box run `action`.
class DoubleClick : public QObject {
public:
    // The filter is parented to the box, so it is destroyed with the box and the action can't
    // outlive it.
    DoubleClick(QWidget* box, std::function<void()> action) : QObject(box), m_action(std::move(action)) {
        box->installEventFilter(this);
    }
    // Returning true consumes the double click, so the box's own double-click handling (such as
    // selecting a word) does not run.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_action();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

// Wraps a new titled group box in the given column and returns its form; the caller fills rows
// into that form.
QFormLayout* group(QVBoxLayout* into, const QString& title) {
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    into->addWidget(box);
    return form;
}

// The picker targets of the twelve rows: M1 to M8 3 to 10, M9 to M12 15 to 18.
int rowTarget(int row) { return row < 8 ? 3 + row : 15 + (row - 8); }

}  // namespace

// Every box made below holds a reference into `m_state.config`, so the state must outlive this
// dialog. `request` only chooses the first tab shown.
LineChartOptionsDialog::LineChartOptionsDialog(MainWindow& main, app::AppState& state, Prompter& prompter, int request,
                                               QWidget* parent)
    : QDialog(parent), m_main(main), m_state(state), m_prompter(prompter) {
    setWindowTitle(QString::fromUtf8(kLineOptionsTitle));
    // Clears only the minimise and maximise hints; all other flags are kept.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    app::ConfigSettings& c = m_state.config;
    m_tabs = new QTabWidget;

    // ---- Generale
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        // The Generale and Assi tabs both edit the same `c.linear` frame settings.
        app::LinearChartFrame& f = c.linear;
        QFormLayout* g = group(v, QStringLiteral("Grafico:"));
        addList(g, QStringLiteral("Tipo Linea Bordo:"), QStringLiteral("Tipo Linea Bordo Grafico"),
                linechart::borderKindEntries(), f.tipoLineaBordoGrafico);
        addColour(g, QStringLiteral("Colore Bordo:"), QStringLiteral("Colore Bordo Grafico"), f.coloreBordoGrafico);
        addInteger(g, QStringLiteral("Spessore Linea Bordo:"), QStringLiteral("Spessore Linea Bordo Grafico"),
                   f.spessoreLineaBordoGrafico);
        addColour(g, QStringLiteral("Colore Sfondo:"), QStringLiteral("Colore Stitolo Grafico"), f.coloreStitoloGrafico);
        QFormLayout* l = group(v, QStringLiteral("Legenda:"));
        addList(l, QStringLiteral("Posizione:"), QStringLiteral("Posizione Legenda"), linechart::legendPositionEntries(),
                f.posizioneLegenda);
        addList(l, QStringLiteral("Tipo Linea Bordo:"), QStringLiteral("Tipo Linea Bordo Legenda"),
                linechart::borderKindEntries(), f.tipoLineaBordoLegenda);
        addColour(l, QStringLiteral("Colore Bordo:"), QStringLiteral("Colore Bordo Legenda"), f.coloreBordoLegenda);
        addInteger(l, QStringLiteral("Spessore Linea Bordo:"), QStringLiteral("Spessore Linea Bordo Legenda"),
                   f.spessoreLineaBordoLegenda);
        addColour(l, QStringLiteral("Colore Sfondo:"), QStringLiteral("Colore Stitolo Legenda"), f.coloreStitoloLegenda);
        v->addStretch();
        m_tabs->addTab(page, QStringLiteral("Generale"));
    }
    // ---- Assi
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        app::LinearChartFrame& f = c.linear;
        QFormLayout* x = group(v, QStringLiteral("Asse X:"));
        addInteger(x, QStringLiteral("Spessore Linea:"), QStringLiteral("Spessore Linea Asse X"), f.spessoreLineaAsseX);
        addColour(x, QStringLiteral("Colore:"), QStringLiteral("Colore Asse X"), f.coloreAsseX);
        addFlag(x, QStringLiteral("Etichette centrate sulla tacca"), QStringLiteral("Giustificazione Etichetta Asse X"),
                f.giustificazioneEtichettaAsseX);
        addList(x, QStringLiteral("Estensione Tacca:"), QStringLiteral("Estensione Linee Asse X"),
                linechart::tickKindEntries(), f.estensioneLineeAsseX);
        QFormLayout* y = group(v, QStringLiteral("Asse Y:"));
        addInteger(y, QStringLiteral("Spessore Linea:"), QStringLiteral("Spessore Linea Asse Y"), f.spessoreLineaAsseY);
        addColour(y, QStringLiteral("Colore:"), QStringLiteral("Colore Asse Y"), f.coloreAsseY);
        addFlag(y, QStringLiteral("Etichette centrate sulla tacca"), QStringLiteral("Giustificazione Etichetta Asse Y"),
                f.giustificazioneEtichettaAsseY);
        addList(y, QStringLiteral("Estensione Tacca:"), QStringLiteral("Estensione Linee Asse Y"),
                linechart::tickKindEntries(), f.estensioneLineeAsseY);
        QFormLayout* gr = group(v, QStringLiteral("Griglia:"));
        addFlag(gr, QStringLiteral("Visualizza la Griglia Verticale"), QStringLiteral("Griglia Verticale"),
                f.grigliaVerticale);
        addFlag(gr, QStringLiteral("Visualizza la Griglia Orizzontale"), QStringLiteral("Griglia Orizzontale"),
                f.grigliaOrizzontale);
        addColour(gr, QStringLiteral("Colore Linee Principali della Griglia Verticale:"),
                  QStringLiteral("Colore Linee Principali Griglia X"), f.coloreLineePrincipaliGrigliaX);
        addColour(gr, QStringLiteral("Colore Linee Principali della Griglia Orizzontale:"),
                  QStringLiteral("Colore Linee Principali Griglia Y"), f.coloreLineePrincipaliGrigliaY);
        addColour(gr, QStringLiteral("Colore Linee Secondarie della Griglia Orizzontale:"),
                  QStringLiteral("Colore Linee Secondarie Griglia Y"), f.coloreLineeSecondarieGrigliaY);
        v->addStretch();
        m_tabs->addTab(page, QStringLiteral("Assi"));
    }
    // ---- Statistiche
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        app::StudyChart1Settings& s = c.study1;
        QFormLayout* st = group(v, QStringLiteral("Linee Statistiche Standard:"));
        // Keeps references to a flag and a style member, so one loop can bind each statistic
        // line's check box and style list to its own members.
        struct Kind {
            const char* text;
            const char* flagKey;
            bool& flag;
            const char* styleKey;
            QString& style;
        };
        // Five statistic lines, each with a label, the object names of its two boxes and the
        // members they edit.
        const Kind kinds[] = {
            {"Media", "Linea Media", s.lineaMedia, "Stile Linea Media", s.stileLineaMedia},
            {"Regressione", "Linea Regressione", s.lineaRegressione, "Stile Linea Regressione", s.stileLineaRegressione},
            {"Massimo", "Linea Massimo", s.lineaMassimo, "Stile Linea Massimo", s.stileLineaMassimo},
            {"Minimo", "Linea Minimo", s.lineaMinimo, "Stile Linea Minimo", s.stileLineaMinimo},
            {"Deviazione Standard", "Linea Deviazione", s.lineaDeviazione, "Stile Linea Deviazione",
             s.stileLineaDeviazione},
        };
        for (const Kind& k : kinds) {
            auto* row = new QHBoxLayout;
            // With no form the check box is not placed by `addFlag`; this row places it next to
            // its style list.
            QCheckBox* shown = addFlag(nullptr, QString::fromUtf8(k.text), QString::fromUtf8(k.flagKey), k.flag);
            shown->setMinimumWidth(160);
            row->addWidget(shown);
            row->addWidget(new QLabel(QStringLiteral("Stile Linea:")));
            // A stretch factor of 1 lets the style list take the row's spare width.
            row->addWidget(addList(nullptr, QString(), QString::fromUtf8(k.styleKey), linechart::lineStyleEntries(), k.style), 1);
            st->addRow(row);
        }
        addColour(st, QStringLiteral("Colore:"), QStringLiteral("Colore Linee Statistiche STD"),
                  s.coloreLineeStatisticheSTD);
        addInteger(st, QStringLiteral("Spessore:"), QStringLiteral("Spessore Linee Statistiche STD"),
                   s.spessoreLineeStatisticheSTD);
        QFormLayout* mm = group(v, QStringLiteral("Linee di Media Mobile:"));
        // References to the five members of one moving average, so the three rows share one loop.
        struct Average {
            bool& on;
            std::int16_t& days;
            app::Rgb& colour;
            std::int16_t& width;
            QString& style;
        };
        const Average averages[] = {
            {s.lineaMediaMobile1, s.numeroGiorniMediaMobile1, s.coloreMediaMobile1, s.spessoreMediaMobile1,
             s.stileMediaMobile1},
            {s.lineaMediaMobile2, s.numeroGiorniMediaMobile2, s.coloreMediaMobile2, s.spessoreMediaMobile2,
             s.stileMediaMobile2},
            {s.lineaMediaMobile3, s.numeroGiorniMediaMobile3, s.coloreMediaMobile3, s.spessoreMediaMobile3,
             s.stileMediaMobile3},
        };
        // Row k edits moving average k+1, e.g. k = 0 gives boxes named "Linea Media Mobile 1" and
        // "Numero Giorni Media Mobile 1".
        for (int k = 0; k < 3; ++k) {
            const QString n = QString::number(k + 1);
            const Average& a = averages[k];
            auto* row = new QHBoxLayout;
            row->addWidget(addFlag(nullptr, QStringLiteral("Media Mobile ") + n, QStringLiteral("Linea Media Mobile ") + n, a.on));
            row->addWidget(new QLabel(QStringLiteral("Giorni:")));
            // Passing no form keeps the box out of the form, but the label text still names it in
            // refusal messages, e.g. "Giorni Media Mobile 1".
            QLineEdit* days = addInteger(nullptr, QStringLiteral("Giorni Media Mobile ") + n, QStringLiteral("Numero Giorni Media Mobile ") + n, a.days);
            days->setMaximumWidth(60);
            row->addWidget(days);
            row->addWidget(new QLabel(QStringLiteral("Colore:")));
            row->addWidget(colourButton(QStringLiteral("Colore Media Mobile ") + n, a.colour));
            row->addWidget(new QLabel(QStringLiteral("Spessore:")));
            QLineEdit* width = addInteger(nullptr, QStringLiteral("Spessore Media Mobile ") + n, QStringLiteral("Spessore Media Mobile ") + n, a.width);
            width->setMaximumWidth(50);
            row->addWidget(width);
            row->addWidget(new QLabel(QStringLiteral("Stile:")));
            row->addWidget(addList(nullptr, QString(), QStringLiteral("Stile Media Mobile ") + n, linechart::lineStyleEntries(), a.style), 1);
            mm->addRow(row);
        }
        v->addStretch();
        m_tabs->addTab(page, QStringLiteral("Statistiche"));
    }
    m_tabs->addTab(studyTab(c.study1, 1), QStringLiteral("Studio Grafico 1"));
    m_tabs->addTab(studyTab(c.study2, 2), QStringLiteral("Studio Grafico 2"));
    // ---- Grafico Multiplo: data and securities
    const int multipleTab = m_tabs->count();
    {
        app::MultipleChartSettings& m = c.multiple;
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        // The tabs so far are Generale, Assi, Statistiche and the two studies, so this data page
        // sits at index 5, the value kept in `multipleTab`.
        QFormLayout* d = group(v, QStringLiteral("Dati:"));
        QLineEdit* from = addDate(d, QStringLiteral("Data Inizio Grafico:"), QStringLiteral("Data Inizio Grafico Multiplo"),
                                  9, m.dataInizio);
        QLineEdit* to = addDate(d, QStringLiteral("Data Fine Grafico:"), QStringLiteral("Data Fine Grafico Multiplo"), 10,
                                m.dataFine);
        // Added after both dates, so each date's own format check runs first and the range check
        // only reports an order or range problem.
        addRangeCheck(from, to, QStringLiteral("del Grafico Multiplo"));
        addList(d, QStringLiteral("Dato da Graficare:"), QStringLiteral("Dato Grafico Multiplo"),
                linechart::multipleQuantityEntries(), m.dato);
        addList(d, QStringLiteral("Valori Mancanti:"), QStringLiteral("Mancanti Grafico Multiplo"),
                linechart::missingEntries(), m.mancanti);
        auto* box = new QGroupBox(QStringLiteral("Titoli o Indici:"));
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Paniere:")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Nome:")), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Colore:")), 0, 3);
        // Builds twelve rows M1 to M12 under a header row, so row r sits at grid row r+1.
        for (int r = 0; r < 12; ++r) {
            const QString n = QStringLiteral("M") + QString::number(r + 1);
            // `titoli` is indexed with the same r, so row r edits the r-th stored security.
            app::MultipleChartSecurity& row = m.titoli[static_cast<std::size_t>(r)];
            grid->addWidget(new QLabel(n), r + 1, 0);
            QLineEdit* manager = addText(nullptr, QString(), QStringLiteral("Gestore Titolo ") + n, 50, row.gestore);
            QLineEdit* name = addText(nullptr, QString(), QStringLiteral("Nome Titolo ") + n, 60, row.nome);
            // Kept so the list buttons can clear, save and fill these boxes without going through
            // the config.
            m_managers[r] = manager;
            m_names[r] = name;
            grid->addWidget(manager, r + 1, 1);
            grid->addWidget(name, r + 1, 2);
            grid->addWidget(colourButton(QStringLiteral("Colore Linea Titolo ") + n, row.colore), r + 1, 3);
            // Double-clicking either box of row r opens the security picker for that row's target,
            // e.g. row 8 (M9) uses target 15.
            for (QLineEdit* e : {manager, name})
                new DoubleClick(e, [this, r, manager, name] { pickSecurity(rowTarget(r), manager, name); });
        }
        auto* buttons = new QHBoxLayout;
        auto* clear = new QPushButton(QStringLiteral("Svuota"));
        auto* save = new QPushButton(QStringLiteral("Salva"));
        auto* load = new QPushButton(QStringLiteral("Carica"));
        // Without auto-default these buttons don't become the default button on focus, so Enter
        // still triggers "&Ok".
        for (QPushButton* b : {clear, save, load}) {
            b->setAutoDefault(false);
            buttons->addWidget(b);
        }
        buttons->addStretch();
        connect(clear, &QPushButton::clicked, this, &LineChartOptionsDialog::clearList);
        connect(save, &QPushButton::clicked, this, &LineChartOptionsDialog::saveList);
        connect(load, &QPushButton::clicked, this, &LineChartOptionsDialog::loadList);
        // The buttons go below the twelve rows, on grid row 13, across all four columns.
        grid->addLayout(buttons, 13, 0, 1, 4);
        v->addWidget(box);
        v->addStretch();
        m_tabs->addTab(page, QStringLiteral("Grafico Multiplo"));

        // A second page with the same title holds the axis options of the multiple chart.
        auto* options = new QWidget;
        auto* ov = new QVBoxLayout(options);
        QFormLayout* o = group(ov, QStringLiteral("Opzioni:"));
        // The " 3" suffix keeps these boxes' object names apart from those of the two study tabs.
        addAxesFields(o, m, QStringLiteral(" 3"));
        addInteger(o, QStringLiteral("Spessore Linee Titoli:"), QStringLiteral("Spessore Linea Titoli"),
                   m.spessoreLineaTitoli);
        ov->addStretch();
        m_tabs->addTab(options, QStringLiteral("Grafico Multiplo"));
    }

    // Request 2 opens Studio Grafico 1 (index 3), 3 opens Studio Grafico 2 (index 4), 4 opens the
    // multiple chart data page; any other value opens Generale.
    switch (request) {
    case 2: m_tabs->setCurrentIndex(3); break;
    case 3: m_tabs->setCurrentIndex(4); break;
    case 4: m_tabs->setCurrentIndex(multipleTab); break;
    default: m_tabs->setCurrentIndex(0); break;
    }

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Annulla"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("annulla"));
    ok->setToolTip(QStringLiteral("Salvataggio delle Impostazioni ed Uscita"));
    cancel->setToolTip(QStringLiteral("Annullamento Operazione ed Uscita"));
    ok->setDefault(true);
    // Accepts only when `confirm` passes every check; otherwise the dialog stays open on the
    // refused box.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (confirm()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_tabs->setMinimumWidth(720);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // Called last so the fixed size fits the fully built tabs and buttons.
    setFixedSize(sizeHint());
}

// Builds the data and axis page of one single-security study; chart 2 adds a " 2" suffix to every
// object name, chart 1 adds none.
QWidget* LineChartOptionsDialog::studyTab(app::StudyChartSettings& s, int chart) {
    const QString suffix = chart == 2 ? QStringLiteral(" 2") : QString();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QFormLayout* d = group(v, QStringLiteral("Dati del Titolo o Indice:"));
    // Only the label changes with `chart`: "Paniere:" for study 1, "Gestore:" for study 2.
    QLineEdit* manager = addText(d, chart == 2 ? QStringLiteral("Gestore:") : QStringLiteral("Paniere:"),
                                 QStringLiteral("Gestore Titolo") + suffix, 50, s.gestoreTitolo);
    QLineEdit* name = addText(d, QStringLiteral("Nome:"), QStringLiteral("Nome Titolo") + suffix, 60, s.nomeTitolo);
    // The picker target is the chart number itself, 1 or 2, unlike the multiple chart rows, which
    // use 3 to 10 and 15 to 18.
    for (QLineEdit* e : {manager, name})
        new DoubleClick(e, [this, chart, manager, name] { pickSecurity(chart, manager, name); });
    // The calendar mode passed on a double click is 5 and 6 for study 1 and 7 and 8 for study 2.
    QLineEdit* from = addDate(d, QStringLiteral("Data Inizio Grafico:"), QStringLiteral("Data Inizio") + suffix,
                              chart == 2 ? 7 : 5, s.dataInizio);
    QLineEdit* to = addDate(d, QStringLiteral("Data Fine Grafico:"), QStringLiteral("Data Fine") + suffix,
                            chart == 2 ? 8 : 6, s.dataFine);
    // The refusal message ends with the study number, e.g. "(date dello Studio Grafico 2)".
    addRangeCheck(from, to, QStringLiteral("dello Studio Grafico ") + QString::number(chart));
    addList(d, QStringLiteral("Dato da Graficare:"), QStringLiteral("Dato") + suffix, linechart::studyQuantityEntries(),
            s.dato);
    addList(d, QStringLiteral("Valori Mancanti:"), QStringLiteral("Mancanti") + suffix, linechart::missingEntries(),
            s.mancanti);
    addInteger(d, QStringLiteral("Spessore Linea:"), QStringLiteral("Spessore Linea Titolo") + suffix,
               s.spessoreLineaTitolo);
    addColour(d, QStringLiteral("Colore Linea:"), QStringLiteral("Colore Linea Titolo") + suffix, s.coloreLineaTitolo);
    addList(d, QStringLiteral("Stile Linea:"), QStringLiteral("Stile Linea Titolo") + suffix,
            linechart::lineStyleEntries(), s.stileLineaTitolo);
    addList(d, QStringLiteral("Estremi Linea:"), QStringLiteral("Estremi Linea Titolo") + suffix,
            linechart::lineEndEntries(), s.estremiLineaTitolo);
    QFormLayout* o = group(v, QStringLiteral("Opzioni:"));
    // Shares the axis option rows with the multiple chart through `addAxesFields`.
    addAxesFields(o, s, suffix);
    v->addStretch();
    return page;
}

// Adds the legend, Y-scale and axis spacing rows for any `LinearChartAxes` settings; `suffix` is
// appended to each object name to keep them distinct.
void LineChartOptionsDialog::addAxesFields(QFormLayout* o, app::LinearChartAxes& a, const QString& suffix) {
    addFlag(o, QStringLiteral("Visualizza la Legenda"), QStringLiteral("Legenda") + suffix, a.legenda);
    addFlag(o, QStringLiteral("Scala Y Automatica"), QStringLiteral("Scala Asse Y Automatica") + suffix,
            a.scalaAsseYAutomatica);
    addBound(o, QStringLiteral("Valore Massimo della Scala Y:"), QStringLiteral("Valore Massimo Scala Asse Y") + suffix,
             a.valoreMassimoScalaAsseY);
    addBound(o, QStringLiteral("Valore Minimo della Scala Y:"), QStringLiteral("Valore Minimo Scala Asse Y") + suffix,
             a.valoreMinimoScalaAsseY);
    addInteger(o, QStringLiteral("Numero Valori tra Etichette X:"), QStringLiteral("Valori per Etichetta Asse X") + suffix,
               a.valoriPerEtichettaAsseX);
    addInteger(o, QStringLiteral("Numero Valori tra Tacche X:"), QStringLiteral("Valori per Linea Asse X") + suffix,
               a.valoriPerLineaAsseX);
    addInteger(o, QStringLiteral("Numero Valori tra Etichette Y:"), QStringLiteral("Valori per Etichetta Asse Y") + suffix,
               a.valoriPerEtichettaAsseY);
    addInteger(o, QStringLiteral("Numero Valori tra Tacche Y:"), QStringLiteral("Valori per Linea Asse Y") + suffix,
               a.valoriPerLineaAsseY);
    addInteger(o, QStringLiteral("Numero Divisioni Principali Y:"),
               QStringLiteral("Numero Divisioni Principali Asse Y") + suffix, a.numeroDivisioniPrincipaliAsseY);
    addInteger(o, QStringLiteral("Numero Divisioni Secondarie Y:"),
               QStringLiteral("Numero Divisioni Secondarie Asse Y") + suffix, a.numeroDivisioniSecondarieAsseY);
}

// A number box: checked on "&Ok" by `read`, whose refusal names the box; stored only when it reads.
template <typename T, typename Reader>
QLineEdit* LineChartOptionsDialog::addNumber(QFormLayout* form, const QString& label, const QString& key, T& value,
                                             const QString& shown, Reader read) {
    // `shown` is the starting text, formatted by the caller from the current value.
    auto* e = new QLineEdit(shown);
    e->setObjectName(key);
    if (form) form->addRow(label, e);
    // The label without its colon names the box in refusal messages, e.g. "Spessore Linea:" gives
    // "Spessore Linea".
    const QString name = QString(label).remove(QLatin1Char(':'));
    // The check runs `read` and returns its error message; the commit reads the text again and
    // stores it only if it reads, so a refused box never overwrites `value`.
    m_fields.push_back({e,
                        [e, name, read]() -> std::optional<QString> {
                            auto r = read(e->text(), name);
                            if (r) return std::nullopt;
                            return QString::fromStdString(r.error().message);
                        },
                        [e, name, read, &value] {
                            if (auto r = read(e->text(), name)) value = *r;
                        }});
    return e;
}

QLineEdit* LineChartOptionsDialog::addInteger(QFormLayout* form, const QString& label, const QString& key,
                                              std::int16_t& value) {
    // The box starts with the stored integer and is read back by `linechart::readOptionInteger` on
    // "&Ok".
    return addNumber(form, label, key, value, QString::number(value), &linechart::readOptionInteger);
}

QLineEdit* LineChartOptionsDialog::addBound(QFormLayout* form, const QString& label, const QString& key, float& value) {
    // Scale bounds are floats, shown with `numberText` and read back by
    // `linechart::readScaleBound`.
    return addNumber(form, label, key, value, numberText(value), &linechart::readScaleBound);
}

// With a null form the box is returned unplaced, for the caller to lay out.
QCheckBox* LineChartOptionsDialog::addFlag(QFormLayout* form, const QString& text, const QString& key, bool& value) {
    auto* b = new QCheckBox(text);
    b->setObjectName(key);
    b->setChecked(value);
    if (form) form->addRow(b);
    // A check box always passes its check; its commit copies the checked state.
    m_fields.push_back({b, [] { return std::optional<QString>(); }, [b, &value] { value = b->isChecked(); }});
    return b;
}

QComboBox* LineChartOptionsDialog::addList(QFormLayout* form, const QString& label, const QString& key,
                                           std::span<const char* const> entries, QString& value) {
    auto* list = new QComboBox;
    list->setObjectName(key);
    for (const char* entry : entries) list->addItem(QString::fromUtf8(entry));
    // The stored text chooses the starting entry through `linechart::listIndex`; the commit maps
    // the chosen index back to entry text with `listEntry`.
    list->setCurrentIndex(linechart::listIndex(entries, value));
    if (form) form->addRow(label, list);
    // A list always passes its check; `entries` is captured as a span, so the entry table must
    // outlive the dialog.
    m_fields.push_back({list, [] { return std::optional<QString>(); },
                        [list, entries, &value] { value = linechart::listEntry(entries, list->currentIndex()); }});
    return list;
}

// Colour buttons push no field into `m_fields`, so `confirm` neither checks nor commits them.
QPushButton* LineChartOptionsDialog::colourButton(const QString& key, app::Rgb& value) {
    auto* b = new QPushButton;
    b->setObjectName(key);
    // Without auto-default, focusing the colour button doesn't take Enter away from "&Ok".
    b->setAutoDefault(false);
    b->setFixedWidth(60);
    paint(b, value);
    connect(b, &QPushButton::clicked, this, [this, b, &value] {
        // The colour is written at once: "&Annulla" does not take it back.
        const std::optional<QColor> chosen = m_prompter.chooseColour(this, QStringLiteral("Colore"), colourOf(value));
        // A cancelled or invalid choice leaves the stored colour and the button unchanged.
        if (!chosen || !chosen->isValid()) return;
        // Each component is stored as a 16-bit integer; QColor gives 0 to 255, so the values fit.
        value = {static_cast<std::int16_t>(chosen->red()), static_cast<std::int16_t>(chosen->green()),
                 static_cast<std::int16_t>(chosen->blue())};
        paint(b, value);
    });
    return b;
}

// Unlike the other add helpers, `form` must not be null here, since the row is added without a
// check.
QPushButton* LineChartOptionsDialog::addColour(QFormLayout* form, const QString& label, const QString& key,
                                               app::Rgb& value) {
    QPushButton* b = colourButton(key, value);
    // The same button edits `value` directly, as described in `colourButton`.
    form->addRow(label, b);
    return b;
}

QLineEdit* LineChartOptionsDialog::addText(QFormLayout* form, const QString& label, const QString& key, int maxLength,
                                           QString& value) {
    // `setMaxLength` caps what can be typed, e.g. 50 characters for a manager and 60 for a name.
    auto* e = new QLineEdit(value);
    e->setObjectName(key);
    e->setMaxLength(maxLength);
    if (form) form->addRow(label, e);
    m_fields.push_back({e, [] { return std::optional<QString>(); }, [e, &value] { value = e->text(); }});
    return e;
}

QLineEdit* LineChartOptionsDialog::addDate(QFormLayout* form, const QString& label, const QString& key,
                                           int calendarMode, QDate& value) {
    // The box starts empty when the stored date is invalid or equals `base::zeroDate()`; otherwise
    // it shows `base::dateText` of the date.
    auto* e = new QLineEdit(value.isValid() && value != base::zeroDate() ? base::dateText(value) : QString());
    e->setObjectName(key);
    form->addRow(label, e);
    // A double click asks the main window's calendar for a date in `calendarMode`, starting from
    // no date, and writes any picked date as text.
    new DoubleClick(e, [this, e, calendarMode] {
        if (auto d = m_main.calendar().PickDate(calendarMode, QDate(), this)) e->setText(base::dateText(*d));
    });
    // As in `addNumber`, the label without its colon names the box in the refusal message.
    const QString name = QString(label).remove(QLatin1Char(':'));
    m_fields.push_back({e,
                        [e, name]() -> std::optional<QString> {
                            // The text must read as a day-first date; the refusal shows the field
                            // name, the text typed and an example.
                            if (base::readDayFirstDate(e->text())) return std::nullopt;
                            return QStringLiteral("Il valore \"%2\" nel campo \"%1\" non è una data valida: scrivere la data come "
                                                  "31/12/2024 !!!")
                                .arg(name, e->text());
                        },
                        [e, &value] {
                            if (auto d = base::readDayFirstDate(e->text())) value = *d;
                        }});
    return e;
}

// Adds a check only: the commit does nothing, and the refusal is focused on `from`, with `what`
// naming which chart's dates are meant.
void LineChartOptionsDialog::addRangeCheck(QLineEdit* from, QLineEdit* to, const QString& what) {
    // Both boxes are read again at check time, so any edit made after the dialog was built is
    // seen.
    m_fields.push_back({from,
                        [from, to, what]() -> std::optional<QString> {
                            auto r = linechart::readRangeDates(from->text(), to->text());
                            if (r) return std::nullopt;
                            return QString::fromStdString(r.error().message) + QStringLiteral(" (date ") + what +
                                   QLatin1Char(')');
                        },
                        [] {}});
}

// Runs two passes so no member is written unless every box reads: the first pass stops at the
// first refusal, the second commits all fields.
bool LineChartOptionsDialog::confirm() {
    // Fields are checked in the order the constructor created them, tab by tab, so the earliest
    // refused box is the one shown.
    for (const Field& f : m_fields) {
        if (std::optional<QString> refused = f.check()) {
            // Show the tab of the refused box and put the cursor in it.
            for (int t = 0; t < m_tabs->count(); ++t)
                if (m_tabs->widget(t)->isAncestorOf(f.box)) m_tabs->setCurrentIndex(t);
            // The refusal is shown with the application title as its caption.
            m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, *refused);
            // Focus is set after switching tab, so the refused box is visible; a line edit also
            // has its whole text selected so it can be retyped.
            f.box->setFocus(Qt::OtherFocusReason);
            if (auto* e = qobject_cast<QLineEdit*>(f.box)) e->selectAll();
            return false;
        }
    }
    // Commits run in creation order; a range check's commit does nothing.
    for (const Field& f : m_fields) f.commit();
    return true;
}

// Registers where a picked security goes, then opens the picker for `target`.
void LineChartOptionsDialog::pickSecurity(int target, QLineEdit* manager, QLineEdit* name) {
    SecurityPicker& picker = m_main.picker();
    // The callback writes the picked basket into `manager` and the name into `name`. The QPointers
    // let it skip any box already destroyed, and `this` is passed as owner.
    picker.registerTarget(
        target,
        [manager = QPointer<QLineEdit>(manager), name = QPointer<QLineEdit>(name)](const PickedSecurity& s) {
            if (manager) manager->setText(s.paniere);
            if (name) name->setText(s.nome);
        },
        this);
    picker.pick(target, this);
}

// Empties only the text of the twelve rows; colours stay, and the config changes only on "&Ok".
void LineChartOptionsDialog::clearList() {
    for (int r = 0; r < 12; ++r) {
        m_managers[r]->clear();
        m_names[r]->clear();
    }
}

// Saves what the boxes show now, not the stored settings, so unconfirmed edits are written too.
void LineChartOptionsDialog::saveList() {
    const std::optional<QString> path =
        m_prompter.saveFile(this, QStringLiteral("salva la Lista dei Titoli su Modello LST ..."),
                            m_state.programDir + QStringLiteral("Modelli/"), QStringLiteral("File Lista (*.lst)"),
                            QStringLiteral("lst"));
    if (!path) return;
    // Colours are not taken from the buttons: each row gets an empty-initialised colour.
    std::array<app::MultipleChartSecurity, 12> rows;
    // Each row takes the current manager and name text of its boxes.
    for (int r = 0; r < 12; ++r) rows[static_cast<std::size_t>(r)] = {m_managers[r]->text(), m_names[r]->text(), {}};
    if (Result<void> written = linechart::writeSecurityList(*path, rows); !written)
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle,
                           QString::fromStdString(written.error().message));
}

// Fills the rows from a chosen .lst file; a failed read shows its error and leaves every row as it
// was.
void LineChartOptionsDialog::loadList() {
    const std::optional<QString> path =
        m_prompter.openFile(this, QStringLiteral("Importa la Lista dei Titoli da Modello LST ..."),
                            m_state.programDir + QStringLiteral("Modelli/"), QStringLiteral("File Lista (*.lst)"));
    if (!path) return;
    // Reading the file is done by `linechart::readSecurityList`, which returns either the list or
    // an error.
    Result<std::vector<linechart::ListedSecurity>> listed = linechart::readSecurityList(*path);
    if (!listed) {
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle,
                           QString::fromStdString(listed.error().message));
        return;
    }
    // Fills at most twelve rows: extra entries are ignored, and if the file lists fewer, the rows
    // after them keep their text.
    for (std::size_t r = 0; r < listed->size() && r < 12; ++r) {
        m_managers[r]->setText((*listed)[r].gestore);
        m_names[r]->setText((*listed)[r].nome);
    }
}

}  // namespace kalviren::gui
