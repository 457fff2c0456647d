// The chart settings dialog: what it shows on opening, where a picked colour goes, and what
// "&Ok", "&Annulla" and Escape keep of the style lists.

#include "analysis/chartsettingsdialog.h"
#include "gui/scriptedprompter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

using namespace kalviren;
using gui::ChartSettingsDialog;
using app::AnalysisChartSet;
using app::Rgb;

namespace {

// The fourteen rows as the user reads them, written out here independently of the dialog, with the
// field each one must edit: a button wired to its neighbour's field fails the pick test below.
struct RowCase {
    const char* titoliLabel;
    const char* fondiLabel;
    Rgb AnalysisChartSet::*colour;
    QString AnalysisChartSet::*style;  // nullptr: the row has no "Tipo Linea:" list
};

const std::array<RowCase, 14> kRows{{
    {"Colore Sfondo:", "Colore Sfondo:", &AnalysisChartSet::coloreSfondo, nullptr},
    {"Colore Griglia:", "Colore Griglia:", &AnalysisChartSet::coloreGriglia, &AnalysisChartSet::stileGriglia},
    {"Colore Bordo:", "Colore Bordo:", &AnalysisChartSet::coloreBordo, nullptr},
    {"Colore Valore (Candela Positiva):", "Colore Valore (Candela Positiva):",
     &AnalysisChartSet::coloreValoreCandelaPositiva, nullptr},
    {"Colore Valore Titolo (Candela Negativa):", "Colore Valore Fondo (Candela Negativa):",
     &AnalysisChartSet::coloreValoreCandelaNegativa, nullptr},
    {"Colore Valore Titolo (Lineare):", "Colore Valore Fondo (Lineare):", &AnalysisChartSet::coloreValore, nullptr},
    {"Colore Media Mobile 1 (+ Boll.):", "Colore Media Mobile 1 (+ Boll.):", &AnalysisChartSet::coloreMM1,
     &AnalysisChartSet::stileMM1},
    {"Colore Media Mobile 2 (+ PSAR):", "Colore Media Mobile 2 (+ PSAR):", &AnalysisChartSet::coloreMM2,
     &AnalysisChartSet::stileMM2},
    {"Colore Media Mobile 3:", "Colore Media Mobile 3:", &AnalysisChartSet::coloreMM3, &AnalysisChartSet::stileMM3},
    {"Colore Indicatore:", "Colore Indicatore:", &AnalysisChartSet::coloreIndicatore, nullptr},
    {"Colore Media Mobile Indicatore:", "Colore Media Mobile Indicatore:", &AnalysisChartSet::coloreMMIndicatore,
     &AnalysisChartSet::stileMMIndicatore},
    {"Colore Volume:", "Colore Volume:", &AnalysisChartSet::coloreVolume, nullptr},
    {"Colore Media Mobile Volume:", "Colore Media Mobile Volume:", &AnalysisChartSet::coloreMMVolume, nullptr},
    {"Colore Equity Line:", "Colore Equity Line:", &AnalysisChartSet::coloreEquityLine, nullptr},
}};

constexpr std::array kTabs{ChartSettingsDialog::Titoli, ChartSettingsDialog::Fondi};

AnalysisChartSet& setOf(app::AnalysisChartColours& c, ChartSettingsDialog::Tab tab) {
    return tab == ChartSettingsDialog::Titoli ? c.titoli : c.fondi;
}

// Every colour of both sets different from every other: row i of the securities set is
// (10+i, 40+i, 70+i), of the funds set (110+i, 140+i, 170+i). Styles are all "CONTINUA".
app::AnalysisChartColours distinctColours() {
    app::AnalysisChartColours c;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const auto n = static_cast<std::int16_t>(i);
        c.titoli.*kRows[i].colour = Rgb{static_cast<std::int16_t>(10 + n), static_cast<std::int16_t>(40 + n),
                                        static_cast<std::int16_t>(70 + n)};
        c.fondi.*kRows[i].colour = Rgb{static_cast<std::int16_t>(110 + n), static_cast<std::int16_t>(140 + n),
                                       static_cast<std::int16_t>(170 + n)};
        if (kRows[i].style) c.titoli.*kRows[i].style = c.fondi.*kRows[i].style = "CONTINUA";
    }
    return c;
}

