#pragma once

#include <string_view>

#include "url/url.h"

namespace ruvo::app {

// The application's own pages are served under this scheme only; Linux has no
// host-name form for them, so the scheme alone identifies a local page.
inline constexpr std::string_view LOCAL_SCHEME = "ruvo";
inline constexpr std::string_view LOCAL_HOST = "app";
inline constexpr std::string_view LAUNCHER_URL = "ruvo://app/index.html";

[[nodiscard]] inline bool is_local_page(const url::Url& address)
{
    return address.scheme() == LOCAL_SCHEME;
}

}  // namespace ruvo::app
