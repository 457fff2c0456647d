#pragma once
// The main window's command map as data: every menu with its commands in order (exact caption with
// its "&" access key, shortcut, tip code and tip level), the toolbar, and the messages of the print
// commands. The main window builds its menus from these tables and the tests read them.

#include <span>
#include <string_view>

namespace kalviren::app {

enum class MenuItemKind {
    Command,
    Separator,
    SubmenuBegin,  // caption is the submenu's; the items up to SubmenuEnd belong to it
    SubmenuEnd,
    WindowList,    // the list of open child windows ("Fin&estre")
};

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Command;
    std::string_view id;  // command identifier used by the window and the toolbar
    std::string_view caption;
    std::string_view shortcut;  // QKeySequence text, empty when none
    std::string_view tipCode;   // "04.01.00.00"; empty: no tip check
    int tipLevel = 0;           // 1 to 3; 0 with no tip
    bool onlyWithTB = false;    // shown only when "Attivazione TB" is 1
    bool checkable = false;
};

struct MenuDef {
    std::string_view caption;
    std::span<const MenuItem> items;
};

struct ToolbarDropItem {
    std::string_view caption;
    std::string_view command;
};

struct ToolbarButton {
    std::string_view caption;
    std::string_view tip;
    std::string_view command;  // the menu command it runs, tip check included
    std::span<const ToolbarDropItem> dropDown;
};

struct PrintCommand {
    std::string_view id;
    std::string_view window;   // the window that must be open
    std::string_view message;  // shown when it is not
};

std::span<const MenuDef> mainMenus();
std::span<const ToolbarButton> toolbarButtons();
std::span<const PrintCommand> printCommands();

// The command with this identifier, or nullptr.
const MenuItem* findCommand(std::string_view id);

// The address shown in the message of a command without tips, and the quote provider's pages.
inline constexpr std::string_view kProductWebAddress = "https://kalviren.it";
inline constexpr std::string_view kQuotePagesAddress = "https://it.finance.yahoo.com/";

}  // namespace kalviren::app
