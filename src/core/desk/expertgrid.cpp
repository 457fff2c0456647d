/*
 * Builds a portfolio's expert grid and turns its rows into cell texts. loadExpertGrid reads the
 * portfolio's securities in NP order. For each one it loads the parameters and the values of the
 * three years up to the date, and passes the bars to expertRow with buffers shared by every
 * security. The close's MM1 and MM2 averages are added afterwards. expertHeaders and expertCells
 * give the 41 titles and one row's texts in the same column order.
 */
#include "desk/expertgrid.h"

#include "analysis/average.h"
#include "base/dates.h"
#include "store/securityparams.h"
#include "store/values.h"
#include "store/valueseries.h"

namespace kalviren::desk {

using store::Database;
using store::Statement;

Result<std::vector<ExpertGridRow>> loadExpertGrid(Database& db, std::int32_t portfolioRN, QDate date,
                                                  const ExpertGridProgress& progress) {
    std::vector<ExpertGridRow> rows;
    // Every row is listed before any value is read; if the query fails, the rows read so far are
    // dropped and only the error is returned.
    auto listed = store::guarded("TitoliPortafoglio", [&] {
        Statement st(db, "SELECT TitoliPortafoglio.NP, Titoli.Paniere, Titoli.Nome, Titoli.Tipo, TitoliPortafoglio.RNTitolo, "
                         "Titoli.FlagTrading FROM Titoli INNER JOIN TitoliPortafoglio ON Titoli.RN = TitoliPortafoglio.RNTitolo "
                         "WHERE TitoliPortafoglio.RNPortafoglio=?1 ORDER BY TitoliPortafoglio.NP");
        st.bind(1, portfolioRN);
        while (st.step()) {
            ExpertGridRow r;
            r.np = st.getInt(0);
            r.paniere = st.getText(1).trimmed();
            r.nome = st.getText(2).trimmed();
            r.tipo = st.getText(3).trimmed();
            r.securityRN = static_cast<std::int32_t>(st.getInt64(4));
            r.flagTrading = st.getBool(5);
            rows.push_back(std::move(r));
        }
    });
    if (!listed) return listed.error();

    const store::DayRange window{base::toDaySerial(date.addYears(-3)), base::toDaySerial(date)};
    // These buffers sit outside the loop so that every security reuses them; each one is refilled
    // per row.
    std::vector<store::ValueRow> values;
    std::vector<analysis::Bar> bars;
    analysis::BarSeries series;
    std::vector<float> average;
    ExpertScratch scratch;
    store::ValueRangeReader reader(db);
    for (ExpertGridRow& r : rows) {
        auto security = store::LoadSecurityParams(db, r.securityRN);
        // A failure for any single security ends the whole load, so no partial grid is returned.
        if (!security) return security.error();
        if (auto read = reader.read(r.securityRN, window, values); !read) return read.error();
        bars.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const store::ValueRow& v = values[i];
            bars[i] = {static_cast<std::int32_t>(v.data), v.apertura, v.massimo, v.minimo, v.chiusura, v.volume, v.differenza};
        }
        series.assign(bars);
        analysis::AnalysisParams p;
        // Only the SecurityParameters base of a fresh p is overwritten, so the rest of p keeps its
        // defaults for every security.
        static_cast<store::SecurityParameters&>(p) = *security;
        r.row = expertRow(series, p, scratch);
        // With no bar in the window, back() would read an empty vector, so the averages are
        // skipped and mm1 and mm2 stay 0.
        if (!series.empty()) {
            average.resize(series.size());
            analysis::seededAverage64(series.chiusura, p.GGMediaM1, average);
            r.mm1 = average.back();
            // The same buffer is overwritten here, which is why mm1 is read first.
            analysis::seededAverage64(series.chiusura, p.GGMediaM2, average);
            r.mm2 = average.back();
        }
        // The pointer difference is r's zero-based index, so after the third security the callback
        // gets 3 and the row count.
        if (progress) progress(static_cast<int>(&r - rows.data()) + 1, static_cast<int>(rows.size()));
    }
    return rows;
}

