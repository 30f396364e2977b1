#pragma once

#include <webkit/webkit.h>

#include <functional>

#include "menu/zoom.h"
#include "navigation/navigation_policy.h"
#include "shell/window_shell.h"
#include "url/url.h"

namespace ruvo::gtk {

class MediaPermissions;

// What platform web views ask of the rest of the application.
struct PlatformServices {
    std::function<void(bool open_server_drawer)> show_settings_window;
    std::function<void()> install_pending_update;
    // Builds a pop-up later, from the main loop.
    std::function<void(const url::Url& address, const url::Origin& origin)> open_popup;
    std::function<navigation::EngineCapabilities()> capabilities;
    // A web view whose first document was refused: it has nothing to show.
    std::function<void(WebKitWebView* view)> nothing_to_show;
    // Ctrl + mouse wheel, as the zoom items do.
    std::function<void(menu::ZoomMode mode, double step)> zoom;
    MediaPermissions* media = nullptr;
    // Web views a WebDriver session may drive (tests only, `--automation`).
    bool automation = false;
};

inline constexpr std::string_view MEETING_IN_BROWSER_NOTICE =
    "Cette réunion s’ouvre dans votre navigateur : la visioconférence n’est pas disponible dans Ruvo sur ce système.";

// A web view for the platform's pages: page scripts injected, navigations and
// new windows judged against the window's platform origin, media requests asked once.
[[nodiscard]] WebKitWebView* create_platform_web_view(const shell::WindowSpec& spec, PlatformServices& services,
                                                      WebKitNetworkSession* session);

// False while a platform web view has not committed any document yet.
[[nodiscard]] bool has_committed_document(WebKitWebView* view);

}  // namespace ruvo::gtk
