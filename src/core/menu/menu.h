#pragma once

// The French menu bar as plain data, for the shell to build its menus and
// actions from, and what each of the module's own items does.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "menu/zoom.h"
#include "module/module.h"
#include "shell/window_shell.h"

namespace ruvo::menu {

// Items every desktop menu has; the shell implements them itself.
enum class StandardItem {
    About,
    Quit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleFullScreen,
    Minimize,
    Maximize,
    CloseWindow,
};

// Ids of the module's own items, as handle_menu_item takes them.
inline constexpr std::string_view ITEM_UPDATE = "update";
inline constexpr std::string_view ITEM_SERVER = "server";
inline constexpr std::string_view ITEM_FULL_PLATFORM = "full";
inline constexpr std::string_view ITEM_RELOAD = "reload";
inline constexpr std::string_view ITEM_ZOOM_IN = "zoom-in";
inline constexpr std::string_view ITEM_ZOOM_OUT = "zoom-out";
inline constexpr std::string_view ITEM_ZOOM_RESET = "zoom-reset";
// Followed by a page id of the module.
inline constexpr std::string_view PAGE_ITEM_PREFIX = "page:";

// Where "Ouvrir la plateforme TAVI complète" leads on the active server.
inline constexpr std::string_view FULL_PLATFORM_ROUTE = "/dashboard/";
inline constexpr std::string_view RELOAD_SCRIPT = "location.reload()";

struct MenuItem {
    std::optional<StandardItem> standard;
    std::string id;      // empty for a standard item
    std::string action;  // action name, unique in the menu bar
    std::string text;
    std::string accelerator;  // "CmdOrCtrl+Shift+X" form; empty when none

    bool operator==(const MenuItem&) const = default;
};

// Sections are separated in the menu.
struct Menu {
    std::string title;
    std::vector<std::vector<MenuItem>> sections;

    bool operator==(const Menu&) const = default;
};

[[nodiscard]] std::string_view standard_text(StandardItem item);
[[nodiscard]] std::string_view standard_accelerator(StandardItem item);
[[nodiscard]] std::string_view standard_action(StandardItem item);

// An item id as an action name: letters, digits, '-' and '.' only ("page:join_code" gives "page-join-code").
[[nodiscard]] std::string action_name(std::string_view id);

// "CmdOrCtrl+Shift+Z" as GTK writes it ("<Primary><Shift>z"); nullopt for an
// empty or unknown accelerator.
[[nodiscard]] std::optional<std::string> gtk_accelerator(std::string_view accelerator);

// One menu per page group: its pages in order (ids without a page are left
// out), and with `platform_items` a last section with "full" and "reload".
[[nodiscard]] Menu page_group_menu(const module::MenuGroup& group, bool platform_items);

// Every menu of the bar, in order.
[[nodiscard]] std::vector<Menu> menu_bar();

// What the module's items need from the rest of the application. An empty
// function does nothing; an empty open_platform_window counts as a failure.
struct MenuEnvironment {
    std::function<Status(std::string_view route)> open_platform_window;
    std::function<void(bool open_server_drawer)> show_settings_window;
    // The settings' active server address text (empty when none).
    std::function<std::string()> active_server;
    std::function<void(std::string_view url)> open_external;
    std::function<void()> reload_platform;
    std::function<void()> check_for_updates_interactive;
    std::function<void(ZoomMode mode, double step)> change_zoom;
};

// Runs the item with that id; standard items and unknown ids do nothing.
void handle_menu_item(std::string_view id, MenuEnvironment& environment);

// Reloads the platform window's page when the window exists; pop-ups keep theirs.
void reload_platform_window(shell::WindowShell& shell);

}  // namespace ruvo::menu
