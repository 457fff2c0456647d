// The Qt Charts scene of a line chart: one line per series plus the statistic lines, the deviation
// drawn twice under one legend entry, a value scale that holds every line (or the configured one),
// row labels every configured number of rows, and the legend where the settings put it.

#include "linecharts/linechartscene.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using namespace kalviren::linechart;

namespace {

LineChartData sample() {
    LineChartData d;
    for (int r = 0; r < 10; ++r) d.labels.push_back(QStringLiteral("%1-01-24").arg(r + 1, 2, 10, QLatin1Char('0')));
    LineSeries security;
    security.legend = "MIB30 ENI  [VALORE]";
    security.style = 2;
    security.values = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    d.series.push_back(security);
    LineSeries average;
    average.legend = "Media Mobile 1 a 3 gg";
    average.values = std::vector<float>(10, 12.0f);
    d.series.push_back(average);
    d.statistics.values = statisticsOf(d.series[0].values);
    d.axes.legenda = true;
    d.axes.scalaAsseYAutomatica = true;
    d.axes.valoriPerEtichettaAsseX = 3;
    return d;
}

std::vector<QLineSeries*> lines(QChart& chart) {
    std::vector<QLineSeries*> out;
    for (QAbstractSeries* s : chart.series()) out.push_back(qobject_cast<QLineSeries*>(s));
    return out;
}

TEST(LineChartScene, SeriesStatisticsAndLegend) {
    LineChartData d = sample();
    d.statistics.shown = {true, true, false, false, true};  // mean, regression, deviation
    app::LinearChartFrame frame;
    frame.posizioneLegenda = "BASSO";
    frame.giustificazioneEtichettaAsseX = true;

    auto* shown = new QChart;
    QChartView view(shown);  // legend markers are visible only on a shown chart
    view.resize(600, 400);
    view.show();
    QChart& chart = *shown;
    gui::fillLineChart(chart, d, frame);
    QCoreApplication::processEvents();
    const auto all = lines(chart);
    // Two series, the mean, the regression and the deviation's two lines.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0]->name(), "MIB30 ENI  [VALORE]");
    EXPECT_EQ(all[0]->pen().style(), Qt::DashLine);
    EXPECT_EQ(all[0]->count(), 10);
    EXPECT_EQ(all[2]->name(), "Media");
    EXPECT_DOUBLE_EQ(all[2]->at(0).y(), 14.5);  // mean of 10..19
    EXPECT_DOUBLE_EQ(all[3]->at(1).y(), 19);    // the regression through the straight line ends at 19
    int visibleMarkers = 0;
    for (QLegendMarker* m : chart.legend()->markers()) visibleMarkers += m->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleMarkers, 5);
    EXPECT_TRUE(chart.legend()->isVisible());
    EXPECT_EQ(chart.legend()->alignment(), Qt::AlignBottom);

    // Every line inside the automatic scale: deviation sqrt(8.25) = 2.87 below the mean 14.5 is 11.63.
    const auto* y = qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).front());
    ASSERT_NE(y, nullptr);
    EXPECT_LT(y->min(), 10);
    EXPECT_GT(y->max(), 19);
    // A label every third row, on its tick: rows 0, 3, 6, 9.
    auto* x = qobject_cast<QCategoryAxis*>(chart.axes(Qt::Horizontal).front());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->categoriesLabels(), (QStringList{"01-01-24", "04-01-24", "07-01-24", "10-01-24"}));
    EXPECT_DOUBLE_EQ(x->endValue("04-01-24"), 3);

    // Drawn again with no statistics and a fixed scale: the old lines and axes are gone.
    d.statistics.shown = {};
    d.axes.scalaAsseYAutomatica = false;
    d.axes.valoreMinimoScalaAsseY = 0;
    d.axes.valoreMassimoScalaAsseY = 50;
    d.axes.legenda = false;
    gui::fillLineChart(chart, d, frame);
    EXPECT_EQ(lines(chart).size(), 2u);
    ASSERT_EQ(chart.axes(Qt::Vertical).size(), 1);
    const auto* fixed = qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).front());
    EXPECT_DOUBLE_EQ(fixed->min(), 0);
    EXPECT_DOUBLE_EQ(fixed->max(), 50);
    EXPECT_FALSE(chart.legend()->isVisible());
}

TEST(LineChartScene, PictureOfAnEmptyMultipleChart) {
    // Twelve empty positions give a chart with no series; it still draws, at the asked size.
    LineChartData d;
    d.labels = {"01-01-24", "02-01-24"};
    app::LinearChartFrame frame;
    frame.coloreStitoloGrafico = {255, 255, 255};
    const QImage image = gui::renderLineChart(d, frame, QSize(400, 300));
    EXPECT_EQ(image.size(), QSize(400, 300));
    if (const QByteArray out = qgetenv("KALVIREN_LINECHART_PNG"); !out.isEmpty()) {
        gui::renderLineChart(sample(), frame, QSize(800, 500)).save(QString::fromLocal8Bit(out));
    }
}

}  // namespace
