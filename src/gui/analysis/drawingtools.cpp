/*
 * Builds the chart window's drawing toolbar and runs its click-driven tools: drawing entities,
 * editing or picking them, stop-loss and take-profit levels, zooming, new operations, and the
 * colour and thickness palette. A button arms a tool, and the attached ChartCanvas sends clicks to
 * click() and pointer moves to move(). Each click is stored in m_points until clicksNeeded() is
 * reached, and then one complete* method writes the result to the data database. finish() or
 * pointsCleared() then resets the per-use state. m_tool, m_kind, m_points, m_picked and
 * m_levelFrom hold the progress of the armed tool between clicks, and showTip() updates the canvas
 * prompt after each change.
 */
#include "analysis/drawingtools.h"

#include "alarms/levels.h"
#include "analysis/chartwindow.h"
#include "app/mainwindow.h"
#include "base/dates.h"
#include "portfolio/operationcommands.h"
#include "render/chartpainter.h"
#include "widgets/chartcanvas.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace kalviren::gui {

namespace {

// Side in pixels of every tool icon. It also sets the icon size of each button made by addButton.
constexpr int kToolIcon = 18;

// A swatch of the palette: a click takes its colour, a right click or a double click asks for
// another one first.
class SwatchButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Called with true when the user asks to choose a new colour. A plain left click reaches the
    // owner through the clicked signal instead.
    std::function<void(bool choose)> used;

protected:
    // A right-button release inside the button calls used(true) and returns without calling the
    // base handler, so no clicked signal follows. A release outside the button's rectangle is
    // ignored.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
            if (used) used(true);
            return;
        }
        QToolButton::mouseReleaseEvent(event);
    }
    // The base handler is not called. A double click still gives a normal click first, so the
    // swatch's current colour becomes active before the colour dialog opens.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && used) used(true);
    }
};

// A transparent kToolIcon-square canvas that every tool icon is painted on.
QPixmap blank() {
    QPixmap pixmap(kToolIcon, kToolIcon);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A solid colour sample with a 1-pixel dark grey border. The rectangle is drawn at width-1 and
// height-1 so the border stays inside the pixmap, for example 0..13 on a 14-pixel swatch.
QPixmap filled(const QColor& colour, int width = kToolIcon, int height = kToolIcon) {
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    p.drawRect(0, 0, width - 1, height - 1);
    return pixmap;
}

// The icon of a tool: the figure it draws, in dark ink with its points in the tool's accent.
QIcon toolIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return QIcon(pixmap);
}

// Marks a point of a figure with a 1.8-pixel-radius dot, red unless told otherwise. save and
// restore keep the caller's pen and brush.
void point(QPainter& p, QPointF at, const QColor& colour = QColor(200, 30, 30)) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(at, 1.8, 1.8);
    p.restore();
}

// Draws a 1-pixel dashed line in the current pen colour. The pen change is undone afterwards.
void dashed(QPainter& p, QPointF a, QPointF b) {
    p.save();
    QPen pen = p.pen();
    pen.setWidthF(1);
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLine(a, b);
    p.restore();
}

