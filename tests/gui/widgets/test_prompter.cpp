// The Prompter's own pieces: how a core Error reads with its place, the scripted prompter that
// answers file, folder and colour dialogs in tests, and the folder window the dialog prompter opens.

#include "gui/scriptedprompter.h"
#include "support/testsupport.h"
#include "widgets/folderwindow.h"
#include "widgets/prompter.h"

#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

#include <vector>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using Icon = gui::Prompter::Icon;

TEST(ErrorText, ThePlaceFollowsOnALineOfItsOwnUnlessTheMessageSaysIt) {
    struct Case {
        const char* name;
        Error error;
        QString lead;
        QString shown;
    };
    // The place is added as a line "\nDove: <place>". It is left out when it is blank after
    // trimming, or when the message or the lead already contains it. The lead always goes in front
    // of the message.
    const std::vector<Case> cases = {
        {"no place: the message alone, no empty line", {"Titolo non trovato.", ""}, "", "Titolo non trovato."},
        {"a place of blanks counts as none", {"Titolo non trovato.", "  "}, "", "Titolo non trovato."},
        {"the place on a second line", {"Riga illeggibile.", "Titoli.csv, riga 4"}, "",
         "Riga illeggibile.\nDove: Titoli.csv, riga 4"},
        {"a place the message names already is not repeated",
         {"Impossibile leggere il file /dati/F1.DAT: accesso negato", "/dati/F1.DAT"}, "",
         "Impossibile leggere il file /dati/F1.DAT: accesso negato"},
        {"the lead comes first, the place last", {"disco pieno", "Operazioni"}, "Errore nei dati: ",
         "Errore nei dati: disco pieno\nDove: Operazioni"},
        {"a place the lead names is not repeated either", {"disco pieno", "Valori"}, "Scrittura dei Valori: ",
         "Scrittura dei Valori: disco pieno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gui::errorText(c.error, c.lead), c.shown);
    }
}

TEST(PrompterError, ShowsTheErrorAsAMessageCriticalUnlessTold) {
    ScriptedPrompter prompter;
    gui::Prompter& p = prompter;
    // With no lead or icon given, the error is shown with the Critical icon and its text comes
    // from errorText.
    p.error(nullptr, "Kalviren", makeError("Riga illeggibile.", "Titoli.csv, riga 4"));
    // kDataErrorLead is expected to produce the "Errore nei dati: " prefix, and the icon can be
    // overridden.
    p.error(nullptr, "Altro", makeError("Nulla da dire."), gui::kDataErrorLead, Icon::Warning);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].icon, Icon::Critical);
    EXPECT_EQ(prompter.shown[0].caption, "Kalviren");
    EXPECT_EQ(prompter.shown[0].text, "Riga illeggibile.\nDove: Titoli.csv, riga 4");
    EXPECT_EQ(prompter.shown[1].icon, Icon::Warning);
    EXPECT_EQ(prompter.shown[1].caption, "Altro");
    EXPECT_EQ(prompter.shown[1].text, "Errore nei dati: Nulla da dire.");
}

TEST(ScriptedPrompter, AnswersFileFolderAndColourDialogsInOrderAndCancelsWhenTheScriptEnds) {
    using Dialog = ScriptedPrompter::Dialog;
    ScriptedPrompter prompter;
    gui::Prompter& p = prompter;
    // Paths are used up in order by file and folder prompts alike; a nullopt entry is a scripted
    // cancel. Colours are kept in a separate queue.
    prompter.paths = {"/dati/a.mgr", std::nullopt, "/dati"};
    prompter.colours = {QColor(1, 2, 3)};

    EXPECT_EQ(p.saveFile(nullptr, "Salva", "/dati/", "Modelli (*.mgr)", "mgr"), "/dati/a.mgr");
    EXPECT_EQ(p.openFile(nullptr, "Carica", "/dati/", "Modelli (*.mgr)"), std::nullopt) << "scripted cancel";
    EXPECT_EQ(p.chooseFolder(nullptr, "Cartella", "/inizio"), "/dati");
    // Once the paths are used up, any further prompt returns nullopt, just as a cancel does.
    EXPECT_EQ(p.openFile(nullptr, "Carica", "/dati/", "Modelli (*.mgr)"), std::nullopt) << "script ended";
    EXPECT_EQ(p.chooseColour(nullptr, "Scelta del Colore", Qt::red), QColor(1, 2, 3));
    // The colour queue had one entry, so the second colour prompt gets nothing.
    EXPECT_EQ(p.chooseColour(nullptr, "Scelta del Colore", Qt::blue), std::nullopt);

    // Every prompt is recorded, cancelled ones included, so the first colour prompt sits at index
    // 4.
    ASSERT_EQ(prompter.dialogs.size(), 6u);
    EXPECT_EQ(prompter.dialogs[0].kind, Dialog::SaveFile);
    EXPECT_EQ(prompter.dialogs[0].caption, "Salva");
    EXPECT_EQ(prompter.dialogs[0].folder, "/dati/");
    EXPECT_EQ(prompter.dialogs[0].filter, "Modelli (*.mgr)");
    EXPECT_EQ(prompter.dialogs[0].suffix, "mgr");
    EXPECT_EQ(prompter.dialogs[1].kind, Dialog::OpenFile);
    EXPECT_EQ(prompter.dialogs[2].kind, Dialog::Folder);
    EXPECT_EQ(prompter.dialogs[2].folder, "/inizio");
    EXPECT_EQ(prompter.dialogs[4].kind, Dialog::Colour);
    EXPECT_EQ(prompter.dialogs[4].initial, QColor(Qt::red));
    EXPECT_TRUE(prompter.shown.empty()) << "dialogs are not messages";
}

TEST(FolderWindow, OpensWithTheCallersCaptionAtTheGivenFolder) {
    test::TempFolder tmp;
    QDir().mkpath(tmp.path() + "ms/Borsa");
    // Paths are compared in cleaned form, so the checks do not depend on doubled or trailing
    // separators.
    const QString start = QDir::cleanPath(tmp.path() + "ms/Borsa");
    gui::FolderWindow w("Selezione della Cartella Principale Dati Metastock ...", start);
    EXPECT_EQ(w.windowTitle(), "Selezione della Cartella Principale Dati Metastock ...");
    EXPECT_EQ(w.folder(), start);
    EXPECT_GT(w.driveList()->count(), 0);
    w.setFolder(QDir::cleanPath(tmp.path() + "ms"));
    EXPECT_EQ(w.folder(), QDir::cleanPath(tmp.path() + "ms"));

    // A start folder that is not there: the process's current folder.
    gui::FolderWindow missing("Cartella", tmp.path() + "manca");
    // A start folder that does not exist falls back to the current folder, also in cleaned form.
    EXPECT_EQ(missing.folder(), QDir::cleanPath(QDir::currentPath()));
}
