/*
 * Reads and writes the one-row system tables TradingSystems and Preferenze, and the ToolTip rows
 * keyed by command code. readSystemSettings fills one SystemSettings from the first row of each of
 * the two tables, reading TradingSystems first. The writers each update only their own group of
 * columns, so writing the intro flags leaves the MetaStock options and the update options as they
 * are. Each call runs inside guarded, which turns a failure into an Error.
 */
#include "store/systemtables.h"

namespace kalviren::store {

namespace {

// Reads the column as an int and narrows it to the 16-bit width of the flag fields.
std::int16_t i16(const Statement& st, int col) { return static_cast<std::int16_t>(st.getInt(col)); }

}  // namespace

int UpdateSettings::sell1Value() const {
    bool ok = false;
    // Blanks around the text are ignored, so " 12 " gives 12, while "1.5", "abc" or an empty Sell1
    // give 0.
    const int v = sell1.trimmed().toInt(&ok);
    return ok ? v : 0;
}

Result<SystemSettings> readSystemSettings(Database& db) {
    return guarded("lettura delle impostazioni", [&]() -> Result<SystemSettings> {
        SystemSettings s;
        Statement ts(db,
                     "SELECT MinutiIntAgg, Importa, CreaTitoli, TestAllarmi, CancellaTXT, \"Default\", "
                     "DwnldYahooM30, DwnldYahooMid, DwnldYahooMNM, DwnldYahooMib, DwnldYahooDAX, DwnldYahooCAC, "
                     "DwnldYahooFTS, DwnldYahooNAS, DwnldYahooDJI, ListaPagineT, ListaPagineF, Buy1, Sell1 "
                     "FROM TradingSystems LIMIT 1");
        // Only the first row is read, and a table with no rows stops the read with an Error naming
        // that table.
        if (!ts.step()) return makeError("La tabella TradingSystems del Data Base di Sistema è vuota.", "TradingSystems");
        UpdateSettings& u = s.update;
        u.minutiIntAgg = i16(ts, 0);
        u.importa = i16(ts, 1);
        u.creaTitoli = i16(ts, 2);
        u.testAllarmi = i16(ts, 3);
        u.cancellaTXT = i16(ts, 4);
        s.userPassword = ts.getText(5);
        // Columns 6 to 14 are the nine DwnldYahoo flags in the order of the SELECT, which is the
        // order of dwnldYahoo.
        for (int i = 0; i < 9; ++i) u.dwnldYahoo[static_cast<std::size_t>(i)] = i16(ts, 6 + i);
        u.listaPagineT = ts.getText(15);
        u.listaPagineF = ts.getText(16);
        u.buy1 = ts.getText(17);
        u.sell1 = ts.getText(18);

        Statement pr(db,
                     "SELECT FlagIntro, FlagLivello1, FlagLivello2, FlagLivello3, DirMs, FlagWindowMS, "
                     "FlagImportAll, NumPeriodiAgg, FlagVerSplit, FlagCreaNuovi FROM Preferenze LIMIT 1");
        if (!pr.step()) return makeError("La tabella Preferenze del Data Base di Sistema è vuota.", "Preferenze");
        // Preferenze is read only after TradingSystems has a row, so either empty table returns an
        // Error and no partial settings.
        s.intro = {i16(pr, 0), i16(pr, 1), i16(pr, 2), i16(pr, 3)};
        MetaStockOptions& m = s.metaStock;
        m.dirMs = pr.getText(4);
        m.flagWindowMS = i16(pr, 5);
        m.flagImportAll = i16(pr, 6);
        m.numPeriodiAgg = pr.getText(7);
        m.flagVerSplit = i16(pr, 8);
        m.flagCreaNuovi = i16(pr, 9);
        return s;
    });
}

Result<void> writeUpdateSettings(Database& db, const UpdateSettings& u) {
    return guarded("TradingSystems", [&] {
        // There is no WHERE, so every row of TradingSystems takes these values, which is the one
        // row the table is read as holding.
        Statement st(db,
                     "UPDATE TradingSystems SET MinutiIntAgg=?1, Importa=?2, CreaTitoli=?3, TestAllarmi=?4, "
                     "CancellaTXT=?5, DwnldYahooM30=?6, DwnldYahooMid=?7, DwnldYahooMNM=?8, DwnldYahooMib=?9, "
                     "DwnldYahooDAX=?10, DwnldYahooCAC=?11, DwnldYahooFTS=?12, DwnldYahooNAS=?13, "
                     "DwnldYahooDJI=?14, ListaPagineT=?15, ListaPagineF=?16, Buy1=?17, Sell1=?18");
        st.bindAll(int{u.minutiIntAgg}, int{u.importa}, int{u.creaTitoli}, int{u.testAllarmi}, int{u.cancellaTXT});
        // The nine flags take placeholders 6 to 14, between the five counters bound above and the
        // four texts bound below.
        for (int i = 0; i < 9; ++i) st.bind(6 + i, int{u.dwnldYahoo[static_cast<std::size_t>(i)]});
        st.bind(15, u.listaPagineT).bind(16, u.listaPagineF).bind(17, u.buy1).bind(18, u.sell1);
        st.execute();
    });
}

Result<void> writeIntroFlags(Database& db, const IntroFlags& f) {
    return guarded("Preferenze", [&] {
        // Only the four help flags are set, so the MetaStock columns of the same Preferenze row
        // keep their values.
        Statement st(db, "UPDATE Preferenze SET FlagIntro=?1, FlagLivello1=?2, FlagLivello2=?3, FlagLivello3=?4");
        st.bindAll(int{f.flagIntro}, int{f.flagLivello1}, int{f.flagLivello2}, int{f.flagLivello3}).execute();
    });
}

Result<void> writeMetaStockOptions(Database& db, const MetaStockOptions& o) {
    return guarded("Preferenze", [&] {
        Statement st(db, "UPDATE Preferenze SET DirMs=?1, FlagWindowMS=?2, FlagImportAll=?3, NumPeriodiAgg=?4, "
                         "FlagVerSplit=?5, FlagCreaNuovi=?6");
        st.bindAll(o.dirMs, int{o.flagWindowMS}, int{o.flagImportAll}, o.numPeriodiAgg, int{o.flagVerSplit},
                   int{o.flagCreaNuovi})
            .execute();
    });
}

Result<void> writeUserPassword(Database& db, const QString& storedForm) {
    return guarded("TradingSystems", [&] {
        // Default has to be quoted because DEFAULT is an SQL keyword. The text is stored exactly
        // as it is passed in.
        Statement st(db, "UPDATE TradingSystems SET \"Default\"=?1");
        st.bind(1, storedForm).execute();
    });
}

Result<std::optional<CommandTipRow>> readCommandTip(Database& db, const QString& code) {
    return guarded("ToolTip", [&]() -> std::optional<CommandTipRow> {
        Statement st(db, "SELECT Flag, Descrizione, Messaggio FROM ToolTip WHERE IDComando = ?1");
        st.bind(1, code);
        // If a code has no row, the result is nullopt, not an Error.
        if (!st.step()) return std::nullopt;
        return CommandTipRow{st.getBool(0), st.getText(1), st.getText(2)};
    });
}

Result<void> writeCommandTipFlag(Database& db, const QString& code, bool show) {
    return guarded("ToolTip", [&] {
        // Nothing here counts the changed rows, so a code with no ToolTip row changes nothing and
        // still succeeds.
        Statement st(db, "UPDATE ToolTip SET Flag = ?1 WHERE IDComando = ?2");
        st.bind(1, show).bind(2, code).execute();
    });
}

Result<void> showAllCommandTips(Database& db) {
    return guarded("ToolTip", [&] { db.exec("UPDATE ToolTip SET Flag=-1"); });
}

}  // namespace kalviren::store
