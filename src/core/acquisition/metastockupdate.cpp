/*
 * Imports MetaStock folders into the archive. UpdateFromMetaStock refuses to start while another
 * batch job runs, collects the root and every folder below it without entering links to folders,
 * and hands each one to ImportMetaStockFolder. That function reads "Master", finds each entry's
 * security by its symbol, creates missing securities when allowed, and merges the bars of the
 * price file, all inside one transaction per folder. Each folder's ImportSummary is added into a
 * total whose skipped entries and notes become report lines. A failed folder is counted and
 * reported, and the run goes on with the next one.
 */
#include "acquisition/metastockupdate.h"

#include "store/securities.h"
#include "store/values.h"

#include <QDir>
#include <QFileInfo>

#include <cassert>

namespace kalviren::acquisition {

namespace {

// The chart model given to every security this import creates.
constexpr char kDefaultChartModel[] = "Analisi Candlestick 6 Mesi";

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// The first bar (index into the file's bars) that this import writes.
Result<std::size_t> firstBarToWrite(store::CloseReader& closes, std::int32_t rn, const std::vector<DailyBar>& bars,
                                    const FolderImportOptions& o) {
    // Everything is written unless only recent days are asked for. An empty file also starts at 0.
    if (!o.recentOnly || bars.empty()) return std::size_t{0};
    // When the archive has no close for that day, sameOldest is false and the whole file is
    // written.
    auto stored = closes.on(rn, bars.front().date);
    if (!stored) return stored.error();
    // The split check: the archive's close of the file's oldest day, as a 32-bit float, against
    // the file's. A different close means the history was re-adjusted: write all of it again.
    const bool sameOldest = *stored && **stored == bars.front().close;
    if (!sameOldest) return std::size_t{0};
    // Example: 100 bars with recentDays 5 start at index 94, which writes the last six bars. A
    // negative value counts as 0 and writes only the last bar. A value of 100 or more writes them
    // all.
    const auto n = static_cast<std::size_t>(std::max(0, o.recentDays));
    return n < bars.size() ? bars.size() - 1 - n : 0;
}

// Volume is kept when the file's is 0; Differenza is kept unless it is rewritten (the first bar of
// the file, or one after a zero close, has no reference of its own).
Result<std::int64_t> writeBars(store::ValueWriter& writer, std::int32_t rn, const std::vector<DailyBar>& bars,
                               std::size_t from) {
    std::int64_t written = 0;
    for (std::size_t j = from; j < bars.size(); ++j) {
        const DailyBar& b = bars[j];
        // The change uses the file's previous bar even when that bar is not written this time, so
        // the first recent bar still gets its own change.
        const float previous = j > 0 ? bars[j - 1].close : 0.0f;
        const float change = j > 0 ? store::Differenza(b.close, previous) : 0.0f;
        // The first bar of the file, or any bar after a zero close, merges with the flag off. The
        // archive's Differenza is then kept for that day.
        const bool rewriteChange = j > 0 && previous != 0.0f;
        auto done = writer.merge(rn, {b.date, b.open, b.high, b.low, b.close, b.volume, change}, rewriteChange);
        if (!done) return done.error();
        ++written;
    }
    return written;
}

// Replaces the error's place with one within this import, leaving the message as it was.
Error placed(Error e, std::string where) {
    e.where = std::move(where);
    return e;
}

}  // namespace

void ImportSummary::add(const ImportSummary& o) {
    folders += o.folders;
    foldersFailed += o.foldersFailed;
    entries += o.entries;
    securitiesCreated += o.securitiesCreated;
    securitiesUpdated += o.securitiesUpdated;
    rowsWritten += o.rowsWritten;
    // Across folders the first non-zero record number is kept, in the order the folders are added.
    if (firstImportedRN == 0) firstImportedRN = o.firstImportedRN;
    skipped.insert(skipped.end(), o.skipped.begin(), o.skipped.end());
    notes.insert(notes.end(), o.notes.begin(), o.notes.end());
}

QStringList ImportSummary::reportLines(std::size_t shown) const {
    QStringList lines{QStringLiteral("Cartelle importate: %1").arg(folders)};
    if (foldersFailed > 0) lines << QStringLiteral("Cartelle non importate: %1").arg(foldersFailed);
    lines << QStringLiteral("Titoli creati: %1").arg(securitiesCreated)
          << QStringLiteral("Titoli aggiornati: %1").arg(securitiesUpdated)
          << QStringLiteral("Righe scritte: %1").arg(rowsWritten);
    const auto list = [&](const QString& title, const std::vector<Skipped>& items, bool always) {
        if (items.empty() && !always) return;
        lines << title.arg(items.size());
        // At most `shown` items appear per list. The rest become a single "... e altre N" line.
        for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
            // A reason that names its own file already (the reader's "Il file ... è troncato ...")
            // is shown alone; the others after their place.
            const QString where = QString::fromStdString(items[i].where);
            const QString reason = QString::fromStdString(items[i].reason);
            // The text before ", record " is the file. Example: a where of "/d/F1.dat, record 7"
            // with a reason beginning "Il file /d/F1.dat è troncato" shows the reason alone.
            const QString file = where.section(", record ", 0, 0);
            lines << "  " + (reason.startsWith("Il file " + file + " ") ? reason : where + ": " + reason);
        }
        if (items.size() > shown) lines << QStringLiteral("  ... e altre %1").arg(items.size() - shown);
    };
    // The skipped list always shows its heading, even with 0 items. Notes appear only when there
    // are some.
    list(QStringLiteral("Voci saltate o lette in parte: %1"), skipped, true);
    list(QStringLiteral("Avvertenze: %1"), notes, false);
    return lines;
}

