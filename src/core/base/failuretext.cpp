/*
 * Turns each kind of failure code into a fixed Italian sentence through its own switch, then
 * withOriginal appends the original text in brackets when there is one. Engine codes are first
 * reduced to their primary byte. A code with no sentence falls back to a numbered sentence that
 * still keeps the original. A file error is first matched by its text against the system texts of
 * a short errno list, so the errno's sentence wins over the broader Qt category; only when no text
 * matches does the QFileDevice error choose the sentence.
 */
#include "base/failuretext.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace kalviren {

namespace {

// An empty original leaves the sentence bare, with no empty brackets.
std::string withOriginal(std::string sentence, std::string_view original) {
    if (!original.empty()) sentence.append(" (").append(original).append(")");
    return sentence;
}

// Takes only primary codes; a nullptr return sends the caller to the numbered fallback.
const char* engineSentence(int primary) {
    switch (primary) {
    case SQLITE_FULL: return "Il disco è pieno: non è stato possibile scrivere nell'archivio";
    // Busy, locked and protocol failures share one sentence that asks the user to close the other
    // program.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return "L'archivio è in uso da un altro programma: chiudere l'altro programma e riprovare";
    case SQLITE_READONLY:
        return "L'archivio è in sola lettura: non è stato possibile scrivervi (controllare i permessi del file e "
               "della sua cartella)";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "Permesso negato: il sistema non consente l'accesso all'archivio";
    case SQLITE_CANTOPEN:
        return "Impossibile aprire il file dell'archivio: il file o la sua cartella non esistono o non sono "
               "accessibili";
    case SQLITE_NOTADB: return "Il file non è un archivio di dati valido";
    case SQLITE_CORRUPT: return "Il file dell'archivio è danneggiato";
    case SQLITE_IOERR: return "Errore di lettura o di scrittura sul disco durante l'accesso all'archivio";
    case SQLITE_NOMEM: return "Memoria insufficiente per completare l'operazione sull'archivio";
    case SQLITE_CONSTRAINT:
        return "Il dato non rispetta un vincolo dell'archivio (un valore già presente o non ammesso)";
    case SQLITE_TOOBIG: return "Il dato è troppo grande per essere scritto nell'archivio";
    case SQLITE_INTERRUPT: return "L'operazione sull'archivio è stata interrotta";
    case SQLITE_ABORT: return "L'operazione sull'archivio è stata annullata";
    case SQLITE_SCHEMA: return "La struttura dell'archivio è cambiata durante l'operazione: riprovare";
    case SQLITE_MISMATCH: return "Un dato non è del tipo che l'archivio si aspetta";
    case SQLITE_RANGE:
    case SQLITE_MISUSE: return "Errore interno del programma nell'accesso all'archivio";
    default: return nullptr;
    }
}

const char* systemSentence(int e) {
    switch (e) {
    case ENOSPC: return "Il disco è pieno: non è stato possibile scrivere il file";
#ifdef EDQUOT
    case EDQUOT: return "Lo spazio su disco concesso all'utente è esaurito: non è stato possibile scrivere il file";
#endif
    case EFBIG: return "Il file è troppo grande per il disco che lo contiene";
    case EACCES:
    case EPERM: return "Permesso negato: il sistema non consente l'accesso al file o alla cartella";
    case EROFS: return "Il disco è in sola lettura: non è possibile scrivervi";
    case ENOENT: return "Il file o la cartella non esiste";
    case ENOTDIR: return "Una parte del percorso non è una cartella";
    case EISDIR: return "Il percorso indica una cartella e non un file";
    case EEXIST: return "Il file o la cartella esiste già";
    case EBUSY:
    case ETXTBSY: return "Il file è in uso da un altro programma";
    case EIO: return "Errore di lettura o di scrittura sul disco";
    case EMFILE:
    case ENFILE: return "Troppi file aperti contemporaneamente";
    case ENAMETOOLONG: return "Il nome del file o del percorso è troppo lungo";
    case ELOOP: return "Il percorso contiene troppi collegamenti simbolici";
    case EXDEV: return "Il file non può essere spostato su un altro disco";
    case ENOMEM: return "Memoria insufficiente";
    default: return nullptr;
    }
}

// The errno values whose sentence a file error may carry.
constexpr int kKnownErrno[] = {ENOSPC, EFBIG,  EACCES, EPERM, EROFS,  ENOENT,       ENOTDIR, EISDIR, EEXIST,
                               EBUSY,  ETXTBSY, EIO,   EMFILE, ENFILE, ENAMETOOLONG, ELOOP,   EXDEV,  ENOMEM,
#ifdef EDQUOT
                               EDQUOT,
#endif
};

// The English text Qt itself gives a few errno values instead of the system's.
const char* qtOwnText(int e) {
    switch (e) {
    case EACCES: return "Permission denied";
    case EMFILE: return "Too many open files";
    case ENOENT: return "No such file or directory";
    case ENOSPC: return "No space left on device";
    default: return nullptr;
    }
}

// The errno whose text `original` is, or 0.
int errnoOfText(const QString& original) {
    // Blank or empty text can match nothing, so 0 is returned before the loop.
    const QString text = original.trimmed();
    if (text.isEmpty()) return 0;
    // Checked in kKnownErrno order, and the first match wins. Each errno listed there has a
    // sentence in systemSentence, so a match always yields a specific sentence.
    for (int e : kKnownErrno) {
        // strerror is decoded with the local 8-bit codec, as in systemFailureText, so both sides
        // of the comparison are built the same way.
        if (text == QString::fromLocal8Bit(std::strerror(e)).trimmed()) return e;
        if (const char* own = qtOwnText(e)) {
            // Qt's own wording is compared both as written and as translated in the QIODevice
            // context.
            if (text == QLatin1String(own) || text == QCoreApplication::translate("QIODevice", own)) return e;
        }
    }
    return 0;
}

const char* fileSentence(QFileDevice::FileError error) {
    switch (error) {
    // NoError has no sentence, so a failed call that still reports NoError gets the generic
    // sentence from fileFailureText.
    case QFileDevice::NoError: return nullptr;
    case QFileDevice::ReadError: return "Errore di lettura del file";
    case QFileDevice::WriteError: return "Errore di scrittura del file";
    case QFileDevice::FatalError: return "Errore grave del sistema nell'accesso al file";
    case QFileDevice::ResourceError: return "Risorse del sistema esaurite (disco pieno o troppi file aperti)";
    case QFileDevice::OpenError: return "Impossibile aprire il file";
    case QFileDevice::AbortError: return "L'operazione sul file è stata annullata";
    case QFileDevice::TimeOutError: return "Tempo scaduto nell'accesso al file";
    case QFileDevice::UnspecifiedError: return "Errore imprevisto nell'accesso al file";
    case QFileDevice::RemoveError: return "Impossibile eliminare il file";
    case QFileDevice::RenameError: return "Impossibile rinominare il file";
    case QFileDevice::PositionError: return "Impossibile spostarsi all'interno del file";
    case QFileDevice::ResizeError: return "Impossibile cambiare la dimensione del file";
    case QFileDevice::PermissionsError: return "Impossibile cambiare i permessi del file";
    case QFileDevice::CopyError: return "Impossibile copiare il file";
    }
    return nullptr;
}

}  // namespace

