#pragma once
// The drawing tools of the analysis window: the toolbar of the entities (lines, shapes, texts,
// Fibonacci figures), the tools that delete, move, restyle and arm them, the stop-loss/take-profit
// tools, the zoom and the new-operation tool, the palette with the active colour and thickness.
// A tool is armed by its button: its prompt becomes the drawing area's tip, each left click on the
// area advances it, and while it waits for a further point the mouse draws the shape so far over
// the kept image. Completed entities are stored and the chart is redrawn; the chart's data, layout
// and painter stay the window's and the canvas's.

#include "app/appstate.h"
#include "app/config.h"
#include "chart/entities.h"
#include "widgets/prompter.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QToolButton;
class QWidget;

namespace kalviren::gui {

class ChartCanvas;
class ChartWindow;
class MainWindow;

enum class DrawingTool {
    None,
    Entity,           // one of the entity kinds
    DeleteEntity,
    ModifyEntity,
    RestyleEntity,
    SelectTrendline,
    NewLevel,
    MoveLevel,
    ToggleLevel,
    DeleteLevel,
    Zoom,
    NewOperation,
};

// Texts of the tools besides the entity kinds'.
inline constexpr char kTipDeleteEntity[] = "Cancella una Entità";
inline constexpr char kTipModifyEntity[] = "Modifica l'estensione o la posizione di una Entità";
inline constexpr char kTipRestyleEntity[] = "Modifica l'aspetto di una Entità secondo le impostazioni correnti";
inline constexpr char kTipSelectTrendline[] = "Seleziona Trendline per Allarme Perforazione";
inline constexpr char kTipDeleteAll[] = "Cancella tutte le Entità del Grafico";
inline constexpr char kTipNewLevel[] = "Crea un nuovo Stop Loss o Take Profit da un punto del grafico";
inline constexpr char kTipMoveLevel[] = "Sposta lo Stop Loss o Take Profit";
inline constexpr char kTipToggleLevel[] = "Attiva o disattiva uno Stop Loss o Take Profit";
inline constexpr char kTipDeleteLevel[] = "Elimina uno Stop Loss o Take Profit";
inline constexpr char kTipZoom[] = "Seleziona una finestra temporale da ingrandire";
inline constexpr char kTipNewOperation[] = "Crea una nuova operazione di Acquisto o Vendita";
inline constexpr char kTipBackground[] = "Modifica il colore dello Sfondo del Grafico";
inline constexpr char kTipThickness1[] = "Imposta lo spessore a 1 per le prossime Entità";
inline constexpr char kTipThickness2[] = "Imposta lo spessore a 2 per le prossime Entità";
inline constexpr char kTextTitle[] = "Inserimento di Testo";
inline constexpr char kTextPrompt[] = "Digitare il Testo da inserire:";
inline constexpr char kDeleteAllQuestion[] =
    "Vuoi eliminare definitivamente tutte le Entità Grafiche dal Grafico corrente ?";

class DrawingTools : public QObject {
    Q_OBJECT
public:
    DrawingTools(ChartWindow& window, MainWindow& main, app::AppState& state, Prompter& prompter);

    // The toolbar of the entity tools, the edit tools, the level tools and the palette, made on
    // `parent`; and the zoom button, which sits with the shift buttons.
    QFrame* makeToolBar(QWidget* parent);
    QToolButton* makeZoomButton(QWidget* parent);
    // The drawing area: its tip, its clicks and its mouse moves.
    void attach(ChartCanvas* canvas);

    // A button of these tools by its tip (an entity kind's button text or one of the kTip texts).
    QToolButton* button(const QString& tip) const;
    // The six palette swatches, in order.
    const std::array<QToolButton*, 6>& swatches() const { return m_swatches; }

    // Arms a tool as its button does: the tip check, the display switches it needs, the text of a
    // text entity. False when it did not arm.
    bool arm(DrawingTool tool, const chart::EntityKindDef* kind = nullptr);
    bool armKind(chart::EntityKind kind) { return arm(DrawingTool::Entity, &chart::entityKind(kind)); }
    // "Cancella tutte le Entità del Grafico".
    void deleteAll();
    // Disarms the pending tool and drops its points (every other toolbar button does this first).
    void cancel();
    // A redraw drops the points clicked so far; the tool stays armed on its first prompt.
    void pointsCleared();

    // A left click and a mouse move on the drawing area, in the layout's coordinates (y upwards).
    void click(QPointF at);
    void move(QPointF at);

    DrawingTool tool() const { return m_tool; }
    const chart::EntityKindDef* kind() const { return m_kind; }
    QString prompt() const;  // the prompt of the next point; empty without a tool
    std::size_t pointCount() const { return m_points.size(); }

    app::Rgb activeColour() const { return m_colour; }
    int activeThickness() const { return m_thickness; }
    void setActiveColour(app::Rgb colour);
    void setActiveThickness(int thickness);
    // A swatch: a click makes its colour active; `choose` (right click, double click) asks for a new
    // colour first.
    void useSwatch(int index, bool choose);
    void chooseBackground();

private:
    struct Step;
    bool checkSwitches(DrawingTool tool, const chart::EntityKindDef* kind);
    int clicksNeeded() const;
    void finish();
    void completeEntity();
    void completePick();
    void completeLevel();
    void completeZoom();
    void completeOperation();
    void showTip();
    void redraw();
    void showError(const Error& error);
    void updateSamples();
    QToolButton* addButton(QWidget* bar, const QString& tip, const QIcon& icon, std::function<void()> command);

    ChartWindow& m_window;
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    ChartCanvas* m_canvas = nullptr;

    DrawingTool m_tool = DrawingTool::None;
    const chart::EntityKindDef* m_kind = nullptr;
    QString m_text;                       // the text of a text entity, asked when its tool arms
    std::vector<QPointF> m_points;        // the clicks so far
    std::optional<chart::Entity> m_picked;  // the entity the modify tool moves
    std::optional<float> m_levelFrom;     // the price that picked the level the move tool moves

    app::Rgb m_colour{255, 0, 0};
    int m_thickness = 1;
    std::array<app::Rgb, 6> m_palette{{{255, 0, 0}, {0, 0, 255}, {255, 128, 0}, {0, 255, 0}, {255, 0, 255}, {0, 255, 255}}};
    std::array<QToolButton*, 6> m_swatches{};
    QLabel* m_colourSample = nullptr;
    QLabel* m_thicknessSample = nullptr;
    std::map<QString, QToolButton*> m_buttons;
};

}  // namespace kalviren::gui
