#pragma once
// "Analisi Tecnica Avanzata del Titolo ...": the child window in which the user studies one
// security. It holds the date boxes, the period list with its shifts, the chart type and the
// oscillator lists, the drawing area, the options panel of the display switches, the left toolbar
// (previous/next security, redraw, automatic redraw, parameters, levels, values, trading flag,
// securities/funds view, then image, print, notes, portfolio, quote page, MetaStock folder) and the
// bottom bar of the chart models with the CSV export. One instance at a time, made by
// ChartCommands; it keeps one ChartData for its lifetime and refreshes it at each redraw.

#include "analysis/tradingnotesdialog.h"
#include "app/appstate.h"
#include "chart/chartdata.h"
#include "chart/charttypes.h"
#include "render/chartpainter.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QLineEdit;
class QPushButton;
class QPrinter;
class QTimer;
class QToolButton;

namespace kalviren::gui {

class ChartCanvas;
class ChartSettingsDialog;
class DrawingTools;
class MainWindow;

// The calendar modes of the two date boxes.
inline constexpr int kCalendarChartFrom = 19;
inline constexpr int kCalendarChartTo = 20;

// Where the previous/next buttons move (AppState::chartNavigationSource).
inline constexpr int kNavigatePortfolio = 0;
inline constexpr int kNavigateScanner = 1;
inline constexpr int kNavigateAlarms = 2;

inline constexpr char kMissingModelMessage[] = "File Modello mancante !!!   Operazione annullata.";
inline constexpr char kAutoRedrawTitle[] = "Temporizzazione Aggiornamento Ciclico ...";
inline constexpr char kAutoRedrawPrompt[] = "Digitare un numero di secondi compreso tra 1 e 60:";
inline constexpr char kAutoRedrawRetry[] = "Inserimento non corretto !!!  Digitare un numero di secondi compreso tra 1 e 60:";

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    // Modal windows opened from here run through these, so that tests can drive them.
    using DialogRunner = std::function<void(QDialog&)>;              // the parameters window
    using SettingsRunner = std::function<void(ChartSettingsDialog&)>;
    using LevelsOpener = std::function<bool(std::int32_t securityRN)>;  // true when the grid was shown
    // A list the previous/next buttons walk (the scanner's grid, the alarm list): it moves its own
    // current row by `direction` (−1 or +1) and returns the security key of the new row, or 0 when
    // it cannot move.
    using NavigationStep = std::function<std::int32_t(int direction)>;

    // Starts up on AppState::currentSecurityRN (which may be 0: an empty chart).
    ChartWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~ChartWindow() override;

    // The opening sequence for security `rn`: made current, its parameters loaded, the caption and
    // the oscillator set, the default model applied when "Visualizza il Modello Predefinito" is
    // checked, then the chart drawn.
    void openOn(std::int32_t rn);
    // The same for a window that `show` first brings to the front: the activation that showing
    // causes is part of the opening, not a second reading of the archive.
    void openShown(std::int32_t rn, const std::function<void()>& show);
    // Clears the drawing area and draws again; `reload` reads the archive afresh.
    void redraw(bool reload = false);

    // The commands of the controls and toolbars, as their buttons run them (tip check first).
    void navigate(int direction);  // previous (−1) or next (+1) security
    void regenerate();
    void stopTool();
    void startAutoRedraw();
    void stopAutoRedraw();
    void pickSecurity();
    void editParameters();
    void editLevels();
    void editValues();
    void setTradingFlag(bool on);
    void toggleViewMode();
    void shift(int direction);
    void wholeSeries();
    void showOptions();
    void closeOptions();
    void saveModel();
    void assignDefaultModel();
    void editSettings();
    // Applies the model of list entry `entry` (the blank entry applies nothing).
    void applyModel(int entry);
    // Prints the chart as it is shown (same data, same proportions) on the printer's page through
    // the chart painter; a printer that cannot start is said. False when nothing was printed.
    bool print(QPrinter& printer);
    // The print dialog on `printer` (any printer, or a PDF file), then print(). What the toolbar's
    // "Stampa il Grafico" and the main window's print command run. False when nothing was printed.
    bool printWithDialog(QPrinter& printer);

    // The export, notes and file commands (tip check first, as their buttons run them).
    // "Lancia l'esportazione del Grafico corrente su File CSV": the displayed bars of the last
    // redraw into a file chosen in "Export/Ascii"; a failed write is said.
    void exportCsv();
    // "Salva l'Immagine del Grafico su File Bitmap": the drawing area's image into "Export/Bitmap",
    // as a Windows bitmap, or a PNG when the name ends in ".png".
    void exportImage();
    void printCommand();      // "Stampa il Grafico": printWithDialog on the program's printer
    void editNotes();         // "Edit delle Note sul Trading": the notes window of the security
    void addToPortfolio();    // "Aggiungi il Titolo corrente al Portafoglio attivo"
    void openQuotePage();     // "Apri la pagina del Titolo corrente su Yahoo Finanza Italia"
    void openFromMetaStock(); // "Apri un Titolo da File Metastock": imported, then shown
    void setNotesRunner(TradingNotesRunner runner) { m_runNotes = std::move(runner); }
    QToolButton* csvButton() const { return m_csv; }