FolderImportOptions folderOptionsFrom(const app::MetaStockOptions& options) {
    FolderImportOptions o;
    o.create = options.flagCreaNuovi != 0;
    o.recentOnly = options.flagImportAll == 0;
    bool ok = false;
    // An unreadable number of periods gives 0. Together with recentOnly, that writes only the last
    // bar of each file.
    const int n = options.numPeriodiAgg.trimmed().toInt(&ok);
    o.recentDays = ok ? n : 0;
    return o;
}

Result<ImportSummary> ImportMetaStockFolder(store::Database& db, const QString& folder,
                                            const FolderImportOptions& o, const ImportCallbacks& cb) {
    // The ticker field must be 1 to 6. This is checked only in builds where assert is active.
    assert(o.tickerField >= 1 && o.tickerField <= 6);
    ImportSummary summary;
    // The folder counts itself as imported. On an Error this summary is not returned, and the
    // caller counts a failed folder instead.
    summary.folders = 1;
    auto listing = listFolder(folder);
    if (!listing) return listing.error();
    auto master = ReadMasterList(*listing);
    if (!master) return master.error();
    // A truncated "Master" is noted, and its whole records are still imported.
    if (master->damage) summary.skipped.push_back({master->damage->where, master->damage->message});
    const std::vector<MasterEntry>& entries = master->entries;

    std::optional<QStringList> selected;
    if (cb.select) {
        selected = cb.select(entries);
        // A selection that is cancelled or empty imports nothing and returns before any
        // transaction is opened.
        if (!selected || selected->isEmpty()) return summary;
    }
    if (entries.empty()) return summary;

    const QString group = GroupFromPath(folder.trimmed(), o.levelCount);
    const auto report = [&](std::vector<Skipped>& to, const Error& e) { to.push_back({e.where, e.message}); };

    // One transaction for the folder: any Error returned below rolls all of it back.
    return store::inTransaction(db, native(folder), [&]() -> Result<ImportSummary> {
        store::CloseReader closes(db);
        store::ValueWriter writer(db);
        for (const MasterEntry& e : entries) {
            const QString name = PrintableText(e.name);
            // The match uses the printable name untrimmed, all 16 characters with its blanks, so
            // selected names must come in that form.
            if (selected && !selected->contains(name)) continue;
            ++summary.entries;
            const QString fileName = "F" + QString::number(e.fileNumber) + ".dat";
            const std::string where = native(QDir(folder).filePath(fileName)) + " (" + name.trimmed().toStdString() + ")";
            const QString symbol = PrintableText(e.symbol).trimmed();
            if (symbol.isEmpty()) {
                summary.skipped.push_back({where, "il Titolo non ha un simbolo con cui cercarlo nell'Archivio"});
                continue;
            }
            auto found = store::findSecurityByTicker(db, o.tickerField, symbol);
            // A failed lookup ends the folder, and the transaction rolls back the entries already
            // written.
            if (!found) return placed(found.error(), native(folder));
            std::int32_t rn = *found;
            // An entry with no security that may not be created is counted in `entries` but does
            // not appear among the skipped ones.
            if (rn == 0 && !o.create) continue;  // not in the archive, and not to be created
            if (rn == 0 && name.trimmed().isEmpty()) {
                summary.skipped.push_back({native(QDir(folder).filePath(fileName)) + " (" + symbol.toStdString() + ")",
                                           "il Titolo non ha un nome leggibile: non è stato creato"});
                continue;
            }
            if (rn != 0 && summary.firstImportedRN == 0) summary.firstImportedRN = rn;
            if (cb.status) cb.status("Importazione Base Dati Metastock in corso.  Titolo: " + name);

            // The file is read before anything is written for the entry, so that an entry whose
            // file cannot be read leaves nothing behind, not even its new security.
            const QString path = fileInFolder(*listing, fileName);
            // When the listing has no such name, the path is built anyway. ReadPriceFile then
            // finds it missing and returns an empty file.
            auto prices =
                ReadPriceFile(path.isEmpty() ? QDir(folder).filePath(fileName) : path, e.fieldCount, e.timeFrame);
            if (!prices) {
                // A file that cannot be read skips only its entry. No security has been created
                // for it yet.
                report(summary.skipped, prices.error());
                continue;
            }
            if (prices->damage) report(summary.skipped, *prices->damage);
            for (const Error& r : prices->refused) report(summary.skipped, r);
            for (const Error& r : prices->reordered) report(summary.notes, r);

            bool created = false;
            if (rn == 0) {
                auto made =
                    store::CreateSecurity(db, {name.trimmed(), "TITOLO", group, o.tickerField, symbol, kDefaultChartModel});
                // A refused creation is an Error, so the whole folder rolls back.
                if (!made) return makeError("il Titolo non è stato creato: " + made.error().message, where);
                rn = *made;
                created = true;
                if (summary.firstImportedRN == 0) summary.firstImportedRN = rn;
            }
            std::int64_t rows = 0;
            // With lastRecord 0 nothing is written. A security created just above still stays and
            // is counted as created.
            if (prices->lastRecord != 0) {
                auto from = firstBarToWrite(closes, rn, prices->bars, o);
                if (!from) return placed(from.error(), where);
                auto written = writeBars(writer, rn, prices->bars, *from);
                if (!written) return placed(written.error(), where);
                rows = *written;
            }
            summary.rowsWritten += rows;
            if (created) ++summary.securitiesCreated;
            else if (rows > 0) ++summary.securitiesUpdated;
        }
        return summary;
    });
}

