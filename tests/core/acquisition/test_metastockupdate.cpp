// The update from a MetaStock base: matching and creation, full and recent imports with the split
// check, the rules for existing rows, the walk over a tree, an entry that fails, and a second run.

#include "acquisition/metastockupdate.h"
#include "base/dates.h"
#include "core/acquisition/metastockwriter.h"
#include "store/schema.h"
#include "store/securities.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kalviren;
using namespace kalviren::acquisition;
using kalviren::test::MsBar;
using kalviren::test::MsEntry;
using kalviren::test::TempFolder;

namespace {

// Drives ImportMetaStockFolder on single folders and UpdateFromMetaStock on whole trees, with
// price folders written by the test writer under a temporary folder and an in-memory data database
// made anew for every test. The fixture's AppState owns that database, so UpdateFromMetaStock,
// which takes the state, and ImportMetaStockFolder, which takes db(), write to the same tables.
// The read helpers query Titoli and Valori directly with SQL, so each test checks stored rows and
// not only the summaries the imports return.
class MetaStockUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ':memory:' gives each test an empty database that goes away with the fixture, so nothing
        // carries over between tests.
        state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        // The schema must exist before any import or helper query; a failed ASSERT here skips the
        // test body.
        ASSERT_TRUE(store::createDataSchema(db()).ok());
    }

    store::Database& db() { return *state.dataDb; }

    // Returns the first column of the first row; an empty result fails the expectation.
    std::int64_t count(const std::string& sql) {
        store::Statement st(db(), sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    // Returns 0 when no security has this Ticker1, which the tests read as "not created".
    std::int32_t rnOf(const QString& ticker1) {
        store::Statement st(db(), "SELECT RN FROM Titoli WHERE Ticker1 = ?1");
        st.bind(1, ticker1);
        return st.step() ? st.getInt(0) : 0;
    }

    struct Row {
        float open, close, volume, change;
    };
    // Looks up one Valori row by security RN and day serial; nullopt when that day has no row.
    std::optional<Row> row(std::int32_t rn, std::int64_t day) {
        store::Statement st(db(), "SELECT Apertura, Chiusura, Volume, Differenza FROM Valori WHERE RNTitolo = ?1 AND Data = ?2");
        st.bindAll(rn, day);
        if (!st.step()) return std::nullopt;
        return Row{st.getFloat(0), st.getFloat(1), st.getFloat(2), st.getFloat(3)};
    }

    // Every row of Titoli and Valori as text, to compare two states of the archive.
    QString snapshot() {
        QString out;
        // Both queries are ordered, so two snapshots of the same data compare equal whatever order
        // the rows were written in.
        for (const char* sql : {"SELECT RN, Nome, Paniere, Tipo, Ticker1, Aux1 FROM Titoli ORDER BY RN",
                                "SELECT * FROM Valori ORDER BY RNTitolo, Data"}) {
            store::Statement st(db(), sql);
            while (st.step()) {
                for (int c = 0; c < st.columnCount(); ++c) out += st.getText(c) + '|';
                out += '\n';
            }
        }
        return out;
    }

    // Turns a bar's MBF date into the day serial stored in Valori.Data; the optional is
    // dereferenced, so the bar must carry a valid date.
    static std::int64_t dayOf(const MsBar& b) { return base::toDaySerial(*mbfDateToDate(b.date)); }

    TempFolder tmp;
    app::AppState state;
};

// Creation of unknown securities switched on, every other option at its default.
FolderImportOptions createAll() {
    FolderImportOptions o;
    o.create = true;
    return o;
}

}  // namespace

