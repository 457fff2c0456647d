#pragma once
// "Archivio Portafogli Titoli ...": one portfolio at a time in name order, with its identity, its
// fund asset allocation (six percentages and the risk class they give) and the commands that
// create, save, delete, find and activate portfolios, open the list of the portfolio's securities
// and keep allocation models (".maa" files under "Modelli/"). A child window of fixed size; while
// it is open the database maintenance commands refuse to run.
//
// Editing follows the bound-record habit: the edits of the shown record are saved with "&Salva
// Dati" and also when the user leaves it (moving, finding, activating, closing). "&Nuovo" starts a
// new record in the window only; left without a name it is dropped.

#include "app/appstate.h"
#include "portfolio/portfolios.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kalviren::gui {

class GeneratorDialog;
class MainWindow;
class PortfolioCommands;

class PortfoliosWindow : public QWidget {
    Q_OBJECT
public:
    PortfoliosWindow(MainWindow& main, app::AppState& state, Prompter& prompter, PortfolioCommands& commands,
                     QWidget* parent = nullptr);

    // Saves the edits, reads the archive again and shows the first record with key `rn`.
    void positionOn(std::int32_t rn);

    std::int32_t currentRN() const;  // 0 on a new record or an empty archive
    int position() const { return m_index + 1; }
    int count() const { return static_cast<int>(m_list.size()); }
    bool isNewRecord() const { return m_newRecord; }

    QLineEdit* field(const QString& name) const;  // "Nome", "Gestore", "Tipologia", "Commento"
    QLineEdit* percentBox(portfolio::FundClass c) const { return m_perc[static_cast<std::size_t>(c)]; }
    QLabel* analysisLabel() const { return m_analisi; }
    QLabel* counterLabel() const { return m_counter; }
    QToolButton* navigationButton(int which) const { return m_nav[which]; }  // 0 first, 1 previous, 2 next, 3 last
    QPushButton* button(const QString& objectName) const;
    // Runs the generator window in place of its modal exec(); tests drive the real window through it.
    void setGeneratorRunner(std::function<void(GeneratorDialog&)> runner) { m_runGenerator = std::move(runner); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadList();
    int indexOf(std::int32_t rn) const;
    void showRow(int index);
    void fill(const portfolio::Portafoglio& record);
    void showCounter();
    Result<portfolio::Portafoglio> typedRecord() const;  // an Error naming a box that does not read
    bool leaveRecord();  // saves the edits of the shown record; false when that failed or was refused
    void percentEdited();
    void onNew();
    void onSave();
    void onDelete();
    void onFind();
    void onActivate();
    void onList();
    void onLoadModel();
    void onSaveModel();
    void onGenerator();
    void moveBy(int which);
    QString modelFolder() const;

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    PortfolioCommands& m_commands;
    DataWindowGuard m_guard;

    std::vector<portfolio::Portafoglio> m_list;
    int m_index = -1;
    bool m_newRecord = false;
    int m_indexBeforeNew = -1;
    bool m_edited = false;
    bool m_filling = false;
    bool m_refused = false;  // the last leaveRecord refused a box
    std::function<void(GeneratorDialog&)> m_runGenerator;

    QLineEdit* m_nome = nullptr;
    QLineEdit* m_gestore = nullptr;
    QLineEdit* m_tipologia = nullptr;
    QLineEdit* m_commento = nullptr;
    std::array<QLineEdit*, portfolio::kFundClassCount> m_perc{};
    QLabel* m_analisi = nullptr;
    QLabel* m_counter = nullptr;
    QToolButton* m_nav[4]{};
};

}  // namespace kalviren::gui
