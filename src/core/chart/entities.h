#pragma once
// The drawing entities of the analysis chart (table ElementiGrafici): trend lines in their variants,
// horizontal and vertical lines, parallel lines, rectangles, circles, texts, value labels, Fibonacci
// retracements and fans. An entity is kept in data coordinates (a bar's date and a price for each of
// its points), per security and per chart type: a line drawn on the daily chart does not show on the
// weekly one.
//
// Here: the table of the kinds with the prompts of their tools, the rows and their edits, the pick
// rule of the edit tools, the conversion of clicks into data points and the shapes a painter draws.
// Pure functions and store calls; the window and the painter call them, nothing here draws.
//
// Example, a 900 × 600 area showing D = 40 of K = 60 bars (CW = 830, R = 7.5 slots): a click at
// x = 52.85 is bar i = 20 + round(17.85 · 46.5 / 830) = 21, the first displayed bar; a second point of
// a line clicked right of the last bar (i = 63) is stored on bar 60, at the price where the line from
// the first point crosses bar 60.

#include "analysis/bar.h"
#include "app/config.h"
#include "base/result.h"
#include "chart/chartlayout.h"
#include "chart/charttypes.h"
#include "store/database.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalviren::chart {

// ---- Kinds -----------------------------------------------------------------------------------------

enum class EntityKind {
    Line,              // "LINE"  the segment P1–P2
    WidenedBoth,       // "LALM"  P1–P2 lengthened at both ends by the distance P2–P3
    WidenedForward,    // "LPSM"  P1 through P2 and beyond P2 by the distance P2–P3
    WidenedTotal,      // "LATU"  P1–P2 lengthened by 2000 pixels at both ends
    Parallels,         // "LPAR"  a main line and its parallel through P3
    Horizontal,        // "LORI"  at y1 from x1 − (x2 − x1)/2 to x2
    Vertical,          // "LVER"  at x1 from y1 − (y2 − y1)/2 to y2
    HorizontalTotal,   // "LORT"  at y1 across the chart
    VerticalTotal,     // "LVET"  at x1 from the volume pane's bottom to the oscillator pane's top
    Rectangle,         // "RETT"  outline with opposite corners P1 and P2
    Circle,            // "CIRC"  centred on P1 through P2
    Text,              // "TEXT"  Testo written below P1
    ValueLabel,        // "LABQ"  a tick at P1 and the price there
    Retracements,      // "RFIB"  Fibonacci retracements from the maximum P1 to the minimum P2
    Fan,               // "FGAN"  Fibonacci fan from the minimum P1 through the maximum P2
    OldWidened,        // "LALL"  kept from earlier versions: P1–P2 lengthened by 60 pixels
    OldToTop,          // "LPSB"  kept from earlier versions: P1 through P2 to the top of the price pane
};

// Which display switch shows a kind and lets its tool arm.
enum class EntityGroup { Lines, Shapes, Retracements, Fans };

// The kinds a break alarm can watch, which also carry the break symbols: LINE, LALM, LPSM, LATU.
bool isTrendline(EntityKind kind);

struct EntityKindDef {
    EntityKind kind;
    const char* code;                   // the four letters of Tipo
    int points;                         // 1, 2 or 3
    const char* button;                 // the toolbar button's tip; empty for the kinds of earlier versions
    std::array<const char*, 3> prompts; // the tool's prompts, one per point
    int movedPoint;                     // the point (0-based) the modify tool moves
    bool endsTool;                      // the tool disarms after one entity
    EntityGroup group;
};

std::span<const EntityKindDef> entityKinds();  // the fifteen kinds of the toolbar, then LALL and LPSB
const EntityKindDef* entityKindByCode(QStringView code);  // by Tipo, blanks trimmed; null when unknown
const EntityKindDef& entityKind(EntityKind kind);

// Whether the switches show entities of a kind: retracements and fans have their own switches,
// every other kind shows with "Trendline e Entità Grafiche".
bool entityShown(const EntityKindDef& kind, const DisplaySwitches& switches);

// The text of Tipo "TRENDLINE" marks a line armed for the break alarm; a fired alarm writes
// "Cross-Up dd/mm/yyyy" or "Cross-Down dd/mm/yyyy".
inline constexpr char kArmedTrendline[] = "TRENDLINE";

// Colours are stored as R + 256·G + 65536·B.
std::int32_t storedColour(app::Rgb colour);
app::Rgb colourFromStored(std::int64_t stored);

// ---- Rows ------------------------------------------------------------------------------------------

struct EntityPoint {
    std::int64_t day = 0;  // the bar's day serial; 0 when the kind has no such point
    float price = 0;
    bool present() const { return day != 0; }
    bool operator==(const EntityPoint&) const = default;
};

struct Entity {
    std::int32_t rn = 0;
    std::int32_t securityRN = 0;
    QString tipo;
    std::array<EntityPoint, 3> points{};
    QString testo = QStringLiteral(" ");
    std::int32_t colore = 0;
    int spessore = 1;
    int tipoVisualizzazione = 0;  // the chart type it was drawn on
};

// Drawing walks the entities by first point and age; picking takes the newest first.
enum class EntityOrder { Drawing, Picking };

