/*
 * Turns a password into a stored text of prefix, iteration count, Base64 salt and Base64
 * PBKDF2-SHA256 key, joined by "$", and checks typed text against it. hashPassword draws a fresh
 * 16-byte salt on each call, so two hashes of one password differ. passwordMatches reads the count
 * and salt back from the stored text and derives the key again. A stored value that lacks this
 * shape is compared as plain text. Both the command-line check and the dialog check trim the typed
 * text first.
 */
#include "app/password.h"

#include "app/appstate.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace kalviren::app {

namespace {

constexpr int kIterations = 100'000;
constexpr int kKeyLength = 32;
const QString kPrefix = QStringLiteral("pbkdf2-sha256$");

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyLength);
}

// Every byte is compared even after a difference is found, so the time taken depends only on the
// length and not on where the first difference lies.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString hashPassword(const QString& password) {
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return kPrefix + QString::number(kIterations) + '$' + QString::fromLatin1(salt.toBase64()) + '$' +
           QString::fromLatin1(derive(password, salt, kIterations).toBase64());
}

bool isPasswordHash(const QString& stored) {
    // The three "$" are the prefix's own one and the two separators, so split gives four parts and
    // passwordMatches can read parts 1 to 3.
    return stored.startsWith(kPrefix) && stored.count('$') == 3;
}

bool passwordMatches(const QString& candidate, const QString& stored) {
    if (!isPasswordHash(stored)) return candidate == stored;
    const QStringList parts = stored.split('$');
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A count that is not a number, or is not positive, rejects the candidate instead of deriving
    // with it.
    if (!ok || iterations <= 0) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return constantTimeEqual(derive(candidate, salt, iterations), expected);
}

bool commandLineMatches(const QString& commandLine, const QString& stored) {
    return passwordMatches(commandLine.trimmed(), stored);
}

bool dialogEntryMatches(const QString& entry, const QString& stored) {
    const QString typed = entry.trimmed();
    if (passwordMatches(typed, stored)) return true;
    // The stored value is kept trimmed, except an empty password which is kept as one blank.
    return typed.isEmpty() && passwordMatches(QStringLiteral(" "), stored);
}

QString storedFormOfNewPassword(const QString& typed) {
    const QString t = typed.trimmed();
    return hashPassword(t.isEmpty() ? QStringLiteral(" ") : t);
}

QString initialPassword() {
    const QByteArray env = qgetenv("KALVIREN_INITIAL_PASSWORD");
    if (!env.isEmpty()) return QString::fromUtf8(env);
    const QString fromSettings = openUserSettings()->value("Settings/PasswordIniziale").toString();
    return fromSettings.isEmpty() ? QStringLiteral("kalviren") : fromSettings;
}

}  // namespace kalviren::app