// Draws bold text centred in box at the given pixel size. Icons use it for letters such as "T" or
// "+SL".
void label(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, int pixels) {
    p.save();
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

// Chooses one hand-drawn 18x18 figure per entity kind. Kinds that extend over the whole chart draw
// their line edge to edge without point marks.
QIcon kindIcon(chart::EntityKind kind) {
    using K = chart::EntityKind;
    return toolIcon([kind](QPainter& p) {
        switch (kind) {
        case K::Line:
            p.drawLine(QPointF(3, 15), QPointF(15, 3));
            point(p, {3, 15});
            point(p, {15, 3});
            break;
        case K::WidenedBoth:
            p.drawLine(QPointF(1, 17), QPointF(17, 1));
            point(p, {6, 12});
            point(p, {12, 6});
            break;
        case K::WidenedForward:
            p.drawLine(QPointF(3, 15), QPointF(17, 1));
            point(p, {3, 15});
            point(p, {10, 8});
            break;
        case K::WidenedTotal:
            p.drawLine(QPointF(0, 16), QPointF(18, 4));
            break;
        case K::Parallels:
            p.drawLine(QPointF(1, 12), QPointF(13, 2));
            p.drawLine(QPointF(5, 16), QPointF(17, 6));
            break;
        case K::Horizontal:
            p.drawLine(QPointF(3, 9), QPointF(15, 9));
            point(p, {8, 9});
            break;
        case K::Vertical:
            p.drawLine(QPointF(9, 3), QPointF(9, 15));
            point(p, {9, 8});
            break;
        case K::HorizontalTotal:
            p.drawLine(QPointF(0, 9), QPointF(18, 9));
            break;
        case K::VerticalTotal:
            p.drawLine(QPointF(9, 0), QPointF(9, 18));
            break;
        case K::Rectangle: p.drawRect(QRectF(3, 5, 12, 8)); break;
        case K::Circle: p.drawEllipse(QPointF(9, 9), 6, 6); break;
        case K::Text: label(p, QRectF(0, 0, 18, 18), QStringLiteral("T"), QColor(40, 40, 40), 14); break;
        case K::ValueLabel:
            p.drawLine(QPointF(1, 11), QPointF(7, 11));
            label(p, QRectF(6, 2, 12, 10), QStringLiteral("1.2"), QColor(40, 40, 40), 7);
            break;
        case K::Retracements:
            p.drawLine(QPointF(1, 3), QPointF(17, 3));
            dashed(p, QPointF(1, 7), QPointF(17, 7));
            dashed(p, QPointF(1, 11), QPointF(17, 11));
            p.drawLine(QPointF(1, 15), QPointF(17, 15));
            break;
        case K::Fan:
            p.drawLine(QPointF(2, 16), QPointF(16, 2));
            dashed(p, QPointF(2, 16), QPointF(17, 7));
            dashed(p, QPointF(2, 16), QPointF(17, 12));
            break;
        // The two kinds below share the plain line figure.
        case K::OldWidened:
        case K::OldToTop: p.drawLine(QPointF(3, 15), QPointF(15, 3)); break;
        }
    });
}

// Icons for the tools that are not entity kinds. None and Entity draw nothing, because entity
// buttons take their icon from kindIcon.
QIcon editIcon(DrawingTool tool) {
    return toolIcon([tool](QPainter& p) {
        switch (tool) {
        case DrawingTool::DeleteEntity:
            p.drawLine(QPointF(2, 14), QPointF(12, 4));
            p.setPen(QPen(QColor(200, 0, 0), 2));
            p.drawLine(QPointF(10, 10), QPointF(17, 17));
            p.drawLine(QPointF(17, 10), QPointF(10, 17));
            break;
        case DrawingTool::ModifyEntity:
            p.drawLine(QPointF(2, 15), QPointF(10, 7));
            dashed(p, QPointF(10, 7), QPointF(16, 2));
            point(p, {16, 2}, QColor(0, 120, 0));
            break;
        case DrawingTool::RestyleEntity:
            p.setPen(QPen(QColor(220, 60, 0), 2.5));
            p.drawLine(QPointF(2, 15), QPointF(15, 2));
            p.setPen(QPen(QColor(0, 80, 220), 1));
            p.drawLine(QPointF(3, 17), QPointF(17, 3));
            break;
        case DrawingTool::SelectTrendline:
            p.drawLine(QPointF(2, 15), QPointF(16, 3));
            point(p, {4, 13.3}, QColor(255, 0, 255));
            break;
        case DrawingTool::NewLevel: label(p, QRectF(0, 0, 18, 18), QStringLiteral("+SL"), QColor(0, 0, 200), 7); break;
        case DrawingTool::MoveLevel:
            p.drawLine(QPointF(2, 9), QPointF(16, 9));
            p.drawLine(QPointF(9, 2), QPointF(9, 16));
            p.drawLine(QPointF(6, 5), QPointF(9, 2));
            p.drawLine(QPointF(12, 5), QPointF(9, 2));
            p.drawLine(QPointF(6, 13), QPointF(9, 16));
            p.drawLine(QPointF(12, 13), QPointF(9, 16));
            break;
        case DrawingTool::ToggleLevel: label(p, QRectF(0, 0, 18, 18), QStringLiteral("I/O"), QColor(0, 110, 0), 7); break;
        case DrawingTool::DeleteLevel: label(p, QRectF(0, 0, 18, 18), QStringLiteral("-SL"), QColor(200, 0, 0), 7); break;
        case DrawingTool::Zoom:
            p.drawEllipse(QPointF(7.5, 7.5), 5, 5);
            p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11.5, 11.5), QPointF(16, 16));
            break;
        case DrawingTool::NewOperation:
            label(p, QRectF(0, 0, 18, 18), QStringLiteral("A/V"), QColor(0, 90, 160), 7);
            break;
        case DrawingTool::None:
        case DrawingTool::Entity: break;
        }
    });
}

// A small line and rectangle crossed out in red, for the delete-all button.
QIcon deleteAllIcon() {
    return toolIcon([](QPainter& p) {
        p.drawLine(QPointF(1, 10), QPointF(9, 2));
        p.drawRect(QRectF(8, 8, 8, 6));
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(QPointF(2, 2), QPointF(16, 16));
        p.drawLine(QPointF(16, 2), QPointF(2, 16));
    });
}

// Shows a stroke of the given width with its number underneath, for example a 2-pixel line over
// "2".
QIcon thicknessIcon(int width) {
    return toolIcon([width](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(3, 9), QPointF(15, 9));
        label(p, QRectF(0, 10, 18, 8), QString::number(width), QColor(40, 40, 40), 7);
    });
}

// The one-click prompts of the tools that are not entity kinds, and their second prompts.
struct ToolText {
    DrawingTool tool;
    const char* tip;
    const char* first;
    const char* second;  // empty for one click
};

// Tools missing from this table get nullptr from toolText, and prompt() then shows no text.
// makeToolBar reads ->tip directly, so each tool it lists must have an entry here.
constexpr ToolText kToolTexts[] = {
    {DrawingTool::DeleteEntity, kTipDeleteEntity, "Cliccare sul primo punto dell'Entità da eliminare", ""},
    {DrawingTool::ModifyEntity, kTipModifyEntity, "Cliccare sul primo punto dell'Entità da modificare",
     "Cliccare la nuova posizione dell'Entità o della sua estremità"},
    {DrawingTool::RestyleEntity, kTipRestyleEntity, "Cliccare sul primo punto dell'Entità a cui cambiare gli attributi grafici", ""},
    {DrawingTool::SelectTrendline, kTipSelectTrendline, "Cliccare sul primo punto della Trendline da selezionare", ""},
    {DrawingTool::NewLevel, kTipNewLevel, "Cliccare in un punto per la lettura del Valore del nuovo SL o TP", ""},
    {DrawingTool::MoveLevel, kTipMoveLevel, "Cliccare in un punto per identificare l'SL o il TP",
     "Cliccare la nuova posizione dell'SL o TP"},
    {DrawingTool::ToggleLevel, kTipToggleLevel, "Cliccare in un punto per identificare l'SL o il TP", ""},
    {DrawingTool::DeleteLevel, kTipDeleteLevel, "Cliccare in un punto per identificare l'SL o il TP", ""},
    {DrawingTool::Zoom, kTipZoom, "Cliccare il primo punto della zona da ingrandire", "Cliccare il secondo punto della zona da ingrandire"},
    {DrawingTool::NewOperation, kTipNewOperation, "Cliccare il punto per selezionare Data e Valore", ""},
};

