/*
 * Builds the modal notes window of one security and keeps it in step with the store. The
 * constructor lays out two identical frames, short term and long term, each with an editable
 * advice list and a capped note box with a live character count. It then reads the security's
 * notes once and sets m_loaded only when a record came back. done writes the four texts back only
 * in that case, and m_closing stops a nested call from saving twice. limitNote runs on every text
 * change of a note box.
 */
#include "analysis/tradingnotesdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace kalviren::gui {

namespace {

// Text of a counter label: for example, 12 characters give "12 / " followed by kTradingNoteLength
// and " caratteri".
QString countText(qsizetype n) {
    return QString::number(n) + QStringLiteral(" / ") + QString::number(store::kTradingNoteLength) +
           QStringLiteral(" caratteri");
}

}  // namespace

TradingNotesDialog::TradingNotesDialog(store::Database& db, std::int32_t rn, Prompter& prompter,
                                       const QString& appTitle, QWidget* parent)
    : QDialog(parent), m_db(db), m_rn(rn), m_prompter(prompter), m_appTitle(appTitle) {
    setObjectName("frmNote");
    setWindowTitle(QString::fromUtf8(kTradingNotesTitle));
    setModal(true);
    // No close box: "&Chiudi" is the way out, and it saves.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    // Builds one group box into the outer layout and hands its combo, note box and counter back
    // through the reference parameters. The same code therefore fills both the short-term and the
    // long-term members.
    auto frame = [&](const QString& title, const QStringList& advice, const char* name, QComboBox*& list,
                     QPlainTextEdit*& note, QLabel*& count) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Operatività:"), box), 0, 0);
        list = new QComboBox(box);
        list->setEditable(true);
        // A typed advice stays as the current text without being added to the list, so the list
        // keeps only the store's entries.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->addItems(advice);
        // As many rows as entries, so the whole advice list drops down without scrolling.
        list->setMaxVisibleItems(static_cast<int>(advice.size()));
        // A typed advice is capped at the same length as the notes.
        list->lineEdit()->setMaxLength(store::kTradingNoteLength);
        list->setToolTip(QStringLiteral("Scelta del tipo di Operatività su questo Titolo (digitazione delle nuove voci)"));
        list->setMinimumWidth(list->fontMetrics().horizontalAdvance(QStringLiteral("Attenzione (Mantenere)")) + 60);
        grid->addWidget(list, 0, 1, Qt::AlignLeft);
        grid->addWidget(new QLabel(QStringLiteral("Note:"), box), 1, 0, Qt::AlignTop);
        note = new QPlainTextEdit(box);
        note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        note->setTabChangesFocus(true);
        note->setMinimumSize(440, 110);
        grid->addWidget(note, 1, 1);
        count = new QLabel(countText(0), box);
        grid->addWidget(count, 2, 1, Qt::AlignRight);
        grid->setColumnStretch(1, 1);
        layout->addWidget(box);
        // The connection captures plain pointer copies, so each note box trims itself and updates
        // its own counter.
        QPlainTextEdit* edit = note;
        QLabel* label = count;
        connect(note, &QPlainTextEdit::textChanged, this, [this, edit, label] { limitNote(edit, label); });
    };
    frame(QStringLiteral("Analisi di Breve Periodo:"), store::shortTermAdvice(), "brevePeriodo", m_shortAdvice,
          m_shortNote, m_shortCount);
    frame(QStringLiteral("Analisi di Lungo Periodo:"), store::longTermAdvice(), "lungoPeriodo", m_longAdvice,
          m_longNote, m_longCount);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("&Chiudi"), this);
    m_close->setObjectName("chiudi");
    m_close->setToolTip(QStringLiteral("Salvataggio delle modifiche ed uscita"));
    m_close->setDefault(false);
    m_close->setAutoDefault(false);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // Goes through the overridden done, so this button saves exactly as Esc and the window
    // manager's close do.
    connect(m_close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    // addItems made the first advice entry current; clearing both lists makes a security without
    // stored notes start with empty fields.
    m_shortAdvice->setCurrentText(QString());
    m_longAdvice->setCurrentText(QString());
    const Result<std::optional<store::TradingNotes>> read = store::readTradingNotes(m_db, m_rn);
    // On a failed read m_loaded stays false, so closing the window writes nothing.
    if (!read) {
        m_prompter.error(this, m_appTitle, read.error(), QString::fromUtf8(kDataErrorLead));
        return;
    }
    if (!*read) return;  // not in the archive: empty fields, nothing saved
    // Setting the stored notes fires textChanged, so limitNote counts them and cuts a stored note
    // that is longer than the limit.
    m_loaded = true;
    m_shortAdvice->setCurrentText((*read)->operativitaBreve);
    m_shortNote->setPlainText((*read)->noteBreve);
    m_longAdvice->setCurrentText((*read)->operativitaLungo);
    m_longNote->setPlainText((*read)->noteLungo);
}

// Field order of store::TradingNotes: short advice, short note, long advice, long note.
store::TradingNotes TradingNotesDialog::notes() const {
    return {m_shortAdvice->currentText(), m_shortNote->toPlainText(), m_longAdvice->currentText(),
            m_longNote->toPlainText()};
}

void TradingNotesDialog::limitNote(QPlainTextEdit* box, QLabel* count) {
    QString text = box->toPlainText();
    if (text.size() > store::kTradingNoteLength) {
        // As a box with a length limit takes no more: the characters past the limit are dropped
        // and the cursor stays where the typing was.
        QTextCursor cursor = box->textCursor();
        // Worked example: with limit L, a paste leaving L+5 characters and the cursor at L+3 gives
        // position L, so the cursor lands at the end of the cut text.
        const int position = std::min(cursor.position(), store::kTradingNoteLength);
        text.truncate(store::kTradingNoteLength);
        {
            // Without the blocker, setPlainText would emit textChanged and call limitNote again
            // from inside itself.
            const QSignalBlocker quiet(box);
            box->setPlainText(text);
        }
        // setPlainText replaced the document, so a fresh cursor is taken before moving it back to
        // the typing position.
        cursor = box->textCursor();
        cursor.setPosition(position);
        box->setTextCursor(cursor);
        QApplication::beep();
    }
    count->setText(countText(text.size()));
    // The counter turns red once the note reaches the limit.
    count->setStyleSheet(text.size() >= store::kTradingNoteLength ? QStringLiteral("color: #b00000")
                                                                  : QString());
}

void TradingNotesDialog::done(int result) {
    // A call made while QDialog::done is running returns at once, so one close saves only once.
    if (m_closing) return;
    if (m_loaded) {
        const Result<void> saved = store::writeTradingNotes(m_db, m_rn, notes());
        if (!saved) {
            m_prompter.error(this, m_appTitle, saved.error(), QString::fromUtf8(kDataErrorLead));
            // Answering no returns without closing, and the typed text stays in the boxes;
            // answering yes falls through and closes unsaved.
            if (!m_prompter.question(this, m_appTitle,
                                     QStringLiteral("Le Note non sono state salvate. Chiudere la finestra senza "
                                                    "salvarle?"),
                                     false))
                return;
        }
    }
    m_closing = true;
    QDialog::done(result);
    // Reset so that the same dialog can be shown and closed again.
    m_closing = false;
}

TradingNotesRunner modalTradingNotesRunner() {
    // exec returns after done has saved, so its result code is not needed.
    return [](TradingNotesDialog& dialog) { dialog.exec(); };
}

}  // namespace kalviren::gui
