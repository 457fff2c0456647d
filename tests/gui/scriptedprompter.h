#pragma once
// A Prompter for tests: records every message and answers questions from a script.

#include "widgets/prompter.h"

#include <QString>
#include <QStringList>

#include <deque>

namespace kalviren::test {

class ScriptedPrompter final : public gui::Prompter {
public:
    struct Shown {
        Icon icon;
        QString caption;
        QString text;
    };

    void message(QWidget*, Icon icon, const QString& caption, const QString& text) override {
        shown.push_back({icon, caption, text});
    }
    bool question(QWidget*, const QString& caption, const QString& text, bool) override {
        shown.push_back({Icon::Question, caption, text});
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<Shown> shown;
    std::deque<bool> answers;
};

}  // namespace kalviren::test
