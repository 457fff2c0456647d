#pragma once
// The security picker "Selezionare il Titolo Desiderato ...": an alphabetical list with type-ahead
// and free-text search, and a tree of the current portfolio, the groups, the kinds and the trading
// flag. One instance, owned by the program, is built on its first showing and then kept hidden;
// whatever adds, renames, deletes or regroups securities, or changes the active portfolio's list,
// calls unload() so that the next showing reads the archive again.
//
// A caller picks with pick(mode): the chosen RN (0 when cancelled) also lands in
// AppState::currentSecurityRN and its description in AppState::pickedDescription. A mode may carry
// an effect for the window that asked: that window registers it with registerTarget(). Modes 19
// (add to the active portfolio) and 21 (new stop-loss/take-profit level) write here and then call
// the registered target so that the window refreshes.

#include "store/picker.h"
#include "widgets/prompter.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kalviren::app {
struct AppState;
}

namespace kalviren::gui {

using PickedSecurity = store::PickedSecurity;

// Picker modes with an effect of the picker's own; the others (1 to 18, 22) are the callers'.
inline constexpr int kPickPlain = 0;
inline constexpr int kPickAddToPortfolio = 19;
inline constexpr int kPickNewLevel = 21;
inline constexpr int kPickDeleteGroup = 23;

// What mode 19 adds: the chosen security or its whole group, after the `rowCount` rows already in
// the portfolio window's list (NP = rowCount + 1, rowCount + 2, ...).
struct PortfolioAddition {
    bool wholeGroup = false;
    int rowCount = 0;
};

class SecurityPicker : public QDialog {
    Q_OBJECT
public:
    SecurityPicker(app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~SecurityPicker() override;

    // Shows the picker modally over `parent` and returns the chosen RN, or 0.
    int pick(int mode, QWidget* parent = nullptr, PortfolioAddition addition = {});
    // The same without blocking: the window shows and `picked` reports the outcome.
    void showFor(int mode, PortfolioAddition addition = {});

    // The effect of `mode` for the window that owns it, run after a security is chosen; for modes
    // 19 and 21 it runs after the picker's own write, to refresh that window. A `context` that is
    // destroyed drops the target. An empty function clears the mode.
    void registerTarget(int mode, std::function<void(const PickedSecurity&)> effect, QObject* context = nullptr);

    // Discards the built lists; the next showing reads them again.
    void unload();
    bool isLoaded() const { return m_loaded; }

    // The position of the tree node the last security was chosen from (1 for the first node, in the
    // tree's order from the top, children after their parent); 0 when it was chosen in the
    // alphabetical list. It survives unload(): the tree is rebuilt when a neighbour is asked for.
    int treePosition() const { return m_treePosition; }
    // Forgets that position: the chart's previous/next buttons then follow its navigation source.
    void resetTreePosition() { m_treePosition = 0; }
    // The security of the node before (direction −1) or after (+1) that position, and the position
    // moves there; 0 (and nothing moves) when that node does not exist or is a group. `flagOffset`
    // is added to a step forward when the node at the position lies in the trading-flag group (−1
    // right after the security left that group: the rebuilt group no longer holds it).
    int treeNeighbour(int direction, int flagOffset = 0);
    int mode() const { return m_mode; }

    QComboBox* alphabeticalList() const { return m_list; }
    QLineEdit* searchEntry() const { return m_search; }
    QPushButton* findButton() const { return m_find; }
    QPushButton* findNextButton() const { return m_findNext; }
    QTreeWidget* tree() const { return m_tree; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // The outcome of one showing: the chosen RN, or 0 when cancelled.
    void picked(int rn);

public Q_SLOTS:
    void reject() override;  // Escape and the window's close box: as "&Annulla"

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Target {
        std::function<void(const PickedSecurity&)> effect;
        QPointer<QObject> context;
        bool hasContext = false;
    };

    void prepare(int mode, PortfolioAddition addition);
    void build();
    void onFind();
    void onFindNext();
    void selectEntry(int index);
    void chooseTreeNode(QTreeWidgetItem* item);
    void finish(int rn);
    bool runEffect(const PickedSecurity& security);  // true when the picker must unload afterwards
    bool addToPortfolio(const PickedSecurity& security);
    void createLevel(const PickedSecurity& security);
    void runTarget(const PickedSecurity& security);
    QTreeWidgetItem* makeItem(const store::PickerNode& node) const;

    app::AppState& m_state;
    Prompter& m_prompter;
    std::map<int, Target> m_targets;

    bool m_loaded = false;
    bool m_active = false;  // shown and not yet answered
    int m_mode = kPickPlain;
    PortfolioAddition m_addition;
    int m_result = 0;
    std::vector<store::PickerEntry> m_entries;
    int m_found = -1;  // the entry the last search stopped on; -1 before any search
    int m_treePosition = 0;

    QComboBox* m_list;
    QStandardItemModel* m_listModel;
    QLineEdit* m_search;
    QPushButton* m_find;
    QPushButton* m_findNext;
    QTreeWidget* m_tree;
    QPushButton* m_select;
    QPushButton* m_cancel;

    std::array<QIcon, 7> m_pictures;  // by store::PickerPicture
    QIcon m_openFolder;
};

}  // namespace kalviren::gui
