#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace ruvo::settings {

// The file text: two-space indent, fixed key order, no final line break.
[[nodiscard]] std::string serialize_settings(const Settings& settings);

// Strict reading: a syntax error, a duplicated key, a wrong type or a missing
// required key makes the whole text unusable. Unknown keys are skipped.
// No clamping or repair happens here.
[[nodiscard]] std::optional<Settings> parse_settings(std::string_view text);

}  // namespace ruvo::settings
