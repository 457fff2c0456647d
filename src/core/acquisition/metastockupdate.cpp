#include "acquisition/metastockupdate.h"

#include "store/securities.h"
#include "store/values.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cassert>

namespace kalviren::acquisition {

namespace {

constexpr char kDefaultChartModel[] = "Analisi Candlestick 6 Mesi";

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// The files of a folder by their lower-cased names, listed once per folder so that each price
// file is found whatever its case without listing the folder again.
QHash<QString, QString> filesByLowerName(const QString& folder) {
    QHash<QString, QString> files;
    QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : names) files.insert(n.toLower(), dir.filePath(n));
    return files;
}

// The statements of one folder's import, prepared once and used for every entry.
struct FolderStatements {
    FolderStatements(store::Database& db, int tickerField)
        : find(db, "SELECT RN FROM Titoli WHERE Ticker" + std::to_string(tickerField) +
                       " = ?1 COLLATE NOCASE ORDER BY RN LIMIT 1"),
          oldestClose(db, "SELECT Chiusura FROM Valori WHERE RNTitolo = ?1 AND Data = ?2"),
          // Volume is kept when the file's is 0; Differenza is kept unless ?9 asks to rewrite it
          // (the first bar of the file, or one after a zero close, has no reference of its own).
          upsert(db,
                 "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                 "ON CONFLICT (RNTitolo, Data) DO UPDATE SET Apertura = excluded.Apertura, "
                 "Massimo = excluded.Massimo, Minimo = excluded.Minimo, Chiusura = excluded.Chiusura, "
                 "Volume = CASE WHEN excluded.Volume <> 0 THEN excluded.Volume ELSE Volume END, "
                 "Differenza = CASE WHEN ?9 <> 0 THEN excluded.Differenza ELSE Differenza END") {}

    store::Statement find;
    store::Statement oldestClose;
    store::Statement upsert;
};

// The first bar (index into the file's bars) that this import writes.
std::size_t firstBarToWrite(FolderStatements& st, std::int32_t rn, const std::vector<DailyBar>& bars,
                            const FolderImportOptions& o) {
    if (!o.recentOnly || bars.empty()) return 0;
    st.oldestClose.reset();
    st.oldestClose.bind(1, rn).bind(2, bars.front().date);
    const bool stored = st.oldestClose.step();
    // The split check: the archive's close of the file's oldest day, as a 32-bit float, against
    // the file's. A different close means the history was re-adjusted: write all of it again.
    const bool sameOldest = stored && st.oldestClose.getFloat(0) == bars.front().close;
    st.oldestClose.reset();
    if (!sameOldest) return 0;
    const auto n = static_cast<std::size_t>(std::max(0, o.recentDays));
    return n < bars.size() ? bars.size() - 1 - n : 0;
}

std::int64_t writeBars(FolderStatements& st, std::int32_t rn, const std::vector<DailyBar>& bars, std::size_t from) {
    std::int64_t written = 0;
    for (std::size_t j = from; j < bars.size(); ++j) {
        const DailyBar& b = bars[j];
        const float previous = j > 0 ? bars[j - 1].close : 0.0f;
        const float change = j > 0 ? store::Differenza(b.close, previous) : 0.0f;
        const bool rewriteChange = j > 0 && previous != 0.0f;
        st.upsert.bindAll(rn, b.date, b.open, b.high, b.low, b.close, b.volume, change, rewriteChange);
        st.upsert.execute();
        ++written;
    }
    return written;
}

}  // namespace

void ImportSummary::add(const ImportSummary& o) {
    folders += o.folders;
    entries += o.entries;
    securitiesCreated += o.securitiesCreated;
    securitiesUpdated += o.securitiesUpdated;
    rowsWritten += o.rowsWritten;
    if (firstImportedRN == 0) firstImportedRN = o.firstImportedRN;
    skipped.insert(skipped.end(), o.skipped.begin(), o.skipped.end());
}

QString ImportSummary::text() const {
    return QStringLiteral("Cartelle: %1, Titoli creati: %2, aggiornati: %3, righe scritte: %4, voci saltate: %5")
        .arg(folders)
        .arg(securitiesCreated)
        .arg(securitiesUpdated)
        .arg(rowsWritten)
        .arg(skipped.size());
}

FolderImportOptions folderOptionsFrom(const app::MetaStockOptions& options) {
    FolderImportOptions o;
    o.create = options.flagCreaNuovi != 0;
    o.recentOnly = options.flagImportAll == 0;
    bool ok = false;
    const int n = options.numPeriodiAgg.trimmed().toInt(&ok);
    o.recentDays = ok ? n : 0;
    return o;
}

