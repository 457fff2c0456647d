// The analysis chart on a data database of 50 securities with ten years of daily values each
// (about 2,600 rows a security). Two costs the window pays:
//  - a full redraw: the rows read again (invalidate + refresh, with every overlay, both trading
//    systems, the equity line, SL/TP levels and operation marks on) and the chart painted into a
//    1600 × 1000 image; the display window is the whole ten years (D ≈ 2,600, the most bars a
//    redraw paints) or the last year;
//  - a mouse move: the kept 1600 × 1000 image drawn onto a widget-sized target, the cursor line,
//    and the readout caption of the point under the mouse.
// Needs a QGuiApplication for fonts, hence the main below (offscreen unless a platform is set).

#include "base/dates.h"
#include "chart/chartdata.h"
#include "chart/chartlayout.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/securityparams.h"
#include "render/chartpainter.h"
#include "render/entitypainter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

using namespace kalviren;

namespace {

constexpr int kSecurities = 50;
constexpr int kChartedSecurity = 17;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
const QDate kFirstDay(2015, 1, 5);
const QDate kLastDay(2024, 12, 31);

void check(const Result<void>& r) {
    if (!r) throw std::runtime_error(r.error().message);
}

app::AnalysisChartSet colours() {
    app::AnalysisChartSet c;
    c.coloreGriglia = {192, 192, 192};
    c.stileGriglia = "PUNTEGGIATA";
    c.coloreBordo = {64, 64, 64};
    c.coloreValore = {0, 0, 128};
    c.coloreValoreCandelaPositiva = {0, 160, 0};
    c.coloreValoreCandelaNegativa = {220, 0, 0};
    c.coloreMM1 = {255, 0, 255};
    c.stileMM1 = "CONTINUA";
    c.coloreMM2 = {0, 160, 160};
    c.stileMM2 = "TRATTEGGIATA";
    c.coloreMM3 = {139, 69, 19};
    c.stileMM3 = "CONTINUA";
    c.coloreIndicatore = {0, 0, 255};
    c.coloreMMIndicatore = {255, 165, 0};
    c.stileMMIndicatore = "CONTINUA";
    c.coloreVolume = {112, 128, 144};
    c.coloreMMVolume = {204, 102, 0};
    c.coloreSfondo = {255, 255, 255};
    c.coloreEquityLine = {128, 0, 128};
    return c;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    chart::ChartInputs inputs;
    std::size_t rows = 0;

    Fixture() {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        db = std::make_unique<store::Database>((dir.path() + "/KalDatiV9.db").toStdString(),
                                               store::OpenMode::Create);
        check(store::createDataSchema(*db));
        store::Transaction tx(*db);
        store::Statement security =
            db->prepare("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, GGMediaM1, GGMediaM2, GGMediaM3, AttivazioneMM1, "
                        "AttivazioneMM2, AttivazioneMM3, GGBaseRSI, GGMediaMRSI, GGMediaVolume, GGBaseBollinger, "
                        "NSTDDEVBollinger, AttivazioneTSPr, TipoTSPr, TSPrGGBaseRSI, TSPrSogliaRSI, TSPrGGBaseROC, "
                        "TSPrGGMediaMROC, TSPrGGMediaM1, TSPrGGMediaM2, AttivazioneTSSec, TSSecSogliaPercRSI, "
                        "AllarmeSL, AllarmeTP) VALUES (?1, ?2, 'Milano', 'TITOLO', 20, 50, 100, -1, -1, -1, 14, 9, 20, "
                        "20, 2, -1, 0, 14, 50, 10, 10, 10, 30, -1, 5, -1, -1)");
        store::Statement value =
            db->prepare("INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        store::Statement operation = db->prepare(
            "INSERT INTO Operazioni (Data, DtQuota, RNPortafoglio, RNTitolo, Tipo, ValQuota) VALUES (?1, ?1, 1, ?2, ?3, ?4)");
        std::uint64_t state = 42;
        const auto uniform = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (int s = 1; s <= kSecurities; ++s) {
            security.bindAll(s, QStringLiteral("Titolo %1").arg(s)).execute();
            double close = 20.0 + s;
            int n = 0;
            for (QDate d = kFirstDay; d <= kLastDay; d = d.addDays(1)) {
                if (d.dayOfWeek() > 5) continue;
                const double previous = close;
                close *= 1.0 + (uniform() - 0.5) * 0.05;
                const double open = previous * (1.0 + (uniform() - 0.5) * 0.01);
                const double high = std::max(open, close) * (1.0 + uniform() * 0.015);
                const double low = std::min(open, close) * (1.0 - uniform() * 0.015);
                const auto day = static_cast<std::int32_t>(base::toDaySerial(d));
                value.bindAll(s, day, open, high, low, close, 1e5 + uniform() * 4e6, (close / previous - 1) * 100)
                    .execute();
                if (s == kChartedSecurity && ++n % 40 == 0) operation.bindAll(day, s, n % 80 ? "A" : "V", close).execute();
                if (s == kChartedSecurity) ++rows;
            }
        }
        store::Statement level = db->prepare(
            "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) VALUES (?1, ?2, ?3, '', ?4, ?5)");
        level.bindAll(kChartedSecurity, "<=", 30.0, -1, 0).execute();
        level.bindAll(kChartedSecurity, ">=", 45.0, -1, -1).execute();
        level.bindAll(kChartedSecurity, "<", 35.0, 0, 0).execute();
        // 200 drawing entities of every kind over the ten years (drawn only when a bench turns the
        // entity switches on).
        store::Statement entity = db->prepare(
            "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, DataP3, ValoreP3, Testo, "
            "Colore, Spessore, TipoVisualizzazione) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, 0)");
        std::vector<std::int32_t> days;
        {
            store::Statement read = db->prepare("SELECT Data FROM Valori WHERE RNTitolo=?1 ORDER BY Data");
            read.bind(1, kChartedSecurity);
            while (read.step()) days.push_back(static_cast<std::int32_t>(read.getInt64(0)));
        }
        const std::span<const chart::EntityKindDef> kinds = chart::entityKinds();
        for (int e = 0; e < 200; ++e) {
            const chart::EntityKindDef& k = kinds[static_cast<std::size_t>(e) % kinds.size()];
            const std::size_t at = static_cast<std::size_t>(e) * (days.size() - 40) / 200;
            const double price = 20 + 20 * uniform();
            entity.bind(1, kChartedSecurity).bind(2, k.code).bind(3, days[at]).bind(4, price);
            entity.bind(5, days[at + 10]).bind(6, price * 1.1).bind(7, days[at + 20]).bind(8, price * 1.05);
            // The six colours of the drawing palette, as a user draws with them.
            static constexpr int kPalette[] = {255, 16711680, 33023, 65280, 16711935, 16776960};
            entity.bind(9, e % 7 == 0 ? "TRENDLINE" : "Nota").bind(10, kPalette[e % 6]).execute();
        }
        tx.commit();

        auto params = store::LoadSecurityParams(*db, kChartedSecurity);
        if (!params) throw std::runtime_error(params.error().message);
        inputs.security = *params;
        inputs.end = kLastDay;
        inputs.chartType = 0;
        inputs.indicatore = 0;
        inputs.portfolioRN = 1;
        inputs.appTitle = "Kalviren  v9";
        chart::DisplaySwitches& sw = inputs.switches;
        sw.operazioni = sw.bollinger = sw.sar = sw.tsPrimario = sw.tsSecondario = sw.equityLine = true;
        sw.entita = sw.perforazione = sw.fibRitracciamenti = sw.fibFan = sw.fibFanIncrociati = false;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// One full redraw per iteration: the archive read, the computation and the painting.
void redrawLoop(benchmark::State& state, const chart::ChartInputs& in, chart::ChartData& data) {
    const render::ChartLook look{colours(), std::nullopt, 7};
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        data.invalidate();
        check(data.refresh(*fixture().db, in));
        QPainter painter(&image);
        render::paintChart(painter, image.rect(), data, look);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Argument: the months shown (120: the whole ten years).
void BM_FullRedraw(benchmark::State& state) {
    chart::ChartInputs in = fixture().inputs;
    in.start = kLastDay.addMonths(-static_cast<int>(state.range(0)));
    chart::ChartData data;
    redrawLoop(state, in, data);
    if (data.empty()) state.SkipWithError("no bars");
    state.counters["bars_shown"] = static_cast<double>(data.bars().displayed);
    state.counters["bars_loaded"] = static_cast<double>(data.bars().bars.size());
}
BENCHMARK(BM_FullRedraw)->Arg(120)->Arg(12)->Unit(benchmark::kMillisecond);

// The ten-year redraw of BM_FullRedraw/120 with the 200 entities: argument 0 with their switches
// off (not read, not drawn), 1 with them on.
void BM_FullRedrawEntities(benchmark::State& state) {
    chart::ChartInputs in = fixture().inputs;
    in.start = kLastDay.addMonths(-120);
    const bool on = state.range(0) == 1;
    in.switches.entita = in.switches.perforazione = on;
    in.switches.fibRitracciamenti = in.switches.fibFan = in.switches.fibFanIncrociati = on;
    chart::ChartData data;
    redrawLoop(state, in, data);
    state.counters["entities"] = static_cast<double>(data.entities().size());
}
BENCHMARK(BM_FullRedrawEntities)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A tool's mouse move: the kept image, the provisional shape so far (argument 0: a line lengthened
// across the pane; 1: a Fibonacci fan with its crossed fan) and the readout with the change and the
// angle from the first point.
void BM_ProvisionalShape(benchmark::State& state) {
    Fixture& f = fixture();
    chart::ChartInputs in = f.inputs;
    in.start = kLastDay.addMonths(-12);
    const render::ChartLook look{colours(), std::nullopt, 7};
    chart::ChartData data;
    check(data.refresh(*f.db, in));
    const QImage kept = render::renderChart(QSize(kWidth, kHeight), data, look);
    const chart::ChartLayout layout = data.layout(kWidth, kHeight);
    const chart::EntityFrame frame = chart::entityFrame(layout);
    const chart::EntityKindDef& kind =
        chart::entityKind(state.range(0) == 0 ? chart::EntityKind::WidenedTotal : chart::EntityKind::Fan);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QString title = in.security.name + "  [" + in.security.group + "]";
    const double y = layout.geometry.priceBottom() + layout.geometry.priceHeight / 3.0;
    chart::ReadoutOptions options;
    options.firstPointPrice = layout.priceAtY(y);
    options.angleFrom = std::make_pair(200.0, y);
    double x = 300;
    QString caption;
    for (auto _ : state) {
        x = x >= kWidth - 40 ? 300 : x + 7;
        const std::array<QPointF, 2> points{QPointF(200, y), QPointF(x, y + 120)};
        const std::vector<chart::EntityStroke> strokes = chart::provisionalStrokes(kind, points, frame, {255, 0, 0}, 1);
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, kept);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        render::paintEntityStrokes(painter, strokes, 0, kHeight);
        painter.end();
        caption = chart::readoutCaption(title, layout, data.bars().bars, x, y + 120, options);
        benchmark::DoNotOptimize(caption.constData());
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ProvisionalShape)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The repaint of the kept image only, without the archive read and the computation.
void BM_PaintOnly(benchmark::State& state) {
    Fixture& f = fixture();
    chart::ChartInputs in = f.inputs;
    in.start = kLastDay.addMonths(-static_cast<int>(state.range(0)));
    const render::ChartLook look{colours(), std::nullopt, 7};
    chart::ChartData data;
    check(data.refresh(*f.db, in));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        render::paintChart(painter, image.rect(), data, look);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["bars_shown"] = static_cast<double>(data.bars().displayed);
}
BENCHMARK(BM_PaintOnly)->Arg(120)->Arg(12)->Unit(benchmark::kMillisecond);

// Argument 0: the kept image blended over the target (the painter's default); 1: copied over it
// (the chart covers the whole widget, so nothing shows through).
void BM_MouseMove(benchmark::State& state) {
    Fixture& f = fixture();
    chart::ChartInputs in = f.inputs;
    in.start = kLastDay.addMonths(-12);
    const render::ChartLook look{colours(), std::nullopt, 7};
    chart::ChartData data;
    check(data.refresh(*f.db, in));
    const QImage kept = render::renderChart(QSize(kWidth, kHeight), data, look);
    const chart::ChartLayout layout = data.layout(kWidth, kHeight);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QString title = in.security.name + "  [" + in.security.group + "]";
    const bool copy = state.range(0) == 1;
    int x = 40;
    const int y = layout.geometry.priceBottom() + layout.geometry.priceHeight / 2;
    QString caption;
    for (auto _ : state) {
        x = x >= kWidth - 40 ? 40 : x + 7;
        QPainter painter(&target);
        if (copy) painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, kept);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QColor(0, 0, 0));
        painter.drawLine(x, 0, x, kHeight - 1);
        painter.drawLine(0, kHeight - y, kWidth - 1, kHeight - y);
        painter.end();
        caption = chart::readoutCaption(title, layout, data.bars().bars, x, y);
        benchmark::DoNotOptimize(caption.constData());
        benchmark::DoNotOptimize(target.constBits());
    }
    if (caption.isEmpty()) state.SkipWithError("no caption");
}
BENCHMARK(BM_MouseMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