Result<std::vector<Entity>> readEntities(store::Database& db, std::int32_t securityRN, int chartType,
                                         EntityOrder order = EntityOrder::Drawing);
// Adds the row (Testo through DbText; points the kind does not have stay empty) and returns its RN.
Result<std::int32_t> addEntity(store::Database& db, const Entity& entity);
Result<void> deleteEntity(store::Database& db, std::int32_t rn);
Result<void> moveEntityPoint(store::Database& db, std::int32_t rn, int pointIndex, EntityPoint point);
Result<void> restyleEntity(store::Database& db, std::int32_t rn, std::int32_t colore, int spessore);
// Arms a trend line (LINE, LALM, LPSM, LATU) for the break alarm, or disarms it (Testo one blank)
// when it was armed. Returns whether it is armed now; any other kind is refused and keeps its text.
Result<bool> toggleTrendlineArm(store::Database& db, std::int32_t rn);
// Deletes the entities of one security on one chart type; returns how many went.
Result<int> deleteAllEntities(store::Database& db, std::int32_t securityRN, int chartType);

// The edit tools take an entity by its first point: the first in `pickOrder` (EntityOrder::Picking)
// whose first point is on `day` with a price less than `tolerance` from `price` (the price pane's
// range / 100). Returns its position in `pickOrder`.
std::optional<std::size_t> pickEntity(std::span<const Entity> pickOrder, std::int64_t day, float price,
                                      double tolerance);

// ---- Clicks into data points -------------------------------------------------------------------------

// The bar (0-based) under an area x: i = (K − D) + round((x − 35)·(D + R − 1)/CW), halves to even,
// counted from 1. Inside the display window it is that bar; right of the last bar it is the last bar
// with `inMargin`; left of the window there is none.
struct BarAtX {
    std::size_t bar = 0;
    bool inMargin = false;
    double slot = 0;  // i itself (1-based, may exceed K in the margin)
};
std::optional<BarAtX> entityBarAt(const ChartLayout& layout, double x);

// What a tool makes of its clicks (area coordinates, y upwards). The first point needs a bar and
// the price pane (a price of 0 outside it); a further point needs a bar and takes the scale's lower
// bound below the price pane and its upper bound above it. The second point of a line clicked in the
// right margin is moved along the line to the last bar. Nothing when a needed point has no date.
std::optional<std::array<EntityPoint, 3>> entityPointsFromClicks(const ChartLayout& layout,
                                                                 const analysis::BarColumns& bars,
                                                                 const EntityKindDef& kind,
                                                                 std::span<const QPointF> clicks);
// The modify tool's new point: as a further point, but a click in the right margin keeps its price.
std::optional<EntityPoint> movedEntityPoint(const ChartLayout& layout, const analysis::BarColumns& bars, QPointF click);

// ---- Shapes ------------------------------------------------------------------------------------------

struct EntityStroke {
    enum class Shape { Line, Rectangle, Ellipse, Text, Dot, Triangle };
    Shape shape = Shape::Line;
    std::array<QPointF, 3> at{};  // Line a–b; Rectangle corners a, b; Ellipse centre a; Text top-left a;
                                  // Dot centre a; Triangle a, b, c
    double radius = 0;            // Ellipse
    QString text;
    app::Rgb colour;
    int width = 1;                // pen width; the size of a Dot
    bool dashed = false;
};

// Where one redraw puts things, in area coordinates with y upwards.
struct EntityFrame {
    QRectF pricePane;        // left, right = the chart's edges; bottom and top of the price pane
    double volumeBottom = 0;  // for the total vertical line
    double oscillatorTop = 0;
};
EntityFrame entityFrame(const ChartLayout& layout);

// The area x of the displayed bar dated `day`; none when no displayed bar has that date.
std::optional<double> entityXOfDay(const ChartLayout& layout, const analysis::BarColumns& bars, std::int64_t day);

// The strokes of one stored entity on the current chart: nothing when its kind is unknown or hidden
// by the switches, or when a point it needs is not on a displayed bar. Lines the kind lengthens are
// clipped to the price pane. The break symbols follow with "Simboli di Perforazione Trendline".
std::vector<EntityStroke> entityStrokes(const Entity& entity, const ChartLayout& layout,
                                        const analysis::BarColumns& bars, const DisplaySwitches& switches);
// The same added to `out`, so that one buffer takes every entity of a redraw.
void appendEntityStrokes(const Entity& entity, const ChartLayout& layout, const analysis::BarColumns& bars,
                         const DisplaySwitches& switches, std::vector<EntityStroke>& out);
// The provisional shape of a tool while the mouse moves: the kind drawn through the clicked points
// and the mouse, in `colour` and `width`, without the dot and break symbols.
std::vector<EntityStroke> provisionalStrokes(const EntityKindDef& kind, std::span<const QPointF> points,
                                             const EntityFrame& frame, app::Rgb colour, int width);

// The part of a segment inside a rectangle; none when it lies wholly outside.
std::optional<std::array<QPointF, 2>> clipSegment(QPointF a, QPointF b, const QRectF& box);

}  // namespace kalviren::chart
