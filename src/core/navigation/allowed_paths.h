#pragma once

#include <array>
#include <string_view>

namespace ruvo::navigation {

// Paths a platform web view may show: "/" or anything under these prefixes.
inline constexpr std::array<std::string_view, 18> ALLOWED_PATH_PREFIXES = {
    "/ruvo/",   "/ruvo/reunion/", "/cloud/",   "/collaboration/ruvo/", "/collaboration/cloud/", "/partage/cloud/",
    "/bureau/", "/prompt/",       "/agenda/",  "/sceaux/",             "/v/",                   "/login/",
    "/logout/", "/session-locked/", "/invitation/accept/", "/inscription/", "/static/", "/media/",
};

inline constexpr std::string_view SERVER_SETTINGS_ROUTE = "/__tavi_desktop_server_settings__";
inline constexpr std::string_view UPDATE_INSTALL_ROUTE = "/__tavi_update__/install";
inline constexpr std::string_view MEETING_ROOM_PREFIX = "/ruvo/reunion/";

// Byte comparison on the serialized path, without query or fragment.
[[nodiscard]] bool is_allowed_path(std::string_view path);

}  // namespace ruvo::navigation
