// The multiple line chart of twelve securities over ten years (3,653 calendar days, weekday rows
// only, so every week-end is a gap to fill), in a database file as the program keeps it:
//   FirstDrawing  every series read from the archive and prepared (the window's first draw);
//   Redraw        the same range again: the kept rows re-walked with another treatment of the
//                 missing days, nothing read (a redraw after the options change a style);
//   Picture       Redraw plus the Qt Charts picture of 1200x800 pixels, offscreen.

#include "app/config.h"
#include "base/dates.h"
#include "linechart/linechart.h"
#include "linecharts/linechartscene.h"
#include "store/database.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <stdexcept>

using namespace kalviren;
using namespace kalviren::store;

namespace {

constexpr int kSecurities = 12;
const QDate kFrom(2014, 1, 1);
const QDate kTo(2023, 12, 31);

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    app::MultipleChartSettings settings;

    Fixture() {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        db = std::make_unique<Database>((dir.path() + "/KalDatiV9.db").toStdString(), OpenMode::Create);
        if (const auto made = createDataSchema(*db); !made) throw std::runtime_error(made.error().message);
        Transaction tx(*db);
        Statement security = db->prepare("INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (?1, ?2, 'MIB', 'TITOLO')");
        Statement value = db->prepare("INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, 0)");
        const std::int64_t first = base::toDaySerial(kFrom), last = base::toDaySerial(kTo);
        for (int s = 1; s <= kSecurities; ++s) {
            const QString name = QStringLiteral("Titolo %1").arg(s);
            security.bindAll(s, name.toStdString());
            security.execute();
            security.reset();
            for (std::int64_t d = first; d <= last; ++d) {
                if (base::fromDaySerial(d).dayOfWeek() >= 6) continue;
                value.bindAll(s, d, 10.0 + s + 3 * std::sin(static_cast<double>(d) / (20.0 + s)));
                value.execute();
                value.reset();
            }
            settings.titoli[static_cast<std::size_t>(s - 1)] = {"MIB", name, {std::int16_t(20 * s), 0, 0}};
        }
        tx.commit();
        settings.dataInizio = kFrom;
        settings.dataFine = kTo;
        settings.dato = "DIFFERENZA % TOTALE";
        settings.mancanti = "INTERPOLATI";
        settings.legenda = true;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void FirstDrawing(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        linechart::MultipleChartBuilder builder;
        auto chart = builder.build(*f.db, f.settings);
        if (!chart) state.SkipWithError(chart.error().message.c_str());
        benchmark::DoNotOptimize(chart);
    }
}
BENCHMARK(FirstDrawing)->Unit(benchmark::kMillisecond);

void Redraw(benchmark::State& state) {
    Fixture& f = fixture();
    linechart::MultipleChartBuilder builder;
    app::MultipleChartSettings settings = f.settings;
    (void)builder.build(*f.db, settings);
    int k = 0;
    for (auto _ : state) {
        settings.mancanti = (++k % 2) ? "LINEARI" : "INTERPOLATI";
        auto chart = builder.build(*f.db, settings);
        benchmark::DoNotOptimize(chart);
    }
}
BENCHMARK(Redraw)->Unit(benchmark::kMillisecond);

void Picture(benchmark::State& state) {
    Fixture& f = fixture();
    linechart::MultipleChartBuilder builder;
    app::LinearChartFrame frame;
    frame.coloreStitoloGrafico = {255, 255, 255};
    frame.grigliaOrizzontale = frame.grigliaVerticale = true;
    for (auto _ : state) {
        auto chart = builder.build(*f.db, f.settings);
        if (!chart) {
            state.SkipWithError(chart.error().message.c_str());
            break;
        }
        const QImage image = gui::renderLineChart(*chart, frame, QSize(1200, 800));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(Picture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
