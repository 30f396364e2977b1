#pragma once

#include <array>
#include <string_view>

namespace ruvo::config {

// The updater's endpoints: none at build time; the update check supplies the
// active server's own at run time.
inline constexpr std::array<std::string_view, 0> UPDATE_ENDPOINTS{};

// Base64 of the minisign public-key file whose secret half signs release
// packages (data/update-public-key.txt, read at build time).
extern const std::string_view UPDATE_PUBLIC_KEY;

}  // namespace ruvo::config
