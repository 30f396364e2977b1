#pragma once

// What happens over the life of the process: second launches, deep links, the
// settings window's navigation rule and its close button.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/window_shell.h"

namespace ruvo::app {

// Operations owned by other subsystems. An empty function does nothing (no
// route, nothing opened).
struct LifecycleHooks {
    std::function<std::optional<std::string>(std::string_view link)> route_from_link;
    std::function<Status(std::string_view route)> open_platform_window;
    std::function<void()> install_pending_update;
};

enum class NavigationVerdict { Allow, Refuse };
enum class CloseVerdict { Proceed, HideInstead };

// True for an argument of a later launch that is a deep link: it starts,
// byte for byte, with "tavi-ruvo://" or "tavi-team://".
[[nodiscard]] bool is_deep_link_argument(std::string_view argument);

// The deep links among a later launch's arguments, in their order.
[[nodiscard]] std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments);

class Lifecycle {
public:
    Lifecycle(shell::WindowShell& shell, LifecycleHooks hooks);

    void show_settings_window(bool open_server_drawer);
    void open_deep_links(const std::vector<std::string>& links);
    void on_second_instance(const std::vector<std::string>& arguments);
    [[nodiscard]] NavigationVerdict on_settings_navigation(std::string_view target);
    [[nodiscard]] CloseVerdict on_settings_close_requested();

    [[nodiscard]] bool platform_is_open() const;

private:
    shell::WindowShell& m_shell;
    LifecycleHooks m_hooks;
};

}  // namespace ruvo::app
