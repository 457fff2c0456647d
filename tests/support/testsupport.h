#pragma once
// Small helpers shared by the tests: temporary folders and whole-file reads and writes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kalviren::test {

// A fresh temporary folder, removed when the object goes; path() ends with "/".
class TempFolder {
public:
    TempFolder();
    QString path() const;
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);
QString testData(const QString& relative);  // a file under tests/data

}  // namespace kalviren::test