    void setNavigationStep(int source, NavigationStep step);
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void setSettingsRunner(SettingsRunner runner) { m_runSettings = std::move(runner); }
    void setLevelsOpener(LevelsOpener opener) { m_openLevels = std::move(opener); }

    bool isInitialised() const { return m_initialised; }
    bool isFundsView() const { return m_funds; }
    int tradingOffset() const { return m_tradingOffset; }
    chart::DisplaySwitches switches() const;
    // Ticks the switch boxes as `switches` says and redraws (the drawing tools turn on what they need).
    void showSwitches(const chart::DisplaySwitches& switches);
    // The background swatch's colour for the drawing area (not stored in the configuration); redraws.
    void setBackgroundSwatch(app::Rgb colour);
    // The command tip check of a command `code` at `level`; false when the user stops there.
    bool tip(int level, const char* code);
    DrawingTools* drawingTools() const { return m_drawing; }
    render::ChartLook look() const;
    const chart::ChartData& data() const { return m_data; }
    // How many times the chart data was refreshed (each redraw); the mouse never adds to it.
    int refreshCount() const { return m_refreshCount; }
    QTimer* autoRedrawTimer() const { return m_timer; }

    QLineEdit* fromField() const { return m_from; }
    QLineEdit* toField() const { return m_to; }
    QComboBox* periodList() const { return m_period; }
    QComboBox* chartTypeList() const { return m_chartType; }
    QComboBox* indicatorList() const { return m_indicator; }
    QToolButton* shiftBackButton() const { return m_shiftBack; }
    QToolButton* shiftForwardButton() const { return m_shiftForward; }
    QToolButton* wholeSeriesButton() const { return m_wholeSeries; }
    ChartCanvas* canvas() const { return m_canvas; }
    QFrame* optionsPanel() const { return m_options; }
    QCheckBox* switchBox(const QString& caption) const;  // nullptr for an unknown caption
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* closeOptionsButton() const { return m_closeOptions; }
    QComboBox* modelList() const { return m_models; }
    QToolButton* saveModelButton() const { return m_saveModel; }
    QToolButton* assignModelButton() const { return m_assignModel; }
    QCheckBox* defaultModelBox() const { return m_defaultModel; }
    QToolButton* settingsButton() const { return m_settings; }
    // A left-toolbar button by its tip ("Rigenera il Grafico", ...); nullptr for an unknown tip.
    QToolButton* toolButton(const QString& tip) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTopRow();
    void buildToolBar();
    void buildOptionsPanel();
    void buildBottomBar();

    bool loadSecurity();
    QString caption() const;
    void fillModelList();
    void selectDefaultModel(bool keepWhenNone);
    void setPeriodStart();
    void setViewMode(bool funds);
    void setChartTypeQuietly(int index);
    void setSwitches(const chart::DisplaySwitches& switches);
    void updateTradingButtons();
    void onActivated();
    // A date box the user leaves: its text read as a day and shown "dd/mm/yyyy"; a text that is no
    // date is refused with a message naming the box, which keeps the text and the focus.
    bool acceptDateBox(QLineEdit* box);
    void onPeriodChanged(int index);
    void onChartTypeChanged(int index);
    void onSwitchToggled(QCheckBox* box, bool on);
    std::int32_t portfolioNeighbour(int direction) const;

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;

    chart::ChartData m_data;
    int m_refreshCount = 0;
    bool m_initialised = false;
    bool m_opening = false;  // activation belongs to the opening under way
    bool m_funds = false;
    std::optional<app::Rgb> m_background;  // the background swatch; the set's colour when unset
    int m_tradingOffset = 0;
    bool m_landscapeProposed = false;  // the first print of this window proposed a landscape page
    int m_periodIndex = chart::kDefaultPeriod;
    int m_chartTypeIndex = 0;
    std::map<int, NavigationStep> m_steps;

    DialogRunner m_runDialog;
    SettingsRunner m_runSettings;
    LevelsOpener m_openLevels;
    TradingNotesRunner m_runNotes;

    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QComboBox* m_period = nullptr;
    QToolButton* m_shiftBack = nullptr;
    QToolButton* m_shiftForward = nullptr;
    QToolButton* m_wholeSeries = nullptr;
    QComboBox* m_chartType = nullptr;
    QComboBox* m_indicator = nullptr;
    QWidget* m_toolbar = nullptr;
    DrawingTools* m_drawing = nullptr;
    QWidget* m_drawingBar = nullptr;
    std::map<QString, QToolButton*> m_tools;
    QToolButton* m_autoOn = nullptr;
    QToolButton* m_autoOff = nullptr;
    QToolButton* m_tradingOn = nullptr;
    QToolButton* m_tradingOff = nullptr;
    ChartCanvas* m_canvas = nullptr;
    QFrame* m_options = nullptr;
    struct SwitchBox {
        QCheckBox* box;
        bool chart::DisplaySwitches::*member;
        const char* code;
        int level;
    };
    std::vector<SwitchBox> m_switches;
    QPushButton* m_preview = nullptr;
    QPushButton* m_closeOptions = nullptr;
    QComboBox* m_models = nullptr;
    QToolButton* m_saveModel = nullptr;
    QToolButton* m_assignModel = nullptr;
    QCheckBox* m_defaultModel = nullptr;
    QToolButton* m_settings = nullptr;
    QToolButton* m_csv = nullptr;
    QTimer* m_timer = nullptr;
};

}  // namespace kalviren::gui
