#pragma once
// The two password windows: "Digitazione Password ..." asked at start-up when the command line does
// not carry the user password, and "Imposta Nuova Password Utente ..." of the Utilità menu.

#include "widgets/prompter.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kalviren::store {
class Database;
}

namespace kalviren::gui {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // `initialPassword` is the word a new system database starts with, shown in the note line.
    PasswordDialog(store::Database& systemDb, Prompter& prompter, const QString& initialPassword,
                   QWidget* parent = nullptr);

    QLineEdit* entry() const { return m_entry; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The stored form of the password as re-read when the window opened.
    const QString& storedPassword() const { return m_stored; }

private:
    void onOk();

    store::Database& m_systemDb;
    Prompter& m_prompter;
    QString m_stored;
    QLineEdit* m_entry;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

class PasswordChangeDialog : public QDialog {
    Q_OBJECT
public:
    PasswordChangeDialog(store::Database& systemDb, Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* passwordEntry() const { return m_password; }
    QLineEdit* verifyEntry() const { return m_verify; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void onOk();

    store::Database& m_systemDb;
    Prompter& m_prompter;
    QLineEdit* m_password;
    QLineEdit* m_verify;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// A masked entry of at most 12 characters that shows "#" for every character typed.
QLineEdit* makePasswordEntry(QWidget* parent);

}  // namespace kalviren::gui
