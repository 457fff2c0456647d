/*
 * Reads the tip table bundled in the program's resources into CommandTipText records, one per
 * well-formed line.
 */
#include "app/systemsettings.h"

#include "app/resources.h"
#include "base/textfile.h"

#include <QFile>

namespace kalviren::app {

std::vector<store::CommandTipText> builtInCommandTips() {
    ensureCoreResources();
    std::vector<store::CommandTipText> tips;
    QFile f(QStringLiteral(":/core/tooltips.tsv"));
    // An unreadable resource yields an empty list, not an error.
    if (!f.open(QIODevice::ReadOnly)) return tips;
    const QStringList lines = base::splitLines(base::decodeText(f.readAll()));
    for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line names the columns
        const QStringList fields = lines[i].split(u'\t');
        // Lines without exactly three tab-separated fields, blank ones included, are skipped.
        if (fields.size() != 3) continue;
        QString message = fields[2];
        // The file writes a line break as a backslash followed by n; each becomes a real newline.
        message.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        tips.push_back({fields[0].toStdString(), fields[1].toStdString(), message.toStdString()});
    }
    return tips;
}

}  // namespace kalviren::app
