#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// A JSON (and JavaScript) string literal: quote, backslash and characters
// below U+0020 escaped, everything else written as it is.
[[nodiscard]] std::string quote_json_string(std::string_view text);

}  // namespace ruvo
