// The line charts built from the archive and the settings: the study charts' series, legends,
// averages and statistics, the multiple chart's positions, and the refusals (unknown name, a range
// backwards, no value), on an in-memory archive.

#include "base/dates.h"
#include "linechart/linechart.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <string>

using namespace kalviren;
using namespace kalviren::linechart;
using namespace kalviren::store;

namespace {

std::int64_t day(int y, int m, int d) { return base::toDaySerial(QDate(y, m, d)); }

class LineCharts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(createDataSchema(db).ok());
        security(1, "ENI", "MIB30");
        security(2, "FIAT", "MIB30");
        // ENI: Monday 8/1/2024 10, Friday 12/1 14, Monday 15/1 11.
        value(1, day(2024, 1, 8), 10);
        value(1, day(2024, 1, 12), 14);
        value(1, day(2024, 1, 15), 11);

        app::StudyChart1Settings& s = settings.study1;
        s.nomeTitolo = "ENI";
        s.gestoreTitolo = "MIB30";
        s.dato = "VALORE";
        s.mancanti = "LINEARI";
        s.dataInizio = QDate(2024, 1, 1);
        s.dataFine = QDate(2024, 1, 31);
        s.stileLineaTitolo = "TRATTEGGIATA";
        s.estremiLineaTitolo = "ARROTONDATI";
        s.spessoreLineaTitolo = 2;
        static_cast<app::StudyChartSettings&>(settings.study2) = s;
    }

    void security(std::int32_t rn, const char* nome, const char* paniere) {
        Statement st(db, "INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (?1, ?2, ?3, 'TITOLO')");
        st.bindAll(rn, nome, paniere);
        st.execute();
    }
    void value(std::int32_t rn, std::int64_t data, double close) {
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, 0)");
        st.bindAll(rn, data, close);
        st.execute();
    }

    Database db{":memory:", OpenMode::Create};
    app::ConfigSettings settings;
};

TEST_F(LineCharts, StudyChartSeriesLegendsAndAverages) {
    app::StudyChart1Settings& s1 = settings.study1;
    s1.lineaMediaMobile1 = true;
    s1.numeroGiorniMediaMobile1 = 3;
    s1.lineaMediaMobile2 = true;  // period 0: no average and no series
    s1.numeroGiorniMediaMobile2 = 0;
    s1.lineaMediaMobile3 = true;
    s1.numeroGiorniMediaMobile3 = 20;  // longer than the 8 days: flat at the first value
    s1.lineaMedia = true;
    s1.lineaMassimo = true;
    s1.stileLineaMassimo = "PUNTEGGIATA";

    const auto r = buildStudyChart(db, settings, 1);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->caption, "Studio Grafico 1:  ENI  [MIB30]");
    EXPECT_EQ(r->rn, 1);
    EXPECT_EQ(r->days, 8);
    ASSERT_EQ(r->labels.size(), 8u);
    EXPECT_EQ(r->labels.front(), "08-01-24");
    EXPECT_EQ(r->labels.back(), "15-01-24");

    ASSERT_EQ(r->series.size(), 3u);
    const LineSeries& eni = r->series[0];
    EXPECT_EQ(eni.legend, "MIB30 ENI  [VALORE]");
    EXPECT_EQ(eni.style, 2);   // TRATTEGGIATA
    EXPECT_EQ(eni.width, 30);  // index 2 is 30
    EXPECT_EQ(eni.ends, 1);    // ARROTONDATI
    const std::vector<float> flat = {10, 10, 10, 10, 14, 14, 14, 11};
    EXPECT_EQ(eni.values, flat);

    // Exponential, N = 3: 10 10 10, day 3 the mean of days 0-2 (10), then a = 0.5:
    // day 4 0.5*14 + 0.5*10 = 12, day 5 13, day 6 13.5, day 7 0.5*11 + 0.5*13.5 = 12.25.
    EXPECT_EQ(r->series[1].legend, "Media Mobile 1 a 3 gg");
    EXPECT_EQ(r->series[1].values, (std::vector<float>{10, 10, 10, 10, 12, 13, 13.5f, 12.25f}));
    EXPECT_EQ(r->series[1].ends, 1);  // the security line's ends
    EXPECT_EQ(r->series[2].legend, "Media Mobile 3 a 20 gg");
    EXPECT_EQ(r->series[2].values, std::vector<float>(8, 10.0f));

    // Statistics of the plotted security values: mean (4*10 + 3*14 + 11)/8 = 93/8, maximum 14.
    const StatisticLines& st = r->statistics;
    EXPECT_TRUE(st.shown[static_cast<int>(StatisticKind::Media)]);
    EXPECT_FALSE(st.shown[static_cast<int>(StatisticKind::Regressione)]);
    EXPECT_EQ(st.style[static_cast<int>(StatisticKind::Massimo)], 3);
    ASSERT_TRUE(st.values.has_value());
    EXPECT_DOUBLE_EQ(st.values->mean, 93.0 / 8);
    EXPECT_DOUBLE_EQ(st.values->maximum, 14);
}