// Linear search by tool. The table is short and only read when a button is built or a prompt is
// shown.
const ToolText* toolText(DrawingTool tool) {
    for (const ToolText& t : kToolTexts)
        if (t.tool == tool) return &t;
    return nullptr;
}

// The four tools that act on stop-loss and take-profit levels. checkSwitches uses it to require
// both level display switches.
bool isLevelTool(DrawingTool tool) {
    return tool == DrawingTool::NewLevel || tool == DrawingTool::MoveLevel || tool == DrawingTool::ToggleLevel ||
           tool == DrawingTool::DeleteLevel;
}

// All prompt and message strings are UTF-8 literals, so each one goes through this conversion
// before it reaches Qt.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// The window is the QObject parent, so Qt deletes this object together with the window.
DrawingTools::DrawingTools(ChartWindow& window, MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&window), m_window(window), m_main(main), m_state(state), m_prompter(prompter) {}

// Registers the button in m_buttons under its tooltip, which button() uses to find it later. A
// second button with the same tip replaces the first in that lookup.
QToolButton* DrawingTools::addButton(QWidget* bar, const QString& tip, const QIcon& icon, std::function<void()> command) {
    auto* b = new QToolButton(bar);
    b->setIcon(icon);
    b->setIconSize(QSize(kToolIcon, kToolIcon));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    m_buttons[tip] = b;
    connect(b, &QToolButton::clicked, this, [command = std::move(command)] { command(); });
    return b;
}

// Lays buttons out in a two-column grid. place() fills cells left to right, with row cell/2 and
// column cell%2.
QFrame* DrawingTools::makeToolBar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName("barraDisegno");
    bar->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    int cell = 0;
    const auto place = [&](QWidget* w) {
        grid->addWidget(w, cell / 2, cell % 2, Qt::AlignCenter);
        ++cell;
    };
    // A separator first skips to the start of a row if the last row is half full, then takes a
    // whole two-column row. After five buttons, for example, cell goes 5→6, the line sits in row
    // 3, and cell becomes 8.
    const auto separator = [&] {
        if (cell % 2) ++cell;
        auto* line = new QFrame(bar);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        grid->addWidget(line, cell / 2, 0, 1, 2);
        cell += 2;
    };

    // One button per entity kind definition. Kinds with an empty button text get no button. Each
    // button cancels any armed tool before arming its kind.
    for (const chart::EntityKindDef& k : chart::entityKinds()) {
        if (std::string_view(k.button).empty()) continue;
        place(addButton(bar, text(k.button), kindIcon(k.kind), [this, &k] {
            cancel();
            arm(DrawingTool::Entity, &k);
        }));
    }
    separator();
    for (const DrawingTool t : {DrawingTool::DeleteEntity, DrawingTool::ModifyEntity, DrawingTool::RestyleEntity,
                                DrawingTool::SelectTrendline}) {
        place(addButton(bar, text(toolText(t)->tip), editIcon(t), [this, t] {
            cancel();
            arm(t);
        }));
    }
    place(addButton(bar, text(kTipDeleteAll), deleteAllIcon(), [this] {
        cancel();
        deleteAll();
    }));
    separator();
    for (const DrawingTool t : {DrawingTool::NewLevel, DrawingTool::MoveLevel, DrawingTool::ToggleLevel,
                                DrawingTool::DeleteLevel, DrawingTool::NewOperation}) {
        place(addButton(bar, text(toolText(t)->tip), editIcon(t), [this, t] {
            cancel();
            arm(t);
        }));
    }
    separator();
    // Six colour swatches, matching the index range that useSwatch accepts. A click uses the
    // stored colour, and used(true) opens the chooser first.
    for (int i = 0; i < 6; ++i) {
        auto* swatch = new SwatchButton(bar);
        swatch->setObjectName(QStringLiteral("colore%1").arg(i + 1));
        swatch->setAutoRaise(true);
        swatch->setIconSize(QSize(14, 14));
        swatch->setToolTip(QStringLiteral("Clic: colore attivo; clic destro o doppio clic: scegli il colore"));
        swatch->used = [this, i](bool choose) { useSwatch(i, choose); };
        connect(swatch, &QToolButton::clicked, this, [this, i] { useSwatch(i, false); });
        m_swatches[static_cast<std::size_t>(i)] = swatch;
        place(swatch);
    }
    // The background button is built with an empty icon and given its drawn icon right after,
    // because its figure is not one of the editIcon cases.
    auto* background = addButton(bar, text(kTipBackground), QIcon(), [this] { chooseBackground(); });
    background->setIcon(toolIcon([](QPainter& p) {
        p.fillRect(QRectF(2, 2, 14, 14), QColor(230, 230, 230));
        p.drawRect(QRectF(2, 2, 14, 14));
        p.drawLine(QPointF(4, 13), QPointF(14, 5));
    }));
    place(background);
    separator();
    place(addButton(bar, text(kTipThickness1), thicknessIcon(1), [this] { setActiveThickness(1); }));
    place(addButton(bar, text(kTipThickness2), thicknessIcon(2), [this] { setActiveThickness(2); }));
    m_colourSample = new QLabel(bar);
    m_colourSample->setObjectName("coloreAttivo");
    m_colourSample->setToolTip(QStringLiteral("Colore Attivo"));
    m_thicknessSample = new QLabel(bar);
    m_thicknessSample->setObjectName("spessoreAttivo");
    m_thicknessSample->setToolTip(QStringLiteral("Spessore Attivo"));
    place(m_colourSample);
    place(m_thicknessSample);
    // Stretches the row after the last one, so the buttons stay packed at the top of the bar.
    grid->setRowStretch(cell / 2 + 1, 1);
    // Paints the swatches and the active colour and thickness samples, which now exist, from the
    // current palette and settings.
    updateSamples();
    return bar;
}

