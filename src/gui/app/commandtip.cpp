/*
 * Decides whether a command goes on, showing the command's tip first when the help settings call
 * for it. CommandTipper::check looks up the tip by help level and command code in the system
 * database, then lets the command run, shows a plain message that the tip is missing, or opens a
 * TipWindow through m_runner. In the TipWindow, only Annulla stops the command, and its "do not
 * show again" box is written to the database the moment it is toggled.
 */
#include "app/commandtip.h"

#include "app/commandtips.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

TipWindow::TipWindow(store::Database& systemDb, const QString& code, const QString& title, const QString& message,
                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmSuggerimenti");
    setWindowTitle("Suggerimenti sul Comando ...");
    // No close box: the window ends only through its buttons, or through Esc, which reject turns
    // into acceptance.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(520, 380);

    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(pal);
    auto* panelLayout = new QVBoxLayout(panel);
    m_title = new QLabel(title, panel);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_title->setFont(bold);
    m_title->setStyleSheet("color: rgb(192, 0, 0);");
    m_message = new QLabel(message, panel);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panelLayout->addWidget(m_title);
    panelLayout->addWidget(m_message, 1);
    layout->addWidget(panel, 1);

    m_dontShow = new QCheckBox("Non visualizzare più questo messaggio in futuro", this);
    layout->addWidget(m_dontShow);
    auto* note = new QLabel("Per attivare o disattivare tutti i messaggi di aiuto secondo i tre livelli presenti nel "
                            "programma, utilizzare la finestra di impostazione delle Preferenze dal Menù Utilità ...",
                            this);
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    note->setFont(small);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_continue = new QPushButton("&Continua", this);
    m_continue->setToolTip("Chiudi la finestra ed esegui il Comando");
    m_continue->setDefault(true);
    m_cancel = new QPushButton("&Annulla", this);
    m_cancel->setToolTip("Chiudi la finestra senza eseguire il Comando");
    buttons->addWidget(m_continue);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_continue, &QPushButton::clicked, this, &QDialog::accept);
    // Calls done directly, because reject is overridden to accept; this button is the only way to
    // return Rejected.
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The choice is stored at once: checked hides the tip from now on, cleared shows it again.
    connect(m_dontShow, &QCheckBox::toggled, this,
            [&systemDb, code](bool checked) { (void)app::setCommandTipFlag(systemDb, code, !checked); });
}

// Esc and any other rejecting route count as Continua, so the command runs.
void TipWindow::reject() { accept(); }

CommandTipper::CommandTipper(app::AppState& state, Prompter& prompter) : m_state(state), m_prompter(prompter) {
    // Default runner: an accepted window means the command runs.
    m_runner = [](TipWindow& w) { return w.exec() == QDialog::Accepted; };
}

bool CommandTipper::check(int level, const QString& code, QWidget* parent) {
    // Without a system database, or for an empty code, there is no tip to show and the command
    // runs.
    if (!m_state.systemDb || code.isEmpty()) return true;
    auto tip = app::lookupCommandTip(*m_state.systemDb, m_state.introFlags, level, code);
    if (!tip) return true;  // a tip that cannot be read never blocks the command
    switch (tip->action) {
    case app::TipLookup::Action::Run: return true;
    case app::TipLookup::Action::NoTipMessage:
        m_prompter.message(parent, Prompter::Icon::Information, m_state.appTitle, app::missingTipMessage());
        return true;
    case app::TipLookup::Action::ShowTip: {
        TipWindow window(*m_state.systemDb, code, tip->title, tip->message, parent);
        // The runner's answer decides the command: true runs it, false cancels it.
        return m_runner(window);
    }
    }
    // Reached only for an action outside the three handled cases; the command runs.
    return true;
}

}  // namespace kalviren::gui
