#pragma once
// "Inserimento Annotazioni per il Trading ...": the modal window of a security's trading notes,
// opened from the analysis window and from the securities archive. Two frames, short and long
// term, each with its operating advice (a list that also takes a typed text) and its note of at
// most 1024 characters. "&Chiudi" is the only way out and always saves; a security that is not in
// the archive shows empty fields and saves nothing.

#include "store/database.h"
#include "store/tradingnotes.h"
#include "widgets/prompter.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kalviren::gui {

inline constexpr char kTradingNotesTitle[] = "Inserimento Annotazioni per il Trading ...";

class TradingNotesDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the notes of security `rn` (a read failure is shown, and the window then saves nothing).
    TradingNotesDialog(store::Database& db, std::int32_t rn, Prompter& prompter, const QString& appTitle,
                       QWidget* parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    // The four texts as the boxes hold them.
    store::TradingNotes notes() const;

    QComboBox* shortAdvice() const { return m_shortAdvice; }
    QComboBox* longAdvice() const { return m_longAdvice; }
    QPlainTextEdit* shortNote() const { return m_shortNote; }
    QPlainTextEdit* longNote() const { return m_longNote; }
    QLabel* shortCount() const { return m_shortCount; }
    QLabel* longCount() const { return m_longCount; }
    QPushButton* closeButton() const { return m_close; }

    // Saves and closes: the work of "&Chiudi", and of Esc and the window manager's close, which
    // must not lose what was typed. A failed save is shown and the window stays open unless the
    // user chooses to leave without saving.
    void done(int result) override;

private:
    // Keeps a note box within kTradingNoteLength characters (a longer paste is cut there) and shows
    // its count.
    void limitNote(QPlainTextEdit* box, QLabel* count);

    store::Database& m_db;
    std::int32_t m_rn;
    Prompter& m_prompter;
    QString m_appTitle;
    bool m_loaded = false;
    bool m_closing = false;
    QComboBox* m_shortAdvice = nullptr;
    QComboBox* m_longAdvice = nullptr;
    QPlainTextEdit* m_shortNote = nullptr;
    QPlainTextEdit* m_longNote = nullptr;
    QLabel* m_shortCount = nullptr;
    QLabel* m_longCount = nullptr;
    QPushButton* m_close = nullptr;
};

// How the notes window is run: modally by default; tests type into it and press "&Chiudi".
using TradingNotesRunner = std::function<void(TradingNotesDialog&)>;
TradingNotesRunner modalTradingNotesRunner();

}  // namespace kalviren::gui