std::string engineFailureText(int sqliteCode, std::string_view original) {
    // An extended code carries its primary code in the low byte: SQLITE_IOERR_READ, 266, gives 266
    // & 0xff = 10, SQLITE_IOERR.
    const int primary = sqliteCode & 0xff;
    if (const char* sentence = engineSentence(primary)) return withOriginal(sentence, original);
    // An unlisted primary code is shown by its number, still followed by the original.
    return withOriginal("Errore dell'archivio n. " + std::to_string(primary), original);
}

std::string systemFailureText(int errnoValue, std::string_view original) {
    // When no text is given, the system's own strerror text is used, so the brackets name the
    // cause as the system words it.
    const std::string own = original.empty() ? QString::fromLocal8Bit(std::strerror(errnoValue)).toStdString()
                                             : std::string(original);
    if (const char* sentence = systemSentence(errnoValue)) return withOriginal(sentence, own);
    return withOriginal("Errore del sistema n. " + std::to_string(errnoValue), own);
}

std::string fileFailureText(QFileDevice::FileError error, const QString& original) {
    const std::string text = original.trimmed().toStdString();
    // The errno match comes first: a ResourceError whose text is "No space left on device" reads
    // as the full-disk sentence of ENOSPC.
    if (const int e = errnoOfText(original)) return systemFailureText(e, text);
    if (const char* sentence = fileSentence(error)) return withOriginal(sentence, text);
    // Reached for NoError or for a value fileSentence does not list.
    return withOriginal("Errore nell'accesso al file", text);
}

}  // namespace kalviren