// The colour dialogs the prompter was asked for, by their preset colour; every one of them is the
// colour dialog captioned "Scelta del Colore".
std::vector<QColor> presets(const test::ScriptedPrompter& prompter) {
    std::vector<QColor> all;
    for (const auto& d : prompter.dialogs) {
        EXPECT_EQ(d.kind, test::ScriptedPrompter::Dialog::Colour);
        EXPECT_EQ(d.caption, "Scelta del Colore");
        all.push_back(d.initial);
    }
    return all;
}

// The colour in the middle of a button's swatch.
QColor swatchColour(const QPushButton* button) {
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QColor qcolour(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// The label standing for a button: the one whose buddy it is.
QString labelOf(const ChartSettingsDialog& dialog, const QWidget* button) {
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() == button) return label->text();
    return {};
}

std::string where(ChartSettingsDialog::Tab tab, std::size_t row) {
    return std::string(tab == ChartSettingsDialog::Titoli ? "Titoli" : "Fondi").append(" row ").append(
        std::to_string(row));
}

}  // namespace

TEST(ChartSettingsDialog, OpensWithTitleTabsLabelsAndStoredColours) {
    auto colours = distinctColours();
    const auto before = colours;
    test::ScriptedPrompter script;
    ChartSettingsDialog dialog(colours, script);

    EXPECT_EQ(dialog.windowTitle(), "Impostazioni del Grafico per l'Analisi Avanzata dei Titoli ...");
    ASSERT_EQ(dialog.tabs()->count(), 2);
    EXPECT_EQ(dialog.tabs()->tabText(0), "Modalità ottimizzata per i Titoli");
    EXPECT_EQ(dialog.tabs()->tabText(1), "Modalità ottimizzata per i Fondi");
    EXPECT_EQ(dialog.okButton()->text(), "&Ok");
    EXPECT_EQ(dialog.okButton()->toolTip(), "Salvataggio delle Impostazioni ed Uscita");
    EXPECT_EQ(dialog.cancelButton()->text(), "&Annulla");
    EXPECT_EQ(dialog.cancelButton()->toolTip(), "Annullamento Operazione ed Uscita");

    for (auto tab : kTabs) {
        for (std::size_t row = 0; row < kRows.size(); ++row) {
            SCOPED_TRACE(where(tab, row));
            const int r = static_cast<int>(row);
            QPushButton* button = dialog.colourButton(tab, r);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->window(), &dialog);
            EXPECT_EQ(labelOf(dialog, button), tab == ChartSettingsDialog::Titoli ? kRows[row].titoliLabel
                                                                                   : kRows[row].fondiLabel);
            EXPECT_EQ(swatchColour(button), qcolour(setOf(colours, tab).*kRows[row].colour));

            QComboBox* list = dialog.styleList(tab, r);
            EXPECT_EQ(list != nullptr, kRows[row].style != nullptr);
            if (list) {
                EXPECT_EQ(labelOf(dialog, list), "Tipo Linea:");
                ASSERT_EQ(list->count(), 2);
                EXPECT_EQ(list->itemText(0), "CONTINUA");
                EXPECT_EQ(list->itemText(1), "TRATTEGGIATA");
            }
        }
    }
    EXPECT_TRUE(script.dialogs.empty());
    EXPECT_EQ(colours, before);  // opening alone changes nothing
}

