/*
 * Shows and saves the user's preferences. The constructor lays out the help-level and start-up
 * checkboxes, the two update-option buttons and Ok/Annulla, then fills the checkboxes from
 * app::readPreferences. onOk collects them into an app::PreferencesChoice and passes it to
 * app::applyPreferences. The option buttons run only the callables given through
 * setOptionCommands. The reset button acts on the system database at once, whatever Ok or Annulla
 * later does. Errors go through the Prompter and leave the window open.
 */
#include "app/preferencesdialog.h"

#include "app/preferences.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

PreferencesDialog::PreferencesDialog(app::AppState& state, app::RegionalSwap& regional, Prompter& prompter,
                                     QWidget* parent)
    : QDialog(parent), m_state(state), m_regionalSwap(regional), m_prompter(prompter) {
    setObjectName("frmPreferenze");
    setWindowTitle("Preferenze dell'Utente ...");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* help = new QGroupBox("Messaggi di aiuto", this);
    auto* helpLayout = new QVBoxLayout(help);
    m_livello1 = new QCheckBox("Visualizza i Messaggi di Aiuto Introduttivi dei Comandi", help);
    m_livello2 = new QCheckBox("Visualizza i Messaggi di Aiuto per l'esecuzione dei Comandi", help);
    m_livello3 = new QCheckBox("Visualizza i Messaggi di Aiuto per i Comandi Avanzati", help);
    m_resetTips = new QPushButton("Riaccendi &Tutti i Messaggi di Aiuto", help);
    for (QWidget* w : {static_cast<QWidget*>(m_livello1), static_cast<QWidget*>(m_livello2),
                       static_cast<QWidget*>(m_livello3)})
        helpLayout->addWidget(w);
    auto* resetRow = new QHBoxLayout;
    // The stretch comes first so the reset button sits at the right edge of its row.
    resetRow->addStretch();
    resetRow->addWidget(m_resetTips);
    helpLayout->addLayout(resetRow);
    layout->addWidget(help);

    auto* start = new QGroupBox("Avvio del Programma", this);
    auto* startLayout = new QVBoxLayout(start);
    m_intro = new QCheckBox("Visualizza la Finestra Introduttiva e il PDF con le novità all'avvio del Programma", start);
    // The label names the default data database file, taken from app::kDataDbFileName and read as
    // Latin-1.
    m_lastDatabase = new QCheckBox(
        "Apertura all'avvio dell'ultimo Database utilizzato al posto del Database  " +
            QString::fromLatin1(app::kDataDbFileName),
        start);
    m_lastPortfolio =
        new QCheckBox("Apertura all'avvio dell'ultimo Portafoglio utilizzato nella sessione precedente", start);
    m_regional = new QCheckBox(
        "Scambia all'avvio e in uscita le Impostazioni Internazionali (da virgola a punto e viceversa)", start);
    for (QWidget* w : {static_cast<QWidget*>(m_intro), static_cast<QWidget*>(m_lastDatabase),
                       static_cast<QWidget*>(m_lastPortfolio), static_cast<QWidget*>(m_regional)})
        startLayout->addWidget(w);
    layout->addWidget(start);

    auto* options = new QHBoxLayout;
    m_internetOptions = new QPushButton("&Imposta Aggiornamento Dati da Internet", this);
    m_metaStockOptions = new QPushButton("&Imposta Aggiornamento Dati Metastock", this);
    // Both buttons start disabled; setOptionCommands enables each one only when it is given a
    // callable.
    m_internetOptions->setEnabled(false);
    m_metaStockOptions->setEnabled(false);
    options->addWidget(m_internetOptions);
    options->addWidget(m_metaStockOptions);
    layout->addLayout(options);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton("&Ok", this);
    m_cancel = new QPushButton("&Annulla", this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &PreferencesDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_resetTips, &QPushButton::clicked, this, &PreferencesDialog::onResetTips);
    // The callable is looked up at click time, so this connection holds whatever setOptionCommands
    // stores later, an empty function included.
    connect(m_internetOptions, &QPushButton::clicked, this, [this] {
        if (m_runInternetOptions) m_runInternetOptions();
    });
    connect(m_metaStockOptions, &QPushButton::clicked, this, [this] {
        if (m_runMetaStockOptions) m_runMetaStockOptions();
    });

    auto current = app::readPreferences(m_state);
    // When reading fails, the error is shown and the constructor stops here, so every checkbox
    // keeps its unchecked start.
    if (!current) {
        m_prompter.error(this, m_state.appTitle, current.error());
        return;
    }
    // The four flags are kept as integers: any non-zero value shows as checked, and onOk writes
    // back exactly 1 or 0.
    m_livello1->setChecked(current->flags.flagLivello1 != 0);
    m_livello2->setChecked(current->flags.flagLivello2 != 0);
    m_livello3->setChecked(current->flags.flagLivello3 != 0);
    m_intro->setChecked(current->flags.flagIntro != 0);
    m_lastDatabase->setChecked(current->lastDatabase);
    m_lastPortfolio->setChecked(current->lastPortfolio);
    m_regional->setChecked(current->regionalSwap);
}

void PreferencesDialog::setOptionCommands(std::function<void()> internetOptions,
                                          std::function<void()> metaStockOptions) {
    m_runInternetOptions = std::move(internetOptions);
    m_runMetaStockOptions = std::move(metaStockOptions);
    // An empty std::function converts to false, which leaves its button disabled; for example,
    // passing only the Internet callable enables only the first button.
    m_internetOptions->setEnabled(static_cast<bool>(m_runInternetOptions));
    m_metaStockOptions->setEnabled(static_cast<bool>(m_runMetaStockOptions));
}

void PreferencesDialog::onOk() {
    app::PreferencesChoice c;
    c.flags.flagLivello1 = m_livello1->isChecked() ? 1 : 0;
    c.flags.flagLivello2 = m_livello2->isChecked() ? 1 : 0;
    c.flags.flagLivello3 = m_livello3->isChecked() ? 1 : 0;
    c.flags.flagIntro = m_intro->isChecked() ? 1 : 0;
    c.lastDatabase = m_lastDatabase->isChecked();
    c.lastPortfolio = m_lastPortfolio->isChecked();
    c.regionalSwap = m_regional->isChecked();
    // If saving fails, the error is shown and the window stays open with the choices as the user
    // left them. The format restore below runs only after a successful save.
    if (auto applied = app::applyPreferences(m_state, c); !applied) {
        m_prompter.error(this, m_state.appTitle, applied.error());
        return;
    }
    // Turning the swap off gives the number format back at once; turning it on waits for the next start.
    if (!c.regionalSwap) m_regionalSwap.restore();
    accept();
}

void PreferencesDialog::onResetTips() {
    // Acts on the system database at once, so Annulla does not undo it. It dereferences
    // m_state.systemDb, which must be open.
    if (auto reset = store::showAllCommandTips(*m_state.systemDb); !reset) {
        m_prompter.error(this, m_state.appTitle, reset.error());
        return;
    }
    m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                       "Tutti i Messaggi di Aiuto dei Comandi saranno di nuovo visualizzati.");
}

}  // namespace kalviren::gui
