#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ruvo::utf8 {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
[[nodiscard]] bool is_valid(std::string_view text);

// Encoding Standard "UTF-8 decode without BOM", kept in UTF-8: each invalid
// sequence becomes U+FFFD exactly as the standard's UTF-8 decoder replaces it.
[[nodiscard]] std::string decode_without_bom(std::string_view bytes);

// The code points of valid UTF-8 text (as decode_without_bom returns).
[[nodiscard]] std::u32string code_points(std::string_view valid_text);

void append_code_point(std::string& output, char32_t code_point);

// Number of Unicode scalar values in valid UTF-8 text.
[[nodiscard]] std::size_t scalar_count(std::string_view text);

// Byte length of the first `count` scalar values of valid UTF-8 text (whole text when shorter).
[[nodiscard]] std::size_t prefix_bytes(std::string_view text, std::size_t count);

// Outside text made fit for a message: invalid sequences replaced, cut after
// `count` code points with "…" marking the cut.
[[nodiscard]] std::string shortened(std::string_view text, std::size_t count);

// True when the text holds a C0 control, DEL or a C1 control (U+0080 to U+009F).
[[nodiscard]] bool has_control_character(std::string_view text);

// Removes leading and trailing Unicode White_Space characters.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace ruvo::utf8
