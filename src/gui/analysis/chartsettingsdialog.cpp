#include "analysis/chartsettingsdialog.h"

#include "app/styles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cassert>
#include <optional>

namespace kalviren::gui {

namespace {

using app::AnalysisChartSet;
using app::Rgb;

// One row of both pages: its labels, the colour it edits and, for the five drawn lines, its style.
struct RowSpec {
    const char* titoliLabel;
    const char* fondiLabel;  // nullptr: the same as on the securities page
    Rgb AnalysisChartSet::*colour;
    QString AnalysisChartSet::*style;  // nullptr: no style list
};

constexpr std::array<RowSpec, ChartSettingsDialog::kRows> kRowSpecs{{
    {"Colore Sfondo:", nullptr, &AnalysisChartSet::coloreSfondo, nullptr},
    {"Colore Griglia:", nullptr, &AnalysisChartSet::coloreGriglia, &AnalysisChartSet::stileGriglia},
    {"Colore Bordo:", nullptr, &AnalysisChartSet::coloreBordo, nullptr},
    {"Colore Valore (Candela Positiva):", nullptr, &AnalysisChartSet::coloreValoreCandelaPositiva, nullptr},
    {"Colore Valore Titolo (Candela Negativa):", "Colore Valore Fondo (Candela Negativa):",
     &AnalysisChartSet::coloreValoreCandelaNegativa, nullptr},
    {"Colore Valore Titolo (Lineare):", "Colore Valore Fondo (Lineare):", &AnalysisChartSet::coloreValore,
     nullptr},
    {"Colore Media Mobile 1 (+ Boll.):", nullptr, &AnalysisChartSet::coloreMM1, &AnalysisChartSet::stileMM1},
    {"Colore Media Mobile 2 (+ PSAR):", nullptr, &AnalysisChartSet::coloreMM2, &AnalysisChartSet::stileMM2},
    {"Colore Media Mobile 3:", nullptr, &AnalysisChartSet::coloreMM3, &AnalysisChartSet::stileMM3},
    {"Colore Indicatore:", nullptr, &AnalysisChartSet::coloreIndicatore, nullptr},
    {"Colore Media Mobile Indicatore:", nullptr, &AnalysisChartSet::coloreMMIndicatore,
     &AnalysisChartSet::stileMMIndicatore},
    {"Colore Volume:", nullptr, &AnalysisChartSet::coloreVolume, nullptr},
    {"Colore Media Mobile Volume:", nullptr, &AnalysisChartSet::coloreMMVolume, nullptr},
    {"Colore Equity Line:", nullptr, &AnalysisChartSet::coloreEquityLine, nullptr},
}};

constexpr char kContinua[] = "CONTINUA";
constexpr char kTratteggiata[] = "TRATTEGGIATA";

// Rows per column of a page: the fourteen rows stand in two columns of seven.
constexpr int kRowsPerColumn = (ChartSettingsDialog::kRows + 1) / 2;
// Grid columns of one half: label, colour button, "Tipo Linea:", style list; then a gap.
constexpr int kColumnsPerHalf = 5;

constexpr QSize kSwatchSize(44, 14);

// The file keeps components as read; the swatch and the picker see them within 0..255.
QColor toColour(const Rgb& c) {
    auto clamp = [](std::int16_t v) { return std::clamp(static_cast<int>(v), 0, 255); };
    return QColor(clamp(c.r), clamp(c.g), clamp(c.b));
}

Rgb toRgb(const QColor& c) {
    return Rgb{static_cast<std::int16_t>(c.red()), static_cast<std::int16_t>(c.green()),
               static_cast<std::int16_t>(c.blue())};
}

// A filled swatch with a thin dark frame, so that a white or a grey colour still shows its edge.
QIcon swatch(const QColor& colour) {
    QPixmap pixmap(kSwatchSize);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(0, 0, kSwatchSize.width() - 1, kSwatchSize.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

ChartSettingsDialog::ChartSettingsDialog(app::AnalysisChartColours& colours, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter) {
    setObjectName("frmImpostazioniGrafico");
    setWindowTitle("Impostazioni del Grafico per l'Analisi Avanzata dei Titoli ...");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    m_pages[Titoli].set = &colours.titoli;
    m_pages[Fondi].set = &colours.fondi;

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildPage(Titoli), "Modalità ottimizzata per i Titoli");
    m_tabs->addTab(buildPage(Fondi), "Modalità ottimizzata per i Fondi");
    layout->addWidget(m_tabs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton("&Ok", this);
    m_ok->setToolTip("Salvataggio delle Impostazioni ed Uscita");
    m_ok->setDefault(true);
    m_cancel = new QPushButton("&Annulla", this);
    m_cancel->setToolTip("Annullamento Operazione ed Uscita");
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &ChartSettingsDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* ChartSettingsDialog::buildPage(Tab tab) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    Page& p = m_pages[tab];

    for (int row = 0; row < kRows; ++row) {
        const RowSpec& spec = kRowSpecs[static_cast<std::size_t>(row)];
        const int gridRow = row % kRowsPerColumn;
        const int first = (row / kRowsPerColumn) * kColumnsPerHalf;
        const char* text = tab == Fondi && spec.fondiLabel ? spec.fondiLabel : spec.titoliLabel;

        auto* label = new QLabel(text, page);
        auto* button = new QPushButton(page);
        button->setAccessibleName(label->text());
        button->setIconSize(kSwatchSize);
        button->setFixedSize(kSwatchSize + QSize(20, 10));
        label->setBuddy(button);
        grid->addWidget(label, gridRow, first);
        grid->addWidget(button, gridRow, first + 1);
        p.colours[static_cast<std::size_t>(row)] = button;
        showColour(tab, row);
        connect(button, &QPushButton::clicked, this, [this, tab, row] { pickColour(tab, row); });

        if (spec.style) {
            auto* styleLabel = new QLabel("Tipo Linea:", page);
            auto* list = new QComboBox(page);
            list->addItems({kContinua, kTratteggiata});
            // Another line style the file may hold ("PUNTEGGIATA", which a new configuration file
            // gives the grid) is shown as it is, as a third entry, and Ok keeps it; a name that is
            // no line style at all shows the dashed line.
            const QString stored = (p.set->*spec.style).toUpper();
            if (stored != kContinua && stored != kTratteggiata && app::LineStyleCode(stored) != 0)
                list->addItem(stored);
            const int shown = list->findText(stored, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            list->setCurrentIndex(shown >= 0 ? shown : 1);
            styleLabel->setBuddy(list);
            grid->addWidget(styleLabel, gridRow, first + 2);
            grid->addWidget(list, gridRow, first + 3);
            p.styles[static_cast<std::size_t>(row)] = list;
        }
    }
    // A gap between the two halves; the rows keep their natural height at the top of the page.
    grid->setColumnMinimumWidth(kColumnsPerHalf - 1, 24);
    grid->setColumnStretch(kColumnsPerHalf - 1, 1);
    grid->setRowStretch(kRowsPerColumn, 1);
    return page;
}

QPushButton* ChartSettingsDialog::colourButton(Tab tab, int row) const {
    assert(row >= 0 && row < kRows);
    return m_pages[tab].colours[static_cast<std::size_t>(row)];
}

QComboBox* ChartSettingsDialog::styleList(Tab tab, int row) const {
    assert(row >= 0 && row < kRows);
    return m_pages[tab].styles[static_cast<std::size_t>(row)];
}

void ChartSettingsDialog::showColour(Tab tab, int row) {
    const Page& p = m_pages[tab];
    const RowSpec& spec = kRowSpecs[static_cast<std::size_t>(row)];
    p.colours[static_cast<std::size_t>(row)]->setIcon(swatch(toColour(p.set->*spec.colour)));
}

void ChartSettingsDialog::pickColour(Tab tab, int row) {
    Page& p = m_pages[tab];
    Rgb& stored = p.set->*kRowSpecs[static_cast<std::size_t>(row)].colour;
    const std::optional<QColor> chosen = m_prompter.chooseColour(this, "Scelta del Colore", toColour(stored));
    if (!chosen || !chosen->isValid()) return;
    // Stored at once: Annulla later gives back the styles only, never a colour already chosen.
    stored = toRgb(*chosen);
    showColour(tab, row);
}

void ChartSettingsDialog::onOk() {
    for (Page& p : m_pages) {
        for (std::size_t row = 0; row < kRowSpecs.size(); ++row) {
            if (const QComboBox* list = p.styles[row]) p.set->*kRowSpecs[row].style = list->currentText();
        }
    }
    accept();
}

}  // namespace kalviren::gui
