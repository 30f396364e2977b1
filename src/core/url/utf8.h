#pragma once

#include <string>
#include <string_view>

namespace ruvo::url::detail {

// Encoding Standard "UTF-8 decode without BOM", kept in UTF-8: each invalid
// sequence becomes U+FFFD exactly as the standard's UTF-8 decoder replaces it.
[[nodiscard]] std::string utf8_decode_without_bom(std::string_view bytes);

// The code points of a string that is valid UTF-8 (as utf8_decode_without_bom returns).
[[nodiscard]] std::u32string code_points_of_valid_utf8(std::string_view text);

void append_utf8(std::string& output, char32_t code_point);

}  // namespace ruvo::url::detail
