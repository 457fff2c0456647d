// Damaged MetaStock trees and a damaged archive, run through the whole update: for each, whether
// the update is complete (kalviren-cli import-metastock exits 0 only then), the report lines that
// the update window and kalviren-cli show, and that nothing outside the damage changed.
//
// Every case starts from the same archive, holding FERMO (in no folder of the tree) and ALTRO,
// and the same tree:
//   base/               no Master
//   base/Buona/         GOOD, five bars: always imported
//   base/Rotta/         ALTRO (new prices for its six days), DAN (ten bars), MISS (no price file)
// and then damages base/Rotta (or the archive) its own way.

#include "acquisition/metastockupdate.h"
#include "base/dates.h"
#include "core/acquisition/metastockwriter.h"
#include "store/schema.h"
#include "store/securities.h"
#include "support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace kalviren;
using namespace kalviren::acquisition;
using kalviren::test::MsBar;
using kalviren::test::MsEntry;
using kalviren::test::TempFolder;

namespace {

// Six daily bars for ALTRO before the update; kAltroAfter differs only in its second argument, so
// writing Rotta's ALTRO entry changes every one of ALTRO's rows while keeping their count at six,
// which the altroUpdated checks rely on.
const std::vector<MsBar> kAltroBefore = test::dailyBars(6, 50.0f, 1.0f);
const std::vector<MsBar> kAltroAfter = test::dailyBars(6, 150.0f, 1.0f);

// Entry numbers 1, 2 and 9 give the price files F1.DAT, F2.DAT and F9.DAT; the main loop deletes
// F9.DAT, so MISS is listed in the Master but has no prices.
std::vector<MsEntry> rottaEntries() {
    return {{1, "Altro", "ALTRO", 7, 'D', kAltroAfter},
            {2, "Danno", "DAN", 7, 'D', test::dailyBars(10, 30.0f)},
            {9, "Manca", "MISS", 7, 'D', test::dailyBars(3)}};
}

// mkfifo fails when the path already exists, so the file written for the entry is removed first; a
// failed ASSERT here only leaves this helper, and the case then goes on.
void makeFifo(const QString& path) {
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// The bytes of the price file of `e`, with record `record` (1-based) given the close `close`.
std::vector<MsBar> withCloses(std::vector<MsBar> bars, std::initializer_list<std::pair<int, float>> closes) {
    // Records are 1-based, so record 3 sets bars[2]; the index is not checked, and every record
    // passed must be at most bars.size().
    for (const auto& [record, close] : closes) bars[static_cast<std::size_t>(record - 1)].close = close;
    return bars;
}

// One damaged tree: damage runs on the freshly written Rotta folder, prepare (when set) runs after
// it on the archive, then the update's summary is compared with the expected fields.
struct Case {
    const char* name;
    std::function<void(const QString& rotta)> damage;
    // Run on the archive before the update (a read-only reopening, a page limit, a trigger).
    std::function<void(app::AppState& state, const std::string& dbPath)> prepare;
    // Compared with the summary's complete().
    bool complete;      // kalviren-cli exits 0
    // Also gives the expected imported count, which the loop takes as 3 minus this.
    int foldersFailed;  // "Cartelle non importate"
    // Each is looked for as a substring of the joined report lines.
    std::vector<const char*> said;  // parts of the report
    bool altroUpdated;  // Rotta's ALTRO entry was written (false: its folder was not imported)
    // Optional extra checks on the archive after the update.
    std::function<void(store::Database& db)> check;
};

class MetaStockDamageTest : public ::testing::Test {
protected:
    // Returns 0 when no security has that ticker, so EXPECT_EQ(rnOf(...), 0) asserts that a
    // security was never created.
    std::int32_t rnOf(store::Database& db, const char* ticker) {
        store::Statement st(db, "SELECT RN FROM Titoli WHERE Ticker1 = ?1");
        st.bind(1, ticker);
        return st.step() ? st.getInt(0) : 0;
    }
    // Renders every price row of a security as text, '|' between columns and one line per day in
    // date order, so comparing two results catches any changed date, price, volume or change; a
    // missing ticker binds RN 0.
    QString rows(store::Database& db, const char* ticker) {
        store::Statement st(db, "SELECT Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza FROM Valori "
                                "WHERE RNTitolo = ?1 ORDER BY Data");
        st.bind(1, rnOf(db, ticker));
        QString out;
        while (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c) out += st.getText(c) + '|';
            out += '\n';
        }
        return out;
    }
    // COUNT(*) always yields one row, so the result of step() is not checked.
    std::int64_t rowCount(store::Database& db, const char* ticker) {
        store::Statement st(db, "SELECT COUNT(*) FROM Valori WHERE RNTitolo = ?1");
        st.bind(1, rnOf(db, ticker));
        st.step();
        return st.getInt64(0);
    }
};

}  // namespace