Result<ImportSummary> ImportMetaStockFolder(store::Database& db, const QString& folder,
                                            const FolderImportOptions& o, const ImportCallbacks& cb) {
    assert(o.tickerField >= 1 && o.tickerField <= 6);
    ImportSummary summary;
    summary.folders = 1;
    auto master = ReadMasterList(folder);
    if (!master) {
        summary.skipped.push_back({master.error().where, master.error().message});
        return summary;
    }
    if (master->damage) summary.skipped.push_back({master->damage->where, master->damage->message});
    const std::vector<MasterEntry>& entries = master->entries;

    std::optional<QStringList> selected;
    if (cb.select) {
        selected = cb.select(entries);
        if (!selected || selected->isEmpty()) return summary;
    }
    if (entries.empty()) return summary;

    const QHash<QString, QString> files = filesByLowerName(folder);
    const QString group = GroupFromPath(folder.trimmed(), o.levelCount);

    return store::guarded(native(folder), [&]() -> ImportSummary {
        store::Transaction tx(db);
        FolderStatements st(db, o.tickerField);
        for (const MasterEntry& e : entries) {
            const QString name = PrintableText(e.name);
            if (selected && !selected->contains(name)) continue;
            ++summary.entries;
            const QString fileName = "F" + QString::number(e.fileNumber) + ".dat";
            const std::string where = native(QDir(folder).filePath(fileName)) + " (" + name.trimmed().toStdString() + ")";
            const QString symbol = PrintableText(e.symbol).trimmed();
            if (symbol.isEmpty()) {
                summary.skipped.push_back({where, "il Titolo non ha un simbolo con cui cercarlo nell'Archivio"});
                continue;
            }
            db.exec("SAVEPOINT metastock_entry");
            try {
                st.find.reset();
                st.find.bind(1, symbol);
                std::int32_t rn = 0;
                bool created = false;
                if (st.find.step()) rn = static_cast<std::int32_t>(st.find.getInt64(0));
                st.find.reset();
                if (rn == 0 && o.create) {
                    auto made = store::CreateSecurity(
                        db, {name.trimmed(), "TITOLO", group, o.tickerField, symbol, kDefaultChartModel});
                    if (!made) {
                        db.exec("ROLLBACK TO metastock_entry");
                        db.exec("RELEASE metastock_entry");
                        summary.skipped.push_back({where, "il Titolo non e' stato creato: " + made.error().message});
                        continue;
                    }
                    rn = *made;
                    created = true;
                }
                if (rn == 0) {  // not in the archive, and not to be created
                    db.exec("RELEASE metastock_entry");
                    continue;
                }
                if (summary.firstImportedRN == 0) summary.firstImportedRN = rn;
                if (cb.status) cb.status("Importazione Base Dati Metastock in corso.  Titolo: " + name);

                const QString path = files.value(fileName.toLower());
                auto prices = ReadPriceFile(path.isEmpty() ? QDir(folder).filePath(fileName) : path, e.fieldCount,
                                            e.timeFrame);
                if (!prices) {
                    db.exec("ROLLBACK TO metastock_entry");
                    db.exec("RELEASE metastock_entry");
                    summary.skipped.push_back({prices.error().where, prices.error().message});
                    continue;
                }
                if (prices->damage) summary.skipped.push_back({prices->damage->where, prices->damage->message});
                std::int64_t rows = 0;
                if (prices->lastRecord != 0) {
                    const std::size_t from = firstBarToWrite(st, rn, prices->bars, o);
                    rows = writeBars(st, rn, prices->bars, from);
                }
                db.exec("RELEASE metastock_entry");
                summary.rowsWritten += rows;
                if (created) ++summary.securitiesCreated;
                else if (rows > 0) ++summary.securitiesUpdated;
            } catch (const store::DbError& err) {
                st.find.reset();
                st.oldestClose.reset();
                st.upsert.reset();
                db.exec("ROLLBACK TO metastock_entry");
                db.exec("RELEASE metastock_entry");
                summary.skipped.push_back({where, "errore dell'archivio, il Titolo non e' stato scritto: " +
                                                      store::toError(err).message});
            }
        }
        tx.commit();
        return summary;
    });
}

QStringList MetaStockSubfolders(const QString& root) {
    QStringList out;
    const QFileInfoList dirs =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& d : dirs) {
        out.append(d.filePath());
        out.append(MetaStockSubfolders(d.filePath()));
    }
    return out;
}

Result<ImportSummary> UpdateFromMetaStock(app::AppState& state, const UpdateOptions& options,
                                          const ImportCallbacks& cb) {
    if (state.batchJobRunning)
        return makeError("Un'altra elaborazione e' in corso: attenderne la fine prima di avviare l'aggiornamento");
    if (!state.dataDb) return makeError("Nessun Data Base Dati aperto");
    QString root = QDir::cleanPath(options.root.trimmed());
    if (options.root.trimmed().isEmpty()) return makeError("La Cartella Principale della Base Dati Metastock non e' impostata");
    if (!QFileInfo(root).isDir())
        return makeError("La Cartella Principale della Base Dati Metastock " + native(root) + " non esiste", native(root));

    app::BatchJobFlag busy(state);
    // Counting pass, then the import pass: the root first, each folder before those below it.
    QStringList folders = MetaStockSubfolders(root);
    const double step = 96.0 / static_cast<double>(folders.size() + 1);
    folders.prepend(root);
    if (cb.progressStep) cb.progressStep(1.0);

    ImportCallbacks perFolder = cb;
    perFolder.progressStep = nullptr;
    ImportSummary total;
    for (const QString& folder : folders) {
        if (cb.status)
            cb.status("Aggiornamento con la Base Dati Metastock in corso,  Directory:  " +
                      QDir::toNativeSeparators(folder + "/") + "  ...");
        auto done = ImportMetaStockFolder(*state.dataDb, folder, options.folder, perFolder);
        if (done) {
            total.add(*done);
        } else {
            ++total.folders;
            total.skipped.push_back({native(folder), "la cartella non e' stata importata, nulla e' stato scritto: " +
                                                         done.error().message});
        }
        if (cb.progressStep) cb.progressStep(step);
    }
    if (cb.status) cb.status("Fine Aggiornamento con la Base Dati Metastock ...");
    if (options.afterImport) options.afterImport(total);
    return total;
}

}  // namespace kalviren::acquisition
