#include <idn2.h>

#include <algorithm>
#include <memory>

#include "url/code_points.h"
#include "url/url.h"
#include "url/utf8.h"

// URL Standard, "IDNA". Unicode ToASCII (UTS #46) comes from libidn2, with
// the parts where libidn2 2.3.3 differs from what the URL Standard asks:
//  - CheckHyphens and VerifyDnsLength are false when not strict, but libidn2
//    always applies them: labels go to libidn2 one at a time, ASCII labels
//    only when in the "xn--" form, and hyphens are hidden from its checks;
//  - libidn2's mapping table predates UTS #46 for Unicode 15.1 and 16.0,
//    whose changes on code points libidn2 would otherwise reject or map
//    differently are applied before calling it.

namespace ruvo::url {

namespace {

struct Idn2Deleter {
    void operator()(std::uint8_t* pointer) const { idn2_free(pointer); }
};

bool is_ascii_string(std::string_view input)
{
    return std::all_of(input.begin(), input.end(), detail::is_ascii);
}

std::string ascii_lowercase(std::string_view input)
{
    std::string output(input);
    std::transform(output.begin(), output.end(), output.begin(), detail::to_ascii_lower);
    return output;
}

bool starts_with_ace_prefix(std::string_view label)
{
    return label.size() >= 4 && detail::to_ascii_lower(label[0]) == 'x' && detail::to_ascii_lower(label[1]) == 'n'
        && label[2] == '-' && label[3] == '-';
}

struct LookupResult {
    int rc = IDN2_OK;
    std::string ascii;
};

LookupResult idn2_lookup(const std::string& input, int flags)
{
    std::uint8_t* raw_output = nullptr;
    const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(input.c_str()), &raw_output, flags);
    const std::unique_ptr<std::uint8_t, Idn2Deleter> output(raw_output);
    if (rc != IDN2_OK || !output)
        return {rc == IDN2_OK ? IDN2_MALLOC : rc, {}};
    return {IDN2_OK, std::string(reinterpret_cast<const char*>(output.get()))};
}

constexpr int NON_STRICT_FLAGS = IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT;
constexpr int STRICT_FLAGS = NON_STRICT_FLAGS | IDN2_USE_STD3_ASCII_RULES;

// UTS #46 mapping-table changes after libidn2's table: U+1E9E and U+2F868
// (Unicode 15.1), U+04C0 and U+2183 (16.0) are mapped, and U+180E, U+2061..U+2063
// and U+206A..U+206F (16.0) are ignored. Returns the label with them applied.
std::string apply_newer_idna_mappings(std::string_view label)
{
    std::string output;
    output.reserve(label.size());
    for (const char32_t code_point : detail::code_points_of_valid_utf8(label)) {
        switch (code_point) {
        case U'\u1E9E':
            detail::append_utf8(output, U'\u00DF');
            break;
        case U'\U0002F868':
            detail::append_utf8(output, U'\u36FC');
            break;
        case U'\u04C0':
            detail::append_utf8(output, U'\u04CF');
            break;
        case U'\u2183':
            detail::append_utf8(output, U'\u2184');
            break;
        case U'\u180E': case U'\u2061': case U'\u2062': case U'\u2063': case U'\u206A': case U'\u206B':
        case U'\u206C': case U'\u206D': case U'\u206E': case U'\u206F':
            break;
        default:
            detail::append_utf8(output, code_point);
            break;
        }
    }
    return output;
}

// Code points that UTS #46 maps to U+002D (-) or U+002B (+).
bool maps_to_hyphen(char32_t code_point) { return code_point == U'-' || code_point == U'\uFE63' || code_point == U'\uFF0D'; }

bool maps_to_plus(char32_t code_point)
{
    return code_point == U'+' || code_point == U'\u207A' || code_point == U'\u208A' || code_point == U'\uFB29'
        || code_point == U'\uFE62' || code_point == U'\uFF0B';
}

// libidn2 rejects hyphens at the start, at the end, and in the third and
// fourth places of a label, which CheckHyphens=false allows. U+002B (+) shares
// every property the other checks look at (ASCII, bidi class ES, not joining,
// never composed), so the label is converted with each hyphen written as '+',
// then the '+' are turned back: Punycode copies the ASCII code points of a
// label, in order, before its last '-', so the rest of the encoding is unchanged.
std::optional<std::string> to_ascii_with_hyphens_hidden(std::string_view label)
{
    const std::u32string code_points = detail::code_points_of_valid_utf8(label);
    if (std::any_of(code_points.begin(), code_points.end(), maps_to_plus))
        return std::nullopt;
    std::string hidden;
    for (const char32_t code_point : code_points)
        detail::append_utf8(hidden, maps_to_hyphen(code_point) ? U'+' : code_point);

    LookupResult result = idn2_lookup(hidden, NON_STRICT_FLAGS | IDN2_NO_ALABEL_ROUNDTRIP);
    if (result.rc != IDN2_OK)
        return std::nullopt;
    std::string& ascii = result.ascii;
    if (starts_with_ace_prefix(ascii)) {
        const std::size_t delimiter = ascii.rfind('-');
        if (delimiter > 4)
            std::replace(ascii.begin() + 4, ascii.begin() + static_cast<std::ptrdiff_t>(delimiter), '+', '-');
        return ascii;
    }
    std::replace(ascii.begin(), ascii.end(), '+', '-');
    // A label that only maps to an "xn--" form must be checked as one, which hiding prevented.
    if (starts_with_ace_prefix(ascii))
        return std::nullopt;
    return ascii;
}

std::optional<std::string> label_to_ascii(std::string_view label)
{
    // ASCII labels not in the "xn--" form only need UTS #46's lowercasing: with
    // UseSTD3ASCIIRules false every other ASCII code point is valid.
    if (is_ascii_string(label) && !starts_with_ace_prefix(label))
        return ascii_lowercase(label);
    const std::string updated = apply_newer_idna_mappings(label);
    LookupResult result = idn2_lookup(updated, NON_STRICT_FLAGS);
    if (result.rc == IDN2_OK)
        return std::move(result.ascii);
    if ((result.rc == IDN2_2HYPHEN || result.rc == IDN2_HYPHEN_STARTEND) && !starts_with_ace_prefix(updated))
        return to_ascii_with_hyphens_hidden(updated);
    return std::nullopt;
}

// UTS #46 label separators: U+002E and the full stops its mapping turns into
// U+002E (U+3002, U+FF0E, U+FF61). Returns the separator's length in bytes, 0 if none.
std::size_t label_separator_length(std::string_view input, std::size_t at)
{
    if (input[at] == '.')
        return 1;
    const std::string_view rest = input.substr(at);
    for (const std::string_view stop : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
        if (rest.starts_with(stop))
            return stop.size();
    }
    return 0;
}

}  // namespace

