#include "app/lifecycle.h"

#include "app/local_pages.h"
#include "launcher/launcher_names.h"
#include "navigation/allowed_paths.h"
#include "page/page_scripts.h"
#include "url/url.h"

namespace ruvo::app {

bool is_deep_link_argument(std::string_view argument)
{
    return argument.starts_with("tavi-ruvo://") || argument.starts_with("tavi-team://");
}

std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> links;
    for (const std::string& argument : arguments) {
        if (is_deep_link_argument(argument))
            links.push_back(argument);
    }
    return links;
}

Lifecycle::Lifecycle(shell::WindowShell& shell, LifecycleHooks hooks)
    : m_shell(shell)
    , m_hooks(std::move(hooks))
{
}

bool Lifecycle::platform_is_open() const
{
    return m_shell.has_window(shell::PLATFORM_LABEL);
}

void Lifecycle::show_settings_window(bool open_server_drawer)
{
    using shell::SETTINGS_LABEL;
    if (!m_shell.has_window(SETTINGS_LABEL))
        return;
    // Each step is decorative: a failure must not stop the next one.
    (void)m_shell.unminimize(SETTINGS_LABEL);
    (void)m_shell.show(SETTINGS_LABEL);
    (void)m_shell.focus(SETTINGS_LABEL);
    using namespace launcher::entry_point;
    m_shell.evaluate_script(SETTINGS_LABEL,
                            page::launcher_entry_script(open_server_drawer ? SHOW_SERVER_SETTINGS : REFRESH_DESKTOP_STATE));
}

void Lifecycle::open_deep_links(const std::vector<std::string>& links)
{
    for (const std::string& link : links) {
        std::optional<std::string> route;
        if (m_hooks.route_from_link)
            route = m_hooks.route_from_link(link);
        if (!route || !m_hooks.open_platform_window || !m_hooks.open_platform_window(*route))
            show_settings_window(false);
    }
}

void Lifecycle::on_second_instance(const std::vector<std::string>& arguments)
{
    std::vector<std::string> links = deep_link_arguments(arguments);
    if (!links.empty()) {
        open_deep_links(links);
        return;
    }
    if (!platform_is_open()) {
        show_settings_window(false);
        return;
    }
    using shell::PLATFORM_LABEL;
    (void)m_shell.unminimize(PLATFORM_LABEL);
    (void)m_shell.show(PLATFORM_LABEL);
    (void)m_shell.focus(PLATFORM_LABEL);
}

NavigationVerdict Lifecycle::on_settings_navigation(std::string_view target)
{
    auto address = url::Url::parse(target);
    if (!address)
        return NavigationVerdict::Refuse;
    if (address->pathname() == navigation::UPDATE_INSTALL_ROUTE) {
        if (m_hooks.install_pending_update)
            m_hooks.install_pending_update();
        return NavigationVerdict::Refuse;
    }
    return is_local_page(*address) ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
}

CloseVerdict Lifecycle::on_settings_close_requested()
{
    if (!platform_is_open())
        return CloseVerdict::Proceed;
    (void)m_shell.hide(shell::SETTINGS_LABEL);
    return CloseVerdict::HideInstead;
}

}  // namespace ruvo::app