// The array is built once, on the first call, and every caller shares it.
const std::array<QString, kExpertColumns>& expertHeaders() {
    static const std::array<QString, kExpertColumns> headers = {
        "NP",       "Titolo  -  Paniere", "",        "Data",     "Valore",   "Variaz.",  "Graf.",    "RSI",
        "ROC",      "MACD",               "Pista C.", "  TSPr",  "  RN",     " valmm1",  " valmm2",  " valmm3",
        " rsi",     " roc",               " rocmin", " rocmax",  " macd",    " macdmin", " macdmax", " pc",
        " pcmin",   " pcmax",             " rsimm",  " rocmm",   " macdmm",  " pcmm",    " valmin",  " valmax",
        " val",     "RSI",                "ROC",     "Macd",     "PC",       "Stok",     "Princ.",   " stok",
        " stokmm"};
    return headers;
}

namespace {

QString fixed2(double v) { return store::formatNumber(v, 2, false); }

QString markText(Mark m) {
    switch (m) {
    case Mark::Buy: return QStringLiteral("A");
    case Mark::Sell: return QStringLiteral("V");
    case Mark::None: break;
    }
    return {};
}

}  // namespace

// Cells 0–2 and 12–15 are always filled, the rest only when the window had bars, and cells 6 and
// 11 never.
std::array<QString, kExpertColumns> expertCells(const ExpertGridRow& r) {
    std::array<QString, kExpertColumns> c;
    c[0] = QString::number(r.np);
    c[1] = r.paniere + QStringLiteral("   (") + r.nome + QStringLiteral(")");
    c[2] = r.tipo;
    c[12] = QString::number(r.securityRN);
    c[13] = fixed2(r.mm1);
    c[14] = fixed2(r.mm2);
    c[15] = fixed2(0);
    const ExpertRow& e = r.row;
    if (!e.hasValues) return c;
    c[3] = base::shortDateText(base::fromDaySerial(e.lastDay));
    c[4] = valueCellText(e.close);
    c[5] = fixed2(e.differenza) + QStringLiteral(" %");
    c[7] = e.rsi.verdict.text;
    c[8] = e.roc.verdict.text;
    c[9] = e.macd.verdict.text;
    c[10] = e.pista.verdict.text;
    c[16] = fixed2(e.rsi.last);
    c[17] = fixed2(e.roc.last);
    c[18] = fixed2(e.roc.range.min);
    c[19] = fixed2(e.roc.range.max);
    c[20] = fixed2(e.macd.last);
    // A minimum below −99 shows "0": −150 gives "0", while −42.5 is formatted. The maximum on the
    // next line does the same above 99.
    c[21] = e.macd.range.min < -99 ? QStringLiteral("0") : fixed2(e.macd.range.min);
    c[22] = e.macd.range.max > 99 ? QStringLiteral("0") : fixed2(e.macd.range.max);
    c[23] = fixed2(e.pista.last);
    c[24] = fixed2(e.pista.range.min);
    c[25] = fixed2(e.pista.range.max);
    c[26] = fixed2(e.rsi.average);
    c[27] = fixed2(e.roc.average);
    c[28] = fixed2(e.macd.average);
    c[29] = fixed2(e.pista.average);
    c[30] = fixed2(e.highestClose);  // " valmin" holds the highest close, " valmax" the lowest
    c[31] = fixed2(e.lowestClose);
    c[32] = fixed2(e.close);
    // The five secondary marks land in cells 33–37, in kMarkOscillators order.
    for (std::size_t i = 0; i < e.secondary.size(); ++i) c[33 + i] = markText(e.secondary[i]);
    c[38] = markText(e.primary);
    c[39] = fixed2(e.stocastico.last);
    c[40] = fixed2(e.stocastico.average);
    return c;
}

}  // namespace kalviren::desk
