/*
 * Decodes outside bytes by trying strict UTF-8 first and falling back to a byte-for-byte
 * Windows-1252 mapping, then cuts the text into lines; readTextLines chains the two for a whole
 * file. Writes go through QSaveFile. Both file operations turn a Qt failure into an Error through
 * fileFailureText, with the path as its where.
 */
#include "base/textfile.h"

#include "base/failuretext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace kalviren::base {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned codes map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString decodeText(const QByteArray& bytes) {
    // The whole array is decoded in one call: any malformed sequence sets hasError, and the entire
    // input is then read again as Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        // Only the UTF-8 path drops a leading byte order mark; the fallback keeps every byte.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x80 and from 0xA0 up keep their value as the code point; 0x85, for example,
        // reads kCp1252High[5].
        out.append(u >= 0x80 && u < 0xA0 ? QChar(kCp1252High[u - 0x80]) : QChar(u));
    }
    return out;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            lines.append(text.mid(start, i - start));
            // A CR followed by LF counts as one line end: "a\r\nb" gives "a", "b", while "a\r\rb"
            // gives "a", "", "b".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

Result<QStringList> readTextLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return makeError("Impossibile leggere il file " + QDir::toNativeSeparators(path).toStdString() + ": " +
                             fileFailureText(f.error(), f.errorString()),
                         path.toStdString());
    }
    return splitLines(decodeText(f.readAll()));
}

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    // Checked before the QSaveFile is opened, while the target's absence still means the file is
    // new.
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile f(path);
    const auto failed = [&] {
        return makeError("Impossibile scrivere il file " + QDir::toNativeSeparators(path).toStdString() + ": " +
                             fileFailureText(f.error(), f.errorString()),
                         path.toStdString());
    };
    if (!f.open(QIODevice::WriteOnly)) return failed();
    // A file we create is its owner's only; a file that is there keeps its permissions.
    if (isNew) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A short write or a failed commit returns without committing, and QSaveFile discards its
    // temporary file when it is destroyed uncommitted.
    if (f.write(bytes) != bytes.size() || !f.commit()) return failed();
    return {};
}

QString findFileNoCase(const QString& dir, const QString& name) {
    QString base = dir;
    if (!base.isEmpty() && !base.endsWith('/')) base += '/';
    if (QFile::exists(base + name)) return base + name;
    // Hidden and system files are listed too. The first listed name that is equal ignoring case is
    // returned with its on-disk spelling.
    const QStringList entries = QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) return base + e;
    }
    return base + name;
}

}  // namespace kalviren::base
