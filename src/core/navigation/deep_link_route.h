#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruvo::navigation {

// A deep link "tavi-ruvo://open?path=…" (or tavi-team) → the platform route
// it names, after the legacy prefixes are rewritten; nothing when the link
// names no allowed page.
[[nodiscard]] std::optional<std::string> route_from_link(std::string_view link);

}  // namespace ruvo::navigation
