#pragma once

#include <string>
#include <string_view>

namespace ruvo::url::detail {

// The percent-encode sets of the URL Standard ("Percent-encoded bytes"), each
// one containing the previous one except Fragment, Query and SpecialQuery,
// which all build on C0Control.
enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
    Component,
    FormUrlencoded,
};

// Whether a byte of UTF-8 is percent-encoded in the set; every byte of a
// non-ASCII code point is, since all sets contain code points above U+007E.
[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set);

// "UTF-8 percent-encode" every code point of the UTF-8 input, appending to output.
void append_percent_encoded(std::string& output, std::string_view input, EncodeSet set);

void append_percent_encoded_byte(std::string& output, unsigned char byte);

}  // namespace ruvo::url::detail
