/*
 * Shared test helpers: TempFolder throws if its QTemporaryDir cannot be made, and that directory
 * replaces the XXXXXX in its name with random characters. readAll returns an empty array when the
 * file cannot be opened, while writeAll throws. testData joins a relative path onto the
 * compile-time KALVIREN_TEST_DATA folder.
 */
#include "support/testsupport.h"

#include <QFile>

#include <stdexcept>

namespace kalviren::test {

TempFolder::TempFolder() : m_dir(QDir::tempPath() + "/kalviren-test-XXXXXX") {
    if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString TempFolder::path() const { return m_dir.path() + "/"; }

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

QString testData(const QString& relative) { return QStringLiteral(KALVIREN_TEST_DATA) + "/" + relative; }

}  // namespace kalviren::test