// Each case is run on its own temporary archive and tree, built afresh by the loop below.
TEST_F(MetaStockDamageTest, DamagedTreesAreReportedAndNothingElseChanges) {
    const Case cases[] = {
        {"Master a FIFO: never opened, the folder reported", [](const QString& r) { makeFifo(r + "/MASTER"); }, {},
         false, 1, {"Rotta: la cartella non è stata importata", "MASTER non è un file regolare ma una FIFO (pipe con nome)"}, false,
         {}},
        {"Master a link to /dev/zero: never read",
         [](const QString& r) {
             // QFile::link does not replace an existing file, so the Master written for the
             // entries is removed first.
             QFile::remove(r + "/MASTER");
             ASSERT_TRUE(QFile::link("/dev/zero", r + "/MASTER"));
         },
         {}, false, 1, {"MASTER non è un file regolare ma un collegamento simbolico a un dispositivo"}, false, {}},
        {"Master shorter than its header",
         [](const QString& r) { test::writeAll(r + "/MASTER", "corto"); }, {}, false, 1,
         {"MASTER è danneggiato: manca l'intestazione di 53 byte"}, false, {}},
        {"Master cut after its first entry: that one imported, the cut reported",
         [](const QString& r) {
             // 116 bytes: with the 53-byte header named in the case above, this keeps one whole
             // 53-byte entry and ten bytes of the next, so ALTRO is still imported while the
             // report names record 2 against the three the header announces.
             test::writeAll(r + "/MASTER", test::masterBytes(rottaEntries()).left(53 * 2 + 10));
         },
         {}, false, 0, {"MASTER è troncato al record 2: l'intestazione ne annuncia 3"}, true,
         [this](store::Database& db) { EXPECT_EQ(rnOf(db, "DAN"), 0); }},
        {"a price file that is a FIFO: named, its security not created",
         [](const QString& r) { makeFifo(r + "/F2.DAT"); }, {}, false, 0,
         {"Voci saltate o lette in parte: 1", "F2.DAT non è un file regolare ma una FIFO (pipe con nome): non è stato letto"}, true,
         [this](store::Database& db) { EXPECT_EQ(rnOf(db, "DAN"), 0); }},
        {"a price file of 3 GB (sparse) announcing 40 records: those 40, at once",
         [](const QString& r) {
             // DAN gets 40 bars so its price file announces 40 records.
             std::vector<MsEntry> e = rottaEntries();
             e[1].bars = test::dailyBars(40);
             // Rewriting the folder brings back F9.DAT, so it is deleted again.
             test::writeMetaStockFolder(r, e);
             QFile::remove(r + "/F9.DAT");
             QFile f(r + "/F2.DAT");
             // 3 << 30 is 3221225472 bytes; resizing past the written records leaves a sparse
             // tail, and the expected 40 rows show that only the announced records are read.
             ASSERT_TRUE(f.resize(qint64{3} << 30));
         },
         {}, true, 0, {"Voci saltate o lette in parte: 0"}, true,
         [this](store::Database& db) { EXPECT_EQ(rowCount(db, "DAN"), 40); }},
        {"a price file cut inside record 4: three bars, the cut reported",
         [](const QString& r) { test::writeAll(r + "/F2.DAT", test::readAll(r + "/F2.DAT").left(28 * 4 + 5)); }, {},
         false, 0, {"F2.DAT è troncato al record 4"}, true,
         [this](store::Database& db) { EXPECT_EQ(rowCount(db, "DAN"), 3); }},
        {"closes 2.9e-39, 1.7e38 and -5: the three records refused, no change overflows",
         [](const QString& r) {
             std::vector<MsEntry> e = rottaEntries();
             // ldexp(1, -128) is 2^-128, about 2.938736e-39, below the 0.000001 floor; 1.7e38 is
             // above the 1e9 ceiling and -5 is negative, so records 3, 5 and 7 are refused.
             e[1].bars = withCloses(e[1].bars, {{3, std::ldexp(1.0f, -128)}, {5, 1.7e38f}, {7, -5.0f}});
             test::writeMetaStockFolder(r, e);
         },
         {}, false, 0,
         {"Voci saltate o lette in parte: 3", "F2.DAT, record 3: la chiusura 2.938736e-39 fuori dai limiti (ammessi 0 oppure da 0.000001 a 1000000000): record scartato",
          "F2.DAT, record 5: la chiusura 1.7e+38", "F2.DAT, record 7: la chiusura -5"},
         true,
         [this](store::Database& db) {
             // Ten bars minus the three refused leave seven.
             EXPECT_EQ(rowCount(db, "DAN"), 7);
             // Runs over every row of the archive, not only DAN's, so no stored day-to-day change
             // may be infinite or reach 1000 in size.
             store::Statement st(db, "SELECT Chiusura, Differenza FROM Valori");
             while (st.step()) {
                 EXPECT_TRUE(std::isfinite(st.getDouble(1)));
                 EXPECT_LT(std::fabs(st.getDouble(1)), 1000.0) << st.getDouble(0);
                 EXPECT_GT(st.getDouble(0), 0.0);
             }
         }},
        {"a repeated day and a day out of order: the first of a day kept, the other put in its place",
         [](const QString& r) {
             std::vector<MsEntry> e = rottaEntries();
             // Closes 30, 31, 32 and 33 on consecutive days, as the loop below expects.
             const std::vector<MsBar> b = test::dailyBars(4, 30.0f, 1.0f);  // 2..5 January
             // File order 2, 4, 3, 5 January and then 5 January again with close 77: record 3
             // precedes record 2's date and gives a warning, record 5 repeats record 4's date and
             // is dropped.
             e[1].bars = {b[0], b[2], b[1], b[3], {b[3].date, 1, 1, 1, 77, 1}};
             test::writeMetaStockFolder(r, e);
         },
         {}, false, 0,
         {"Voci saltate o lette in parte: 1", "F2.DAT, record 5: ", "F2.DAT, record 5: la data 05/01/2004 è già usata al record 4: tenuto il primo, record scartato",
          "Avvertenze: 1", "F2.DAT, record 3: ", "F2.DAT, record 3: la data 03/01/2004 è precedente a quella del record 2 (04/01/2004)"},
         true,
         [this](store::Database& db) {
             // Four distinct days are stored: the out-of-order one kept, the repeat not.
             EXPECT_EQ(rowCount(db, "DAN"), 4);
             store::Statement st(db, "SELECT Chiusura, Differenza FROM Valori WHERE RNTitolo = ?1 ORDER BY Data");
             st.bind(1, rnOf(db, "DAN"));
             // Read back in date order, the closes run 30 to 33 even though the file held 4
             // January before 3 January.
             const float closes[] = {30, 31, 32, 33};  // 77 is not among them
             for (float c : closes) {
                 ASSERT_TRUE(st.step());
                 EXPECT_EQ(st.getFloat(0), c);
                 // The first day has no day before it, so its change is not checked.
                 if (c > 30) {
                     // For close 31 this is (31/30 - 1) * 100, about 3.3333: the change is
                     // computed against the previous date, not the previous record of the file.
                     EXPECT_NEAR(st.getFloat(1), (c / (c - 1) - 1) * 100, 1e-4);  // from the day before
                 }
             }
         }},
        {"names of blanks or of unprintable letters: not created, reported",
         [](const QString& r) {
             std::vector<MsEntry> e = rottaEntries();
             // Sixteen blanks: a name with no readable letter.
             e[1].name = "                ";
             // Entry 3 (F3) gets a name made only of unprintable characters.
             e.push_back({3, QString::fromLatin1("\x01\x02\x7f\xa0"), "NONAME", 7, 'D', test::dailyBars(2)});
             test::writeMetaStockFolder(r, e);
         },
         {}, false, 0,
         {"Voci saltate o lette in parte: 2", "F2.dat (DAN): il Titolo non ha un nome leggibile: non è stato creato",
          "F3.dat (NONAME): il Titolo non ha un nome leggibile"},
         true,
         [this](store::Database& db) {
             EXPECT_EQ(rnOf(db, "DAN"), 0);
             EXPECT_EQ(rnOf(db, "NONAME"), 0);
             // No security anywhere may be left with a blank name.
             store::Statement st(db, "SELECT COUNT(*) FROM Titoli WHERE TRIM(Nome) = ''");
             ASSERT_TRUE(st.step());
             EXPECT_EQ(st.getInt(0), 0);
         }},
        {"a link to a folder: not followed, said, nothing missing",
         [](const QString& r) { ASSERT_TRUE(QFile::link(r + "/../Buona", r + "/Collegata")); }, {}, true, 0,
         {"Avvertenze: 1", "Collegata: collegamento simbolico a una cartella: non seguito"}, true, {}},
        {"the archive read-only: every folder that writes is refused with the write failure",
         [](const QString&) {},
         [](app::AppState& state, const std::string& path) {
             // Replaces the writable opening with a read-only one on the same file; the loop
             // fetches state.dataDb again after prepare, since the old object is destroyed here.
             state.dataDb = std::make_unique<store::Database>(path, store::OpenMode::ReadOnly);
         },
         false, 2,
         {"Cartelle importate: 1", "Cartelle non importate: 2", "Righe scritte: 0",
          "Buona: la cartella non è stata importata, nulla è stato scritto: il Titolo non è stato creato: L'archivio è "
          "in sola lettura",
          "Rotta: la cartella non è stata importata, nulla è stato scritto: L'archivio è in sola lettura: non è stato "
          "possibile scrivervi (controllare i permessi del file e della sua cartella) (attempt to write a readonly"},
         false, [this](store::Database& db) { EXPECT_EQ(rnOf(db, "GOOD"), 0); }},
        {"the disk full while Rotta is written: Rotta rolled back whole, the write failure said",
         [](const QString& r) {
             std::vector<MsEntry> e = rottaEntries();
             // 3000 bars make Rotta's writes far larger than Buona's five.
             e.push_back({4, "Grande", "BIG", 7, 'D', test::dailyBars(3000)});
             test::writeMetaStockFolder(r, e);
         },
         [](app::AppState& state, const std::string&) {
             store::Statement pages(*state.dataDb, "PRAGMA page_count");
             ASSERT_TRUE(pages.step());
             state.dataDb->exec("PRAGMA max_page_count = " + std::to_string(pages.getInt64(0) + 6));
         },
         false, 1,
         {"Rotta: la cartella non è stata importata, nulla è stato scritto: Il disco è pieno: non è stato possibile "
          "scrivere nell'archivio (database or disk is full)",
          "F4.dat (Grande)"},
         false,
         [this](store::Database& db) {
             EXPECT_EQ(rnOf(db, "DAN"), 0);
             EXPECT_EQ(rnOf(db, "BIG"), 0);
             EXPECT_EQ(rowCount(db, "GOOD"), 5);
         }},
        {"a row the archive refuses: the folder rolled back, the refusal said",
         [](const QString&) {},
         [](app::AppState& state, const std::string&) {
             // Aborts any insert of a price row whose close is 31; only Rotta is expected to fail,
             // and DAN must not exist afterwards, so the folder's earlier writes are undone too.
             state.dataDb->exec("CREATE TRIGGER refuse BEFORE INSERT ON Valori WHEN NEW.Chiusura = 31 "
                                "BEGIN SELECT RAISE(ABORT, 'riga rifiutata'); END");
         },
         false, 1, {"Rotta: la cartella non è stata importata, nulla è stato scritto: Il dato non rispetta un vincolo "
                    "dell'archivio"},
         false, [this](store::Database& db) { EXPECT_EQ(rnOf(db, "DAN"), 0); }},
    };

    // The expected folder count is three: base (no Master), Buona and Rotta.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        // A file archive rather than ":memory:", so the read-only case can reopen the same path.
        const std::string dbPath = (tmp.path() + "KalDatiV9.db").toStdString();
        app::AppState state;
        state.dataDb = std::make_unique<store::Database>(dbPath, store::OpenMode::Create);
        store::Database* db = state.dataDb.get();
        db->exec("PRAGMA synchronous = OFF");  // a test archive: no need to wait for the disk
        ASSERT_TRUE(store::createDataSchema(*db).ok());
        // The archive before: ALTRO with its old prices, FERMO with prices of its own.
        FolderImportOptions create;
        create.create = true;
        test::writeMetaStockFolder(tmp.path() + "prima", {{1, "Altro", "ALTRO", 7, 'D', kAltroBefore},
                                                          {2, "Fermo", "FERMO", 6, 'D', test::dailyBars(8, 7.0f)}});
        ASSERT_TRUE(ImportMetaStockFolder(*db, tmp.path() + "prima", create).ok());
        // Snapshots taken before the tree exists, for the "nothing else changed" checks.
        const QString altroBefore = rows(*db, "ALTRO");
        const QString fermoBefore = rows(*db, "FERMO");

        const QString root = tmp.path() + "base";
        QDir().mkpath(root);
        test::writeMetaStockFolder(root + "/Buona", {{1, "Buona", "GOOD", 6, 'D', test::dailyBars(5)}});
        test::writeMetaStockFolder(root + "/Rotta", rottaEntries());
        // Leaves MISS without a price file; a damage that rewrites the folder brings F9.DAT back
        // unless it removes it again.
        QFile::remove(root + "/Rotta/F9.DAT");
        c.damage(root + "/Rotta");
        if (c.prepare) c.prepare(state, dbPath);
        // prepare may have replaced state.dataDb, which would leave db dangling.
        db = state.dataDb.get();

        // Damage inside the tree is expected in the summary, not as an error: the call itself must
        // succeed in every case.
        auto r = UpdateFromMetaStock(state, {root, create, {}});
        ASSERT_TRUE(r.ok()) << r.error().message;
        const QString report = r->reportLines().join('\n');
        SCOPED_TRACE(report.toStdString());
        EXPECT_EQ(r->complete(), c.complete);
        EXPECT_EQ(r->foldersFailed, c.foldersFailed);
        // Failed and imported folders together always make the three of the tree, so an unfollowed
        // link adds no folder.
        EXPECT_EQ(r->folders, 3 - c.foldersFailed);
        for (const char* part : c.said) EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part;
        // The report must never show the archive's internal wording about savepoints.
        EXPECT_FALSE(report.contains("savepoint"));

        // Nothing outside the damage changed: FERMO never, ALTRO only by its own entry.
        EXPECT_EQ(rows(*db, "FERMO"), fermoBefore);
        // ALTRO changes only when Rotta's entry for it was written, and then still holds six days.
        if (c.altroUpdated) {
            EXPECT_NE(rows(*db, "ALTRO"), altroBefore);
            EXPECT_EQ(rowCount(*db, "ALTRO"), 6);
        } else {
            EXPECT_EQ(rows(*db, "ALTRO"), altroBefore);
        }
        // With no failed folder, Buona's five bars must all be in the archive.
        if (c.foldersFailed == 0) {
            EXPECT_EQ(rowCount(*db, "GOOD"), 5);
        }
        if (c.complete) {
            // In complete cases MISS is created even with no price file.
            EXPECT_NE(rnOf(*db, "MISS"), 0);  // a missing price file: nothing read, silently
        }
        if (c.check) c.check(*db);
    }
}

