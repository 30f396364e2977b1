#pragma once

// Opening the platform window at a route of the active server (or steering
// the open one), its close handling, and pop-up windows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "settings/settings_store.h"
#include "shell/window_shell.h"
#include "url/url.h"

namespace ruvo::platform_window {

inline constexpr std::string_view MESSAGE_UNKNOWN_TARGET = "Destination inconnue.";
inline constexpr std::string_view MESSAGE_INVALID_PAGE = "Page invalide.";
inline constexpr std::string_view MESSAGE_OTHER_SERVER_OPEN =
    "La plateforme d’un autre serveur est ouverte. Fermez-la après avoir enregistré votre travail, puis réessayez.";

// Pure: the route resolved against the server, or "Page invalide.".
[[nodiscard]] Result<url::Url> resolve_route(const url::Url& server, std::string_view route);

// Appends the pair tavi_app=team to the query of a new window's first URL.
[[nodiscard]] url::Url with_app_marker(url::Url target);

class PlatformWindows {
public:
    using Clock = std::function<std::uint64_t()>;  // Unix time in whole seconds
    using ShowSettings = std::function<void(bool open_server_drawer)>;

    PlatformWindows(shell::WindowShell& shell, settings::SettingsStore& settings, ShowSettings show_settings,
                    Clock now);

    // The launcher command: a page id of the module ("home" when absent).
    [[nodiscard]] Status open_platform(const std::optional<std::string>& target);
    [[nodiscard]] Status open_platform_window(std::string_view route);
    // Stores the geometry and brings the launcher back.
    void on_platform_close_requested();
    // A pop-up "popup-{number}" on an allowed page, judged against `origin`.
    void open_popup_window(const url::Url& address, const url::Origin& origin, std::uint64_t number);

private:
    void record_opening();

    shell::WindowShell& m_shell;
    settings::SettingsStore& m_settings;
    ShowSettings m_show_settings;
    Clock m_now;
};

}  // namespace ruvo::platform_window
