#pragma once

// Where each URL a platform web view meets may go: stay, open in a pop-up,
// go to the desktop's default handler, trigger one of the two reserved
// routes, or nowhere. Pure functions of the URL and the platform origin.

#include <string_view>

#include "url/url.h"

namespace ruvo::navigation {

enum class NavigationOutcome {
    Allow,
    ShowServerSettings,  // cancel; the settings window comes forward with its server drawer
    InstallUpdate,       // cancel; the pending update is installed
    OpenExternal,        // cancel; hand the URL to open_external
    OpenMeetingExternally,  // cancel; a meeting room this engine cannot host goes to the browser
    Drop,                // cancel; nothing else happens
};

enum class NewWindowOutcome { OpenPopup, OpenExternal, OpenMeetingExternally };

// What the running engine can do that changes where pages may go.
struct EngineCapabilities {
    bool webrtc = true;
};

[[nodiscard]] NavigationOutcome decide_navigation(const url::Url& target, const url::Origin& platform_origin,
                                                  EngineCapabilities engine = {});

// The request itself is always denied to the web view; this says what happens instead.
[[nodiscard]] NewWindowOutcome decide_new_window(const url::Url& target, const url::Origin& platform_origin,
                                                 EngineCapabilities engine = {});

enum class ExternalOutcome { Open, Drop };

// Whether a URL (its full serialization) may be handed to the desktop's default handler.
[[nodiscard]] ExternalOutcome decide_external(std::string_view serialized_url);

}  // namespace ruvo::navigation