// Depth-first, in name order, each folder before those below it. Recursion ends because links to
// folders are only reported, never entered. A folder that cannot be listed adds nothing here.
QStringList metaStockSubfolders(const QString& root, std::vector<Skipped>* linksNotFollowed) {
    QStringList out;
    auto listing = listFolder(root);
    if (!listing) return out;  // its own import reports it
    const QDir dir(root);
    if (linksNotFollowed) {
        for (const QString& link : listing->linkedFolders)
            linksNotFollowed->push_back({native(dir.filePath(link)),
                                         "collegamento simbolico a una cartella: non seguito, non importato"});
    }
    for (const QString& name : listing->folders) {
        const QString path = dir.filePath(name);
        out.append(path);
        out.append(metaStockSubfolders(path, linksNotFollowed));
    }
    return out;
}

Result<ImportSummary> UpdateFromMetaStock(app::AppState& state, const UpdateOptions& options,
                                          const ImportCallbacks& cb) {
    // These checks come before the busy flag is set, so a refused start leaves the flag unchanged.
    if (state.batchJobRunning)
        return makeError("Un'altra elaborazione è in corso: attenderne la fine prima di avviare l'aggiornamento");
    if (!state.dataDb) return makeError("Nessun Data Base Dati aperto");
    if (options.root.trimmed().isEmpty())
        return makeError("La Cartella Principale della Base Dati Metastock non è impostata");
    const QString root = QDir::cleanPath(options.root.trimmed());
    // The root must list, and the label gives the error its subject.
    if (auto listing = listFolder(root, QStringLiteral("La Cartella Principale della Base Dati Metastock")); !listing)
        return listing.error();

    app::BatchJobFlag busy(state);
    // Counting pass, then the import pass: the root first, each folder before those below it.
    ImportSummary total;
    QStringList folders = metaStockSubfolders(root, &total.notes);
    // 96 is shared among the folders. folders.size() + 1 counts the root before it is prepended.
    // Example: three sub-folders give 24 per folder, and with the first step of 1 the total
    // reaches 97.
    const double step = 96.0 / static_cast<double>(folders.size() + 1);
    folders.prepend(root);
    if (cb.progressStep) cb.progressStep(1.0);

    ImportCallbacks perFolder = cb;
    // The folder imports get no progress step, so only this loop moves the progress bar.
    perFolder.progressStep = nullptr;
    for (const QString& folder : folders) {
        if (cb.status)
            cb.status("Aggiornamento con la Base Dati Metastock in corso,  Directory:  " +
                      QDir::toNativeSeparators(folder + "/") + "  ...");
        // Each folder commits separately, so a failed folder leaves the ones before it written.
        auto done = ImportMetaStockFolder(*state.dataDb, folder, options.folder, perFolder);
        if (done) {
            total.add(*done);
        } else {
            ++total.foldersFailed;
            const Error& e = done.error();
            std::string reason = "la cartella non è stata importata, nulla è stato scritto: " + e.message;
            // The place is appended only when the message does not already name it.
            if (!e.where.empty() && e.message.find(e.where) == std::string::npos) reason += " (" + e.where + ")";
            total.skipped.push_back({native(folder), reason});
        }
        if (cb.progressStep) cb.progressStep(step);
    }
    if (cb.status) cb.status("Fine Aggiornamento con la Base Dati Metastock ...");
    // afterImport receives the total even when some folders failed.
    if (options.afterImport) options.afterImport(total);
    return total;
}

}  // namespace kalviren::acquisition