// The zoom button lives outside the toolbar but arms its tool the same way, and it is registered
// in m_buttons under kTipZoom.
QToolButton* DrawingTools::makeZoomButton(QWidget* parent) {
    return addButton(parent, text(kTipZoom), editIcon(DrawingTool::Zoom), [this] {
        cancel();
        arm(DrawingTool::Zoom);
    });
}

// Until a canvas is attached, click and move ignore input and showTip does nothing.
void DrawingTools::attach(ChartCanvas* canvas) {
    m_canvas = canvas;
    connect(canvas, &ChartCanvas::toolClicked, this, &DrawingTools::click);
    connect(canvas, &ChartCanvas::toolMoved, this, &DrawingTools::move);
}

// Returns nullptr when no button was made with that tooltip.
QToolButton* DrawingTools::button(const QString& tip) const {
    const auto it = m_buttons.find(tip);
    return it == m_buttons.end() ? nullptr : it->second;
}

// ---- Arming ------------------------------------------------------------------------------------------

bool DrawingTools::checkSwitches(DrawingTool tool, const chart::EntityKindDef* kind) {
    // Entity kinds are refused outright when their display switch is off. The Lines and Shapes
    // groups both depend on entita and differ only in the message. Retracements and Fans depend on
    // their own switches. The caller must pass a non-null kind for Entity.
    const chart::DisplaySwitches on = m_window.switches();
    if (tool == DrawingTool::Entity) {
        bool shown = on.entita;
        const char* refusal =
            "Con la visualizzazione delle Entità Grafiche disattivata non è possibile inserire nuove linee, attivare la "
            "visualizzazione !!!";
        switch (kind->group) {
        case chart::EntityGroup::Lines: break;
        case chart::EntityGroup::Shapes:
            refusal = "Con la visualizzazione delle Entità Grafiche disattivata non è possibile inserire nuove Entità, "
                      "attivare la visualizzazione !!!";
            break;
        case chart::EntityGroup::Retracements:
            shown = on.fibRitracciamenti;
            refusal = "Con la visualizzazione dei Ritracciamenti disattivata non è possibile inserire nuovi "
                      "Ritracciamenti, attivare la visualizzazione !!!";
            break;
        case chart::EntityGroup::Fans:
            shown = on.fibFan;
            refusal = "Con la visualizzazione dei Fan disattivata non è possibile inserire nuovi Fan di Fibonacci, "
                      "attivare la visualizzazione !!!";
            break;
        }
        if (!shown) m_prompter.message(&m_window, Prompter::Icon::Critical, m_state.appTitle, text(refusal));
        return shown;
    }

    // The edit tools offer to turn on what they need.
    chart::DisplaySwitches wanted = on;
    // For the edit tools, wanted collects the switches the tool needs. Tools not listed here, such
    // as Zoom and NewOperation, need none and pass at once.
    const char* warning = nullptr;
    switch (tool) {
    case DrawingTool::SelectTrendline:
        wanted.entita = wanted.perforazione = true;
        warning = "ATTENZIONE: con la visualizzazione delle Entità Grafiche disattivata non è possibile selezionare le "
                  "Entità !!!";
        break;
    case DrawingTool::DeleteEntity:
        wanted.entita = true;
        warning = "ATTENZIONE: con la visualizzazione delle Entità Grafiche disattivata non è possibile eliminare le "
                  "Entità !!!";
        break;
    case DrawingTool::ModifyEntity:
    case DrawingTool::RestyleEntity:
        wanted.entita = true;
        warning = "ATTENZIONE: con la visualizzazione delle Entità Grafiche disattivata non è possibile modificare le "
                  "Entità !!!";
        break;
    case DrawingTool::NewLevel:
        warning = "ATTENZIONE: con la visualizzazione degli SL e TP disattivata non è possibile inserire nuovi SL o TP !!!";
        break;
    case DrawingTool::MoveLevel:
        warning = "ATTENZIONE: con la visualizzazione degli SL e TP disattivata non è possibile spostare gli SL o TP !!!";
        break;
    case DrawingTool::ToggleLevel:
        warning = "ATTENZIONE: con la visualizzazione degli SL e TP disattivata non è possibile accendere o spegnere gli "
                  "SL o TP !!!";
        break;
    case DrawingTool::DeleteLevel:
        warning = "ATTENZIONE: con la visualizzazione degli SL e TP disattivata non è possibile eliminare gli SL o TP !!!";
        break;
    default: return true;
    }
    // Level tools need both level switches, slTpOn and slTpOff, on at the same time.
    if (isLevelTool(tool)) wanted.slTpOn = wanted.slTpOff = true;
    // If every needed switch is already on, nothing is asked. Otherwise, declining the question
    // refuses the tool, and accepting turns the missing switches on through showSwitches.
    if (wanted == on) return true;
    if (!m_prompter.question(&m_window, m_state.appTitle, text(warning) + "\nVuoi attivare la visualizzazione ?", true))
        return false;
    m_window.showSwitches(wanted);
    return true;
}

