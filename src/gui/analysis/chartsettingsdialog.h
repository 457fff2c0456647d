#pragma once
// "Impostazioni del Grafico per l'Analisi Avanzata dei Titoli ...": edits the two colour and style
// sets of the analysis chart (securities and funds) held in the configuration. The analysis window
// opens it modally and reloads its colours afterwards; the sets belong to the caller.

#include "app/config.h"
#include "widgets/prompter.h"

#include <QColor>
#include <QDialog>

#include <array>

class QComboBox;
class QPushButton;
class QTabWidget;

namespace kalviren::gui {

class ChartSettingsDialog : public QDialog {
    Q_OBJECT
public:
    enum Tab { Titoli = 0, Fondi = 1 };
    static constexpr int kRows = 14;

    // Edits the two sets in place: a colour chosen (the prompter's colour dialog, preset to the
    // button's colour) is stored at once; "&Ok" stores the style lists.
    ChartSettingsDialog(app::AnalysisChartColours& colours, Prompter& prompter, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* colourButton(Tab tab, int row) const;  // row 0..13 in the table's order
    QComboBox* styleList(Tab tab, int row) const;       // nullptr for rows without a style
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    struct Page {
        app::AnalysisChartSet* set = nullptr;
        std::array<QPushButton*, kRows> colours{};
        std::array<QComboBox*, kRows> styles{};
    };

    QWidget* buildPage(Tab tab);
    void pickColour(Tab tab, int row);
    void showColour(Tab tab, int row);
    void onOk();

    Prompter& m_prompter;
    std::array<Page, 2> m_pages;
    QTabWidget* m_tabs;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

}  // namespace kalviren::gui
