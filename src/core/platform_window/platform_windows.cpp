#include "platform_window/platform_windows.h"

#include "address/server_address.h"
#include "module/module.h"
#include "page/page_scripts.h"

namespace ruvo::platform_window {

namespace {

constexpr shell::LogicalSize PLATFORM_MINIMUM_SIZE{860, 640};
constexpr shell::LogicalSize POPUP_SIZE{1200, 800};
constexpr shell::LogicalSize POPUP_MINIMUM_SIZE{640, 480};

}  // namespace

Result<url::Url> resolve_route(const url::Url& server, std::string_view route)
{
    if (route.empty() || route.front() != '/' || (route.size() > 1 && route[1] == '/'))
        return Failure{std::string(MESSAGE_INVALID_PAGE), FailureKind::InvalidInput};
    auto target = url::Url::parse(route, &server);
    if (!target)
        return Failure{std::string(MESSAGE_INVALID_PAGE), FailureKind::InvalidInput};
    return std::move(*target);
}

url::Url with_app_marker(url::Url target)
{
    std::string query = target.query().value_or("");
    if (!query.empty())
        query += "&";
    query += "tavi_app=team";
    target.set_query(std::move(query));
    return target;
}

PlatformWindows::PlatformWindows(shell::WindowShell& shell, settings::SettingsStore& settings,
                                 ShowSettings show_settings, Clock now)
    : m_shell(shell)
    , m_settings(settings)
    , m_show_settings(std::move(show_settings))
    , m_now(std::move(now))
{
}

Status PlatformWindows::open_platform(const std::optional<std::string>& target)
{
    auto page = module::find_page(target.value_or("home"));
    if (!page)
        return Failure{std::string(MESSAGE_UNKNOWN_TARGET), FailureKind::NotFound};
    return open_platform_window(page->route);
}

Status PlatformWindows::open_platform_window(std::string_view route)
{
    settings::Settings snapshot = m_settings.snapshot();
    auto server = address::active_server_address(snapshot.active);
    if (!server)
        return server.failure();
    auto target = resolve_route(*server, route);
    if (!target)
        return target.failure();
    url::Origin origin = target->origin();

    using shell::PLATFORM_LABEL;
    if (m_shell.has_window(PLATFORM_LABEL)) {
        auto current = m_shell.current_url(PLATFORM_LABEL);
        if (!current)
            return current.failure();
        // A window that never showed a page (its first one was refused) is
        // still the active server's: it gets the page it was opened for.
        bool showing_nothing = current->empty() || *current == "about:blank";
        auto shown = url::Url::parse(*current);
        if (!showing_nothing && (!shown || !(shown->origin() == origin)))
            return Failure{std::string(MESSAGE_OTHER_SERVER_OPEN), FailureKind::Refused};
        if (Status navigated = m_shell.navigate(PLATFORM_LABEL, target->href()); !navigated)
            return navigated;
        (void)m_shell.unminimize(PLATFORM_LABEL);
        if (Status shown_status = m_shell.show(PLATFORM_LABEL); !shown_status)
            return shown_status;
        return m_shell.focus(PLATFORM_LABEL);
    }

    shell::WindowSpec spec{
        .label = std::string(PLATFORM_LABEL),
        .url = with_app_marker(*target).href(),
        .title = std::string(module::MODULE_NAME),
        .size = {snapshot.window.width, snapshot.window.height},
        .minimum_size = PLATFORM_MINIMUM_SIZE,
        .maximized = snapshot.window.maximized,
        .content = shell::WindowContent::RemotePlatform,
        .platform_origin = origin,
    };
    if (Status created = m_shell.create_window(spec); !created)
        return created;
    (void)m_shell.set_zoom(PLATFORM_LABEL, snapshot.window.zoom);
    record_opening();
    if (m_shell.has_window(shell::SETTINGS_LABEL))
        (void)m_shell.hide(shell::SETTINGS_LABEL);
    return ok();
}

void PlatformWindows::record_opening()
{
    std::uint64_t now = m_now();
    // A poisoned lock or a failed save only loses the offline hint.
    (void)m_settings.modify([now](settings::Settings& settings) -> Status {
        for (settings::ServerProfile& server : settings.servers) {
            if (server.url == settings.active)
                server.last_opened = now;
        }
        return ok();
    });
}

void PlatformWindows::on_platform_close_requested()
{
    using shell::PLATFORM_LABEL;
    auto maximized_answer = m_shell.is_maximized(PLATFORM_LABEL);
    bool maximized = maximized_answer ? *maximized_answer : false;
    auto scale_answer = m_shell.scale_factor(PLATFORM_LABEL);
    double scale = scale_answer && *scale_answer > 0 ? *scale_answer : 1.0;
    auto size = m_shell.inner_size(PLATFORM_LABEL);

    (void)m_settings.modify([&](settings::Settings& settings) -> Status {
        settings.window.maximized = maximized;
        if (size && !maximized) {
            settings.window.width = size->width / scale;
            settings.window.height = size->height / scale;
        }
        return ok();
    });
    m_show_settings(false);
}

void PlatformWindows::open_popup_window(const url::Url& address, const url::Origin& origin, std::uint64_t number)
{
    settings::Settings snapshot = m_settings.snapshot();
    shell::WindowSpec spec{
        .label = std::string(shell::POPUP_LABEL_PREFIX) + std::to_string(number),
        .url = address.href(),
        .title = std::string(module::MODULE_NAME),
        .size = POPUP_SIZE,
        .minimum_size = POPUP_MINIMUM_SIZE,
        .content = shell::WindowContent::RemotePlatform,
        .platform_origin = origin,
    };
    if (!m_shell.create_window(spec))
        return;
    (void)m_shell.set_zoom(spec.label, snapshot.window.zoom);
}

}  // namespace ruvo::platform_window