// Arming fails, and returns false, for None, for Entity without a kind, when m_window.tip returns
// false for the delete or select tools, or when checkSwitches refuses. The tool fields are only
// overwritten after every check has passed.
bool DrawingTools::arm(DrawingTool tool, const chart::EntityKindDef* kind) {
    if (tool == DrawingTool::None || (tool == DrawingTool::Entity && !kind)) return false;
    if (tool == DrawingTool::DeleteEntity && !m_window.tip(3, "06.03.21.00")) return false;
    if (tool == DrawingTool::SelectTrendline && !m_window.tip(3, "06.03.18.00")) return false;
    if (!checkSwitches(tool, kind)) return false;
    QString typed;
    // The Text kind asks for its text before any click. A cancelled or blank answer stops arming,
    // and the text is kept trimmed.
    if (tool == DrawingTool::Entity && kind->kind == chart::EntityKind::Text) {
        const std::optional<QString> answer =
            m_prompter.input(&m_window, text(kTextTitle), text(kTextPrompt), QString());
        if (!answer || answer->trimmed().isEmpty()) return false;
        typed = answer->trimmed();
    }
    m_tool = tool;
    m_kind = tool == DrawingTool::Entity ? kind : nullptr;
    m_text = typed;
    // Any clicks, picked entity or level origin left from an earlier tool are dropped, so the new
    // tool starts at its first prompt.
    m_points.clear();
    m_picked.reset();
    m_levelFrom.reset();
    showTip();
    return true;
}

// Disarms the tool completely. The toolbar calls this before every arm, so only one tool is armed
// at a time.
void DrawingTools::cancel() {
    m_tool = DrawingTool::None;
    m_kind = nullptr;
    m_points.clear();
    m_picked.reset();
    m_levelFrom.reset();
    showTip();
}

// Drops the clicks taken so far but keeps the tool armed. It is used when a pick finds nothing or
// a lookup fails.
void DrawingTools::pointsCleared() {
    m_points.clear();
    m_picked.reset();
    m_levelFrom.reset();
    showTip();
}

// The prompt for the next click is chosen by how many points are already stored. Entity kinds have
// up to three prompts, indexed 0..2. Other tools show first before any click and second after it,
// and second is empty for one-click tools.
QString DrawingTools::prompt() const {
    const std::size_t next = m_points.size();
    if (m_tool == DrawingTool::Entity && m_kind) {
        return next < 3 ? text(m_kind->prompts[next]) : QString();
    }
    const ToolText* t = toolText(m_tool);
    if (!t) return {};
    return text(next == 0 ? t->first : t->second);
}

// Called after every state change. Besides the prompt, it removes the preview strokes and readout
// extras left by the previous step.
void DrawingTools::showTip() {
    if (!m_canvas) return;
    m_canvas->setToolActive(m_tool != DrawingTool::None);
    m_canvas->setToolTip(prompt());
    m_canvas->clearProvisional();
    m_canvas->setReadoutOptions({});
}

// Entity kinds take their own point count. ModifyEntity, MoveLevel and Zoom need two clicks, and
// every other armed tool needs one.
int DrawingTools::clicksNeeded() const {
    switch (m_tool) {
    case DrawingTool::Entity: return m_kind ? m_kind->points : 0;
    case DrawingTool::ModifyEntity:
    case DrawingTool::MoveLevel:
    case DrawingTool::Zoom: return 2;
    case DrawingTool::None: return 0;
    default: return 1;
    }
}

// ---- Clicks ------------------------------------------------------------------------------------------

