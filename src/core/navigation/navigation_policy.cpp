#include "navigation/navigation_policy.h"

#include <array>

#include "common/utf8.h"
#include "navigation/allowed_paths.h"

namespace ruvo::navigation {

namespace {

// Settings addresses of other systems mean nothing to a Linux desktop.
constexpr std::array<std::string_view, 2> DROPPED_SETTINGS_LINKS = {
    "ms-settings:privacy-microphone",
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
};
constexpr std::array<std::string_view, 4> EXTERNAL_SCHEMES = {"tel", "http", "https", "mailto"};

bool is_meeting_room(std::string_view path)
{
    return path.starts_with(MEETING_ROOM_PREFIX);
}


}  // namespace

NavigationOutcome decide_navigation(const url::Url& target, const url::Origin& platform_origin,
                                    EngineCapabilities engine)
{
    if (target.origin() == platform_origin) {
        std::string path = target.pathname();
        if (path == SERVER_SETTINGS_ROUTE)
            return NavigationOutcome::ShowServerSettings;
        if (path == UPDATE_INSTALL_ROUTE)
            return NavigationOutcome::InstallUpdate;
        if (is_allowed_path(path)) {
            if (!engine.webrtc && is_meeting_room(path))
                return NavigationOutcome::OpenMeetingExternally;
            return NavigationOutcome::Allow;
        }
        return NavigationOutcome::OpenExternal;
    }
    if (target.scheme() == "about")
        return target.href() == "about:blank" ? NavigationOutcome::Allow : NavigationOutcome::Drop;
    if (target.scheme() == "data")
        return NavigationOutcome::Drop;
    return NavigationOutcome::OpenExternal;
}

NewWindowOutcome decide_new_window(const url::Url& target, const url::Origin& platform_origin,
                                   EngineCapabilities engine)
{
    if (target.origin() == platform_origin && is_allowed_path(target.pathname())) {
        if (!engine.webrtc && is_meeting_room(target.pathname()))
            return NewWindowOutcome::OpenMeetingExternally;
        return NewWindowOutcome::OpenPopup;
    }
    return NewWindowOutcome::OpenExternal;
}

ExternalOutcome decide_external(std::string_view serialized_url)
{
    for (std::string_view dropped : DROPPED_SETTINGS_LINKS) {
        if (serialized_url == dropped)
            return ExternalOutcome::Drop;
    }
    auto colon = serialized_url.find(':');
    if (colon == std::string_view::npos)
        return ExternalOutcome::Drop;
    std::string_view scheme = serialized_url.substr(0, colon);
    bool known = false;
    for (std::string_view allowed : EXTERNAL_SCHEMES)
        known = known || scheme == allowed;
    if (!known || utf8::has_control_character(serialized_url))
        return ExternalOutcome::Drop;
    return ExternalOutcome::Open;
}

}  // namespace ruvo::navigation
