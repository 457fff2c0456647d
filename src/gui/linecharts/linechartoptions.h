#pragma once
// "Impostazioni dei Grafici Lineari ...": every setting of the three line charts in five tabs
// ("Generale", "Assi", "Statistiche", "Studio Grafico 1", "Studio Grafico 2") and two "Grafico
// Multiplo" tabs (its data and twelve securities, then its options). Fields are filled from the
// configuration in memory and written back on "&Ok"; a colour is written as soon as it is chosen.
// A box whose text is not a number or a date, or a range that runs backwards, is refused on "&Ok"
// with a message naming the box: nothing is written and the window stays open on that box.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QFormLayout;
class QCheckBox;
class QGridLayout;

namespace kalviren::gui {

class MainWindow;

inline constexpr char kLineOptionsTitle[] = "Impostazioni dei Grafici Lineari ...";

class LineChartOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // `request`: 1 the options alone ("Generale" first), 2 study chart 1, 3 study chart 2, 4 the
    // multiple chart (each shows its own tab first).
    LineChartOptionsDialog(MainWindow& main, app::AppState& state, Prompter& prompter, int request,
                           QWidget* parent = nullptr);

    // "&Ok": every field checked, then written back; false (with the message said) when a box is refused.
    bool confirm();

    QTabWidget* tabs() const { return m_tabs; }
    // A box by its object name, e.g. "Numero Giorni Media Mobile 1" (the key without "=").
    template <typename T>
    T* box(const QString& key) const { return findChild<T*>(key); }

    // The ".lst" buttons of the multiple chart.
    void clearList();
    void saveList();
    void loadList();

private:
    struct Field {
        QWidget* box;
        std::function<std::optional<QString>()> check;  // the refusal message, or nothing
        std::function<void()> commit;
    };

    QLineEdit* addInteger(QFormLayout* form, const QString& label, const QString& key, std::int16_t& value);
    QLineEdit* addBound(QFormLayout* form, const QString& label, const QString& key, float& value);
    template <typename T, typename Reader>
    QLineEdit* addNumber(QFormLayout* form, const QString& label, const QString& key, T& value, const QString& shown,
                         Reader read);
    QCheckBox* addFlag(QFormLayout* form, const QString& text, const QString& key, bool& value);
    QComboBox* addList(QFormLayout* form, const QString& label, const QString& key, std::span<const char* const> entries,
                       QString& value);
    QPushButton* addColour(QFormLayout* form, const QString& label, const QString& key, app::Rgb& value);
    QPushButton* colourButton(const QString& key, app::Rgb& value);
    QLineEdit* addText(QFormLayout* form, const QString& label, const QString& key, int maxLength, QString& value);
    QLineEdit* addDate(QFormLayout* form, const QString& label, const QString& key, int calendarMode, QDate& value);
    void addRangeCheck(QLineEdit* from, QLineEdit* to, const QString& what);
    void addAxesFields(QFormLayout* form, app::LinearChartAxes& axes, const QString& suffix);
    QWidget* studyTab(app::StudyChartSettings& s, int chart);
    void pickSecurity(int target, QLineEdit* manager, QLineEdit* name);

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    QTabWidget* m_tabs = nullptr;
    std::vector<Field> m_fields;
    QLineEdit* m_managers[12] = {};
    QLineEdit* m_names[12] = {};
};

}  // namespace kalviren::gui
