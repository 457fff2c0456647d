/*
 * Stores the chart's graphic entities in the ElementiGrafici table and turns them into strokes for
 * the painter. The kKinds table gives each code its kind, point count, prompts and group, and
 * stored rows find their kind through their code. Clicks become entity points through entityBarAt
 * and convert, which map an x to a bar and a y to a price. appendEntityStrokes goes the other way:
 * it places each stored point on its displayed bar and hands the pixel points to addShape, which
 * clips long lines to the price pane with clipSegment. Trend lines also carry break marks read
 * from their text.
 */
#include "chart/entities.h"

#include "base/dates.h"
#include "base/texthelpers.h"
#include "store/valueseries.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kalviren::chart {

using store::Database;
using store::Statement;

namespace {

// The place named in every error these queries return.
constexpr char kWhere[] = "ElementiGrafici";

// The three prompts shared by the widened trend lines.
constexpr const char* kLinePrompts[] = {"Cliccare il primo punto della Trendline", "Cliccare il secondo punto della Trendline",
                                        "Cliccare il terzo punto per definire lo sbalzo"};

// entityKind indexes this array by the enum's value, so the rows must stay in the order of
// EntityKind. The last two rows have no menu text or prompts.
constexpr EntityKindDef kKinds[] = {
    {EntityKind::Line, "LINE", 2, "Inserisci una Linea",
     {"Cliccare il primo punto della Linea", "Cliccare il secondo punto della Linea", ""}, 1, false, EntityGroup::Lines},
    {EntityKind::WidenedBoth, "LALM", 3, "Inserisci una Trendline Allargata da ambo i lati sino al Punto",
     {kLinePrompts[0], kLinePrompts[1], kLinePrompts[2]}, 2, false, EntityGroup::Lines},
    {EntityKind::WidenedForward, "LPSM", 3, "Inserisci una Trendline Allargata sino al Punto",
     {kLinePrompts[0], kLinePrompts[1], kLinePrompts[2]}, 2, false, EntityGroup::Lines},
    {EntityKind::WidenedTotal, "LATU", 2, "Inserisci una Trendline Allargata Totalmente",
     {kLinePrompts[0], kLinePrompts[1], ""}, 1, false, EntityGroup::Lines},
    {EntityKind::Parallels, "LPAR", 3, "Inserisci due Linee Parallele",
     {"Cliccare il primo punto della Linea Parallela Principale", "Cliccare il secondo punto della Linea Parallela Principale",
      "Cliccare il punto in cui passa la seconda Linea Parallela"},
     2, false, EntityGroup::Lines},
    {EntityKind::Horizontal, "LORI", 2, "Inserisci una Linea Orizzontale",
     {"Cliccare il primo punto della Linea Orizzontale", "Cliccare il secondo punto della Linea Orizzontale (Proiezione)", ""},
     1, false, EntityGroup::Lines},
    {EntityKind::Vertical, "LVER", 2, "Inserisci una Linea Verticale",
     {"Cliccare il primo punto della Linea Verticale", "Cliccare il secondo punto della Linea Verticale (Proiezione)", ""}, 1,
     false, EntityGroup::Lines},
    {EntityKind::HorizontalTotal, "LORT", 1, "Inserisci una Linea Orizzontale Totale",
     {"Cliccare il punto della Linea Orizzontale Totale", "", ""}, 0, true, EntityGroup::Lines},
    {EntityKind::VerticalTotal, "LVET", 1, "Inserisci una Linea Verticale Totale",
     {"Cliccare il punto della Linea Verticale Totale", "", ""}, 0, true, EntityGroup::Lines},
    {EntityKind::Rectangle, "RETT", 2, "Inserisci un Rettangolo",
     {"Cliccare il primo vertice del Rettangolo", "Cliccare il secondo vertice del Rettangolo", ""}, 1, false,
     EntityGroup::Shapes},
    {EntityKind::Circle, "CIRC", 2, "Inserisci un Cerchio",
     {"Cliccare il centro del Cerchio", "Cliccare un punto sulla circonferenza per definire il raggio del Cerchio", ""}, 1,
     false, EntityGroup::Shapes},
    {EntityKind::Text, "TEXT", 1, "Inserisci un Testo", {"Cliccare il punto d'inizio del Testo", "", ""}, 0, true,
     EntityGroup::Shapes},
    {EntityKind::ValueLabel, "LABQ", 1, "Inserisci un Testo con il Valore del punto",
     {"Cliccare il punto per la Quota del Valore", "", ""}, 0, false, EntityGroup::Shapes},
    {EntityKind::Retracements, "RFIB", 2, "Inserisci Linee di Fibonacci",
     {"Cliccare il punto del Massimo da cui tracciare i Ritracciamenti", "Cliccare il punto del Minimo per i Ritracciamenti", ""},
     1, true, EntityGroup::Retracements},
    {EntityKind::Fan, "FGAN", 2, "Inserisci Fan di Fibonacci",
     {"Cliccare il punto del Minimo da cui tracciare i Fan di Fibonacci", "Cliccare il punto del Massimo per tracciare i Fan", ""},
     1, true, EntityGroup::Fans},
    {EntityKind::OldWidened, "LALL", 2, "", {"", "", ""}, 1, false, EntityGroup::Lines},
    {EntityKind::OldToTop, "LPSB", 2, "", {"", "", ""}, 1, false, EntityGroup::Lines},
};

// Ends with a space so that an ORDER BY clause can be appended directly. ?1 is the security's RN
// and ?2 the chart type.
constexpr char kColumns[] =
    "SELECT RN, RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, DataP3, ValoreP3, Testo, Colore, Spessore, "
    "TipoVisualizzazione FROM ElementiGrafici WHERE RNTitolo=?1 AND TipoVisualizzazione=?2 ";

Entity readRow(const Statement& st) {
    Entity e;
    e.rn = static_cast<std::int32_t>(st.getInt64(0));
    e.securityRN = static_cast<std::int32_t>(st.getInt64(1));
    e.tipo = st.getText(2).trimmed();
    for (int p = 0; p < 3; ++p) {
        const int c = 3 + 2 * p;
        // Columns 3 to 8 hold the three points as day and price pairs. A point whose day is NULL
        // stays default-constructed, and a NULL price with a day present reads as 0.
        if (st.isNull(c)) continue;
        e.points[static_cast<std::size_t>(p)] = {st.getInt64(c), st.isNull(c + 1) ? 0.0f : st.getFloat(c + 1)};
    }
    // A NULL text reads as a single space, the same value toggleTrendlineArm writes when it
    // disarms a line.
    e.testo = st.isNull(9) ? QStringLiteral(" ") : st.getText(9);
    e.colore = static_cast<std::int32_t>(st.getInt64(10));
    e.spessore = st.getInt(11);
    e.tipoVisualizzazione = st.getInt(12);
    return e;
}

const char* pointColumn(int index, bool price) {
    static constexpr const char* kDays[] = {"DataP1", "DataP2", "DataP3"};
    static constexpr const char* kPrices[] = {"ValoreP1", "ValoreP2", "ValoreP3"};
    // index must be 0..2. moveEntityPoint checks that range before joining these column names into
    // its UPDATE.
    return price ? kPrices[index] : kDays[index];
}

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

// The direction from a to b; straight up when the two coincide.
QPointF unit(QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double l = length(d);
    return l > 0 ? d / l : QPointF(0, 1);
}

EntityStroke line(QPointF a, QPointF b, app::Rgb colour, int width, bool dashed = false) {
    EntityStroke s;
    s.shape = EntityStroke::Shape::Line;
    s.at = {a, b, {}};
    s.colour = colour;
    s.width = width;
    s.dashed = dashed;
    return s;
}

EntityStroke text(QPointF topLeft, const QString& t, app::Rgb colour) {
    EntityStroke s;
    s.shape = EntityStroke::Shape::Text;
    s.at = {topLeft, {}, {}};
    s.text = t;
    s.colour = colour;
    return s;
}

EntityStroke dot(QPointF centre, int size, app::Rgb colour) {
    EntityStroke s;
    s.shape = EntityStroke::Shape::Dot;
    s.at = {centre, {}, {}};
    s.width = size;
    s.colour = colour;
    return s;
}

void addClipped(std::vector<EntityStroke>& out, QPointF a, QPointF b, const QRectF& box, app::Rgb colour, int width,
                bool dashed = false) {
    // A segment lying wholly outside the box adds nothing.
    if (const auto c = clipSegment(a, b, box)) out.push_back(line((*c)[0], (*c)[1], colour, width, dashed));
}

// A Fibonacci fan from `from` through `to`: the main ray solid, the three ratios dashed, every ray
// lengthened by 2000 pixels past its second point.
void addFan(std::vector<EntityStroke>& out, QPointF from, QPointF to, const QRectF& box, app::Rgb colour, int width) {
    const auto ray = [&](QPointF through, int w, bool dashed) {
        addClipped(out, from, through + 2000 * unit(from, through), box, colour, w, dashed);
    };
    ray(to, width, false);
    // Each ratio adds two dashed rays of width 1: one through a point moved from `to` towards
    // `from` vertically, one horizontally. Example: from (0,0) and to (100,100) with r = 0.5 give
    // rays through (100,50) and (50,100). That makes seven rays in all.
    for (const double r : {0.382, 0.5, 0.618}) {
        ray(QPointF(to.x(), to.y() - r * (to.y() - from.y())), 1, true);
        ray(QPointF(to.x() - r * (to.x() - from.x()), to.y()), 1, true);
    }
}

app::Rgb complementary(app::Rgb c) {
    // Example: (255,180,0) becomes (0,75,255). The crossed fan is drawn in this colour.
    return {static_cast<std::int16_t>(255 - c.r), static_cast<std::int16_t>(255 - c.g), static_cast<std::int16_t>(255 - c.b)};
}

// The shape of a kind through its points (as many as are given), without the dot and symbols.
void addShape(std::vector<EntityStroke>& out, EntityKind kind, std::span<const QPointF> p, const EntityFrame& frame,
              app::Rgb colour, int width, const QString& label, const DisplaySwitches& switches) {
    const QRectF& box = frame.pricePane;
    // An empty span arrives from provisionalStrokes before the first click.
    if (p.empty()) return;
    const QPointF p1 = p[0];
    switch (kind) {
    case EntityKind::HorizontalTotal:
        out.push_back(line({box.left(), p1.y()}, {box.right(), p1.y()}, colour, width));
        return;
    case EntityKind::VerticalTotal:
        // Crosses every pane, from the volume pane's bottom to the oscillator pane's top, not only
        // the price pane.
        out.push_back(line({p1.x(), frame.volumeBottom}, {p1.x(), frame.oscillatorTop}, colour, width));
        return;
    case EntityKind::Text:
        // The text anchor sits 9 pixels lower than the clicked point in the layout's upward y.
        out.push_back(text({p1.x(), p1.y() - 9}, label, colour));
        return;
    case EntityKind::ValueLabel:
        // An 18-pixel tick centred on the point, with the value written to its right.
        out.push_back(line({p1.x() - 9, p1.y()}, {p1.x() + 9, p1.y()}, colour, width));
        if (!label.isEmpty()) out.push_back(text({p1.x() + 9, p1.y() - 9}, label, colour));
        return;
    default:
        break;
    }
    // One-point kinds have already returned. A kind still waiting for its second point draws
    // nothing.
    if (p.size() < 2) return;
    const QPointF p2 = p[1];
    const QPointF u = unit(p1, p2);
    switch (kind) {
    case EntityKind::Line: out.push_back(line(p1, p2, colour, width)); return;
    // 2000 pixels each way reaches past the pane, and the clip keeps only the part inside the
    // price pane.
    case EntityKind::WidenedTotal: addClipped(out, p1 - 2000 * u, p2 + 2000 * u, box, colour, width); return;
    // Not clipped: the line runs 60 pixels past each point.
    case EntityKind::OldWidened: out.push_back(line(p1 - 60 * u, p2 + 60 * u, colour, width)); return;
    case EntityKind::OldToTop: {
        // From P1 through P2 until the top of the price pane, stopped at the right edge.
        const QPointF d = p2 - p1;
        double t = 1;
        bool found = false;
        const auto take = [&](double candidate) {
            if (candidate >= 0 && (!found || candidate < t)) {
                t = candidate;
                found = true;
            }
        };
        // In the upward y, box.bottom() is the pane's upper edge. Example: P1 (100,50), P2
        // (110,60), right edge 300, top 200 give t = 15 from the top and 20 from the right, so the
        // line ends at (250,200). A line heading down and left ends at P2.
        if (d.y() > 0) take((box.bottom() - p1.y()) / d.y());
        if (d.x() > 0) take((box.right() - p1.x()) / d.x());
        out.push_back(line(p1, found ? p1 + t * d : p2, colour, width));
        return;
    }
    case EntityKind::Horizontal:
        // Starts half the P1–P2 distance left of P1: P1.x 100 and P2.x 140 draw from 80 to 140 at
        // P1's height.
        out.push_back(line({p1.x() - (p2.x() - p1.x()) / 2, p1.y()}, {p2.x(), p1.y()}, colour, width));
        return;
    case EntityKind::Vertical:
        // The vertical counterpart: starts half the P1–P2 height below P1 and ends at P2's height.
        out.push_back(line({p1.x(), p1.y() - (p2.y() - p1.y()) / 2}, {p1.x(), p2.y()}, colour, width));
        return;
    case EntityKind::Rectangle: {
        EntityStroke s;
        s.shape = EntityStroke::Shape::Rectangle;
        s.at = {p1, p2, {}};
        s.colour = colour;
        s.width = width;
        out.push_back(s);
        return;
    }
    case EntityKind::Circle: {
        EntityStroke s;
        s.shape = EntityStroke::Shape::Ellipse;
        s.at = {p1, {}, {}};
        // The radius is the distance from the centre P1 to the clicked point P2.
        s.radius = length(p2 - p1);
        s.colour = colour;
        s.width = width;
        out.push_back(s);
        return;
    }
    case EntityKind::Retracements: {
        // P1 the maximum, P2 the minimum; labels at the chart's left edge just above each line.
        struct Level {
            double ratio;
            const char* text;
        };
        static constexpr Level kLevels[] = {{0, "0.0%"}, {0.236, "23.6%"}, {0.382, "38.2%"}, {0.5, "50.0%"}, {0.618, "61.8%"}};
        for (const Level& l : kLevels) {
            // Ratio 0 lies on P1, and each ratio moves that share of the way towards P2. Only the
            // 0% line is solid at the entity's width; the others are dashed at width 1, with
            // labels 12 pixels higher.
            const double y = p1.y() - l.ratio * (p1.y() - p2.y());
            const bool solid = l.ratio == 0;
            out.push_back(line({box.left(), y}, {box.right(), y}, colour, solid ? width : 1, !solid));
            out.push_back(text({box.left() + 2, y + 12}, QString::fromLatin1(l.text), colour));
        }
        // The 100% line at P2 is drawn only when P2 lies above the pane's lower edge.
        if (p2.y() > box.top()) {
            out.push_back(line({box.left(), p2.y()}, {box.right(), p2.y()}, colour, width));
            out.push_back(text({box.left() + 2, p2.y() + 12}, QStringLiteral("100.0%"), colour));
        }
        return;
    }
    case EntityKind::Fan:
        // P1 the minimum, P2 the maximum; the crossed fan starts at P2 towards the mirror of P1.
        if (switches.fibFan) addFan(out, p1, p2, box, colour, width);
        if (switches.fibFanIncrociati)
            addFan(out, p2, QPointF(p2.x() + (p2.x() - p1.x()), p1.y()), box, complementary(colour), width);
        return;
    default:
        break;
    }
    if (p.size() < 3) {
        // A three-point kind waiting for its third point shows its line so far.
        out.push_back(line(p1, p2, colour, width));
        return;
    }
    const QPointF p3 = p[2];
    // The third point only gives a length, its distance from P2.
    const double overhang = length(p3 - p2);
    switch (kind) {
    case EntityKind::WidenedBoth: addClipped(out, p1 - overhang * u, p2 + overhang * u, box, colour, width); return;
    case EntityKind::WidenedForward: addClipped(out, p1, p2 + overhang * u, box, colour, width); return;
    case EntityKind::Parallels: {
        const QPointF delta = p2 - p1;
        // The second line runs through P3 along the main line's direction. It is shifted back
        // along that direction by l, the vertical gap between P1 and P3, and has the same length
        // as the first line. Both lines are extended by twice P1–P2 at each end before clipping.
        const double l = std::fabs(p1.y() - p3.y());
        addClipped(out, p1 - 2 * delta, p2 + 2 * delta, box, colour, width);
        addClipped(out, p3 - l * u - 2 * delta, p3 + (length(delta) - l) * u + 2 * delta, box, colour, width);
        return;
    }
    default: return;
    }
}

// The displayed bar dated `day`, 0-based; none when no displayed bar has that date.
std::optional<std::size_t> displayedBarOf(const ChartLayout& layout, const analysis::BarColumns& bars, std::int64_t day) {
    const std::size_t count = std::min(layout.barCount, bars.size());
    // The window is the last `displayed` bars of the count. A layout showing more bars than are
    // held yields nothing.
    if (layout.displayed == 0 || layout.displayed > count) return std::nullopt;
    const auto first = bars.data.begin() + static_cast<std::ptrdiff_t>(count - layout.displayed);
    const auto last = bars.data.begin() + static_cast<std::ptrdiff_t>(count);
    // lower_bound needs bars.data in ascending day order within the window. An absent day gives
    // nullopt rather than the next bar.
    const auto it = std::lower_bound(first, last, day, [](std::int32_t d, std::int64_t v) { return d < v; });
    if (it == last || *it != day) return std::nullopt;
    return static_cast<std::size_t>(it - bars.data.begin());
}

double xOfBar(const ChartLayout& layout, std::size_t bar) {
    // The first displayed bar, barCount − displayed, is slot 1. Example: barCount 60, displayed 40
    // and bar 24 give slot 5.
    return layout.slotX(static_cast<double>(bar - (layout.barCount - layout.displayed) + 1));
}

// The day a break text names from its character `from` (counted from 1) onwards.
std::optional<std::int64_t> breakDay(const QString& testo, int from) {
    // `from` is 1-based, hence mid(from − 1). The remainder is trimmed and read with the day
    // first.
    const auto day = base::readDayFirstDate(QStringView(testo).mid(from - 1).trimmed());
    if (!day) return std::nullopt;
    return base::toDaySerial(*day);
}

void addBreakSymbols(std::vector<EntityStroke>& out, const Entity& e, QPointF p1, const ChartLayout& layout,
                     const analysis::BarColumns& bars) {
    const QString t = e.testo.trimmed();
    if (t == QLatin1String(kArmedTrendline)) {
        // An armed line gets only a magenta dot at P1.
        out.push_back(dot(p1, 4, {255, 0, 255}));
        return;
    }
    const bool up = t.startsWith(QLatin1String("Cross-Up"));
    const bool down = !up && t.startsWith(QLatin1String("Cross-Down"));
    if (!up && !down) return;
    const app::Rgb colour = up ? app::Rgb{0, 255, 0} : app::Rgb{255, 180, 0};
    out.push_back(dot(p1, 4, colour));
    // "Cross-Up" has 8 characters and "Cross-Down" 10, so reading from 10 or 12 skips the prefix
    // and one more character before the date.
    const auto day = breakDay(e.testo, up ? 10 : 12);
    if (!day) return;
    const auto bar = displayedBarOf(layout, bars, *day);
    // The triangle needs the break day to be a displayed bar. The coloured dot has already been
    // added either way.
    if (!bar) return;
    const double x = xOfBar(layout, *bar);
    EntityStroke s;
    s.shape = EntityStroke::Shape::Triangle;
    s.colour = colour;
    if (up) {
        // For a break upwards, the apex sits 3 pixels under the bar's low and the base 6 pixels
        // further down. A break downwards mirrors this above the bar's high.
        const double apex = layout.yOfPrice(bars.minimo[*bar]) - 3;
        s.at = {QPointF(x, apex), QPointF(x - 4, apex - 6), QPointF(x + 4, apex - 6)};
    } else {
        const double apex = layout.yOfPrice(bars.massimo[*bar]) + 3;
        s.at = {QPointF(x, apex), QPointF(x - 4, apex + 6), QPointF(x + 4, apex + 6)};
    }
    out.push_back(s);
}

}  // namespace

