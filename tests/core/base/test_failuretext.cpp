// Engine and system failures as the user reads them: the Italian cause first, the original text
// after it between brackets.

#include "base/failuretext.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace kalviren;

namespace {

// rfind with position 0 can only match at the very start, so this checks that the text begins with
// the Italian sentence. The original text must then close it, between brackets, after one blank.
void expectSentence(const std::string& text, const std::string& sentence, const std::string& original) {
    EXPECT_EQ(text.rfind(sentence, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" (" + original + ")")) << text;
}

// strerror's message is decoded with the local 8-bit codec, so the expected bracketed text matches
// whatever the platform prints.
std::string systemText(int e) { return QString::fromLocal8Bit(std::strerror(e)).toStdString(); }

}  // namespace

TEST(FailureText, EngineCodesSayTheCause) {
    struct Case {
        int code;
        const char* original;
        const char* sentence;
    };
    // BUSY and LOCKED share one sentence. An extended code such as IOERR_WRITE gets the sentence
    // of the disk I/O failures. A code with no sentence of its own, like SQLITE_ERROR (value 1),
    // falls back to a generic sentence carrying its number.
    const std::vector<Case> cases = {
        {SQLITE_FULL, "database or disk is full", "Il disco è pieno: non è stato possibile scrivere nell'archivio"},
        {SQLITE_BUSY, "database is locked", "L'archivio è in uso da un altro programma"},
        {SQLITE_LOCKED, "database table is locked", "L'archivio è in uso da un altro programma"},
        {SQLITE_READONLY, "attempt to write a readonly database", "L'archivio è in sola lettura"},
        {SQLITE_CORRUPT, "database disk image is malformed", "Il file dell'archivio è danneggiato"},
        {SQLITE_NOTADB, "file is not a database", "Il file non è un archivio di dati valido"},
        {SQLITE_CANTOPEN, "unable to open database file", "Impossibile aprire il file dell'archivio"},
        {SQLITE_IOERR_WRITE, "disk I/O error", "Errore di lettura o di scrittura sul disco"},  // extended code
        {SQLITE_CONSTRAINT, "UNIQUE constraint failed: Valori.RNTitolo, Valori.Data",
         "Il dato non rispetta un vincolo dell'archivio"},
        {SQLITE_ERROR, "no such table: Nessuna", "Errore dell'archivio n. 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.original);
        expectSentence(engineFailureText(c.code, c.original), c.sentence, c.original);
    }
    // With an empty original text there is no bracketed part: the result is the sentence alone.
    EXPECT_EQ(engineFailureText(SQLITE_FULL, ""), "Il disco è pieno: non è stato possibile scrivere nell'archivio");
}

TEST(FailureText, SystemAndFileErrorsSayTheCause) {
    // errno values, with the system's own text when none is given.
    expectSentence(systemFailureText(ENOSPC), "Il disco è pieno", systemText(ENOSPC));
    expectSentence(systemFailureText(EACCES), "Permesso negato", systemText(EACCES));
    expectSentence(systemFailureText(ENOENT), "Il file o la cartella non esiste", systemText(ENOENT));
    // A text that is passed in is bracketed instead of strerror's message.
    expectSentence(systemFailureText(EROFS, "Read-only file system"), "Il disco è in sola lettura",
                   "Read-only file system");
    // An errno with no sentence of its own gets the generic sentence ending in its number.
    expectSentence(systemFailureText(ECHILD), "Errore del sistema n. " + std::to_string(ECHILD), systemText(ECHILD));

    struct Case {
        const char* name;
        QFileDevice::FileError error;
        QString original;
        const char* sentence;
    };
    // When Qt's message is a known system text, that errno decides the sentence whatever the
    // failed operation. Otherwise the FileError kind decides.
    const std::vector<Case> cases = {
        // Qt passes the system's text through: the errno behind it decides, whatever the operation.
        {"write on a full disk", QFileDevice::WriteError, QString::fromLocal8Bit(std::strerror(ENOSPC)),
         "Il disco è pieno"},
        {"Qt's own text for a full disk", QFileDevice::WriteError, "No space left on device", "Il disco è pieno"},
        {"open without permission", QFileDevice::OpenError, QString::fromLocal8Bit(std::strerror(EACCES)),
         "Permesso negato"},
        {"open of a folder", QFileDevice::OpenError, QString::fromLocal8Bit(std::strerror(EISDIR)),
         "Il percorso indica una cartella e non un file"},
        // Otherwise the kind of operation that failed.
        {"rename", QFileDevice::RenameError, "Cannot rename file", "Impossibile rinominare il file"},
        {"unknown text", QFileDevice::UnspecifiedError, "Unknown error", "Errore imprevisto nell'accesso al file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The original QString is converted to std::string so expectSentence can compare the
        // bracketed part.
        expectSentence(fileFailureText(c.error, c.original), c.sentence, c.original.toStdString());
    }
}