TEST_F(LineCharts, StudyChart2TakesItsSecurityFromItsOwnKeysAndAveragesFromChart1) {
    settings.study2.nomeTitolo = "FIAT";
    settings.study2.gestoreTitolo = "MIB30";
    settings.study2.dato = "DIFFERENZA % TOTALE";
    settings.study2.mancanti = "INTERPOLATI";
    value(2, day(2024, 1, 8), 4);
    value(2, day(2024, 1, 9), 5);
    value(2, day(2024, 1, 10), 6);
    settings.study1.lineaMediaMobile1 = true;
    settings.study1.numeroGiorniMediaMobile1 = 2;

    const auto r = buildStudyChart(db, settings, 2);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->caption, "Studio Grafico 2:  FIAT  [MIB30]");
    ASSERT_EQ(r->series.size(), 2u);
    EXPECT_EQ(r->series[0].legend, "MIB30 FIAT  [DIFFERENZA % TOTALE]");
    // 0, 100*(5/4-1) = 25, 100*(6/4-1) = 50; the simple average of the 2 days before: 0 0 12.5.
    EXPECT_EQ(r->series[0].values, (std::vector<float>{0, 25, 50}));
    EXPECT_EQ(r->series[1].values, (std::vector<float>{0, 0, 12.5f}));
}

TEST_F(LineCharts, StudyChartRefusals) {
    struct Case {
        const char* name;
        QString security;
        QDate from, to;
        const char* inMessage;
    };
    const std::vector<Case> cases = {
        {"unknown name", "ENEL", QDate(2024, 1, 1), QDate(2024, 1, 31), kNotFoundMessage},
        {"empty name", " ", QDate(2024, 1, 1), QDate(2024, 1, 31), kNotFoundMessage},
        {"start after end", "ENI", QDate(2024, 2, 1), QDate(2024, 1, 1), "successiva"},
        {"no value in the range", "ENI", QDate(2023, 1, 1), QDate(2023, 12, 31), "Nessun valore"},
    };
    for (const Case& c : cases) {
        settings.study1.nomeTitolo = c.security;
        settings.study1.dataInizio = c.from;
        settings.study1.dataFine = c.to;
        const auto r = buildStudyChart(db, settings, 1);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error().message.find(c.inMessage), std::string::npos) << c.name << ": " << r.error().message;
    }
}

TEST_F(LineCharts, LongStudyRangeIsThinnedFromItsFirstDay) {
    // Rows on the first and last of 1150 calendar days: every third day, 384 rows.
    const std::int64_t first = day(2020, 1, 1);
    value(2, first, 1);
    value(2, first + 1149, 2);
    settings.study1.nomeTitolo = "FIAT";
    settings.study1.dataInizio = QDate(2019, 1, 1);
    settings.study1.dataFine = QDate(2024, 1, 1);
    const auto r = buildStudyChart(db, settings, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->days, 1150);
    EXPECT_EQ(r->step, 3);
    ASSERT_EQ(r->labels.size(), 384u);
    EXPECT_EQ(r->labels[0], rowLabel(first));
    EXPECT_EQ(r->labels[1], rowLabel(first + 3));
    EXPECT_EQ(r->series[0].values.size(), 384u);
}

