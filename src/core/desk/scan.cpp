/*
 * Computes the rows of the scan grid. runScan lists every security with a value on the date in one
 * joined query. It then reads each security's bars over a window that scanWindowStart places and
 * scanWarmUp sizes, and fills the row's six cells through scanCells. The value buffer, bars,
 * series, workspace and reader are created once and reused for every row. Computed conditions are
 * applied only after every row has its cells, so a stopped scan returns its rows unfiltered.
 */
#include "desk/scan.h"

#include "analysis/indicators.h"
#include "base/dates.h"
#include "store/values.h"

#include <algorithm>

namespace kalviren::desk {

using store::Database;
using store::Statement;

// Example: an RSI period of 40, with the other periods below it, gives 40; periods all at or below
// 26 give 26.
int scanWarmUp(const store::SecurityParameters& p) {
    return std::max({26, int{p.GGBaseRSI}, int{p.GGBaseROC}, int{p.GGPistaC}, int{p.GGBaseStocastico},
                     int{p.GGBaseVolatilita}, int{p.GGBaseADX}});
}

QDate scanWindowStart(QDate date, int warmUp, int indicator) {
    // Integer division: W = 40 gives 8 + 2 = 10 weeks, 70 days back, and the cyclic track takes 8
    // + 30 = 38 weeks.
    const int weeks = warmUp / 5 + (indicator == kScanPistaCiclica ? 30 : 2);
    return date.addDays(-7 * weeks);
}

namespace {

// Percent change, e.g. 110 against 100 gives 10; a zero on either side gives 0 instead of dividing
// by zero.
double change(float now, float before) { return now != 0 && before != 0 ? 100.0 * (now / double(before) - 1) : 0; }

}  // namespace

ComputedCells scanCells(const analysis::BarColumns& bars, const analysis::AnalysisParams& p, int indicator,
                        analysis::Workspace& ws) {
    ComputedCells cells{};
    const std::size_t k = bars.size();
    // With no bars, all six cells stay 0.
    if (k == 0) return cells;
    const std::span<const float> c = bars.chiusura;
    const std::span<const float> v = bars.volume;
    cells[0] = c[k - 1];
    cells[1] = k >= 2 ? change(c[k - 1], c[k - 2]) : 0;
    // c[k - 6] is five bars before the last, so this cell needs at least six bars.
    cells[2] = k >= 6 ? change(c[k - 1], c[k - 6]) : 0;
    cells[3] = v[k - 1];
    cells[4] = k >= 2 ? change(v[k - 1], v[k - 2]) : 0;

    const analysis::Workspace::Frame frame(ws);
    std::span<float> out = ws.take<float>(k);
    switch (indicator) {
    case 0:
        analysis::rsi(c, p.GGBaseRSI, out, ws);
        // Zeroes the first GGBaseRSI values, clamped to 0..k, so a warming-up RSI reads 0; e.g. a
        // period of 14 over 10 bars zeroes all ten.
        std::fill_n(out.begin(), std::min<std::size_t>(k, static_cast<std::size_t>(std::max(0, int{p.GGBaseRSI}))), 0.0f);
        break;
    case 1: analysis::roc(c, p.GGBaseROC, out); break;
    case 2: analysis::macd(c, out, ws); break;
    case 3: analysis::pistaCiclica(c, p.GGPistaC, out); break;
    case 4: analysis::stocastico(c, p.GGBaseStocastico, out, ws); break;
    case 5: analysis::obv(c, v, out); break;
    case 6: analysis::volatilita(bars.differenza, p.GGBaseVolatilita, out, ws); break;
    case 7: analysis::adx(bars.massimo, bars.minimo, c, p.GGBaseADX, out, ws); break;
    // An indicator outside 0..7 leaves the Indicatore cell at 0.
    default: std::fill(out.begin(), out.end(), 0.0f); break;
    }
    cells[5] = out[k - 1];
    return cells;
}

Result<ScanResult> runScan(Database& db, QDate date, int indicator, const std::vector<ScanCondition>& conditions,
                           bool applyFilters, const ScanProgress& progress) {
    ScanResult result;
    const std::int64_t day = base::toDaySerial(date);
    auto listed = store::guarded("Valori", [&] {
        // Parameter ?1 is the day, so the identity values are numbered from ?2 on.
        const SqlClause clause = applyFilters ? identityClause(conditions, 2) : SqlClause{};
        // The periods come with the row: one query for every security instead of a record read each.
        Statement st(db, "SELECT Titoli.Tipo, Titoli.Paniere, Titoli.Nome, Titoli.RN, Titoli.GGBaseRSI, Titoli.GGBaseROC, "
                         "Titoli.GGPistaC, Titoli.GGBaseStocastico, Titoli.GGBaseVolatilita, Titoli.GGBaseADX "
                         "FROM Titoli INNER JOIN Valori ON Titoli.RN = Valori.RNTitolo WHERE Valori.Data=?1" +
                             clause.sql + " ORDER BY Titoli.Tipo, Titoli.Paniere, Titoli.Nome, Titoli.RN");
        st.bind(1, day);
        for (std::size_t i = 0; i < clause.parameters.size(); ++i)
            st.bind(static_cast<int>(i) + 2, clause.parameters[i].toString());
        while (st.step()) {
            ScanRow row;
            row.tipo = st.getText(0).trimmed();
            row.paniere = st.getText(1).trimmed();
            row.nome = st.getText(2).trimmed();
            row.securityRN = static_cast<std::int32_t>(st.getInt64(3));
            row.periods.GGBaseRSI = static_cast<std::int16_t>(st.getInt(4));
            row.periods.GGBaseROC = static_cast<std::int16_t>(st.getInt(5));
            row.periods.GGPistaC = static_cast<std::int16_t>(st.getInt(6));
            row.periods.GGBaseStocastico = static_cast<std::int16_t>(st.getInt(7));
            row.periods.GGBaseVolatilita = static_cast<std::int16_t>(st.getInt(8));
            row.periods.GGBaseADX = static_cast<std::int16_t>(st.getInt(9));
            row.day = day;
            result.rows.push_back(std::move(row));
        }
        Statement count(db, "SELECT COUNT(*) FROM Titoli");
        // Counts every security in Titoli, not only those listed on the date.
        result.securities = count.step() ? count.getInt64(0) : 0;
    });
    if (!listed) return listed.error();

    std::vector<store::ValueRow> values;
    std::vector<analysis::Bar> bars;
    analysis::BarSeries series;
    analysis::Workspace ws;
    store::ValueRangeReader reader(db);
    std::size_t done = 0;
    for (ScanRow& row : result.rows) {
        analysis::AnalysisParams p;
        // Copies the row's periods into the SecurityParameters part of the parameters; the other
        // analysis parameters keep their defaults.
        static_cast<store::SecurityParameters&>(p) = row.periods;
        const QDate from = scanWindowStart(date, scanWarmUp(p), indicator);
        // A read failure ends the whole scan with that error and discards the rows computed so
        // far.
        if (auto read = reader.read(row.securityRN, {base::toDaySerial(from), day}, values); !read)
            return read.error();
        bars.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const store::ValueRow& v = values[i];
            bars[i] = {static_cast<std::int32_t>(v.data), v.apertura, v.massimo, v.minimo, v.chiusura, v.volume, v.differenza};
        }
        series.assign(bars);
        row.cells = scanCells(series, p, indicator, ws);
        // The reader's statement is reset after each read, so nothing is held open while the caller
        // yields.
        if (progress && !progress(++done, result.rows.size())) {
            result.stopped = true;
            return result;
        }
    }
    if (applyFilters) {
        // Drops each row that fails any computed condition; identity conditions were already
        // applied by the query.
        std::erase_if(result.rows, [&](const ScanRow& r) { return !passesComputed(conditions, r.cells); });
    }
    return result;
}

}  // namespace kalviren::desk