// Unlike the cases above, the damage happens during the update, through the status callback.
TEST_F(MetaStockDamageTest, AFolderThatCannotBeReadIsNamed) {
    // A sub-folder that turns into something else between the counting pass and its import (here
    // a plain file: the way to make an unreadable folder that holds whoever runs the test).
    TempFolder tmp;
    app::AppState state;
    // An in-memory archive is enough: nothing here reopens it.
    state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
    ASSERT_TRUE(store::createDataSchema(*state.dataDb).ok());
    const QString root = tmp.path() + "base";
    test::writeMetaStockFolder(root + "/Buona", {{1, "Buona", "GOOD", 6, 'D', test::dailyBars(5)}});
    test::writeMetaStockFolder(root + "/Rotta", rottaEntries());
    ImportCallbacks cb;
    // Each status text naming Rotta replaces the folder with a plain file of the same name, so its
    // import finds a file where the tree had a folder.
    cb.status = [&](const QString& text) {
        if (!text.contains("Rotta")) return;
        QDir(root + "/Rotta").removeRecursively();
        test::writeAll(root + "/Rotta", "non più una cartella");
    };
    FolderImportOptions create;
    create.create = true;
    auto r = UpdateFromMetaStock(state, {root, create, {}}, cb);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const QString report = r->reportLines().join('\n');
    EXPECT_FALSE(r->complete());
    // Base and Buona are imported; Rotta alone fails.
    EXPECT_EQ(r->folders, 2);
    EXPECT_EQ(r->foldersFailed, 1);
    EXPECT_TRUE(report.contains("Cartelle non importate: 1")) << report.toStdString();
    EXPECT_TRUE(report.contains("Rotta: la cartella non è stata importata, nulla è stato scritto: La cartella "))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Rotta non è una cartella ma un file regolare")) << report.toStdString();
}

