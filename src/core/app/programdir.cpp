#include "app/programdir.h"

#include "app/appstate.h"
#include "base/failuretext.h"
#include "app/password.h"
#include "app/resources.h"
#include "app/systemsettings.h"
#include "base/textfile.h"
#include "store/parametermodels.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace kalviren::app {

namespace {

const char* const kSeedFiles[] = {"Kalviren.ini", "DwnlpageT.cfg", "DwnlpageF.cfg", "TickerYT.cfg", "TickerYF.cfg",
                                  "ding.wav"};  // the alarm popups' sound: a short bell tone made for this program

// The chart models that the importers give new securities as their default (and the chart opens
// with): added when missing, never replaced, as the user may have changed them.
const char* const kSeedModels[] = {"Analisi Candlestick 6 Mesi.mgr", "Analisi Lineare 1 Anno.mgr"};

// The page templates of the trading notes export: added when missing, never replaced, as the user
// may have made them his own.
const char* const kSeedTemplates[] = {"THtml1.txt", "THtml2.txt", "THtml3.txt", "THtml4.txt", "THtml5.txt"};

// The program's own documents: brought up to date whenever the shipped copy differs.
const char* const kDocuments[] = {"index.htm", "dati.htm", "candlestick.htm", "manuale.htm", "stile.css"};

constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// Why a folder could not be made: a file standing where a folder of the path should be says more
// than the EEXIST that mkdir gives for it.
int folderFailure(const QString& path, int error) {
    for (QFileInfo f(path);; f = QFileInfo(f.absolutePath())) {
        if (f.exists()) return f.isDir() ? error : ENOTDIR;
        if (f.isRoot() || f.absolutePath() == f.absoluteFilePath()) return error;
    }
}

Error folderError(const QString& path, int error) {
    error = folderFailure(path, error);
    return makeError("Impossibile creare la cartella " + QDir::toNativeSeparators(path).toStdString() + ": " +
                         systemFailureText(error),
                     path.toStdString());
}

// Creates `relative` inside `root`, and whichever of its parents below `root` are missing, each
// readable by its owner only. The folders above `root` are not ours and keep the system's default.
Result<void> makeOwnerOnlyFolders(const QString& root, const QString& relative) {
    QString path = root;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (!path.endsWith(u'/')) path += u'/';
        path += part;
        if (QFileInfo(path).isDir()) continue;
        errno = 0;
        if (!QDir().mkdir(path, kOwnerOnlyFolder)) return folderError(path, errno ? errno : EEXIST);
    }
    return {};
}

// Builds a database under a temporary name with `build`, then renames it to `path`. The file is
// readable by its owner only from the moment it exists.
template <typename Build>
Result<void> createDatabaseFile(const QString& path, Build&& build) {
    const QString temp = path + ".nuovo";
    QFile::remove(temp);
    {
        QFile empty(temp);
        if (!empty.open(QIODevice::WriteOnly) || !empty.setPermissions(kOwnerOnlyFile)) {
            const std::string reason = fileFailureText(empty.error(), empty.errorString());
            empty.remove();
            return makeError("Impossibile creare il Data Base " + QDir::toNativeSeparators(path).toStdString() +
                                 ": " + reason,
                             path.toStdString());
        }
    }
    Result<void> built = [&]() -> Result<void> {
        auto db = store::Database::open(temp.toStdString(), store::OpenMode::Create);
        if (!db) return db.error();
        return build(*db);
    }();
    if (!built) {
        QFile::remove(temp);
        return built;
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return makeError("Impossibile creare il Data Base " + QDir::toNativeSeparators(path).toStdString(),
                         path.toStdString());
    }
    return {};
}

}  // namespace

QString defaultProgramDir() {
    QString dir = qEnvironmentVariable("KALVIREN_HOME");
    if (dir.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
        dir = base + "/Kalviren";
    }
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    return dir.endsWith('/') ? dir : dir + '/';
}

QStringList programSubfolders() {
    return {"Modelli",  "Export/Ascii", "Export/Bitmap", "Export/Txt", "Export/Html",
            "Template", "Temp",         "LogGenetico",   "Documenti"};
}

Result<QStringList> seedProgramDir(const QString& programDir) {
    ensureCoreResources();
    QStringList created;
    QDir root(programDir);
    if (!root.exists()) {
        // The folder holds the archive and the password's hash: a new one is its owner's only. The
        // folders above it are created as the system creates any; an existing program folder keeps
        // the permissions its owner gave it.
        const QString clean = QDir::cleanPath(programDir);
        const QString parent = QFileInfo(clean).absolutePath();
        errno = 0;
        if (!QDir().mkpath(parent)) return folderError(clean, errno ? errno : ENOTDIR);
        if (auto made = makeOwnerOnlyFolders(parent, QFileInfo(clean).fileName()); !made) return made.error();
        created << programDir;
    }
    for (const QString& sub : programSubfolders()) {
        if (root.exists(sub)) continue;
        if (auto made = makeOwnerOnlyFolders(root.absolutePath(), sub); !made) return made.error();
        created << sub;
    }
    for (const char* name : kSeedFiles) {
        const QString target = base::findFileNoCase(programDir, name);
        if (QFile::exists(target)) continue;
        QFile source(QStringLiteral(":/core/seed/") + name);
        if (!source.open(QIODevice::ReadOnly)) continue;
        if (auto w = base::writeFileAtomically(target, source.readAll()); !w) return w.error();
        created << name;
    }

    for (const char* name : kSeedModels) {
        const QString target = base::findFileNoCase(store::modelsFolder(programDir), name);
        if (QFile::exists(target)) continue;
        QFile source(QStringLiteral(":/core/seed/Modelli/") + name);
        if (!source.open(QIODevice::ReadOnly)) continue;
        if (auto w = base::writeFileAtomically(target, source.readAll()); !w) return w.error();
        created << QStringLiteral("Modelli/") + name;
    }

    for (const char* name : kSeedTemplates) {
        const QString target = base::findFileNoCase(programDir + "Template/", name);
        if (QFile::exists(target)) continue;
        QFile source(QStringLiteral(":/core/seed/Template/") + name);
        if (!source.open(QIODevice::ReadOnly)) continue;
        if (auto w = base::writeFileAtomically(target, source.readAll()); !w) return w.error();
        created << QStringLiteral("Template/") + name;
    }

    for (const char* name : kDocuments) {
        QFile source(QStringLiteral(":/core/seed/Documenti/") + name);
        if (!source.open(QIODevice::ReadOnly)) continue;
        const QByteArray shipped = source.readAll();
        const QString target = programDir + "Documenti/" + name;
        QFile current(target);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == shipped) continue;
        current.close();
        if (auto w = base::writeFileAtomically(target, shipped); !w) return w.error();
        created << QStringLiteral("Documenti/") + name;
    }

    const QString dataDb = base::findFileNoCase(programDir, kDataDbFileName);
    if (!QFile::exists(dataDb)) {
        if (auto r = createDatabaseFile(dataDb, [](store::Database& db) { return store::createDataSchema(db); }); !r)
            return r.error();
        created << kDataDbFileName;
    }
    const QString systemDb = base::findFileNoCase(programDir, kSystemDbFileName);
    if (!QFile::exists(systemDb)) {
        const QString password = hashPassword(initialPassword());
        const auto tips = builtInCommandTips();
        auto r = createDatabaseFile(systemDb, [&](store::Database& db) {
            return store::createSystemSchema(db, password.toStdString(), tips);
        });
        if (!r) return r.error();
        created << kSystemDbFileName;
    }
    return created;
}

}  // namespace kalviren::app