TEST_F(MetaStockUpdateTest, MatchesTickersWithoutRegardToCaseAndCreatesTheOthers) {
    // The stored ticker is lower case while the file's is ENEL.MI, so matching it shows the
    // comparison ignores case.
    auto existing = store::CreateSecurity(db(), {"Enel", "TITOLO", "S&P/MIB", 1, "enel.mi", {}});
    ASSERT_TRUE(existing.ok());
    const QString folder = tmp.path() + "Borsa";
    // ENI's name carries a \x02 byte that is expected back as a space, and WEEK is a weekly 'W'
    // entry whose security is created with no rows.
    test::writeMetaStockFolder(folder, {{1, "ENEL SPA", "ENEL.MI", 6, 'D', test::dailyBars(5)},
                                        {2, QString::fromLatin1("Eni\x02SpA"), "ENI.MI", 5, 'D', test::dailyBars(3)},
                                        {3, "Weekly", "WEEK", 7, 'W', test::dailyBars(3)}});

    // Creation off: only the security found is written; the others are passed over silently.
    FolderImportOptions off;
    auto r = ImportMetaStockFolder(db(), folder, off);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 1);
    // Five rows: the five daily bars of the matched ENEL entry.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 5);
    EXPECT_EQ(r->securitiesUpdated, 1);
    EXPECT_EQ(r->firstImportedRN, *existing);
    EXPECT_TRUE(r->skipped.empty());

    // Creation on: a new security with the archive's defaults, its group the folder's name.
    auto c = ImportMetaStockFolder(db(), folder, createAll());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->securitiesCreated, 2);  // the weekly one too, with no rows
    const std::int32_t eni = rnOf("ENI.MI");
    ASSERT_NE(eni, 0);
    store::Statement st(db(), "SELECT Nome, Tipo, Paniere, Aux1, GGBaseADX, GGMediaADX, TSSecSogliaPercADX "
                              "FROM Titoli WHERE RN = ?1");
    st.bind(1, eni);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), "Eni SpA");
    EXPECT_EQ(st.getText(1), "TITOLO");
    // With the default level count, Paniere takes the folder's own name, Borsa.
    EXPECT_EQ(st.getText(2), "Borsa");
    EXPECT_EQ(st.getText(3), "Analisi Candlestick 6 Mesi");
    EXPECT_EQ(st.getInt(4), 14);
    EXPECT_EQ(st.getInt(5), 14);
    EXPECT_EQ(st.getInt(6), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(eni)), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(rnOf("WEEK"))), 0);
    // Five fields: the open is the close.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(eni) +
                    " AND Apertura <> Chiusura"),
              0);
}

TEST_F(MetaStockUpdateTest, OtherTickerFieldsAndGroupLevels) {
    const QString folder = tmp.path() + "Borsa/Mib";
    test::writeMetaStockFolder(folder, {{7, "Fiat", "F", 7, 'D', test::dailyBars(2)}});
    FolderImportOptions o = createAll();
    // tickerField 3 puts the symbol into Ticker3 and leaves Ticker1 blank.
    o.tickerField = 3;
    // levelCount 2 joins the last two folder names, Borsa and Mib, with a space into Paniere.
    o.levelCount = 2;
    ASSERT_TRUE(ImportMetaStockFolder(db(), folder, o).ok());
    store::Statement st(db(), "SELECT Paniere, Ticker1, Ticker3 FROM Titoli");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), "Borsa Mib");
    // Ticker1 is compared trimmed, so a blank-filled value also passes.
    EXPECT_EQ(st.getText(1).trimmed(), "");
    EXPECT_EQ(st.getText(2), "F");
    // Matched on Ticker3 the second time, whatever the case: no second security.
    test::writeMetaStockFolder(folder, {{7, "Fiat", "f", 7, 'D', test::dailyBars(2)}});
    ASSERT_TRUE(ImportMetaStockFolder(db(), folder, o).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 1);
}

TEST_F(MetaStockUpdateTest, ExistingRowsKeepVolumeAndFirstChange) {
    const QString folder = tmp.path() + "ms";
    std::vector<MsBar> bars = test::dailyBars(3, 10.0f, 1.0f);  // closes 10, 11, 12
    auto rn = store::CreateSecurity(db(), {"X", "TITOLO", "G", 1, "X", {}});
    ASSERT_TRUE(rn.ok());
    // Two rows already stored on the days of bars 1 and 2, with close 9, volumes 777 and 888, and
    // change 4.5.
    store::Statement pre(db(), "INSERT INTO Valori (RNTitolo, Data, Chiusura, Volume, Differenza) VALUES "
                               "(?1, ?2, 9, 777, 4.5), (?1, ?3, 9, 888, 4.5)");
    pre.bindAll(*rn, dayOf(bars[0]), dayOf(bars[1])).execute();
    // A zero volume in the file for those two days shows whether the stored volumes survive.
    bars[0].volume = 0;
    bars[1].volume = 0;
    test::writeMetaStockFolder(folder, {{1, "X", "X", 7, 'D', bars}});
    // Default options: creation off, full import; the security is found by its Ticker1 X.
    ASSERT_TRUE(ImportMetaStockFolder(db(), folder, {}).ok());

    const auto first = row(*rn, dayOf(bars[0]));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->close, 10.0f);
    EXPECT_EQ(first->volume, 777.0f);  // volume 0 in the file: kept
    EXPECT_EQ(first->change, 4.5f);    // bar 1 has no reference: the stored change stays
    const auto second = row(*rn, dayOf(bars[1]));
    EXPECT_EQ(second->volume, 888.0f);
    EXPECT_NEAR(second->change, 10.0f, 1e-4);  // 11 / 10 x 100 - 100
    const auto third = row(*rn, dayOf(bars[2]));
    EXPECT_NEAR(third->change, 100.0 / 11.0, 1e-4);  // 12 / 11 x 100 - 100, a new row

    // A new row for bar 1 gets change 0, and a file volume of 0 is written as 0.
    const QString other = tmp.path() + "ms2";
    // A new security Y, whose first bar has no earlier close and a zero volume.
    std::vector<MsBar> fresh = test::dailyBars(2);
    fresh[0].volume = 0;
    test::writeMetaStockFolder(other, {{1, "Y", "Y", 6, 'D', fresh}});
    ASSERT_TRUE(ImportMetaStockFolder(db(), other, createAll()).ok());
    const auto y1 = row(rnOf("Y"), dayOf(fresh[0]));
    ASSERT_TRUE(y1);
    EXPECT_EQ(y1->change, 0.0f);
    EXPECT_EQ(y1->volume, 0.0f);
}