// URL Standard, "IDNA": domain to ASCII.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict)
{
    const std::string text = detail::utf8_decode_without_bom(domain);
    if (be_strict) {
        LookupResult result = idn2_lookup(apply_newer_idna_mappings(text), STRICT_FLAGS);
        if (result.rc != IDN2_OK || result.ascii.empty())
            return std::nullopt;
        return std::move(result.ascii);
    }

    // When beStrict is false and domain is an ASCII string, the result is
    // domain lowercased, whatever Unicode ToASCII says of it (compatibility
    // with the web: browsers accept such hosts).
    if (is_ascii_string(text))
        return ascii_lowercase(text);

    std::string result;
    std::size_t label_start = 0;
    std::size_t i = 0;
    while (true) {
        const bool at_end = i == text.size();
        const std::size_t separator = at_end ? 0 : label_separator_length(text, i);
        if (!at_end && separator == 0) {
            ++i;
            continue;
        }
        const std::string_view label = std::string_view(text).substr(label_start, i - label_start);
        if (!label.empty()) {
            const std::optional<std::string> ascii_label = label_to_ascii(label);
            if (!ascii_label)
                return std::nullopt;
            result += *ascii_label;
        }
        if (at_end)
            break;
        result.push_back('.');
        i += separator;
        label_start = i;
    }
    // If result is the empty string, domain-to-ASCII validation error, return failure.
    if (result.empty())
        return std::nullopt;
    return result;
}

}  // namespace ruvo::url
