#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "settings/settings.h"

namespace ruvo::settings {

// Loads the record once at start-up: defaults for an unusable file (including
// one larger than MAX_FILE_BYTES or nested deeper than MAX_NESTING), clamping,
// dropping non-canonical servers, a one-time migration from the legacy file or
// TAVI_APP_URL, and repair of `active`. Never fails and never writes.
[[nodiscard]] Settings load_settings(const std::filesystem::path& directory);

// Same, with the value of TAVI_APP_URL given by the caller (nullopt: not set).
[[nodiscard]] Settings load_settings(const std::filesystem::path& directory, const std::optional<std::string>& server_variable);

// Writes the whole record through a uniquely named temporary file, flushed to
// disk, renamed over the settings file in one step, under a lock shared with
// other instances. A settings file that is a symbolic link has its target
// replaced. An existing file that does not load is first moved aside as
// `<name>.invalid` (replacing an older copy) instead of being lost.
[[nodiscard]] Status save_settings(const std::filesystem::path& directory, const Settings& settings);

}  // namespace ruvo::settings