TEST_F(MetaStockUpdateTest, RecentModeAndTheSplitCheck) {
    const QString folder = tmp.path() + "ms";
    // A full import of 100 bars first, so recent mode has an archive to compare with.
    const std::vector<MsBar> original = test::dailyBars(100);
    test::writeMetaStockFolder(folder, {{1, "X", "X", 7, 'D', original}});
    ASSERT_TRUE(ImportMetaStockFolder(db(), folder, createAll()).ok());
    const std::int32_t rn = rnOf("X");

    FolderImportOptions recent = createAll();
    recent.recentOnly = true;
    // With recentDays 5, an agreeing oldest close writes the last 6 bars.
    recent.recentDays = 5;

    struct Case {
        const char* name;
        float oldestClose;         // the file's first close after the change
        std::int64_t rowsWritten;  // N + 1 when the oldest close agrees, all bars when not
    };
    const Case cases[] = {
        {"same oldest close: bars 95 to 100", original[0].close, 6},
        {"oldest close re-adjusted (a split): the whole history", original[0].close / 2.0f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MsBar> changed = original;
        for (MsBar& b : changed) b.open += 100.0f;  // every bar of the file now differs from the archive
        // Only the file's first close decides the case: equal to the archive keeps the recent
        // window, while half of it makes the check see a re-adjusted history.
        changed[0].close = c.oldestClose;
        test::writeMetaStockFolder(folder, {{1, "X", "X", 7, 'D', changed}});
        auto r = ImportMetaStockFolder(db(), folder, recent);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->rowsWritten, c.rowsWritten);
        const std::int64_t rewritten = count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(rn) +
                                             " AND Apertura > 100");
        EXPECT_EQ(rewritten, c.rowsWritten);
        // changed[94] is bar 95, the first of the six recent bars, so both cases rewrite it.
        EXPECT_EQ(row(rn, dayOf(changed[94]))->open, changed[94].open);  // bar 95 written in both
        if (c.rowsWritten == 6) {
            // Bar 94 lies just before the window, so in recent mode it keeps its original open.
            EXPECT_EQ(row(rn, dayOf(changed[93]))->open, original[93].open);  // bar 94 untouched
        }
        // Back to the original history for the next case.
        test::writeMetaStockFolder(folder, {{1, "X", "X", 7, 'D', original}});
        // A full import of the original restores every open before the next case.
        ASSERT_TRUE(ImportMetaStockFolder(db(), folder, createAll()).ok());
    }

    // The check compares 32-bit floats: a close stored in double precision by another writer
    // (10.1, not the float nearest it) still agrees with the file's 10.1f.
    std::vector<MsBar> tenOne = test::dailyBars(20);
    tenOne[0].close = 10.1f;
    test::writeMetaStockFolder(folder, {{1, "X", "X", 7, 'D', tenOne}});
    ASSERT_TRUE(ImportMetaStockFolder(db(), folder, createAll()).ok());
    // Stores the close as the SQL double 10.1, which differs from the float 10.1f held in the
    // file.
    store::Statement asDouble(db(), "UPDATE Valori SET Chiusura = 10.1 WHERE RNTitolo = ?1 AND Data = ?2");
    asDouble.bindAll(rn, dayOf(tenOne[0])).execute();
    auto sameAsFloat = ImportMetaStockFolder(db(), folder, recent);
    ASSERT_TRUE(sameAsFloat.ok());
    // Still 6 rows: the stored 10.1 and the file's 10.1f agree as floats, so no split is seen.
    EXPECT_EQ(sameAsFloat->rowsWritten, 6);

    // The first update of a security in recent mode writes every bar.
    test::writeMetaStockFolder(folder, {{2, "New", "NEW", 7, 'D', test::dailyBars(40)}});
    auto first = ImportMetaStockFolder(db(), folder, recent);
    ASSERT_TRUE(first.ok());
    // There are no stored rows to compare with, so all 40 bars are written despite recentDays 5.
    EXPECT_EQ(first->rowsWritten, 40);
}

