/*
 * Helpers shared by the kalviren-cli commands: turning --home into the program folder, resolving a
 * security name (and optional Paniere) to its key, printing the single failure line that every
 * command returns 1 with, and escaping text for CSV output. Only findSecurity reads the database.
 */
#include "common.h"

#include "app/programdir.h"
#include "store/valueseries.h"

#include <QDir>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace kalviren::cli {

QString programDirFrom(const QString& home) {
    // An empty --home falls back to the default folder. Otherwise the path is made absolute and
    // cleaned, so "data/../kal" run from /home/u becomes "/home/u/kal/", and callers can append
    // file names directly.
    if (home.isEmpty()) return app::defaultProgramDir();
    const QString dir = QDir::cleanPath(QDir(home).absolutePath());
    // cleanPath keeps the slash only for the root "/", so a slash is appended in every other case.
    return dir.endsWith('/') ? dir : dir + '/';
}

Result<std::int32_t> findSecurity(store::Database& db, const QString& name, const QString& paniere) {
    const auto error = [](const QString& text) { return makeError(text.toStdString()); };
    auto named = store::securitiesNamed(db, name);
    if (!named) return named.error();
    std::vector<store::SecurityListEntry> matches;
    // An empty paniere keeps every security with the name; otherwise the Panieri are compared
    // trimmed and case-insensitively, so " azioni " matches "AZIONI".
    for (const store::SecurityListEntry& e : *named)
        if (paniere.isEmpty() || e.paniere.trimmed().compare(paniere.trimmed(), Qt::CaseInsensitive) == 0)
            matches.push_back(e);
    const QString quotedName = "\"" + name.trimmed() + "\"";
    if (matches.empty()) {
        // This separates a name that exists only in other Panieri from a name absent from the
        // whole database.
        if (!paniere.isEmpty() && !named->empty())
            return error("nessun Titolo di nome " + quotedName + " nel Paniere \"" + paniere.trimmed() + "\"");
        return error("nessun Titolo di nome " + quotedName + " nell'Archivio");
    }
    if (matches.size() > 1) {
        QStringList groups;
        // Each candidate is listed as "Paniere (Tipo)", joined by "; ".
        for (const store::SecurityListEntry& e : matches) groups << e.paniere.trimmed() + " (" + e.tipo.trimmed() + ")";
        return error("più Titoli si chiamano " + quotedName + ", nei Panieri: " + groups.join("; ") +
                     "; sceglierne uno con --paniere");
    }
    return matches.front().rn;
}

int fail(const QString& text) {
    const QByteArray bytes = ("kalviren-cli: " + text).toUtf8();
    // fwrite writes the UTF-8 bytes as they are, with the exact byte count, so accented messages
    // are not altered.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    return 1;
}

std::string csvField(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    // Text without a comma, quote or line break is returned trimmed and unquoted.
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string quoted = "\"";
    for (const char c : s) {
        // Each quote is doubled inside the enclosing quotes: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace kalviren::cli