TEST_F(LineCharts, MultipleChartPositions) {
    app::MultipleChartSettings m;
    m.dataInizio = QDate(2024, 1, 6);
    m.dataFine = QDate(2024, 1, 17);  // 12 days
    m.dato = "DIFFERENZA % TOTALE";
    m.mancanti = "NULLI";
    m.stileLineaTitoli = "CONTINUA";
    m.titoli[1] = {"MIB30", "ENI", {255, 0, 0}};  // M1 empty: ENI is series 1
    m.titoli[4] = {"MIB30", "FIAT", {0, 0, 255}};
    value(2, day(2024, 1, 10), 8);  // FIAT from the middle of the range, ending early
    value(2, day(2024, 1, 11), 10);

    MultipleChartBuilder builder;
    const auto r = builder.build(db, m);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->caption, "Grafico Multiplo ...");
    EXPECT_EQ(r->days, 12);
    EXPECT_EQ(r->rn, 2);  // the last position drawn
    ASSERT_EQ(r->labels.size(), 12u);
    EXPECT_EQ(r->labels.front(), "06-01-24");
    ASSERT_EQ(r->series.size(), 2u);
    EXPECT_EQ(r->series[0].legend, "MIB30 ENI");
    EXPECT_EQ(r->series[0].colour, (app::Rgb{255, 0, 0}));
    EXPECT_EQ(r->series[0].style, 1);
    // ENI from 6/1: 0 0 (no row yet), 8/1 base 0, 9-11/1 zeros, 12/1 +40, 13-14/1 zeros, 15/1 +10,
    // then its last value on 16 and 17/1 even with zeros.
    EXPECT_EQ(r->series[0].values, (std::vector<float>{0, 0, 0, 0, 0, 0, 40, 0, 0, 10, 10, 10}));
    // FIAT: 0 up to 10/1 (its base), 11/1 100*(10/8-1) = 25 kept to the end.
    EXPECT_EQ(r->series[1].values, (std::vector<float>{0, 0, 0, 0, 0, 25, 25, 25, 25, 25, 25, 25}));
    EXPECT_FALSE(r->statistics.values.has_value());

    // Twelve empty positions: no series at all.
    app::MultipleChartSettings empty = m;
    for (auto& p : empty.titoli) p.nome = "  ";
    const auto none = builder.build(db, empty);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->series.empty());

    // A name not in the archive stops the drawing with the message.
    m.titoli[7] = {"NYSE", "IBM", {}};
    const auto missing = builder.build(db, m);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, kNotFoundMessage);

    m.dataInizio = QDate(2024, 2, 1);
    EXPECT_FALSE(builder.build(db, m).ok());
}

TEST_F(LineCharts, MultipleChartReadsEachSeriesOnceWhileTheRangeStays) {
    app::MultipleChartSettings m;
    m.dataInizio = QDate(2024, 1, 8);
    m.dataFine = QDate(2024, 1, 15);
    m.dato = "VALORE";
    m.titoli[0] = {"MIB30", "ENI", {}};
    MultipleChartBuilder builder;
    ASSERT_TRUE(builder.build(db, m).ok());
    EXPECT_EQ(builder.cachedSecurities(), 1u);

    // A row written after the first drawing is not read again while the range stays the same ...
    value(1, day(2024, 1, 9), 99);
    m.mancanti = "INTERPOLATI";  // other styles and modes redraw from the kept rows
    auto r = builder.build(db, m);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->series[0].values[1], 11.0f);
    // ... and is read once the rows are dropped, or the range changes.
    builder.forget();
    r = builder.build(db, m);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->series[0].values[1], 99.0f);
    value(1, day(2024, 1, 10), 77);
    m.dataFine = QDate(2024, 1, 16);
    r = builder.build(db, m);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->series[0].values[2], 77.0f);
}

TEST_F(LineCharts, TwoThousandDaysPlotEveryFifthDay) {
    app::MultipleChartSettings m;
    m.dataInizio = QDate(2020, 1, 1);
    m.dataFine = m.dataInizio.addDays(1999);
    m.titoli[0] = {"MIB30", "ENI", {}};
    MultipleChartBuilder builder;
    const auto r = builder.build(db, m);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->step, 5);
    EXPECT_EQ(r->labels.size(), 400u);
    EXPECT_EQ(r->series[0].values.size(), 400u);
}

}  // namespace
