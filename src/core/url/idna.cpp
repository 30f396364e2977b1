#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "common/utf8.h"
#include "url/code_points.h"
#include "url/url.h"

// URL Standard, "IDNA". Unicode ToASCII (UTS #46) comes from ICU, as in the
// web engine. Where ICU 72 (Unicode 15.0) is behind the current UTS #46:
//  - mapping-table entries changed since then are applied before calling ICU
//    (newer_table_mapping below); characters assigned after Unicode 15.0 stay
//    unknown to ICU and are rejected, and so is U+1806, valid since UTS #46 16.0;
//  - a label whose Punycode decodes to a label starting with "xn--" is an
//    error when CheckHyphens is false (UTS #46 15.1), which ICU does not check;
//  - UseSTD3ASCIIRules only restricts the ASCII code points of a label
//    (UTS #46 16.0): ICU's option also rejects U+2260, U+226E and U+226F, so
//    the check is made here, on the result, instead.

namespace ruvo::url {

namespace {

struct UidnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// Unicode ToASCII's options in the URL Standard, apart from those that depend on
// beStrict: CheckBidi, CheckJoiners, non-transitional. ICU always checks hyphens
// and DNS lengths; those errors are dropped when beStrict is false.
constexpr std::uint32_t UTS46_OPTIONS = UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;

constexpr std::uint32_t HYPHEN_ERRORS = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t DNS_LENGTH_ERRORS =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// One instance for the process: initialized once (thread-safe static), and
// ICU documents a UTS #46 instance as immutable and usable concurrently.
const UIDNA* uts46()
{
    static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = uidna_openUTS46(UTS46_OPTIONS, &status);
        if (U_FAILURE(status)) {
            uidna_close(idna);
            idna = nullptr;
        }
        return std::unique_ptr<UIDNA, UidnaCloser>(idna);
    }();
    return instance.get();
}

struct IcuResult {
    std::string text;
    std::uint32_t errors = 0;
};

using Utf8Conversion = std::int32_t (*)(const UIDNA*, const char*, std::int32_t, char*, std::int32_t, UIDNAInfo*, UErrorCode*);

// Runs an ICU UTF-8 conversion, growing the output once if ICU asks for more.
std::optional<IcuResult> run_icu(Utf8Conversion convert, std::string_view input)
{
    const UIDNA* idna = uts46();
    constexpr std::size_t SLACK = 16;
    if (idna == nullptr || input.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - SLACK)
        return std::nullopt;
    std::string output(input.size() + SLACK, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = convert(idna, input.data(), static_cast<std::int32_t>(input.size()), output.data(),
                                            static_cast<std::int32_t>(output.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
            output.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status) || length < 0)
            return std::nullopt;
        output.resize(static_cast<std::size_t>(length));
        return IcuResult{std::move(output), info.errors};
    }
    return std::nullopt;
}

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

// The UTS #46 mapping of a code point whose entry changed after Unicode 15.0
// (ICU 72's table rejects all of them but U+1E9E, which it maps to "ss"):
// nullopt when the code point is now ignored, the code point itself when unchanged.
std::optional<char32_t> newer_table_mapping(char32_t code_point)
{
    if (code_point >= U'\u10A0' && code_point <= U'\u10C5')  // Georgian capital letters
        return code_point - U'\u10A0' + U'\u2D00';
    if (code_point >= U'\U0001D173' && code_point <= U'\U0001D17A')  // musical beam, tie, slur and phrase controls
        return std::nullopt;
    switch (code_point) {
    case U'\u04C0': return U'\u04CF';
    case U'\u1E9E': return U'\u00DF';
    case U'\u2132': return U'\u214E';
    case U'\u2183': return U'\u2184';
    case U'\U0002F868': return U'\u36FC';
    case U'\U0002F874': return U'\u5F53';
    case U'\U0002F91F': return U'\U000243AB';
    case U'\U0002F95F': return U'\u7AEE';
    case U'\U0002F9BF': return U'\u45D7';
    case U'\u115F': case U'\u1160': case U'\u17B4': case U'\u17B5': case U'\u180E':
    case U'\u2061': case U'\u2062': case U'\u2063':
    case U'\u206A': case U'\u206B': case U'\u206C': case U'\u206D': case U'\u206E': case U'\u206F':
    case U'\u3164': case U'\uFFA0':
        return std::nullopt;
    default:
        return code_point;
    }
}

std::string apply_newer_table_mappings(std::string_view text)
{
    std::string output;
    output.reserve(text.size());
    for (const char32_t code_point : utf8::code_points(text)) {
        if (const std::optional<char32_t> mapped = newer_table_mapping(code_point))
            utf8::append_code_point(output, *mapped);
    }
    return output;
}

// Only "xn--xn--…" can decode to a label that starts with "xn--"; those are decoded to see.
bool decodes_to_ace_prefix(std::string_view label)
{
    if (!label.starts_with("xn--xn--"))
        return false;
    const std::optional<IcuResult> decoded = run_icu(uidna_labelToUnicodeUTF8, label);
    return !decoded || decoded->text.starts_with("xn--");
}

bool is_ldh_or_dot(char c) { return detail::is_ascii_lower_alpha(c) || detail::is_ascii_digit(c) || c == '-' || c == '.'; }

// UTS #46 ToASCII with the URL Standard's options; nullopt when it records an error.
std::optional<std::string> unicode_to_ascii(std::string_view domain, bool be_strict)
{
    const std::optional<IcuResult> result = run_icu(uidna_nameToASCII_UTF8, apply_newer_table_mappings(domain));
    if (!result)
        return std::nullopt;
    const std::uint32_t ignored = be_strict ? 0 : HYPHEN_ERRORS | DNS_LENGTH_ERRORS;
    if ((result->errors & ~ignored) != 0)
        return std::nullopt;
    const std::string_view ascii = result->text;
    if (be_strict && !std::all_of(ascii.begin(), ascii.end(), is_ldh_or_dot))
        return std::nullopt;
    for (std::size_t start = 0; start <= ascii.size();) {
        const std::size_t end = std::min(ascii.find('.', start), ascii.size());
        if (decodes_to_ace_prefix(ascii.substr(start, end - start)))
            return std::nullopt;
        start = end + 1;
    }
    return result->text;
}

}  // namespace

// URL Standard, "IDNA": domain to ASCII.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict)
{
    const std::string text = utf8::decode_without_bom(domain);
    // When beStrict is false, domain is a non-empty ASCII string and it has no
    // forbidden domain code point, the result is domain ASCII lowercased:
    // Unicode ToASCII gives exactly that when it succeeds, and when it fails the
    // standard falls back to it (web compatibility, e.g. "xn--" labels that are
    // not valid Punycode). So ToASCII is not run.
    if (!be_strict && !text.empty() && is_ascii_string(text)
        && std::none_of(text.begin(), text.end(), detail::is_forbidden_domain_code_point))
        return ascii_lowercase(text);

    // Otherwise: Unicode ToASCII; its failure, or an empty result, is a
    // domain-to-ASCII validation error and failure.
    std::optional<std::string> result = unicode_to_ascii(text, be_strict);
    if (!result || result->empty())
        return std::nullopt;
    return result;
}

}  // namespace ruvo::url