TEST(ChartSettingsDialog, StyleListsShowTheStoredStyleUpperCasedAndAnUnknownNameAsDashed) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Five styled rows per tab: each case goes to its own row so that the lists cannot be crossed.
    const std::vector<Case> cases{
        {"CONTINUA", "CONTINUA"},
        {"continua", "CONTINUA"},
        {"Tratteggiata", "TRATTEGGIATA"},
        {"PUNTEGGIATA", "PUNTEGGIATA"},  // another line style the file may hold: shown as it is
        {"", "TRATTEGGIATA"},            // a key missing from the file
        {"TRATTEGGIATA", "TRATTEGGIATA"},
        {"CONTINUA ", "TRATTEGGIATA"},  // only the case is forgiven
        {"tratto punto", "TRATTO PUNTO"},
        {"cONTINUa", "CONTINUA"},
        {"tratteggiata", "TRATTEGGIATA"},
    };
    std::vector<std::pair<ChartSettingsDialog::Tab, std::size_t>> styled;
    for (auto tab : kTabs)
        for (std::size_t row = 0; row < kRows.size(); ++row)
            if (kRows[row].style) styled.emplace_back(tab, row);
    ASSERT_EQ(styled.size(), cases.size());

    auto colours = distinctColours();
    for (std::size_t i = 0; i < cases.size(); ++i)
        setOf(colours, styled[i].first).*kRows[styled[i].second].style = cases[i].stored;
    test::ScriptedPrompter script;
    ChartSettingsDialog dialog(colours, script);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(
            where(styled[i].first, styled[i].second).append(" stored \"").append(cases[i].stored).append("\""));
        QComboBox* list = dialog.styleList(styled[i].first, static_cast<int>(styled[i].second));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentText(), cases[i].shown);
    }
}

// A new configuration file draws the grid "PUNTEGGIATA" in both sets: the dialog shows that, not
// the dashed line, and Ok leaves it as it was.
TEST(ChartSettingsDialog, TheGridStyleOfANewConfigurationIsShownAndKept) {
    auto colours = app::defaultConfigSettings(QDate(2024, 1, 2)).analysis;
    ASSERT_EQ(colours.titoli.stileGriglia, "PUNTEGGIATA");
    const auto before = colours;
    test::ScriptedPrompter script;
    ChartSettingsDialog dialog(colours, script);
    for (auto tab : kTabs) {
        QComboBox* grid = dialog.styleList(tab, 1);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->currentText(), "PUNTEGGIATA");
        EXPECT_EQ(grid->count(), 3);
        EXPECT_EQ(dialog.styleList(tab, 6)->count(), 2) << "the lists of the other styles offer the two";
    }
    dialog.okButton()->click();
    EXPECT_EQ(colours, before);
}

TEST(ChartSettingsDialog, EachColourButtonStoresThePickAtOnceInItsOwnField) {
    for (auto tab : kTabs) {
        for (std::size_t row = 0; row < kRows.size(); ++row) {
            SCOPED_TRACE(where(tab, row));
            auto colours = distinctColours();
            auto expected = colours;
            const QColor preset = qcolour(setOf(colours, tab).*kRows[row].colour);
            setOf(expected, tab).*kRows[row].colour = Rgb{1, 2, 3};

            test::ScriptedPrompter script;
            script.colours.push_back(QColor(1, 2, 3));
            ChartSettingsDialog dialog(colours, script);
            QPushButton* button = dialog.colourButton(tab, static_cast<int>(row));
            button->click();

            const auto asked = presets(script);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], preset);
            // Stored before the dialog closes, in this field of this set and nowhere else.
            EXPECT_EQ(colours, expected);
            EXPECT_EQ(swatchColour(button), QColor(1, 2, 3));
        }
    }
}

