/*
 * Builds the two password windows and the masked entry they share. PasswordDialog re-reads the
 * stored password from the system database when it is built. Its onOk accepts only when
 * app::dialogEntryMatches finds that the typed text fits that stored form; otherwise it shows an
 * error and keeps the window open. PasswordChangeDialog checks that its two entries agree, writes
 * the stored form of the new password, and accepts only when that write succeeds. Both windows
 * take their Ok and Annulla buttons from okCancelBox and send every message through the Prompter
 * they are given.
 */
#include "app/passworddialog.h"

#include "app/appstate.h"
#include "app/password.h"
#include "app/systemsettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Changes only the character that masks a password; every other style hint goes to the base style.
class HashMaskStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Qt returns the mask as a character code inside the int, so '#' takes the place of the
        // platform's own mask character.
        if (hint == SH_LineEdit_PasswordCharacter) return '#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Hands the two buttons back through the reference parameters so the caller can connect their
// clicked signals. Ok is the default button, so Enter presses it. Annulla is not auto-default, so
// it does not take the default role when it gets the focus.
QDialogButtonBox* okCancelBox(QWidget* parent, QPushButton*& ok, QPushButton*& cancel) {
    auto* box = new QDialogButtonBox(parent);
    ok = box->addButton("&Ok", QDialogButtonBox::AcceptRole);
    cancel = box->addButton("&Annulla", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    cancel->setAutoDefault(false);
    return box;
}

}  // namespace

// The style is parented to the entry so it is deleted with it, because QWidget::setStyle does not
// take ownership of the style. The length limit caps typing at 12 characters.
QLineEdit* makePasswordEntry(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    auto* style = new HashMaskStyle;
    style->setParent(e);
    e->setStyle(style);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(12);
    return e;
}

PasswordDialog::PasswordDialog(store::Database& systemDb, Prompter& prompter, const QString& initialPassword,
                               QWidget* parent)
    : QDialog(parent), m_systemDb(systemDb), m_prompter(prompter) {
    setObjectName("frmPassword");
    setWindowTitle("Digitazione Password ...");
    // Removes the context-help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_entry = makePasswordEntry(this);
    form->addRow("Password:", m_entry);
    layout->addLayout(form);
    auto* note = new QLabel("Al primo avviamento del Programma la Password è: " + initialPassword, this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(okCancelBox(this, m_ok, m_cancel));
    setMinimumWidth(380);

    connect(m_ok, &QPushButton::clicked, this, &PasswordDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // On opening the entry is empty and the password is read afresh from the system database.
    m_entry->clear();
    // When the settings cannot be read, nothing is assigned here and onOk compares against
    // whatever m_stored already holds.
    if (auto s = store::readSystemSettings(m_systemDb)) m_stored = s->userPassword;
    m_entry->setFocus();
}

void PasswordDialog::onOk() {
    // The check is given the stored form, not clear text, so the comparison rule lives in
    // app::dialogEntryMatches.
    if (app::dialogEntryMatches(m_entry->text(), m_stored)) {
        accept();
        return;
    }
    m_prompter.message(this, Prompter::Icon::Critical, app::appTitle(), "Password non valida, reinserire !!!");
    m_entry->setFocus();
    // After a wrong entry the text is selected, so the next keystrokes replace it.
    m_entry->selectAll();
}

PasswordChangeDialog::PasswordChangeDialog(store::Database& systemDb, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_systemDb(systemDb), m_prompter(prompter) {
    setObjectName("frmNuovaPassword");
    setWindowTitle("Imposta Nuova Password Utente ...");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_password = makePasswordEntry(this);
    m_verify = makePasswordEntry(this);
    form->addRow("Password:", m_password);
    form->addRow("Verifica:", m_verify);
    layout->addLayout(form);
    auto* note = new QLabel("La nuova Password sarà richiesta dal prossimo avvio del Programma.", this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(okCancelBox(this, m_ok, m_cancel));
    setMinimumWidth(380);

    connect(m_ok, &QPushButton::clicked, this, &PasswordChangeDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_password->clear();
    m_verify->clear();
    m_password->setFocus();
}

void PasswordChangeDialog::onOk() {
    // The entries are compared exactly as typed, before anything is written. On a mismatch the
    // window stays open and focus returns to the first entry.
    if (m_password->text() != m_verify->text()) {
        m_prompter.message(this, Prompter::Icon::Critical, app::appTitle(),
                           "Nuova Password e Verifica discordanti, reinserire !!!");
        m_password->setFocus();
        return;
    }
    // app::storedFormOfNewPassword turns the clear text into the form kept in the database. When
    // the write fails, its error is shown and the window stays open, so nothing is accepted unless
    // the write succeeded.
    if (auto stored = store::writeUserPassword(m_systemDb, app::storedFormOfNewPassword(m_password->text())); !stored) {
        m_prompter.error(this, app::appTitle(), stored.error());
        return;
    }
    accept();
}

}  // namespace kalviren::gui
