#pragma once
// The introduction window: six pages shown one at a time, each with a short explanation and buttons
// that run the main window's commands on its topic.

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kalviren::gui {

class MainWindow;

class IntroWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 6;

    explicit IntroWindow(MainWindow& main, QWidget* parent = nullptr);

    int page() const { return m_page; }  // 1 to 6
    void showPage(int page);
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* helpButton() const { return m_help; }

private:
    QWidget* makePage(const QString& text, const std::vector<std::pair<QString, QString>>& buttons);

    MainWindow& m_main;
    QStackedWidget* m_stack;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_close;
    QPushButton* m_help;
    int m_page = 1;
};

// The caption of each page, 1 to 6.
QString introPageTitle(int page);

}  // namespace kalviren::gui