TEST_F(MetaStockUpdateTest, FolderTreeInPreOrderWithGroupsAndProgress) {
    // root (one security), root/Borsa, root/Borsa/Mib, root/Fondi: T = 3, four folders imported.
    const QString root = tmp.path() + "base";
    test::writeMetaStockFolder(root, {{1, "Root", "R", 7, 'D', test::dailyBars(2)}});
    // MASTER files named Master and mAsTeR are still found: the file name is matched without
    // regard to case.
    test::writeMetaStockFolder(root + "/Borsa", {{1, "Borsa", "B", 6, 'D', test::dailyBars(2)}}, "Master");
    test::writeMetaStockFolder(root + "/Borsa/Mib", {{4, "Mib", "M", 5, 'D', test::dailyBars(2)}}, "mAsTeR");
    QDir().mkpath(root + "/Fondi");  // no Master: nothing, silently

    QStringList folders;
    double progress = 0;
    ImportCallbacks cb;
    // Keeps only the per-folder status lines, which carry the folder path; other status messages
    // are ignored.
    cb.status = [&](const QString& t) {
        if (t.startsWith("Aggiornamento con la Base Dati Metastock in corso,  Directory:  ")) folders << t;
    };
    cb.progressStep = [&](double s) { progress += s; };
    bool hookRan = false;
    // The hook runs inside the update: it sees the batch-job flag still set and a summary with the
    // three created securities.
    UpdateOptions o{root, createAll(), [&](const ImportSummary& s) {
                        hookRan = true;
                        EXPECT_TRUE(state.batchJobRunning);
                        EXPECT_EQ(s.securitiesCreated, 3);
                    }};
    auto r = UpdateFromMetaStock(state, o, cb);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(hookRan);
    EXPECT_FALSE(state.batchJobRunning);
    EXPECT_EQ(r->folders, 4);
    // 6 rows: three securities with two bars each.
    EXPECT_EQ(r->rowsWritten, 6);
    EXPECT_NEAR(progress, 1.0 + 96.0, 1e-9);  // one step for the counting pass, 96 / 4 per folder
    ASSERT_EQ(folders.size(), 4);
    // The root's trailing separator may be either slash, depending on how the path is built.
    EXPECT_TRUE(folders[0].contains("base/  ...") || folders[0].contains("base\\  ..."));
    EXPECT_TRUE(folders[1].contains("Borsa/  ..."));
    EXPECT_TRUE(folders[2].contains("Borsa/Mib/  ..."));
    EXPECT_TRUE(folders[3].contains("Fondi/  ..."));

    store::Statement st(db(), "SELECT Ticker1, Paniere FROM Titoli ORDER BY RN");
    // With one group level, each security's Paniere is its own folder's name; the root's is base.
    const char* expected[][2] = {{"R", "base"}, {"B", "Borsa"}, {"M", "Mib"}};
    for (const auto& e : expected) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.getText(0), e[0]);
        EXPECT_EQ(st.getText(1), e[1]);
    }

    // A second run of the same import changes nothing.
    const QString before = snapshot();
    // The hook is dropped so that its expectation of three created securities does not fail on the
    // rerun.
    o.afterImport = nullptr;
    auto again = UpdateFromMetaStock(state, o, {});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->securitiesCreated, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MetaStockUpdateTest, RefusesWhileAnotherBatchJobRunsAndWithoutARoot) {
    state.batchJobRunning = true;
    auto busy = UpdateFromMetaStock(state, {tmp.path(), {}, {}});
    ASSERT_FALSE(busy.ok());
    EXPECT_TRUE(state.batchJobRunning);  // the other job's flag is left alone
    state.batchJobRunning = false;
    // An empty root and a folder that does not exist are both refused, and neither leaves the flag
    // set.
    EXPECT_FALSE(UpdateFromMetaStock(state, {"", {}, {}}).ok());
    EXPECT_FALSE(UpdateFromMetaStock(state, {tmp.path() + "manca", {}, {}}).ok());
    EXPECT_FALSE(state.batchJobRunning);
}