// A root that is missing or not a folder ends the update with an error instead of a summary.
TEST_F(MetaStockDamageTest, TheRootMustBeAReadableFolder) {
    TempFolder tmp;
    test::writeAll(tmp.file("file"), "x");
    app::AppState state;
    state.dataDb = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
    struct RootCase {
        QString root;
        const char* said;
    };
    const RootCase cases[] = {
        {tmp.file("manca"), "manca non esiste"},
        {tmp.file("file"), "file non è una cartella ma un file regolare"},
    };
    // Each message must name the root setting and the reason for its own path.
    for (const RootCase& c : cases) {
        auto r = UpdateFromMetaStock(state, {c.root, {}, {}});
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().message.find("La Cartella Principale della Base Dati Metastock"), std::string::npos);
        EXPECT_NE(r.error().message.find(c.said), std::string::npos) << r.error().message;
    }
}

// Builds a summary by hand to check how reportLines lays out its counts and lists.
TEST(MetaStockSummary, ReportLinesShowEveryListUpToALimit) {
    ImportSummary s;
    s.folders = 3;
    s.rowsWritten = 12;
    for (const char* file : {"F1.dat", "F2.dat", "F3.dat"}) s.skipped.push_back({file, "motivo"});
    // A limit of 2 shows two of the three skipped entries and a line counting the rest.
    const QStringList shown = s.reportLines(2);
    EXPECT_EQ(shown, QStringList({"Cartelle importate: 3", "Titoli creati: 0", "Titoli aggiornati: 0",
                                  "Righe scritte: 12", "Voci saltate o lette in parte: 3", "  F1.dat: motivo",
                                  "  F2.dat: motivo", "  ... e altre 1"}));
    // Without a limit the third entry takes the place of the "e altre 1" line, so the line count
    // is the same.
    EXPECT_EQ(s.reportLines().size(), shown.size());  // all three, no "e altre"
    // A skipped entry makes the import incomplete.
    EXPECT_FALSE(s.complete());
    s.skipped.clear();
    s.notes.push_back({"F1.dat, record 3", "fuori ordine"});
    // With skipped empty, a note alone is reported under "Avvertenze" and complete() holds.
    EXPECT_TRUE(s.complete());  // a remark alone leaves the import complete
    EXPECT_TRUE(s.reportLines().contains("Avvertenze: 1"));
}