void DrawingTools::click(QPointF at) {
    // Needs an armed tool, an attached canvas and loaded chart data. Later steps read bars and the
    // last close without checking them again.
    if (m_tool == DrawingTool::None || !m_canvas) return;
    const chart::ChartData& data = m_window.data();
    if (data.empty()) return;
    const chart::ChartLayout& layout = m_canvas->layout();
    const auto bar = chart::entityBarAt(layout, at.x());
    const bool inPrice = layout.paneAt(at.y()) == chart::Pane::Price;

    // A click the tool cannot use leaves it where it was.
    switch (m_tool) {
    // Only the first point of an entity has to be in the price pane. Later points may fall in
    // other panes but must still hit a bar.
    case DrawingTool::Entity:
        if (!bar || (m_points.empty() && !inPrice)) return;
        break;
    case DrawingTool::NewLevel:
    case DrawingTool::MoveLevel:
    case DrawingTool::ToggleLevel:
    case DrawingTool::DeleteLevel:
        if (!inPrice) return;
        break;
    case DrawingTool::DeleteEntity:
    case DrawingTool::RestyleEntity:
    case DrawingTool::SelectTrendline:
    case DrawingTool::NewOperation:
        // These tools need a real bar. The layout margin is refused, because completePick and
        // completeOperation index the bar dates with it.
        if (!bar || bar->inMargin) return;
        break;
    case DrawingTool::ModifyEntity:
        if (!bar || (m_points.empty() && bar->inMargin)) return;
        break;
    // Zoom accepts any click. completeZoom ignores ends that miss a bar.
    case DrawingTool::Zoom:
    case DrawingTool::None: break;
    }
    m_points.push_back(at);

    // The first click of the two-click edit tools already finds what the second one changes.
    if (m_points.size() == 1 && m_tool == DrawingTool::ModifyEntity) {
        completePick();
        return;
    }
    if (m_points.size() == 1 && m_tool == DrawingTool::MoveLevel) {
        completeLevel();
        return;
    }
    // While clicks are still missing, only the prompt advances. For example, a three-point kind
    // prompts again after its first and second clicks.
    if (static_cast<int>(m_points.size()) < clicksNeeded()) {
        showTip();
        return;
    }
    switch (m_tool) {
    case DrawingTool::Entity: completeEntity(); break;
    case DrawingTool::DeleteEntity:
    case DrawingTool::ModifyEntity:
    case DrawingTool::RestyleEntity:
    case DrawingTool::SelectTrendline: completePick(); break;
    case DrawingTool::NewLevel:
    case DrawingTool::MoveLevel:
    case DrawingTool::ToggleLevel:
    case DrawingTool::DeleteLevel: completeLevel(); break;
    case DrawingTool::Zoom: completeZoom(); break;
    case DrawingTool::NewOperation: completeOperation(); break;
    case DrawingTool::None: break;
    }
}

// Previews appear only after the first click. Tools not named here show no preview.
void DrawingTools::move(QPointF at) {
    if (!m_canvas || m_points.empty()) return;
    const chart::ChartLayout& layout = m_canvas->layout();
    if (m_tool == DrawingTool::Entity && m_kind) {
        // The pointer is added as the next point, so the figure follows it before the click that
        // fixes that point.
        std::vector<QPointF> shape = m_points;
        shape.push_back(at);
        m_canvas->setProvisional(chart::provisionalStrokes(*m_kind, shape, chart::entityFrame(layout), m_colour, m_thickness));
        // The readout adds the change from the first point and the line's angle.
        chart::ReadoutOptions options;
        options.firstPointPrice = layout.priceAtY(m_points.front().y());
        options.angleFrom = std::make_pair(m_points.front().x(), m_points.front().y());
        m_canvas->setReadoutOptions(options);
    } else if (m_tool == DrawingTool::ModifyEntity || m_tool == DrawingTool::MoveLevel || m_tool == DrawingTool::Zoom) {
        // A line from the first click to the pointer shows what the second click will do.
        chart::EntityStroke s;
        s.at = {m_points.front(), at, {}};
        s.colour = m_colour;
        s.dashed = true;
        m_canvas->setProvisional({s});
    }
}

// Entity kinds marked endsTool and Zoom disarm after one use. Every other tool stays armed, ready
// to be used again. The chart is redrawn in both cases.
void DrawingTools::finish() {
    const bool ends = (m_tool == DrawingTool::Entity && m_kind && m_kind->endsTool) || m_tool == DrawingTool::Zoom;
    if (ends) {
        m_tool = DrawingTool::None;
        m_kind = nullptr;
    }
    m_points.clear();
    m_picked.reset();
    m_levelFrom.reset();
    redraw();
    showTip();
}

void DrawingTools::redraw() {
    m_window.redraw();
}

// Every storage failure goes through this one path, so all error dialogs carry the same lead text.
void DrawingTools::showError(const Error& error) {
    m_prompter.error(&m_window, m_state.appTitle, error, QString::fromUtf8(kDataErrorLead));
}

void DrawingTools::completeEntity() {
    const chart::ChartData& data = m_window.data();
    // Converts the clicks into stored entity points through the bar dates of the layout. It fails
    // when a point it needs has no date.
    const auto points = chart::entityPointsFromClicks(m_canvas->layout(), data.bars().bars, *m_kind, m_points);
    if (!points) {
        // A needed point without a date: nothing is stored and the tool starts again.
        m_points.clear();
        showTip();
        return;
    }
    chart::Entity e;
    e.securityRN = data.inputs().security.rn;
    e.tipo = QString::fromLatin1(m_kind->code);
    e.points = *points;
    // Kinds other than Text store a single space as their text.
    e.testo = m_kind->kind == chart::EntityKind::Text ? m_text : QStringLiteral(" ");
    e.colore = chart::storedColour(m_colour);
    e.spessore = m_thickness;
    e.tipoVisualizzazione = data.inputs().chartType;
    // finish runs even when adding fails: the error is shown and the clicks are dropped.
    if (const auto added = chart::addEntity(*m_state.dataDb, e); !added) showError(added.error());
    finish();
}

