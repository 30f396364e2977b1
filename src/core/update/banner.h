#pragma once

// The banner a platform page shows for a notice: built with DOM calls and
// textContent only, its data passed as JSON that no text can break out of.

#include <optional>
#include <string>
#include <string_view>

#include "update/notices.h"

namespace ruvo::update {

// "(function(d){…})({"title":…,"text":…,"accept":…|null,"route":"/__tavi_update__/install"});"
// Replaces any earlier banner (id "tavi-update-banner"). With `accept`:
// "Plus tard" and the accept button, which disables itself and goes to the
// install route of the page's own origin. Without: "Fermer", and the banner
// goes away by itself after 20 s.
[[nodiscard]] std::string banner_script(std::string_view title, std::string_view text,
                                        std::optional<std::string_view> accept);
[[nodiscard]] std::string banner_script(const Notice& notice);

// A JSON string literal safe inside a script element and any JavaScript
// source: invalid UTF-8 replaced, "<", ">", "&", U+2028 and U+2029 escaped.
[[nodiscard]] std::string script_safe_json_string(std::string_view text);

}  // namespace ruvo::update
