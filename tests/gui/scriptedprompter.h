#pragma once
// A Prompter for tests: records every message and answers questions from a script.

#include "widgets/prompter.h"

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
        if (inputs.empty()) return std::nullopt;
        auto reply = inputs.front();
        inputs.pop_front();
        return reply;
    }

    struct Asked {
        QString caption;
        QString prompt;
        QString defaultText;
    };

    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::vector<Asked> asked;
    std::deque<std::optional<QString>> inputs;  // replies to input boxes; nothing left: cancelled
};

}  // namespace kalviren::test