TEST(ChartSettingsDialog, ACancelledPickKeepsTheColourAndALaterPickStartsFromTheLastChosen) {
    auto colours = distinctColours();
    const auto before = colours;
    test::ScriptedPrompter script;
    script.colours = {std::nullopt, QColor(200, 0, 50), QColor(), QColor(0, 255, 0)};
    ChartSettingsDialog dialog(colours, script);
    QPushButton* grid = dialog.colourButton(ChartSettingsDialog::Fondi, 1);

    grid->click();  // cancelled
    EXPECT_EQ(colours, before);
    EXPECT_EQ(swatchColour(grid), qcolour(before.fondi.coloreGriglia));

    grid->click();  // (200, 0, 50)
    grid->click();  // an invalid colour counts as a cancel
    EXPECT_EQ(colours.fondi.coloreGriglia, (Rgb{200, 0, 50}));
    EXPECT_EQ(swatchColour(grid), QColor(200, 0, 50));

    grid->click();  // (0, 255, 0), preset to the colour chosen two picks ago
    EXPECT_EQ(colours.fondi.coloreGriglia, (Rgb{0, 255, 0}));

    const auto asked = presets(script);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], qcolour(before.fondi.coloreGriglia));
    EXPECT_EQ(asked[1], qcolour(before.fondi.coloreGriglia));
    EXPECT_EQ(asked[2], QColor(200, 0, 50));
    EXPECT_EQ(asked[3], QColor(200, 0, 50));
    auto expected = before;
    expected.fondi.coloreGriglia = Rgb{0, 255, 0};
    EXPECT_EQ(colours, expected);
}

TEST(ChartSettingsDialog, ComponentsOutsideTheByteRangeAreShownAndPresetClamped) {
    auto colours = distinctColours();
    colours.titoli.coloreBordo = Rgb{-5, 300, 128};  // the file keeps values as read
    test::ScriptedPrompter script;
    ChartSettingsDialog dialog(colours, script);
    QPushButton* border = dialog.colourButton(ChartSettingsDialog::Titoli, 2);

    EXPECT_EQ(swatchColour(border), QColor(0, 255, 128));
    border->click();  // cancelled: the value as read stays
    const auto asked = presets(script);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QColor(0, 255, 128));
    EXPECT_EQ(colours.titoli.coloreBordo, (Rgb{-5, 300, 128}));
}

TEST(ChartSettingsDialog, OkStoresTheTenStyleListsAnnullaAndEscapeKeepColoursOnly) {
    enum class Close { Ok, Annulla, Escape };
    struct Case {
        const char* name;
        Close close;
        bool stylesStored;
        int result;
    };
    const std::vector<Case> cases{
        {"Ok", Close::Ok, true, QDialog::Accepted},
        {"Annulla", Close::Annulla, false, QDialog::Rejected},
        {"Escape", Close::Escape, false, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto colours = distinctColours();
        colours.titoli.stileMM2 = "continua";         // left alone: Ok writes back what is shown, "CONTINUA"
        colours.fondi.stileMM3 = "PUNTEGGIATA";      // left alone: shown and written back as it is
        colours.fondi.stileGriglia = "TRATTEGGIATA";  // changed below to "CONTINUA"
        const auto before = colours;

        test::ScriptedPrompter script;
        script.colours.push_back(QColor(9, 8, 7));
        ChartSettingsDialog dialog(colours, script);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

        dialog.colourButton(ChartSettingsDialog::Titoli, 13)->click();
        dialog.styleList(ChartSettingsDialog::Titoli, 1)->setCurrentIndex(1);
        dialog.styleList(ChartSettingsDialog::Titoli, 10)->setCurrentIndex(1);
        dialog.styleList(ChartSettingsDialog::Fondi, 6)->setCurrentIndex(1);
        dialog.styleList(ChartSettingsDialog::Fondi, 1)->setCurrentIndex(0);

        switch (c.close) {
        case Close::Ok: dialog.okButton()->click(); break;
        case Close::Annulla: dialog.cancelButton()->click(); break;
        case Close::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        }

        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
        auto expected = before;
        expected.titoli.coloreEquityLine = Rgb{9, 8, 7};  // a chosen colour stays, however the dialog closes
        if (c.stylesStored) {
            expected.titoli.stileGriglia = "TRATTEGGIATA";
            expected.titoli.stileMM2 = "CONTINUA";
            expected.titoli.stileMMIndicatore = "TRATTEGGIATA";
            expected.fondi.stileMM1 = "TRATTEGGIATA";
            expected.fondi.stileGriglia = "CONTINUA";
        }
        EXPECT_EQ(colours, expected);
    }
}