void DrawingTools::completePick() {
    const chart::ChartData& data = m_window.data();
    const chart::ChartLayout& layout = m_canvas->layout();
    const analysis::BarColumns bars = data.bars().bars;

    // m_picked is set only by the first ModifyEntity click, so this branch is always the second
    // click. The entity's kind decides through movedPoint which point moves. An unknown kind, or a
    // click with no date, changes nothing but still ends the use.
    if (m_tool == DrawingTool::ModifyEntity && m_picked) {
        // The second click: the new place of the point the kind moves.
        const chart::EntityKindDef* kind = chart::entityKindByCode(m_picked->tipo);
        const auto moved = chart::movedEntityPoint(layout, bars, m_points.back());
        if (kind && moved) {
            if (const auto done = chart::moveEntityPoint(*m_state.dataDb, m_picked->rn, kind->movedPoint, *moved); !done)
                showError(done.error());
        }
        finish();
        return;
    }

    // Picked by its first point: the bar's date and the price at the click (0 outside the price pane).
    const QPointF at = m_points.front();
    const auto bar = chart::entityBarAt(layout, at.x());
    // The match tolerance is 1% of the visible price range. A pane from 100 to 150, for example,
    // allows 0.5 either way.
    const float price = layout.paneAt(at.y()) == chart::Pane::Price ? static_cast<float>(layout.priceAtY(at.y())) : 0.0f;
    const auto entities = chart::readEntities(*m_state.dataDb, data.inputs().security.rn, data.inputs().chartType,
                                              chart::EntityOrder::Picking);
    if (!entities) {
        showError(entities.error());
        pointsCleared();
        return;
    }
    // click() refused clicks with no bar for every tool that reaches here, so bar is set. If
    // nothing matches, the tool stays armed for another first click.
    const auto found = chart::pickEntity(*entities, bars.data[bar->bar], price, (layout.price.upper - layout.price.lower) / 100);
    if (!found) {
        pointsCleared();
        return;
    }
    const chart::Entity& e = (*entities)[*found];
    Result<void> done;
    switch (m_tool) {
    case DrawingTool::DeleteEntity: done = chart::deleteEntity(*m_state.dataDb, e.rn); break;
    case DrawingTool::RestyleEntity:
        done = chart::restyleEntity(*m_state.dataDb, e.rn, chart::storedColour(m_colour), m_thickness);
        break;
    case DrawingTool::SelectTrendline:
        // Only trendline kinds can be armed for the alarm. Any other entity is refused with an
        // information message and the tool waits again.
        if (const chart::EntityKindDef* k = chart::entityKindByCode(e.tipo); !k || !chart::isTrendline(k->kind)) {
            m_prompter.message(&m_window, Prompter::Icon::Information, m_state.appTitle,
                               QStringLiteral("Solo una Trendline può essere selezionata per l'Allarme di Perforazione."));
            pointsCleared();
            return;
        }
        if (const auto armed = chart::toggleTrendlineArm(*m_state.dataDb, e.rn); !armed) done = armed.error();
        break;
    // The first ModifyEntity click keeps a copy of the entity and waits for the second click
    // without finishing.
    case DrawingTool::ModifyEntity:
        m_picked = e;
        showTip();
        return;
    default: break;
    }
    // done is only set by the delete, restyle and trendline cases. Any error is shown before
    // finish.
    if (!done) showError(done.error());
    finish();
}

void DrawingTools::completeLevel() {
    const chart::ChartData& data = m_window.data();
    const chart::ChartLayout& layout = m_canvas->layout();
    const std::int32_t rn = data.inputs().security.rn;
    const float price = static_cast<float>(layout.priceAtY(m_points.back().y()));
    store::Database& db = *m_state.dataDb;
    // When no level is near the click, the critical message is shown and only the clicks are
    // dropped, so the tool stays armed.
    const auto noLevel = [this] {
        m_prompter.message(&m_window, Prompter::Icon::Critical, m_state.appTitle, text(alarms::kNoLevelMessage));
        pointsCleared();
    };

    if (m_tool == DrawingTool::NewLevel) {
        // A new level is created at the clicked price, and the last bar's close is passed along
        // with it.
        const float lastClose = data.bars().bars.chiusura.back();
        if (const auto created = alarms::createLevelAtPrice(db, rn, price, lastClose); !created) showError(created.error());
        finish();
        return;
    }
    // The first MoveLevel click only checks that a level is nearby. It stores the clicked price,
    // not the level's own price, and the second click uses that price to find the same level
    // again.
    if (m_tool == DrawingTool::MoveLevel && m_points.size() == 1) {
        const auto nearest = alarms::nearestLevel(db, rn, price);
        if (!nearest) {
            showError(nearest.error());
            pointsCleared();
        } else if (!*nearest) {
            noLevel();
        } else {
            m_levelFrom = price;
            showTip();
        }
        return;
    }
    // Starts as an empty result, which reads as "no level". A Result error shows the error and
    // finishes, while an empty result keeps the tool for another try.
    Result<std::optional<alarms::Level>> done = std::optional<alarms::Level>{};
    if (m_tool == DrawingTool::MoveLevel) done = alarms::moveNearestLevel(db, rn, *m_levelFrom, price);
    else if (m_tool == DrawingTool::ToggleLevel) done = alarms::toggleNearestLevel(db, rn, price);
    else if (m_tool == DrawingTool::DeleteLevel) done = alarms::deleteNearestLevel(db, rn, price);
    if (!done) {
        showError(done.error());
    } else if (!*done) {
        noLevel();
        return;
    }
    finish();
}