TEST_F(MetaStockUpdateTest, DamagedEntriesAreReportedAndTheRestOfTheFolderImported) {
    // More damaged trees, through the whole update, in test_metastockdamage.cpp.
    const QString folder = tmp.path() + "ms";
    test::writeMetaStockFolder(folder, {{1, "Cut", "CUT", 7, 'D', test::dailyBars(10)},
                                        {3, "Missing", "MISS", 7, 'D', test::dailyBars(3)},
                                        {4, "Good", "GOOD", 7, 'D', test::dailyBars(4)},
                                        {5, "", "", 7, 'D', test::dailyBars(4)}});
    // F1.dat cut inside record 6; F3.dat gone.
    const QByteArray f1 = test::readAll(folder + "/F1.DAT");
    // 171 bytes are six whole 28-byte blocks plus three. Five whole bars survive and record 6 is
    // the cut one, so one block comes before the bars.
    test::writeAll(folder + "/F1.DAT", f1.left(28 * 6 + 3));
    QFile::remove(folder + "/F3.DAT");

    auto r = ImportMetaStockFolder(db(), folder, createAll());
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The cut file: its five whole bars.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(rnOf("CUT"))), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori WHERE RNTitolo = " + std::to_string(rnOf("GOOD"))), 4);
    EXPECT_NE(rnOf("MISS"), 0);  // a missing price file imports nothing, silently
    // 9 = five bars of CUT plus four of GOOD; MISS and the blank entry add none.
    EXPECT_EQ(r->rowsWritten, 9);
    // CUT, MISS and GOOD; the entry with no name and no symbol is not created.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 3);
    EXPECT_FALSE(r->complete());

    // Two skips: the cut file first and the blank symbol second. The missing F3.DAT is not among
    // them.
    ASSERT_EQ(r->skipped.size(), 2u);
    EXPECT_NE(r->skipped[0].where.find("F1.DAT, record 6"), std::string::npos) << r->skipped[0].where;
    EXPECT_NE(r->skipped[0].reason.find("troncato"), std::string::npos);
    EXPECT_NE(r->skipped[1].reason.find("simbolo"), std::string::npos);
}

TEST_F(MetaStockUpdateTest, SelectionImportsEveryEntryOfAChosenName) {
    const QString folder = tmp.path() + "ms";
    test::writeMetaStockFolder(folder, {{1, "Doppio", "D1", 7, 'D', test::dailyBars(2)},
                                        {2, "Altro", "A", 7, 'D', test::dailyBars(2)},
                                        {3, "Doppio", "D2", 7, 'D', test::dailyBars(2)}});
    ImportCallbacks cb;
    int offered = 0;
    // The callback receives every MASTER entry and answers with names padded to 16 characters.
    cb.select = [&](const std::vector<MasterEntry>& entries) -> std::optional<QStringList> {
        offered = static_cast<int>(entries.size());
        return QStringList{QString("Doppio").leftJustified(16)};
    };
    auto r = ImportMetaStockFolder(db(), folder, createAll(), cb);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(offered, 3);
    // Both Doppio entries are imported, because a chosen name selects every entry carrying it;
    // Altro is left out.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 2);
    EXPECT_EQ(rnOf("A"), 0);
    // D1 is the first selected entry in MASTER order.
    EXPECT_EQ(r->firstImportedRN, rnOf("D1"));

    // A nullopt answer imports nothing: no entry is counted and no security is added.
    cb.select = [](const std::vector<MasterEntry>&) -> std::optional<QStringList> { return std::nullopt; };
    auto none = ImportMetaStockFolder(db(), folder, createAll(), cb);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->entries, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 2);
}

TEST(MetaStockOptions, FolderOptionsFromTheSettings) {
    app::MetaStockOptions s;
    // flagImportAll 0 selects recent mode, with the day count read from numPeriodiAgg after
    // trimming.
    s.flagImportAll = 0;
    s.numPeriodiAgg = " 20 ";
    s.flagCreaNuovi = 1;
    FolderImportOptions o = folderOptionsFrom(s);
    EXPECT_TRUE(o.recentOnly);
    EXPECT_EQ(o.recentDays, 20);
    EXPECT_TRUE(o.create);
    // flagImportAll -1 selects a full import, and a day count that is not a number gives 0.
    s.flagImportAll = -1;
    s.numPeriodiAgg = "venti";
    o = folderOptionsFrom(s);
    EXPECT_FALSE(o.recentOnly);
    EXPECT_EQ(o.recentDays, 0);
}
