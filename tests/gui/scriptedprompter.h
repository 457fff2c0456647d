#pragma once
// A Prompter for tests: records every message and dialog, and answers questions, input boxes,
// file, folder, colour, printer and print dialogs from a script. An answer missing from the script is a cancel.

#include "widgets/prompter.h"

#include <QColor>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace kalviren::test {

class ScriptedPrompter final : public gui::Prompter {
public:
    struct Shown {
        Icon icon;
        QString caption;
        QString text;
        bool defaultYes = false;  // for questions: the button Enter would press
    };

    void message(QWidget*, Icon icon, const QString& caption, const QString& text) override {
        shown.push_back({icon, caption, text});
    }
    bool question(QWidget*, const QString& caption, const QString& text, bool defaultYes) override {
        shown.push_back({Icon::Question, caption, text, defaultYes});
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }

    std::optional<QString> input(QWidget*, const QString& caption, const QString& prompt,
                                 const QString& defaultText) override {
        asked.push_back({caption, prompt, defaultText});
        return next(inputs);
    }

    std::optional<QString> openFile(QWidget*, const QString& caption, const QString& folder,
                                    const QString& filter) override {
        dialogs.push_back({Dialog::OpenFile, caption, folder, filter, {}, {}});
        return next(paths);
    }
    // Answered from `fileLists` while it has replies, else as openFile (one file from `paths`).
    std::optional<QStringList> openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter) override {
        if (fileLists.empty()) return Prompter::openFiles(parent, caption, folder, filter);
        dialogs.push_back({Dialog::OpenFile, caption, folder, filter, {}, {}});
        const QStringList reply = fileLists.front();
        fileLists.pop_front();
        if (reply.isEmpty()) return std::nullopt;
        return reply;
    }
    std::optional<QString> saveFile(QWidget*, const QString& caption, const QString& folder, const QString& filter,
                                    const QString& suffix) override {
        dialogs.push_back({Dialog::SaveFile, caption, folder, filter, suffix, {}});
        return next(paths);
    }
    std::optional<QString> chooseFolder(QWidget*, const QString& caption, const QString& start) override {
        dialogs.push_back({Dialog::Folder, caption, start, {}, {}, {}});
        return next(paths);
    }
    std::optional<QColor> chooseColour(QWidget*, const QString& caption, const QColor& initial) override {
        dialogs.push_back({Dialog::Colour, caption, {}, {}, {}, initial});
        return next(colours);
    }
    bool setUpPrinter(QWidget*, const QString& caption, QPrinter& printer) override {
        dialogs.push_back({Dialog::Printer, caption, {}, {}, {}, {}, &printer});
        if (printerSetups.empty()) return false;
        const bool confirmed = printerSetups.front();
        printerSetups.pop_front();
        return confirmed;
    }

    bool printDialog(QWidget*, const QString& caption, QPrinter& printer) override {
        dialogs.push_back({Dialog::Print, caption, {}, {}, {}, {}, &printer});
        std::optional<QString> reply = next(prints);
        if (!reply) return false;
        // A path prints into that PDF file; an empty one prints where the printer already goes.
        if (!reply->isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(*reply);
        }
        return true;
    }

    struct Asked {
        QString caption;
        QString prompt;
        QString defaultText;
    };

    enum class Dialog { OpenFile, SaveFile, Folder, Colour, Printer, Print };
    struct DialogAsked {
        Dialog kind;
        QString caption;
        QString folder;  // where a file dialog opens; the start of the folder window
        QString filter;
        QString suffix;  // saveFile: added to a name typed without one
        QColor initial;  // chooseColour: the preset
        const QPrinter* printer = nullptr;  // setUpPrinter: the printer set up
    };

    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::vector<Asked> asked;
    std::deque<std::optional<QString>> inputs;  // replies to input boxes; nothing left: cancelled
    std::vector<DialogAsked> dialogs;           // every file, folder, colour and printer dialog, in order
    std::deque<std::optional<QString>> paths;   // replies to file and folder dialogs; nothing left: cancelled
    std::deque<QStringList> fileLists;  // replies to many-file dialogs (openFiles); an empty list: cancelled
    std::deque<std::optional<QColor>> colours;  // replies to colour dialogs; nothing left: cancelled
    std::deque<bool> printerSetups;             // replies to printer setups; nothing left: cancelled
    std::deque<std::optional<QString>> prints;  // replies to print dialogs: a PDF path, "" as set; nothing: cancelled

private:
    template <typename T>
    static std::optional<T> next(std::deque<std::optional<T>>& script) {
        if (script.empty()) return std::nullopt;
        auto reply = script.front();
        script.pop_front();
        return reply;
    }
};

}  // namespace kalviren::test
