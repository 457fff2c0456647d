/*
 * Builds the introduction window as a stack of six pages, each a rich-text explanation above a
 * grid of buttons that run main-window commands by their id. Page numbers start at 1 and follow
 * the order in which pages are added to the stack, so page n sits at stack index n−1. Every page
 * change goes through showPage, which clamps the number and then sets the visible page, the
 * enabled state of Previous and Next, and the window title. Each page button copies and then
 * tracks the enabled state of its command's action in the main window.
 */
#include "app/introwindow.h"

#include "app/mainwindow.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kalviren::gui {

// Pages 2 and 3 share one caption because both explain importing; any number outside 1 to 6 gives
// an empty title.
QString introPageTitle(int page) {
    switch (page) {
    case 1: return "Come muovere i primi passi con Kalviren v9 ?";
    case 2:
    case 3: return "Come Importare le Serie Storiche dei Titoli ?";
    case 4: return "Come consultare i Grafici e gli attributi dei Titoli ?";
    case 5: return "Come Aggiornare i Dati dei Titoli da Internet ?";
    case 6: return "Cosa posso fare ora con Kalviren ?";
    default: return {};
    }
}

IntroWindow::IntroWindow(MainWindow& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName("frmIntro");
    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    // Page 1 has no buttons; the pages added after it become pages 2 to 6 in this order.
    m_stack->addWidget(makePage(
        "<p><b>Benvenuto in Kalviren.</b></p>"
        "<p>Kalviren tiene l'archivio giornaliero dei tuoi titoli, indici, valute e fondi comuni e ti aiuta a "
        "studiarli con gli indicatori tecnici, i trading system e il grafico di analisi, a gestire i portafogli e "
        "a ricevere un allarme quando un prezzo supera i livelli che hai fissato.</p>"
        "<p>Per cominciare servono i dati: le pagine seguenti spiegano come caricare le serie storiche, come "
        "consultare i grafici e come tenere aggiornato l'archivio ogni giorno.</p>"
        "<p>Prima di ogni comando Kalviren può mostrare un breve suggerimento: dalle Preferenze del menu "
        "Utilità scegli quali livelli di aiuto vedere.</p>",
        {}));
    m_stack->addWidget(makePage(
        "<p>Il modo più rapido per riempire l'archivio è scaricare da Internet le serie storiche dei titoli "
        "degli indici principali: scegli le pagine e l'intervallo di date, e Kalviren crea i titoli mancanti "
        "e ne registra tutti i valori giornalieri.</p>"
        "<p>La guida «Tutto sul caricamento dei Dati» descrive ogni fonte di dati che Kalviren sa leggere.</p>",
        {{"Scarica Dati Storici ...", "datiStorici"}, {"Tutto sul caricamento dei Dati ...", "caricamentoDati"}}));
    m_stack->addWidget(makePage(
        "<p>Se possiedi già un archivio in formato Metastock, Kalviren lo legge cartella per cartella e "
        "aggiorna i suoi titoli; il Wizard di Import/Export legge invece i file di testo (ASCII) nel formato "
        "che descrivi tu.</p>"
        "<p>Dall'Archivio dei Titoli controlli poi il nome, il paniere, il tipo e i codici di ogni titolo.</p>",
        {{"Aggiorna da Metastock ...", "aggiornaMetastock"},
         {"Wizard di Import/Export ...", "wizard"},
         {"Archivio dei Titoli ...", "archivioTitoli"}}));
    m_stack->addWidget(makePage(
        "<p>Il Grafico di Analisi Tecnica Avanzata mostra i prezzi di un titolo con le medie mobili, un "
        "indicatore a scelta, i segnali dei trading system e la linea dell'equity; puoi disegnarvi trendline, "
        "canali e figure di Fibonacci.</p>"
        "<p>I parametri degli indicatori e dei trading system di ogni titolo si impostano dall'Archivio dei "
        "Titoli.</p>",
        {{"Grafico di Analisi Tecnica ...", "graficoAT"},
         {"Grafico da File Metastock ...", "graficoMetastock"},
         {"Archivio dei Titoli ...", "archivioTitoli"}}));
    m_stack->addWidget(makePage(
        "<p>Ogni giorno Kalviren può scaricare le quotazioni odierne dei titoli e dei fondi, una volta sola o "
        "ciclicamente ogni pochi minuti, e poi eseguire i test degli allarmi.</p>"
        "<p>Nelle Opzioni di Aggiornamento scegli quali pagine scaricare e cosa fare dopo lo scaricamento.</p>",
        {{"Opzioni di Aggiornamento ...", "opzioniInternet"},
         {"Scarica i Dati dei Titoli ...", "scaricaTitoli"},
         {"Scarica Ciclicamente ...", "scaricaCiclico"},
         {"Scarica i Dati dei Fondi ...", "scaricaFondi"},
         {"Archivio dei Titoli ...", "archivioTitoli"}}));
    m_stack->addWidget(makePage(
        "<p>Con l'archivio pieno puoi creare i tuoi portafogli e registrarne gli acquisti e le vendite, fissare "
        "stop loss e take profit, far valutare i titoli dal Sistema Esperto, cercare le occasioni con la "
        "Scansione Avanzata e ottimizzare i parametri dei trading system.</p>"
        "<p>Dalle Preferenze decidi se rivedere questa finestra al prossimo avvio.</p>",
        {{"Preferenze ...", "preferenze"}}));

    auto* buttons = new QHBoxLayout;
    m_help = new QPushButton("?", this);
    m_help->setToolTip("Visualizza la Documentazione in Linea");
    m_help->setFixedWidth(32);
    m_previous = new QPushButton("< &Precedente", this);
    m_next = new QPushButton("&Successiva >", this);
    m_next->setDefault(true);
    m_close = new QPushButton("&Chiudi", this);
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // Previous and Next are also disabled at the ends, but showPage clamps anyway, so a stray step
    // past 1 or 6 stays on the end page.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // When the window is hosted in an MDI sub-window, the frame is closed rather than the
        // widget alone, so no empty frame is left behind.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    // Help goes through runCommand, so it meets the same enabled and tip checks as the menu entry.
    connect(m_help, &QPushButton::clicked, this, [this] { m_main.runCommand("documentazione"); });
    setMinimumSize(560, 360);
    // Starting through showPage sets the first title and disables Previous.
    showPage(1);
}

