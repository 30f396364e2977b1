#pragma once

#include <string>
#include <string_view>

namespace ruvo::url::detail {

// Encoding Standard "UTF-8 decode without BOM", kept in UTF-8: each invalid
// sequence becomes U+FFFD exactly as the standard's UTF-8 decoder replaces it.
[[nodiscard]] std::string utf8_decode_without_bom(std::string_view bytes);

}  // namespace ruvo::url::detail
