/*
 * Fills the tables the header declares. Each menu is a flat constexpr array of MenuItem built
 * through small helper functions; a submenu is a SubmenuBegin item, its commands, then a
 * SubmenuEnd item, all in the same array. kMenus lists the menus in menu-bar order. Toolbar
 * buttons, their drop-down lists and print commands name menu commands by id string, not by
 * pointer, and findCommand turns such a string back into its item. Everything has static storage,
 * so the returned spans and pointers stay valid for the whole run.
 */
#include "app/commandmap.h"

namespace kalviren::app {

namespace {

using K = MenuItemKind;

// A plain separator: every field but the kind is empty or false, so it has no id, needs no tip
// check and shows whatever the TB setting is.
constexpr MenuItem sep{K::Separator, {}, {}, {}, {}, 0, false, false};
// Closes the open submenu; the items between the preceding sub(...) entry and this one belong to
// that submenu.
constexpr MenuItem end{K::SubmenuEnd, {}, {}, {}, {}, 0, false, false};

// A menu command, with arguments in MenuItem field order: id, caption, shortcut, tip code, tip
// level. An empty code with level 0, as for "uscita", means the command runs without a tip check.
constexpr MenuItem cmd(std::string_view id, std::string_view caption, std::string_view key, std::string_view code,
                       int level) {
    return MenuItem{K::Command, id, caption, key, code, level, false, false};
}
// Opens a submenu; only the caption is set. In these tables a submenu holds commands only, so
// submenus never nest.
constexpr MenuItem sub(std::string_view caption) { return MenuItem{K::SubmenuBegin, {}, caption, {}, {}, 0, false, false}; }
// Like cmd, but with onlyWithTB set, so the command appears only when the "Attivazione TB" setting
// is 1.
constexpr MenuItem tb(std::string_view id, std::string_view caption, std::string_view key, std::string_view code,
                      int level) {
    return MenuItem{K::Command, id, caption, key, code, level, true, false};
}
// A checkable command with no shortcut and a fixed tip level of 1, used for the View menu's
// show/hide entries.
constexpr MenuItem toggle(std::string_view id, std::string_view caption, std::string_view code) {
    return MenuItem{K::Command, id, caption, {}, code, 1, false, true};
}

// File menu. The separator written out in full after the two tb entries also carries onlyWithTB,
// so when the TB setting hides those entries the menu does not open with a separator. Every id in
// the printing submenu also appears in kPrintCommands.
constexpr MenuItem kFile[] = {
    tb("tbRealTime", "Aggiornamento Real Time Borsa di Milano da Internet (TeleBorsa) ...", "Shift+F1", "01.00.01.00", 3),
    tb("tbCiclico", "Esegui Ciclicamente l'Aggiornamento Real Time da Internet (TeleBorsa)  ...", "Shift+F2",
       "01.00.02.00", 3),
    MenuItem{K::Separator, {}, {}, {}, {}, 0, true, false},
    cmd("excel", "Aggiornamento Dati da file &Excel esterno ...", "Shift+F3", "01.00.03.00", 3),
    sep,
    cmd("opzioniInternet", "&Opzioni di Aggiornamento dei Dati odierni da Internet ...", "Ctrl+O", "01.01.00.00", 3),
    sep,
    cmd("scaricaTitoli", "Scarica i Dati odierni dei &Titoli da Internet ...", "Ctrl+S", "01.03.00.00", 2),
    cmd("scaricaCiclico", "Esegui &Ciclicamente lo scaricamento dei Dati odierni dei Titoli da Internet ...", "Ctrl+I",
        "01.04.00.00", 3),
    cmd("scaricaFondi", "Scarica i &Dati odierni dei Fondi da Internet ...", "Ctrl+F", "01.02.00.00", 2),
    sep,
    cmd("stampante", "Impostazione &Stampante ...", "", "01.05.00.00", 1),
    sub("&Gestione Stampe"),
    cmd("stampaSistemaEsperto", "Stampa la Finestra del Sistema Esperto sul Portafoglio corrente", "", "01.06.01.00", 1),
    cmd("stampaRendimentoPortafoglio", "Stampa l'Analisi del Rendimento del Portafoglio corrente", "", "01.06.02.00", 1),
    cmd("stampaComposizione", "Stampa l'Analisi della Composizione del Portafoglio corrente", "", "01.06.03.00", 1),
    cmd("stampaGrafico", "Stampa il Grafico dell'Analisi Tecnica Avanzata del Titolo corrente", "", "01.06.04.00", 1),
    cmd("stampaRendimentoQuote", "Stampa l'Analisi del Rendimento delle Quote del Titolo corrente", "", "01.06.05.00", 1),
    cmd("stampaPerformance", "Stampa l'Analisi delle Performance del Titolo corrente", "", "01.06.06.00", 1),
    cmd("stampaStudio1", "Stampa lo Studio Grafico 1", "", "01.06.07.00", 1),
    cmd("stampaStudio2", "Stampa lo Studio Grafico 2", "", "01.06.08.00", 1),
    cmd("stampaMultiplo", "Stampa il Grafico Multiplo", "", "01.06.09.00", 1),
    end,
    sep,
    cmd("uscita", "&Uscita", "Ctrl+X", "", 0),
};

// Archive menu. The deletion commands form one submenu, all at tip level 2. The Ctrl+Y entry has
// neither tip code nor level, so it runs without a tip check.
constexpr MenuItem kArchivio[] = {
    cmd("copiaDatabase", "Copia il Database Dati corrente in un nuovo Database Dati di Kalviren ...", "", "02.00.01.00", 2),
    cmd("apriDatabase", "Apri un Database Dati di Kalviren (versioni v9 v8 e v7) ...", "", "02.00.02.00", 2),
    sub("Funzioni Avanzate di &Eliminazione dal DataBase di Kalviren"),
    cmd("eliminaEntita", "Elimina tutte le Entità dei Grafici di tutti i Titoli ...", "", "02.02.01.00", 2),
    cmd("eliminaGiorno", "Elimina i Valori di un Giorno dalle Serie Storiche di tutti i Titoli ...", "", "02.02.02.00", 2),
    cmd("eliminaSerie", "Elimina la Serie Storica di un Titolo ...", "", "02.02.03.00", 2),
    cmd("eliminaTutteSerie", "Elimina le Serie Storiche di tutti i Titoli ...", "", "02.02.04.00", 2),
    cmd("eliminaPaniere", "Elimina tutti i Titoli di un Paniere con tutti i Dati relativi ...", "", "02.02.05.00", 2),
    cmd("svuotaDatabase", "Svuota completamente il DataBase di Kalviren ...", "", "02.02.06.00", 2),
    end,
    cmd("compattaDatabase", "&Compatta il Database di Kalviren", "", "02.01.00.00", 2),
    sep,
    cmd("pagineYahoo", "Consulta le pagine di Yahoo Finanza Italia ...", "Ctrl+Y", "", 0),
    cmd("datiStorici", "Scarica Dati Storici dei Titoli e Indici da Yahoo ...", "Ctrl+H", "02.03.01.00", 3),
    sep,
    cmd("opzioniMetastock", "&Opzioni di Aggiornamento di Kalviren da una Base Dati Metastock ...", "Ctrl+B",
        "02.03.00.00", 3),
    cmd("aggiornaMetastock", "&Aggiorna il DataBase di Kalviren con una Base Dati Metastock ...", "Ctrl+M",
        "02.04.00.00", 3),
    sep,
    cmd("wizard", "&Wizard di Import/Export dei Dati [Formato Metastock e File ASCII] ...", "Ctrl+W", "02.05.00.00", 3),
    sep,
    cmd("importaTsOmega", "Crea i Titoli ed Importa i &Valori da File ASCII di TS ed Omega Supercharts ...", "",
        "02.06.00.00", 3),
    sep,
    sub("Importa i Dati dei &Fondi Comuni da File ASCII ..."),
    cmd("fondiCrea", "Crea i Fondi ed Importa i Valori da File <nome fondo>.CSV [Dorvel] ...", "", "02.07.01.00", 3),
    cmd("fondiAggiorna", "Importa i Valori da File di Aggiornamento _funds.CSV [Dorvel] ...", "", "02.07.01.00", 3),
    end,
};

// Portfolio menu. Opening a portfolio is tip level 1, the archive and the operations list are
// level 2, and buying and selling are level 3. Each tip therefore shows only when the intro flag
// for its level is on.
constexpr MenuItem kPortafogli[] = {
    cmd("apriPortafoglio", "&Apri un Portafoglio Titoli ...", "Ctrl+A", "03.01.00.00", 1),
    sep,
    cmd("archivioPortafogli", "Archivio di tutti i &Portafogli ...", "Ctrl+P", "03.02.00.00", 2),
    sep,
    cmd("acquisto", "&Nuova Operazione di Acquisto Quote di un Titolo ...", "Ctrl+N", "03.03.00.00", 3),
    cmd("vendita", "Nuova Operazione di &Vendita Quote di un Titolo ...", "", "03.05.00.00", 3),
    cmd("operazioni", "Lista e &Edit diretto di tutte le Operazioni del Portafoglio ...", "Ctrl+D", "03.04.00.00", 2),
};

// Securities menu; "sincronizzaQRS" carries no tip code, so no tip check is made for it.
constexpr MenuItem kTitoli[] = {
    cmd("archivioTitoli", "Archivio di tutti i &Titoli ...", "Ctrl+G", "04.01.00.00", 2),
    sep,
    cmd("editValori", "&Edit Diretto di tutti i Valori dei Titoli ...", "Ctrl+E", "04.02.00.00", 1),
    cmd("valoriAData", "&Ricerca i Valori di un Titolo ad una certa Data ...", "Ctrl+R", "04.03.00.00", 1),
    sep,
    cmd("split", "Rettifica un Intervallo di &Valori di un Titolo (Split) ...", "", "04.04.00.00", 3),
    sep,
    cmd("ricalcolaDifferenze", "Ricalcola tutte le &Differenze % tra i Valori dei Titoli", "", "04.05.00.00", 2),
    cmd("sincronizzaQRS", "Sincronizza Descrizioni QRS ...", "", "", 0),
};

// Alarm menu: first the three tests, then the entries that reset and edit the
// stop-loss/take-profit levels and list the alarms, then the two deletions.
constexpr MenuItem kAllarmi[] = {
    cmd("testSLTP", "&Effettua i Test sugli Allarmi Stop Loss e Take Profit ", "Ctrl+U", "05.05.00.00", 2),
    cmd("testTrendline", "Effettua i Test sugli Allarmi di Perforazione &Trendline", "Ctrl+J", "05.06.00.00", 2),
    cmd("testTS", "Effettua il Test del TS Principale su tutti i Titoli", "Shift+F7", "05.08.00.00", 2),
    sep,
    cmd("reimpostaSLTP", "&Reimposta tutti gli Stop Loss e Take Profit", "Shift+F6", "05.07.00.00", 2),
    cmd("grigliaSLTP", "&Griglia di tutti gli Stop Loss e Take Profit ...", "Ctrl+T", "05.01.00.00", 3),
    cmd("listaAllarmi", "Consulta la lista di tutti gli &Allarmi scattati ...", "Ctrl+L", "05.02.00.00", 1),
    sep,
    cmd("cancellaSLTP", "Cancella tutti gli &Stop Loss e Take Profit impostati ...", "", "05.03.00.00", 2),
    cmd("cancellaAllarmi", "&Cancella tutti gli Allarmi scattati ...", "", "05.04.00.00", 2),
};

// Analysis menu. "graficoAT" and "graficoMetastock" differ only in the last pair of their tip
// codes (00 and 01), so each has its own tip lookup.
constexpr MenuItem kAnalisi[] = {
    cmd("scansione", "Sca&nsione Avanzata dei Titoli per il Trading ...", "Ctrl+F2", "06.06.00.00", 3),
    cmd("sistemaEsperto", "&Sistema Esperto per l'Analisi Avanzata del Portafoglio ...", "F3", "06.01.00.00", 3),
    cmd("rendimentiPortafoglio", "&Analisi dei Rendimenti dei Titoli del Portafoglio ...", "F4", "06.02.00.00", 2),
    sep,
    cmd("rendimentiOperazioni", "Elaborazione Rendimenti delle Operazioni del Portafoglio ...", "", "", 0),
    sep,
    cmd("graficoAT", "Grafico ed Analisi &Tecnica Avanzata di un Titolo ...", "F5", "06.03.00.00", 3),
    cmd("graficoMetastock", "Grafico ed Analisi Tecnica di un Titolo su File Metastock ...", "", "06.03.00.01", 3),
    cmd("rendimentiQuote", "Analisi dei Rendimenti delle &Quote di un Titolo ...", "F6", "06.04.00.00", 2),
    cmd("performance", "Analisi delle &Performance di un Titolo ...", "F7", "06.05.00.00", 2),
};

// Linear-chart menu; its four ids are also the targets of kLineariDrop.
constexpr MenuItem kGrafici[] = {
    cmd("studio1", "&Visualizza lo Studio Grafico Lineare 1 di un Titolo ...", "F8", "07.01.00.00", 3),
    cmd("studio2", "Visualizza lo Studio &Grafico Lineare 2 di un Titolo ...", "F9", "07.02.00.00", 3),
    cmd("multiplo", "Visualizza il Grafico &Lineare Multiplo ...", "F11", "07.03.00.00", 3),
    sep,
    cmd("opzioniLineari", "&Opzioni dei Grafici Lineari ...", "F12", "07.04.00.00", 3),
};

constexpr MenuItem kUtilita[] = {
    cmd("password", "&Modifica la Password di Accesso ...", "", "08.01.00.00", 1),
    cmd("preferenze", "&Preferenze ...", "Ctrl+F1", "08.03.00.00", 1),
};

// View menu: the two toggles are the only checkable items in any menu.
constexpr MenuItem kVisualizza[] = {
    toggle("barraStrumenti", "&Barra degli Strumenti", "09.01.00.00"),
    toggle("barraStato", "Barra di &Stato", "09.02.00.00"),
};

// Window menu. The WindowList item marks where the list of open child windows goes, after the
// arrangement commands.
constexpr MenuItem kFinestre[] = {
    cmd("cascata", "Disponi a &Cascata", "", "10.01.00.00", 1),
    cmd("orizzontale", "Disponi &Orizzontalmente", "", "10.02.00.00", 1),
    cmd("verticale", "Disponi &Verticalmente", "", "10.03.00.00", 1),
    cmd("icone", "Disponi &Icone", "", "10.03.00.00", 1),
    MenuItem{K::WindowList, {}, {}, {}, {}, 0, false, false},
};

// Help menu; "candele" and "informazioni" have no tip code, so they run without a tip check.
constexpr MenuItem kHelp[] = {
    cmd("documentazione", "&Documentazione in Linea di Kalviren v9 ...", "F1", "11.04.00.00", 1),
    cmd("candele", "&Guida alle Candele Giapponesi ...", "Shift+F4", "", 0),
    cmd("caricamentoDati", "&Tutto sul caricamento dei Dati ...", "Shift+F5", "11.05.00.00", 1),
    sep,
    cmd("manuale", "&Consulta il Manuale di Kalviren v9 in formato PDF ...", "F2", "11.03.00.00", 1),
    sep,
    cmd("informazioni", "Informazioni su &Kalviren v9 ...", "", "", 0),
};

// The menu bar in order. Each span covers a whole array, so a menu's items are exactly its array's
// entries, submenu markers included.
constexpr MenuDef kMenus[] = {
    {"&File", kFile},           {"Ar&chivio", kArchivio},     {"&Portafogli", kPortafogli},
    {"&Titoli", kTitoli},       {"&Allarmi", kAllarmi},       {"A&nalisi", kAnalisi},
    {"&Grafici", kGrafici},     {"&Utilità", kUtilita},       {"&Visualizza", kVisualizza},
    {"Fin&estre", kFinestre},   {"&Help", kHelp},
};

// Drop-down list of the "Lineari" button: each entry is a caption plus the id of the menu command
// it runs.
constexpr ToolbarDropItem kLineariDrop[] = {
    {"Studio Grafico", "studio1"},
    {"Studio Grafico 2", "studio2"},
    {"Grafico Multiplo", "multiplo"},
    {"Opzioni dei Grafici", "opzioniLineari"},
};

// Drop-down list of the "Stat." button; its first entry runs the same command as the button
// itself.
constexpr ToolbarDropItem kStatDrop[] = {
    {"Analisi Statistica Portafoglio", "rendimentiPortafoglio"},
    {"Analisi Quote Titolo", "rendimentiQuote"},
    {"Analisi Performance dei Titoli", "performance"},
};

// Toolbar buttons in display order: short caption, tooltip, the id of the menu command they run,
// and an optional drop-down. Two buttons share the caption "Apri" and two share "Titoli", so only
// the command id tells them apart. "Salva" runs the copy-database command.
constexpr ToolbarButton kToolbar[] = {
    {"Uscita", "Uscita dal Programma", "uscita", {}},
    {"Apri", "Apri un Database di Kalviren", "apriDatabase", {}},
    {"Salva", "Salva un Database di Kalviren", "copiaDatabase", {}},
    {"Storico", "Scarica Dati Storici da Yahoo", "datiStorici", {}},
    {"Wizard", "Wizard di Importazione Dati I/O", "wizard", {}},
    {"MetaS.", "Aggiorna Archivio da Base Dati Metastock", "aggiornaMetastock", {}},
    {"Titoli", "Aggiorna Dati dei Titoli da Yahoo", "scaricaTitoli", {}},
    {"Cicla", "Aggiorna Ciclicamente i Dati dei Titoli", "scaricaCiclico", {}},
    {"Fondi", "Aggiorna Dati dei Fondi da Yahoo", "scaricaFondi", {}},
    {"Apri", "Apri e Attiva un Portafoglio", "apriPortafoglio", {}},
    {"Portaf.", "Archivio di tutti i Portafogli", "archivioPortafogli", {}},
    {"Titoli", "Archivio di tutti i Titoli", "archivioTitoli", {}},
    {"Edit", "Edit dei Dati di tutti i Titoli", "editValori", {}},
    {"Grafico", "Studio Grafico di Analisi Tecnica", "graficoAT", {}},
    {"ApriMS", "Studio Grafico su File Metastock", "graficoMetastock", {}},
    {"Lineari", "Grafici Lineari", "multiplo", kLineariDrop},
    {"Scan", "Scansione Avanzata dei Titoli", "scansione", {}},
    {"Analisi", "Analisi Avanzata del Portafoglio", "sistemaEsperto", {}},
    {"Stat.", "Statistiche sui Rendimenti", "rendimentiPortafoglio", kStatDrop},
    {"SL/TP", "Edit di tutti gli Stop Loss e Take Profit", "grigliaSLTP", {}},
    {"Allarmi", "Consulta la lista degli Allarmi scattati", "listaAllarmi", {}},
    {"Prefer.", "Preferenze dell'Utente", "preferenze", {}},
};

// For each print command: the id of the window that must be open, and the message shown when it is
// not. A window is named by a string such as "graficoAT", the same as the menu command that opens
// it.
constexpr PrintCommand kPrintCommands[] = {
    {"stampaSistemaEsperto", "sistemaEsperto",
     "Stampa non possibile, la finestra del Sistema Esperto per l'Analisi del Portafoglio deve essere aperta."},
    {"stampaRendimentoPortafoglio", "rendimentiPortafoglio",
     "Stampa non possibile, la finestra dell'Analisi Statistica del Portafoglio deve essere aperta."},
    {"stampaComposizione", "composizione",
     "Stampa non possibile, la finestra dell'Analisi della Composizione del Portafoglio deve essere aperta."},
    {"stampaGrafico", "graficoAT",
     "Stampa non possibile, la finestra dell'Analisi Tecnica Avanzata del Titolo deve essere aperta."},
    {"stampaRendimentoQuote", "rendimentiQuote",
     "Stampa non possibile, la finestra dell'Analisi Statistica delle Quote di un Titolo deve essere aperta."},
    {"stampaPerformance", "performance",
     "Stampa non possibile, la finestra dell'Analisi delle Performance del Titolo deve essere aperta."},
    {"stampaStudio1", "studio1", "Stampa non possibile, la finestra dello Studio Grafico 1 deve essere aperta."},
    {"stampaStudio2", "studio2", "Stampa non possibile, la finestra dello Studio Grafico 2 deve essere aperta."},
    {"stampaMultiplo", "multiplo", "Stampa non possibile, la finestra del Grafico Multiplo deve essere aperta."},
};

}  // namespace

// The spans refer to the static arrays themselves, so no copy is made and they never go stale.
std::span<const MenuDef> mainMenus() { return kMenus; }
std::span<const ToolbarButton> toolbarButtons() { return kToolbar; }
std::span<const PrintCommand> printCommands() { return kPrintCommands; }

// Linear search over the menus in kMenus order and the items in array order; the first Command
// with a matching id wins. Submenu items are found too, because they lie in the same flat arrays.
// Toolbar and drop-down entries are not searched; their command strings are resolved through this
// function.
const MenuItem* findCommand(std::string_view id) {
    for (const MenuDef& m : kMenus)
        for (const MenuItem& i : m.items)
            if (i.kind == MenuItemKind::Command && i.id == id) return &i;
    // An id that no menu command has ends here, and so does an empty id, since every command has a
    // non-empty one.
    return nullptr;
}

}  // namespace kalviren::app
