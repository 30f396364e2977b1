// The URL parser's UTF-8 decoding: each ill-formed part becomes one U+FFFD
// where the Encoding Standard's decoder cuts it, and is_valid agrees with it
// since both share one sequence scanner.

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"
#include "support/case_name.h"

namespace ruvo::utf8 {
namespace {

// Runs each decode case through three checks: decoding replaces ill-formed bytes as expected,
// is_valid is true exactly when decoding changed nothing, and the decoded text's code points
// re-encode to the same bytes. The cases are listed once and instantiated for all three tests,
// with CaseName naming each instance. FFFD holds the replacement character's UTF-8 bytes, so each
// expected output adds one copy per replaced part.
constexpr const char* FFFD = "\xEF\xBF\xBD";

struct DecodeCase {
    const char* name;
    std::string input;
    std::string expected;
};

// gtest prints this name for a failing case instead of its raw input bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, ReplacesEachIllFormedPart) { EXPECT_EQ(decode_without_bom(GetParam().input), GetParam().expected); }

TEST_P(Utf8Decode, IsValidExactlyWhenNothingIsReplaced)
{
    const DecodeCase& c = GetParam();
    // Input decodes unchanged only when nothing was replaced, so that equality serves as the
    // expected validity: "abc" is valid, "a\x80z" is not.
    EXPECT_EQ(is_valid(c.input), c.expected == c.input);
}

TEST_P(Utf8Decode, CodePointsEncodeBackToTheDecodedText)
{
    const std::string decoded = decode_without_bom(GetParam().input);
    std::string encoded;
    // Decoded text holds no ill-formed bytes, so splitting it into code points and re-encoding
    // them must reproduce it byte for byte.
    for (const char32_t code_point : code_points(decoded))
        append_code_point(encoded, code_point);
    EXPECT_EQ(encoded, decoded);
}

// In these cases, a prefix that is valid so far but cut short becomes one FFFD, as in
// truncated_at_end. In the overlong, surrogate and past_highest_scalar cases, each byte gets its
// own FFFD. In truncated_before_lead, the second lead starts a fresh sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(DecodeCase{"empty", "", ""},
        DecodeCase{"ascii", "abc", "abc"},
        DecodeCase{"two_bytes", "\xC3\xA9", "\xC3\xA9"},
        DecodeCase{"three_bytes", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        DecodeCase{"four_bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        DecodeCase{"highest_scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        DecodeCase{"lone_continuation", "a\x80z", std::string("a") + FFFD + "z"},
        DecodeCase{"overlong_two_bytes", "\xC0\xAF", std::string(FFFD) + FFFD},
        DecodeCase{"overlong_three_bytes", "\xE0\x80\xAF", std::string(FFFD) + FFFD + FFFD},
        DecodeCase{"surrogate", "\xED\xA0\x80", std::string(FFFD) + FFFD + FFFD},
        DecodeCase{"past_highest_scalar", "\xF4\x90\x80\x80", std::string(FFFD) + FFFD + FFFD + FFFD},
        DecodeCase{"lead_f5", "\xF5", FFFD},
        DecodeCase{"truncated_at_end", "\xF0\x9F\x98", FFFD},
        DecodeCase{"truncated_before_ascii", "\xE2\x82z", std::string(FFFD) + "z"},
        DecodeCase{"truncated_before_lead", "\xC3\xC3\xA9", std::string(FFFD) + "\xC3\xA9"},
        DecodeCase{"truncated_four_before_ascii", "\xF0\x9F\x98z", std::string(FFFD) + "z"}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo::utf8
