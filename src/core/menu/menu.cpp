#include "menu/menu.h"

#include <array>
#include <utility>

#include "address/server_address.h"
#include "url/url.h"

namespace ruvo::menu {

namespace {

struct StandardRow {
    std::string_view text;
    std::string_view accelerator;
    std::string_view action;
};

StandardRow standard_row(StandardItem item)
{
    switch (item) {
    case StandardItem::About:
        return {"À propos de Ruvo", "", "about"};
    case StandardItem::Quit:
        return {"Quitter", "CmdOrCtrl+Q", "quit"};
    case StandardItem::Undo:
        return {"Annuler", "CmdOrCtrl+Z", "undo"};
    case StandardItem::Redo:
        return {"Rétablir", "CmdOrCtrl+Shift+Z", "redo"};
    case StandardItem::Cut:
        return {"Couper", "CmdOrCtrl+X", "cut"};
    case StandardItem::Copy:
        return {"Copier", "CmdOrCtrl+C", "copy"};
    case StandardItem::Paste:
        return {"Coller", "CmdOrCtrl+V", "paste"};
    case StandardItem::SelectAll:
        return {"Tout sélectionner", "CmdOrCtrl+A", "select-all"};
    case StandardItem::ToggleFullScreen:
        return {"Plein écran", "F11", "full-screen"};
    case StandardItem::Minimize:
        return {"Réduire la fenêtre", "", "minimize"};
    case StandardItem::Maximize:
        return {"Agrandir la fenêtre", "", "maximize"};
    case StandardItem::CloseWindow:
        return {"Fermer la fenêtre", "CmdOrCtrl+W", "close-window"};
    }
    return {};
}

MenuItem standard(StandardItem item)
{
    const StandardRow row = standard_row(item);
    return {item, "", std::string(row.action), std::string(row.text), std::string(row.accelerator)};
}

MenuItem own(std::string_view id, std::string_view text, std::string_view accelerator = "")
{
    return {std::nullopt, std::string(id), action_name(id), std::string(text), std::string(accelerator)};
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> MODIFIERS = {{
    {"CmdOrCtrl", "<Primary>"},
    {"Ctrl", "<Control>"},
    {"Shift", "<Shift>"},
    {"Alt", "<Alt>"},
    {"Super", "<Super>"},
}};

// Keys that are not a letter, a digit or a function key, with their GDK names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> KEYS = {{
    {",", "comma"}, {"=", "equal"}, {"-", "minus"}, {".", "period"},
    {"/", "slash"}, {";", "semicolon"}, {"'", "apostrophe"}, {"[", "bracketleft"},
    {"]", "bracketright"}, {"\\", "backslash"}, {"`", "grave"}, {"Plus", "plus"},
    {"Space", "space"}, {"Tab", "Tab"}, {"Esc", "Escape"}, {"Enter", "Return"},
    {"Backspace", "BackSpace"}, {"Delete", "Delete"}, {"Up", "Up"}, {"Down", "Down"},
    {"Left", "Left"}, {"Right", "Right"}, {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"},
}};

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_function_key(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F' || key[1] == '0')
        return false;
    int number = 0;
    for (char c : key.substr(1)) {
        if (!is_ascii_digit(c))
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 24;
}

std::optional<std::string> gtk_key(std::string_view key)
{
    if (key.size() == 1 && is_ascii_letter(key[0]))
        return std::string(1, static_cast<char>(key[0] | 0x20));
    if (key.size() == 1 && is_ascii_digit(key[0]))
        return std::string(key);
    if (is_function_key(key))
        return std::string(key);
    for (const auto& [name, gtk_name] : KEYS) {
        if (key == name)
            return std::string(gtk_name);
    }
    return std::nullopt;
}

void show_settings(MenuEnvironment& environment, bool open_server_drawer)
{
    if (environment.show_settings_window)
        environment.show_settings_window(open_server_drawer);
}

void open_page(std::string_view page_id, MenuEnvironment& environment)
{
    auto page = module::find_page(page_id);
    if (!page)
        return;
    // The settings window explains what is missing; the message itself is not shown.
    const bool opened = environment.open_platform_window && environment.open_platform_window(page->route);
    if (!opened)
        show_settings(environment, false);
}

void open_full_platform(MenuEnvironment& environment)
{
    const std::string active = environment.active_server ? environment.active_server() : std::string();
    auto server = address::active_server_address(active);
    if (!server) {
        show_settings(environment, false);
        return;
    }
    auto target = url::Url::parse(FULL_PLATFORM_ROUTE, &*server);
    if (!target) {
        show_settings(environment, false);
        return;
    }
    if (environment.open_external)
        environment.open_external(target->href());
}

void zoom(MenuEnvironment& environment, ZoomMode mode, double step)
{
    if (environment.change_zoom)
        environment.change_zoom(mode, step);
}

}  // namespace

std::string_view standard_text(StandardItem item)
{
    return standard_row(item).text;
}

std::string_view standard_accelerator(StandardItem item)
{
    return standard_row(item).accelerator;
}

std::string_view standard_action(StandardItem item)
{
    return standard_row(item).action;
}

std::string action_name(std::string_view id)
{
    std::string name;
    name.reserve(id.size());
    for (char c : id)
        name += is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' ? c : '-';
    return name;
}

std::optional<std::string> gtk_accelerator(std::string_view accelerator)
{
    if (accelerator.empty())
        return std::nullopt;
    std::string result;
    for (;;) {
        const std::size_t plus = accelerator.find('+');
        if (plus == std::string_view::npos)
            break;
        const std::string_view modifier = accelerator.substr(0, plus);
        bool known = false;
        for (const auto& [name, gtk_name] : MODIFIERS) {
            if (modifier == name) {
                result += gtk_name;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
        accelerator.remove_prefix(plus + 1);
    }
    auto key = gtk_key(accelerator);
    if (!key)
        return std::nullopt;
    return result + *key;
}

Menu page_group_menu(const module::MenuGroup& group, bool platform_items)
{
    Menu menu{std::string(group.label), {{}}};
    for (std::string_view page_id : group.page_ids) {
        auto page = module::find_page(page_id);
        if (!page)
            continue;
        const std::string id = std::string(PAGE_ITEM_PREFIX) + std::string(page_id);
        menu.sections.front().push_back(own(id, page->label, page->accelerator));
    }
    if (platform_items)
        menu.sections.push_back({own(ITEM_FULL_PLATFORM, "Ouvrir la plateforme TAVI complète"),
                                 own(ITEM_RELOAD, "Recharger la page", "CmdOrCtrl+R")});
    return menu;
}

std::vector<Menu> menu_bar()
{
    using enum StandardItem;
    std::vector<Menu> bar;
    bar.push_back({std::string(module::MODULE_NAME),
                   {{standard(About), own(ITEM_UPDATE, "Rechercher une mise à jour…")},
                    {own(ITEM_SERVER, "Connexion serveur…", "CmdOrCtrl+,")},
                    {standard(Quit)}}});
    bar.push_back({"Édition",
                   {{standard(Undo), standard(Redo)},
                    {standard(Cut), standard(Copy), standard(Paste), standard(SelectAll)}}});
    bool first = true;
    for (const module::MenuGroup& group : module::MENU_GROUPS) {
        bar.push_back(page_group_menu(group, first));
        first = false;
    }
    bar.push_back({"Affichage",
                   {{own(ITEM_ZOOM_IN, "Agrandir", "CmdOrCtrl+="), own(ITEM_ZOOM_OUT, "Réduire", "CmdOrCtrl+-"),
                     own(ITEM_ZOOM_RESET, "Taille réelle", "CmdOrCtrl+0")},
                    {standard(ToggleFullScreen)}}});
    bar.push_back({"Fenêtre", {{standard(Minimize), standard(Maximize)}, {standard(CloseWindow)}}});
    return bar;
}

void handle_menu_item(std::string_view id, MenuEnvironment& environment)
{
    if (id.starts_with(PAGE_ITEM_PREFIX)) {
        open_page(id.substr(PAGE_ITEM_PREFIX.size()), environment);
    } else if (id == ITEM_FULL_PLATFORM) {
        open_full_platform(environment);
    } else if (id == ITEM_RELOAD) {
        if (environment.reload_platform)
            environment.reload_platform();
    } else if (id == ITEM_SERVER) {
        show_settings(environment, true);
    } else if (id == ITEM_UPDATE) {
        if (environment.check_for_updates_interactive)
            environment.check_for_updates_interactive();
    } else if (id == ITEM_ZOOM_IN) {
        zoom(environment, ZoomMode::Relative, ZOOM_STEP);
    } else if (id == ITEM_ZOOM_OUT) {
        zoom(environment, ZoomMode::Relative, -ZOOM_STEP);
    } else if (id == ITEM_ZOOM_RESET) {
        zoom(environment, ZoomMode::Reset, 0.0);
    }
}

void reload_platform_window(shell::WindowShell& shell)
{
    if (shell.has_window(shell::PLATFORM_LABEL))
        shell.evaluate_script(shell::PLATFORM_LABEL, RELOAD_SCRIPT);
}

}  // namespace ruvo::menu
