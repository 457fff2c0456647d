#include "widgets/fixedfont.h"

#include "app/resources.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace kalviren::gui {

namespace {

// The family of the font the program carries, registered on first use; empty if it would not load.
QString carriedFamily() {
    static const QString family = [] {
        app::ensureCoreResources();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/core/fonts/DejaVuSansMono.ttf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

}  // namespace

QFont fixedPitchFont() { return fixedPitchFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)); }

QFont fixedPitchFont(const QFont& preferred) {
    // What the font resolves to on this machine, not what was asked for, decides.
    if (QFontInfo(preferred).fixedPitch()) return preferred;
    QFont carried(preferred);
    const QString family = carriedFamily();
    if (!family.isEmpty()) carried.setFamilies({family});
    carried.setStyleHint(QFont::TypeWriter);
    carried.setFixedPitch(true);
    return carried;
}

}  // namespace kalviren::gui