// ---- Kinds -----------------------------------------------------------------------------------------

std::span<const EntityKindDef> entityKinds() { return kKinds; }

const EntityKindDef* entityKindByCode(QStringView code) {
    const QStringView trimmed = code.trimmed();
    for (const EntityKindDef& k : kKinds) {
        // An exact, case-sensitive match. An unknown code gives nullptr: appendEntityStrokes then
        // draws nothing, and addEntity stores all three points.
        if (trimmed == QLatin1String(k.code)) return &k;
    }
    return nullptr;
}

// No bounds check: kind must be an enum value that has a row here.
const EntityKindDef& entityKind(EntityKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

bool isTrendline(EntityKind kind) {
    return kind == EntityKind::Line || kind == EntityKind::WidenedBoth || kind == EntityKind::WidenedForward ||
           kind == EntityKind::WidenedTotal;
}

bool entityShown(const EntityKindDef& kind, const DisplaySwitches& switches) {
    switch (kind.group) {
    case EntityGroup::Retracements: return switches.fibRitracciamenti;
    // A fan entity shows if either fan switch is on, and addShape then draws only the fans that
    // are switched on.
    case EntityGroup::Fans: return switches.fibFan || switches.fibFanIncrociati;
    case EntityGroup::Lines:
    case EntityGroup::Shapes: break;
    }
    // Lines and shapes share the entities switch.
    return switches.entita;
}

std::int32_t storedColour(app::Rgb c) {
    const auto part = [](std::int16_t v) { return static_cast<std::int32_t>(std::clamp<int>(v, 0, 255)); };
    // Example: (10,20,30) packs to 10 + 5120 + 1966080 = 1971210.
    return part(c.r) + 256 * part(c.g) + 65536 * part(c.b);
}

app::Rgb colourFromStored(std::int64_t stored) {
    // Only the low 24 bits are kept, so any stored number, negative or larger, yields components
    // in 0..255. For example, −1 gives white.
    const auto v = static_cast<std::uint32_t>(stored) & 0xFFFFFFu;
    return {static_cast<std::int16_t>(v & 0xFF), static_cast<std::int16_t>((v >> 8) & 0xFF),
            static_cast<std::int16_t>((v >> 16) & 0xFF)};
}

// ---- Rows ------------------------------------------------------------------------------------------

Result<std::vector<Entity>> readEntities(Database& db, std::int32_t securityRN, int chartType, EntityOrder order) {
    return store::guarded(kWhere, [&] {
        Statement st(db, std::string(kColumns) +
                             (order == EntityOrder::Drawing ? "ORDER BY DataP1, RN" : "ORDER BY DataP1, RN DESC"));
        st.bind(1, securityRN).bind(2, chartType);
        std::vector<Entity> out;
        while (st.step()) out.push_back(readRow(st));
        return out;
    });
}

Result<std::int32_t> addEntity(Database& db, const Entity& e) {
    const EntityKindDef* kind = entityKindByCode(e.tipo);
    // An unknown code stores all three points.
    const int points = kind ? kind->points : 3;
    return store::guarded(kWhere, [&] {
        Statement st(db,
                     "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, DataP3, ValoreP3, "
                     "Testo, Colore, Spessore, TipoVisualizzazione) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        st.bind(1, e.securityRN).bind(2, base::DbText(e.tipo));
        for (int p = 0; p < 3; ++p) {
            const EntityPoint& point = e.points[static_cast<std::size_t>(p)];
            // Points past the kind's count, or not present, are stored as NULL days and prices,
            // and readRow leaves them default.
            if (p < points && point.present()) {
                st.bind(3 + 2 * p, point.day).bind(4 + 2 * p, point.price);
            } else {
                st.bindNull(3 + 2 * p).bindNull(4 + 2 * p);
            }
        }
        st.bind(9, base::DbText(e.testo)).bind(10, e.colore).bind(11, e.spessore).bind(12, e.tipoVisualizzazione);
        st.execute();
        // The new row's RN.
        return static_cast<std::int32_t>(db.lastInsertRowId());
    });
}

Result<void> deleteEntity(Database& db, std::int32_t rn) {
    return store::guarded(kWhere, [&] {
        Statement st(db, "DELETE FROM ElementiGrafici WHERE RN=?1");
        st.bind(1, rn).execute();
    });
}

Result<void> moveEntityPoint(Database& db, std::int32_t rn, int pointIndex, EntityPoint point) {
    // Checked before any SQL is built, because pointColumn indexes fixed arrays.
    if (pointIndex < 0 || pointIndex > 2) return makeError("punto dell'entità inesistente.", kWhere);
    return store::guarded(kWhere, [&] {
        Statement st(db, std::string("UPDATE ElementiGrafici SET ") + pointColumn(pointIndex, false) + "=?1, " +
                             pointColumn(pointIndex, true) + "=?2 WHERE RN=?3");
        st.bind(1, point.day).bind(2, point.price).bind(3, rn).execute();
    });
}

Result<void> restyleEntity(Database& db, std::int32_t rn, std::int32_t colore, int spessore) {
    return store::guarded(kWhere, [&] {
        Statement st(db, "UPDATE ElementiGrafici SET Colore=?1, Spessore=?2 WHERE RN=?3");
        st.bind(1, colore).bind(2, spessore).bind(3, rn).execute();
    });
}

Result<bool> toggleTrendlineArm(Database& db, std::int32_t rn) {
    return store::guarded(kWhere, [&]() -> Result<bool> {
        Statement read(db, "SELECT Testo, Tipo FROM ElementiGrafici WHERE RN=?1");
        read.bind(1, rn);
        if (!read.step()) return makeError("entità grafica non trovata in Archivio.", kWhere);
        // Only a trend line can break: a text keeps its text, a rectangle its blank.
        const EntityKindDef* kind = entityKindByCode(read.getText(1));
        if (!kind || !isTrendline(kind->kind))
            return makeError("solo una Trendline può essere selezionata per l'Allarme di Perforazione.");
        const bool armed = read.getText(0).trimmed() == QLatin1String(kArmedTrendline);
        // The read statement is reset before the UPDATE on the same row runs.
        read.reset();
        Statement st(db, "UPDATE ElementiGrafici SET Testo=?1 WHERE RN=?2");
        // Disarming writes a single space. The result is the new state: true when the line has
        // just been armed.
        st.bind(1, armed ? QStringLiteral(" ") : QString::fromLatin1(kArmedTrendline)).bind(2, rn).execute();
        return !armed;
    });
}

Result<int> deleteAllEntities(Database& db, std::int32_t securityRN, int chartType) {
    return store::guarded(kWhere, [&] {
        Statement st(db, "DELETE FROM ElementiGrafici WHERE RNTitolo=?1 AND TipoVisualizzazione=?2");
        st.bind(1, securityRN).bind(2, chartType).execute();
        // The number of rows removed, 0 when there were none.
        return db.changes();
    });
}

std::optional<std::size_t> pickEntity(std::span<const Entity> pickOrder, std::int64_t day, float price, double tolerance) {
    for (std::size_t i = 0; i < pickOrder.size(); ++i) {
        const EntityPoint& p1 = pickOrder[i].points[0];
        // Only P1 is tested: the day must match exactly and the price must lie strictly within
        // tolerance. The first match in the given order wins.
        if (p1.day == day && std::fabs(static_cast<double>(p1.price) - price) < tolerance) return i;
    }
    return std::nullopt;
}

// ---- Clicks into data points -------------------------------------------------------------------------

std::optional<BarAtX> entityBarAt(const ChartLayout& layout, double x) {
    const std::size_t k = layout.barCount;
    const std::size_t d = layout.displayed;
    if (d == 0 || d > k || layout.geometry.chartWidth <= 0) return std::nullopt;
    // nearbyint rounds halves to even in the default rounding mode.
    const double slot = static_cast<double>(k - d) +
                        std::nearbyint((x - kLabelColumn) * (static_cast<double>(d) + layout.rightMargin - 1) /
                                       layout.geometry.chartWidth);
    if (!(slot > static_cast<double>(k - d))) return std::nullopt;
    // Example: k 60, d 40. An offset that rounds to 5 gives slot 25, bar 24. One that rounds to 0
    // gives slot 20, left of the window, so nothing. One that rounds to 43 gives slot 63, in the
    // right margin, read as the last bar 59 with the slot kept.
    if (slot > static_cast<double>(k)) return BarAtX{k - 1, true, slot};
    return BarAtX{static_cast<std::size_t>(slot) - 1, false, slot};
}

namespace {

struct Converted {
    BarAtX bar;
    float price = 0;
};

// A click as a point of a tool: its bar and the price at its height. The first point outside the
// price pane has the price 0; a further point takes the nearer bound of the scale.
std::optional<Converted> convert(const ChartLayout& layout, const analysis::BarColumns& bars, QPointF click, bool first) {
    const auto bar = entityBarAt(layout, click.x());
    // A click that maps to a bar beyond the held bars is refused.
    if (!bar || bar->bar >= bars.size()) return std::nullopt;
    const double bottom = layout.geometry.priceBottom();
    const double top = bottom + layout.geometry.priceHeight;
    double price = layout.priceAtY(click.y());
    // In the upward y, a click under `bottom` lies below the pane.
    if (click.y() < bottom) price = first ? 0 : layout.price.lower;
    else if (click.y() > top) price = first ? 0 : layout.price.upper;
    return Converted{*bar, static_cast<float>(price)};
}

}  // namespace

std::optional<std::array<EntityPoint, 3>> entityPointsFromClicks(const ChartLayout& layout, const analysis::BarColumns& bars,
                                                                 const EntityKindDef& kind, std::span<const QPointF> clicks) {
    // Clicks beyond the kind's count are ignored.
    if (static_cast<int>(clicks.size()) < kind.points) return std::nullopt;
    std::array<EntityPoint, 3> points{};
    std::array<Converted, 3> converted{};
    for (int p = 0; p < kind.points; ++p) {
        const auto c = convert(layout, bars, clicks[static_cast<std::size_t>(p)], p == 0);
        if (!c) return std::nullopt;
        // A first point priced 0, which includes any first click outside the price pane, refuses
        // the whole entity.
        if (p == 0 && c->price == 0) return std::nullopt;
        converted[static_cast<std::size_t>(p)] = *c;
        // Each point takes its bar's day, so a click in the margin stores the last bar's day.
        points[static_cast<std::size_t>(p)] = {bars.data[c->bar.bar], c->price};
    }
    // A line's second point right of the last bar: the price where the line P1–P2 crosses it.
    if (kind.points >= 2 && converted[1].bar.inMargin &&
        (isTrendline(kind.kind) || kind.kind == EntityKind::Parallels)) {
        const double i1 = converted[0].bar.slot;
        const double i2 = converted[1].bar.slot;
        const double k = static_cast<double>(layout.barCount);
        if (i2 != i1) {
            const double p1 = converted[0].price;
            const double p2 = converted[1].price;
            // Example: P1 at slot 50 with price 10 and P2 in the margin at slot 64 with price 17,
            // K 60, give 10 + 10 × 7/14 = 15 at the last bar.
            points[1].price = static_cast<float>(p1 + (k - i1) * (p2 - p1) / (i2 - i1));
        }
    }
    return points;
}

std::optional<EntityPoint> movedEntityPoint(const ChartLayout& layout, const analysis::BarColumns& bars, QPointF click) {
    // Not a first point, so a click outside the pane takes the nearer scale bound.
    const auto c = convert(layout, bars, click, false);
    if (!c) return std::nullopt;
    return EntityPoint{bars.data[c->bar.bar], c->price};
}

// ---- Shapes ------------------------------------------------------------------------------------------

EntityFrame entityFrame(const ChartLayout& layout) {
    const ChartGeometry& g = layout.geometry;
    EntityFrame f;
    // The rectangle's top() is the pane's lower edge in the layout's upward y, and its bottom()
    // the upper edge.
    f.pricePane = QRectF(QPointF(kLabelColumn, g.priceBottom()), QPointF(kLabelColumn + g.chartWidth, g.priceBottom() + g.priceHeight));
    f.volumeBottom = g.volumeBottom();
    f.oscillatorTop = g.oscillatorBottom() + g.oscillatorHeight;
    return f;
}

std::optional<double> entityXOfDay(const ChartLayout& layout, const analysis::BarColumns& bars, std::int64_t day) {
    const auto bar = displayedBarOf(layout, bars, day);
    if (!bar) return std::nullopt;
    return xOfBar(layout, *bar);
}

void appendEntityStrokes(const Entity& e, const ChartLayout& layout, const analysis::BarColumns& bars,
                         const DisplaySwitches& switches, std::vector<EntityStroke>& out) {
    const EntityKindDef* kind = entityKindByCode(e.tipo);
    if (!kind || !entityShown(*kind, switches)) return;
    // A kind drawn from two points needs both on displayed bars; the third point of the widened
    // lines and the parallels only sets a distance, but it is a point of the figure all the same.
    std::array<QPointF, 3> at{};
    for (int p = 0; p < kind->points; ++p) {
        const EntityPoint& point = e.points[static_cast<std::size_t>(p)];
        // An absent point, or a day that is not a displayed bar, drops the whole entity.
        const auto x = point.present() ? entityXOfDay(layout, bars, point.day) : std::nullopt;
        if (!x) return;
        at[static_cast<std::size_t>(p)] = QPointF(*x, layout.yOfPrice(point.price));
    }
    const app::Rgb colour = colourFromStored(e.colore);
    // A stored thickness below 1 draws at 1.
    const int width = std::max(e.spessore, 1);
    // A value label shows P1's price with 2 decimals; every other kind shows its stored text.
    const QString label =
        kind->kind == EntityKind::ValueLabel ? store::formatNumber(e.points[0].price, 2, true) : e.testo;
    addShape(out, kind->kind, std::span<const QPointF>(at.data(), static_cast<std::size_t>(kind->points)), entityFrame(layout),
             colour, width, label, switches);
    // The dot at P1 is two pixels wider than the line and is added after the shape.
    out.push_back(dot(at[0], width + 2, colour));
    // Break marks need both the break-symbol switch and the entities switch.
    if (isTrendline(kind->kind) && switches.perforazione && switches.entita) addBreakSymbols(out, e, at[0], layout, bars);
}

std::vector<EntityStroke> entityStrokes(const Entity& e, const ChartLayout& layout, const analysis::BarColumns& bars,
                                        const DisplaySwitches& switches) {
    std::vector<EntityStroke> out;
    appendEntityStrokes(e, layout, bars, switches, out);
    return out;
}

std::vector<EntityStroke> provisionalStrokes(const EntityKindDef& kind, std::span<const QPointF> points,
                                             const EntityFrame& frame, app::Rgb colour, int width) {
    std::vector<EntityStroke> out;
    DisplaySwitches both;
    both.fibFan = true;
    // While a fan is being placed only the plain fan is previewed, in the colour given.
    both.fibFanIncrociati = false;
    // A text being placed shows "..." instead of its unknown text.
    const QString label = kind.kind == EntityKind::Text ? QStringLiteral("...") : QString();
    // At most kind.points clicks are used. Fewer give the partial shape addShape allows.
    addShape(out, kind.kind, points.first(std::min<std::size_t>(points.size(), static_cast<std::size_t>(kind.points))),
             frame, colour, width, label, both);
    return out;
}

std::optional<std::array<QPointF, 2>> clipSegment(QPointF a, QPointF b, const QRectF& box) {
    // Liang–Barsky: the part of a + t·(b − a), 0 ≤ t ≤ 1, inside the box.
    const QRectF r = box.normalized();
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0;
    double t1 = 1;
    const auto edge = [&](double p, double q) {
        // A segment parallel to an edge is kept only when it lies on the inner side of that edge.
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    // Example: a (−10,5), b (10,5) and a box of 0..20 × 0..10. The left edge sets t0 = 0.5 and the
    // others leave t1 = 1, giving (0,5)–(10,5).
    if (!edge(-dx, a.x() - r.left()) || !edge(dx, r.right() - a.x()) || !edge(-dy, a.y() - r.top()) ||
        !edge(dy, r.bottom() - a.y()))
        return std::nullopt;
    return std::array<QPointF, 2>{QPointF(a.x() + t0 * dx, a.y() + t0 * dy), QPointF(a.x() + t1 * dx, a.y() + t1 * dy)};
}

}  // namespace kalviren::chart
