#include "app/appstate.h"

namespace kalviren::app {

QString appTitle() { return QStringLiteral("%1  v%2").arg(QString::fromLatin1(kProductName)).arg(kMajorVersion); }

std::unique_ptr<QSettings> openUserSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kProductName), appTitle());
}

QString AppState::dataDbDisplayName() const {
    return dataDbPath.startsWith(programDir) ? dataDbPath.mid(programDir.size()) : dataDbPath;
}

}  // namespace kalviren::app
