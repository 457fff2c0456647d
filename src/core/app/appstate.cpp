/*
 * Implements the program title, the per-user settings store and AppState's named transitions. Each
 * transition resets the portfolio and security fields together. The database switch also stores
 * the new file's absolute path before the configuration takes its value from it.
 */
#include "app/appstate.h"

#include "store/maintenance.h"

#include <QFileInfo>

namespace kalviren::app {

QString appTitle() { return QStringLiteral("%1  v%2").arg(QString::fromLatin1(kProductName)).arg(kMajorVersion); }

std::unique_ptr<QSettings> openUserSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kProductName), appTitle());
}

QString AppState::dataDbDisplayName() const {
    // programDir ends in "/", so the cut leaves a relative path: with "C:/K/" and "C:/K/dati/x.db"
    // the result is "dati/x.db". A file outside the program folder shows in full.
    return dataDbPath.startsWith(programDir) ? dataDbPath.mid(programDir.size()) : dataDbPath;
}

void AppState::dataDatabaseSwitched(std::unique_ptr<store::Database> db, const QString& path) {
    dataDb = std::move(db);
    dataDbPath = QFileInfo(path).absoluteFilePath();
    // Only a configuration that already names a last database is updated; a blank entry stays
    // blank.
    if (!config.startup.ultimoDatabase.trimmed().isEmpty())
        config.startup.ultimoDatabase = store::ultimoDatabaseValue(programDir, dataDbPath);
    currentPortfolio = CurrentPortfolio{};
    currentSecurityRN = 0;
}

void AppState::dataDatabaseEmptied() {
    currentPortfolio = CurrentPortfolio{};
    currentSecurityRN = 0;
}

void AppState::portfolioActivated(std::int32_t rn, const QString& name, const QString& manager) {
    currentPortfolio = CurrentPortfolio{rn, name, manager};
    config.startup.ultimoPortafoglio = name;
}

void AppState::portfolioClosed() {
    currentPortfolio = CurrentPortfolio{};
    config.startup.ultimoPortafoglio.clear();
}

void AppState::securityChanged(std::int32_t rn) { currentSecurityRN = rn; }

void AppState::securityPicked(std::int32_t rn, const QString& description) {
    currentSecurityRN = rn;
    pickedDescription = description;
}

}  // namespace kalviren::app
