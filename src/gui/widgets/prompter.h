#pragma once
// Every modal window the program borrows from the desktop goes through a Prompter: message boxes,
// questions, input boxes, the open and save file dialogs, the folder window, the colour dialog and
// the printer setup and the print dialog.
// The program uses the dialog one; tests install a scripted one, so that no test ever waits on a
// modal window. A core Error is shown through error(), which adds the place the Error names.

#include "base/result.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;
class QWidget;

namespace kalviren::gui {

class Prompter {
public:
    enum class Icon { Information, Warning, Critical, Question };
    virtual ~Prompter() = default;

    virtual void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes) = 0;
    // An input box: the text typed, or nothing when the user cancels.
    virtual std::optional<QString> input(QWidget* parent, const QString& caption, const QString& prompt,
                                         const QString& defaultText) = 0;

    // The file dialogs: the chosen path, or nothing when the user cancels. They open in `folder`;
    // `filter` is written as Qt's file dialogs read it ("File Modello Grafico (*.mgr)").
    // openFile answers an existing file only.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter) = 0;
    // openFiles answers one or more existing files, in the order the dialog gives them. A prompter
    // without a window of its own for it answers the one file openFile gives.
    virtual std::optional<QStringList> openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                                 const QString& filter);
    // saveFile asks before replacing an existing file; `suffix` (no dot, may be empty) is added to
    // a name typed without one.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter, const QString& suffix) = 0;
    // The folder window (a drive list above a folder tree), opened on `start`: the chosen folder.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
    // The colour dialog, preset to `initial`: the chosen colour.
    virtual std::optional<QColor> chooseColour(QWidget* parent, const QString& caption, const QColor& initial) = 0;
    // The printer setup on `printer` (the program's own: the system's default printer is never
    // changed); true when the user confirms, and only then is `printer` changed.
    virtual bool setUpPrinter(QWidget* parent, const QString& caption, QPrinter& printer) = 0;
    // The print dialog before a print: the printer (or a PDF file), copies and page set on
    // `printer`; true when the user prints, and only then is `printer` changed.
    virtual bool printDialog(QWidget* parent, const QString& caption, QPrinter& printer) = 0;

    // Shows `error` as a message (errorText below), with the Critical icon unless told otherwise.
    void error(QWidget* parent, const QString& caption, const Error& error, const QString& lead = {},
               Icon icon = Icon::Critical);
};

// The text of a core Error for the user: `lead` and the message; then, when the Error names its
// place (file, line, record) and the message does not already say it, that place on a line of its
// own: "Errore di lettura" at "Titoli.csv, riga 4" reads "Errore di lettura\nDove: Titoli.csv, riga 4".
QString errorText(const Error& error, const QString& lead = {});

// The leads the windows put before an Error: a failure of the archive while reading or writing
// rows, and an edit of a grid cell that was refused.
inline constexpr char kDataErrorLead[] = "Errore nei dati: ";
inline constexpr char kEditErrorLead[] = "Si è verificato il seguente errore: ";

class DialogPrompter final : public Prompter {
public:
    void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) override;
    bool question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes) override;
    std::optional<QString> input(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& defaultText) override;
    std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) override;
    std::optional<QStringList> openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter, const QString& suffix) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QString& caption, const QColor& initial) override;
    bool setUpPrinter(QWidget* parent, const QString& caption, QPrinter& printer) override;
    bool printDialog(QWidget* parent, const QString& caption, QPrinter& printer) override;
};

}  // namespace kalviren::gui