// Called from the constructor once m_stack exists, because each page is created as its child.
QWidget* IntroWindow::makePage(const QString& text, const std::vector<std::pair<QString, QString>>& buttons) {
    auto* page = new QWidget(m_stack);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label, 1);
    // At most three buttons a row, so that the window fits a small screen.
    auto* grid = new QGridLayout;
    int n = 0;
    for (const auto& [caption, command] : buttons) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName("intro_" + command);
        // A command with no action in the main window leaves its button permanently disabled.
        // Otherwise the button follows the action, and because the button is the connection's
        // context, the connection ends when the button is destroyed.
        if (QAction* a = m_main.action(command)) {
            b->setEnabled(a->isEnabled());
            connect(a, &QAction::changed, b, [b, a] { b->setEnabled(a->isEnabled()); });
        } else {
            b->setEnabled(false);
        }
        const QString id = command;
        // Clicks go through runCommand rather than triggering the action, so they meet the same
        // checks as the menu.
        connect(b, &QPushButton::clicked, this, [this, id] { m_main.runCommand(id); });
        // Row and column come from the button's index: the fifth button, n = 4, lands in row 1,
        // column 1.
        grid->addWidget(b, n / 3, n % 3);
        ++n;
    }
    // The empty fourth column takes the spare width, so the buttons stay packed to the left at
    // their natural size.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    return page;
}

void IntroWindow::showPage(int page) {
    // Out-of-range numbers are pulled to the ends: showPage(7) shows page 6 at stack index 5, with
    // Next disabled and Previous enabled.
    m_page = std::clamp(page, 1, kPages);
    m_stack->setCurrentIndex(m_page - 1);
    m_previous->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < kPages);
    setWindowTitle(introPageTitle(m_page));
}

}  // namespace kalviren::gui
