/*
 * Puts the Prompter calls on Qt's standard dialogs: each DialogPrompter method builds its modal
 * dialog on the stack, runs exec and turns a cancel into nullopt or false. The base Prompter adds
 * error, which formats through errorText and shows through the virtual message, and an openFiles
 * built on openFile, so a scripted prompter has only the pure methods to supply. printDialog works
 * on a copy of the caller's QPrinter and copies the choice back only when the user prints.
 */
#include "widgets/prompter.h"

#include "widgets/folderwindow.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace kalviren::gui {

// Lead "Errore nei dati: ", message "campo vuoto" and place " Titoli.csv, riga 4" give "Errore nei
// dati: campo vuoto\nDove: Titoli.csv, riga 4"; a blank place, or one the text already contains
// (case-sensitively), adds no Dove line.
QString errorText(const Error& error, const QString& lead) {
    QString text = lead + QString::fromStdString(error.message);
    const QString where = QString::fromStdString(error.where).trimmed();
    if (!where.isEmpty() && !text.contains(where)) text += QStringLiteral("\nDove: ") + where;
    return text;
}

void Prompter::error(QWidget* parent, const QString& caption, const Error& error, const QString& lead, Icon icon) {
    message(parent, icon, caption, errorText(error, lead));
}

void DialogPrompter::message(QWidget* parent, Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool DialogPrompter::question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The Yes and No buttons get Italian captions with & accelerators, so Alt+S and Alt+N answer
    // from the keyboard.
    box.button(QMessageBox::Yes)->setText("&Sì");
    box.button(QMessageBox::No)->setText("&No");
    // The default button is the one Enter presses, so defaultYes decides what a hurried Enter
    // answers.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> DialogPrompter::input(QWidget* parent, const QString& caption, const QString& prompt,
                                             const QString& defaultText) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    // A cancel gives nullopt, while Ok on an empty field gives an empty string, so callers can
    // tell the two apart.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QStringList> Prompter::openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                                const QString& filter) {
    // The fallback for prompters without a multi-file window: a cancel stays nullopt, a chosen
    // file becomes a one-element list.
    auto one = openFile(parent, caption, folder, filter);
    if (!one) return std::nullopt;
    return QStringList{*one};
}

namespace {

std::optional<QString> runFileDialog(QFileDialog& dialog) {
    // A rejected dialog, no selection or an empty first path all read as a cancel; only the first
    // selected path is answered.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().front();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<QString> DialogPrompter::openFile(QWidget* parent, const QString& caption, const QString& folder,
                                                const QString& filter) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile makes the dialog refuse a name of a file that does not exist.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

std::optional<QStringList> DialogPrompter::openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                                     const QString& filter) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Every selected path is returned, in the dialog's own order.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> DialogPrompter::saveFile(QWidget* parent, const QString& caption, const QString& folder,
                                                const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Turning DontConfirmOverwrite off keeps the overwrite question, so an existing file is
    // replaced only after the user agrees.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // With an empty suffix the name is answered as typed; otherwise the suffix is added only to a
    // name typed without one.
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    return runFileDialog(dialog);
}

std::optional<QString> DialogPrompter::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    FolderWindow window(caption, start, parent);
    // An accepted window with no current folder counts as a cancel.
    if (window.exec() != QDialog::Accepted || window.folder().isEmpty()) return std::nullopt;
    return window.folder();
}

std::optional<QColor> DialogPrompter::chooseColour(QWidget* parent, const QString& caption, const QColor& initial) {
    // Qt's colour dialog always shows the custom colour editor beside the basic colours.
    const QColor chosen = QColorDialog::getColor(initial, parent, caption);
    // getColor gives an invalid colour when the dialog is cancelled, which becomes nullopt.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

bool DialogPrompter::setUpPrinter(QWidget* parent, const QString& caption, QPrinter& printer) {
    // The setup chooses the printer and its page; what to print is the command's.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(caption);
    // Print to file, page range, selection and current page are switched off, leaving the printer
    // and its page as the only choices.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

bool DialogPrompter::printDialog(QWidget* parent, const QString& caption, QPrinter& printer) {
    // A print goes to any printer or into a PDF file; the whole window is one page.
    QPrinter chosen(QPrinter::HighResolution);
    chosen.setPrinterName(printer.printerName());
    chosen.setPageLayout(printer.pageLayout());
    chosen.setCopyCount(printer.copyCount());
    QPrintDialog dialog(&chosen, parent);
    dialog.setWindowTitle(caption);
    // Print to file is allowed here, which is how the user picks PDF output.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Only the fields copied below carry back: printer name, output format and file, page layout,
    // copies, colour mode and duplex; every other setting of `printer` keeps its value.
    printer.setPrinterName(chosen.printerName());
    printer.setOutputFormat(chosen.outputFormat());
    printer.setOutputFileName(chosen.outputFileName());
    printer.setPageLayout(chosen.pageLayout());
    printer.setCopyCount(chosen.copyCount());
    printer.setColorMode(chosen.colorMode());
    printer.setDuplex(chosen.duplex());
    return true;
}

}  // namespace kalviren::gui
