#include "config/permissions.h"

#include <algorithm>
#include <array>
#include <span>

#include "shell/window_shell.h"

namespace ruvo::config {

namespace {

struct ModuleGrant {
    std::string_view module;
    std::span<const std::string_view> commands;
};

constexpr std::array<std::string_view, 8> APPLICATION = {
    "name", "version", "identifier", "bundle_type", "shell_version", "supports_multiple_windows",
    "add_listener", "remove_listener"};
constexpr std::array<std::string_view, 4> EVENT = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::array<std::string_view, 5> IMAGE = {"new", "from_bytes", "from_path", "rgba", "size"};
constexpr std::array<std::string_view, 22> MENU = {
    "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
    "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
    "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};
constexpr std::array<std::string_view, 8> PATH = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"};
constexpr std::array<std::string_view, 1> RESOURCES = {"close"};
constexpr std::array<std::string_view, 12> TRAY = {
    "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
    "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"};
constexpr std::array<std::string_view, 4> WEBVIEW = {"get_all_webviews", "webview_position", "webview_size",
                                                     "internal_toggle_devtools"};
constexpr std::array<std::string_view, 28> WINDOW = {
    "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
    "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
    "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top",
    "title", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
    "cursor_position", "theme", "is_skip_taskbar", "is_content_protected", "internal_toggle_maximize"};

constexpr std::array<ModuleGrant, 9> SETTINGS_GRANT = {{
    {"application", APPLICATION},
    {"event", EVENT},
    {"image", IMAGE},
    {"menu", MENU},
    {"path", PATH},
    {"resources", RESOURCES},
    {"tray", TRAY},
    {"webview", WEBVIEW},
    {"window", WINDOW},
}};

}  // namespace

bool is_shell_command_granted(std::string_view window_label, PageOrigin origin, std::string_view module,
                              std::string_view command)
{
    if (window_label != shell::SETTINGS_LABEL || origin != PageOrigin::Local)
        return false;
    for (const ModuleGrant& grant : SETTINGS_GRANT) {
        if (grant.module == module)
            return std::find(grant.commands.begin(), grant.commands.end(), command) != grant.commands.end();
    }
    return false;
}

std::size_t granted_command_count()
{
    std::size_t count = 0;
    for (const ModuleGrant& grant : SETTINGS_GRANT)
        count += grant.commands.size();
    return count;
}

}  // namespace ruvo::config