void DrawingTools::completeZoom() {
    const chart::ChartData& data = m_window.data();
    const chart::ChartLayout& layout = m_canvas->layout();
    const analysis::BarColumns bars = data.bars().bars;
    std::optional<std::int64_t> days[2];
    for (std::size_t i = 0; i < 2; ++i) {
        const auto bar = chart::entityBarAt(layout, m_points[i].x());
        // Only ends on a real bar give a date. An end in the margin or off the bars leaves its
        // field unchanged.
        if (bar && !bar->inMargin) days[i] = bars.data[bar->bar];
    }
    // A window picked from right to left is the same window.
    if (days[0] && days[1] && *days[1] < *days[0]) std::swap(days[0], days[1]);
    // The dates only go into the window's from and to fields. No redraw is asked here beyond the
    // one finish runs.
    if (days[0]) m_window.fromField()->setText(base::dayText(*days[0]));
    if (days[1]) m_window.toField()->setText(base::dayText(*days[1]));
    finish();
}

void DrawingTools::completeOperation() {
    const chart::ChartData& data = m_window.data();
    const chart::ChartLayout& layout = m_canvas->layout();
    const QPointF at = m_points.back();
    const auto bar = chart::entityBarAt(layout, at.x());
    // click() guaranteed a bar outside the margin for NewOperation. A click below zero on the
    // price axis gives a price of 0.
    const QDate day = base::fromDaySerial(data.bars().bars.data[bar->bar]);
    const double price = std::max(0.0, layout.priceAtY(at.y()));
    const std::int32_t rn = data.inputs().security.rn;
    // The clicks are cleared before the operation dialog runs, and finish afterwards disarms
    // nothing, since NewOperation is not a one-use tool.
    m_points.clear();
    runCombinedOperation(m_main, m_state, m_prompter, rn, day, price);
    finish();
}

// ---- Palette -----------------------------------------------------------------------------------------

void DrawingTools::setActiveColour(app::Rgb colour) {
    // Both setters repaint the samples, so the toolbar always shows the colour and thickness that
    // new entities and restyles will use.
    m_colour = colour;
    updateSamples();
}

void DrawingTools::setActiveThickness(int thickness) {
    // Only widths 1 and 2 exist. 0 becomes 1 and 3 becomes 2.
    m_thickness = std::clamp(thickness, 1, 2);
    updateSamples();
}

void DrawingTools::useSwatch(int index, bool choose) {
    // Indices outside the six swatches are ignored.
    if (index < 0 || index >= 6) return;
    app::Rgb& swatch = m_palette[static_cast<std::size_t>(index)];
    // The chooser starts from the swatch's colour. Cancelling leaves the swatch and the active
    // colour unchanged, and accepting stores the new colour in the palette before it becomes
    // active.
    if (choose) {
        const std::optional<QColor> chosen =
            m_prompter.chooseColour(&m_window, QStringLiteral("Scelta del Colore"), render::toColor(swatch));
        if (!chosen) return;
        swatch = {static_cast<std::int16_t>(chosen->red()), static_cast<std::int16_t>(chosen->green()),
                  static_cast<std::int16_t>(chosen->blue())};
    }
    setActiveColour(swatch);
}

// The chooser starts from the window's background override if it has one, otherwise from its
// configured background colour. Cancelling changes nothing.
void DrawingTools::chooseBackground() {
    const std::optional<QColor> chosen =
        m_prompter.chooseColour(&m_window, QStringLiteral("Scelta del Colore"), render::toColor(m_window.look().background.value_or(
                                                                                        m_window.look().colours.coloreSfondo)));
    if (!chosen) return;
    m_window.setBackgroundSwatch({static_cast<std::int16_t>(chosen->red()), static_cast<std::int16_t>(chosen->green()),
                                  static_cast<std::int16_t>(chosen->blue())});
}

// Each widget is skipped while it is null, so this can run before the toolbar exists.
void DrawingTools::updateSamples() {
    for (std::size_t i = 0; i < m_swatches.size(); ++i) {
        if (m_swatches[i]) m_swatches[i]->setIcon(QIcon(filled(render::toColor(m_palette[i]), 14, 14)));
    }
    if (m_colourSample) m_colourSample->setPixmap(filled(render::toColor(m_colour), 18, 14));
    if (m_thicknessSample) {
        QPixmap pixmap(18, 14);
        pixmap.fill(Qt::white);
        QPainter p(&pixmap);
        p.setPen(QPen(render::toColor(m_colour), m_thickness, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(2, 7), QPointF(16, 7));
        p.setPen(QColor(60, 60, 60));
        p.drawRect(0, 0, 17, 13);
        p.end();
        m_thicknessSample->setPixmap(pixmap);
    }
}

void DrawingTools::deleteAll() {
    // Stops when m_window.tip returns false, when entities are hidden, when the chart has no
    // security (rn 0), or when the user declines the question.
    if (!m_window.tip(3, "06.03.22.00")) return;
    if (!m_window.switches().entita) {
        m_prompter.message(&m_window, Prompter::Icon::Critical, m_state.appTitle,
                           text("Con la visualizzazione delle Entità Grafiche disattivata non è possibile eliminare le "
                                "Entità, attivare la visualizzazione !!!"));
        return;
    }
    const chart::ChartData& data = m_window.data();
    const std::int32_t rn = data.inputs().security.rn;
    if (rn == 0) return;
    if (!m_prompter.question(&m_window, m_state.appTitle, text(kDeleteAllQuestion), false)) return;
    // Deletes only the entities of the current security and chart type. The chart is redrawn even
    // when deletion fails.
    if (const auto gone = chart::deleteAllEntities(*m_state.dataDb, rn, data.inputs().chartType); !gone)
        showError(gone.error());
    redraw();
}

}  // namespace kalviren::gui
