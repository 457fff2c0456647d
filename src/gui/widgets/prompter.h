#pragma once
// Every message box, confirmation and input box of the program goes through a Prompter. The program
// uses the dialog one; tests install a scripted one, so that no test ever waits on a modal window.

#include <QString>

#include <optional>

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
};

class DialogPrompter final : public Prompter {
public:
    void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) override;
    bool question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes) override;
    std::optional<QString> input(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& defaultText) override;
};

}  // namespace kalviren::gui
