#include <algorithm>

#include "common/utf8.h"
#include "url/url.h"

namespace ruvo::url {

namespace {

std::string decode_form_component(std::string_view bytes)
{
    std::string with_spaces(bytes);
    std::replace(with_spaces.begin(), with_spaces.end(), '+', ' ');
    return utf8::decode_without_bom(percent_decode(with_spaces));
}

}  // namespace

// URL Standard, "application/x-www-form-urlencoded parsing".
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input)
{
    std::vector<std::pair<std::string, std::string>> output;
    // 1. Let sequences be the result of splitting input on 0x26 (&).
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('&', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view bytes = input.substr(start, end - start);
        start = end + 1;
        // 3.1. If bytes is the empty byte sequence, then continue.
        if (bytes.empty())
            continue;
        // 3.2.-3.3. Split at the first 0x3D (=): name before it, value after it, or the whole
        //           sequence as name and an empty value.
        const std::size_t equals = bytes.find('=');
        const std::string_view name = bytes.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : bytes.substr(equals + 1);
        // 3.4.-3.6. Replace 0x2B (+) with 0x20 (SP), percent-decode, and UTF-8 decode without BOM.
        output.emplace_back(decode_form_component(name), decode_form_component(value));
    }
    return output;
}

}  // namespace ruvo::url
