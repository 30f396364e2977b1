// What the web-platform-tests data does not cover: origins as values, the
// helpers around the parser, and how a base is given.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "url/url.h"

namespace ruvo::url {
namespace {

Url parsed(std::string_view input)
{
    std::optional<Url> url = Url::parse(input);
    EXPECT_TRUE(url.has_value()) << input;
    return url.value_or(Url{});
}

// Origins

struct OriginPairCase {
    const char* name;
    const char* first;
    const char* second;
    bool same_origin;
};

void PrintTo(const OriginPairCase& c, std::ostream* os) { *os << c.name; }

class UrlOriginEquality : public testing::TestWithParam<OriginPairCase> {};

TEST_P(UrlOriginEquality, ComparesSchemeHostAndPort)
{
    const OriginPairCase& c = GetParam();
    EXPECT_EQ(parsed(c.first).origin() == parsed(c.second).origin(), c.same_origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlOriginEquality,
    testing::Values(
        OriginPairCase{"same_tuple_other_path", "https://a.example/x?q", "https://a.example/y#f", true},
        OriginPairCase{"explicit_default_port", "https://a.example:443/", "https://a.example/", true},
        OriginPairCase{"credentials_ignored", "https://u:p@a.example/", "https://a.example/", true},
        OriginPairCase{"other_scheme", "http://a.example/", "https://a.example/", false},
        OriginPairCase{"other_host", "https://a.example/", "https://b.example/", false},
        OriginPairCase{"other_port", "https://a.example:8443/", "https://a.example/", false},
        OriginPairCase{"ipv4_and_domain", "http://127.0.0.1/", "http://localhost/", false},
        OriginPairCase{"blob_inner_origin", "blob:https://a.example/uuid", "https://a.example/", true},
        OriginPairCase{"opaque_from_two_parses", "data:text/plain,x", "data:text/plain,x", false},
        OriginPairCase{"file_urls_are_opaque", "file:///tmp/x", "file:///tmp/x", false}),
    testing_support::CaseName());

TEST(Origin, OpaqueOriginEqualsOnlyItsCopies)
{
    const Origin opaque = Origin::opaque();
    const Origin copy = opaque;
    EXPECT_TRUE(opaque == copy);
    EXPECT_FALSE(opaque == Origin::opaque());
    EXPECT_FALSE(opaque == Origin::tuple("https", Host{HostKind::Domain, "a.example", 0, {}}, std::nullopt));
    EXPECT_EQ(opaque.serialize(), "null");
}

TEST(Origin, TupleSerializesWithPortOnlyWhenPresent)
{
    const Host host{HostKind::Domain, "a.example", 0, {}};
    EXPECT_EQ(Origin::tuple("https", host, std::nullopt).serialize(), "https://a.example");
    EXPECT_EQ(Origin::tuple("https", host, 8443).serialize(), "https://a.example:8443");
    EXPECT_FALSE(Origin::tuple("https", host, 8443).is_opaque());
}

// Paths

struct OpaquePathCase {
    const char* name;
    const char* input;
    bool opaque;
};

void PrintTo(const OpaquePathCase& c, std::ostream* os) { *os << c.name; }

class UrlHasOpaquePath : public testing::TestWithParam<OpaquePathCase> {};

TEST_P(UrlHasOpaquePath, OnlyForNonSpecialSchemesWithoutSlash)
{
    EXPECT_EQ(parsed(GetParam().input).has_opaque_path(), GetParam().opaque);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlHasOpaquePath,
    testing::Values(OpaquePathCase{"mailto", "mailto:x@y", true},
        OpaquePathCase{"empty_opaque_path", "tavi-ruvo:", true},
        OpaquePathCase{"non_special_with_host", "tavi-ruvo://open", false},
        OpaquePathCase{"non_special_slash_path", "tavi-ruvo:/open", false},
        OpaquePathCase{"special_without_slashes", "https:a.example", false}),
    testing_support::CaseName());

struct RootCase {
    const char* name;
    const char* input;
    const char* expected_href;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class UrlSetPathToRoot : public testing::TestWithParam<RootCase> {};

TEST_P(UrlSetPathToRoot, KeepsEverythingButThePath)
{
    Url url = parsed(GetParam().input);
    url.set_path_to_root();
    EXPECT_EQ(url.href(), GetParam().expected_href);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlSetPathToRoot,
    testing::Values(RootCase{"deep_path", "https://a.example/x/y/?q#f", "https://a.example/?q#f"},
        RootCase{"already_root", "https://a.example/", "https://a.example/"},
        RootCase{"non_special_without_path", "tavi-ruvo://open?x", "tavi-ruvo://open/?x"},
        RootCase{"opaque_path_unchanged", "mailto:x@y", "mailto:x@y"}),
    testing_support::CaseName());

// Percent-decoding and application/x-www-form-urlencoded

struct DecodeCase {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PercentDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, DecodesValidSequencesOnly) { EXPECT_EQ(percent_decode(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecode,
    testing::Values(DecodeCase{"plain", "abc", "abc"},
        DecodeCase{"upper_and_lower_hex", "%41%6a%2F", "Aj/"},
        DecodeCase{"utf8_bytes", "%C3%A9", "\xC3\xA9"},
        DecodeCase{"nul_byte", "a%00b", std::string("a\0b", 3)},
        DecodeCase{"invalid_hex_kept", "%zz%4", "%zz%4"},
        DecodeCase{"lone_percent_at_end", "100%", "100%"},
        DecodeCase{"plus_kept", "a+b", "a+b"},
        DecodeCase{"not_decoded_twice", "%2541", "%41"}),
    testing_support::CaseName());

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FormCase {
    const char* name;
    std::string input;
    Pairs expected;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class ParseFormUrlencoded : public testing::TestWithParam<FormCase> {};

TEST_P(ParseFormUrlencoded, GivesNameValuePairs)
{
    EXPECT_EQ(parse_form_urlencoded(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFormUrlencoded,
    testing::Values(FormCase{"pairs_plus_and_percent", "a=b&c=d+e%20f", {{"a", "b"}, {"c", "d e f"}}},
        FormCase{"empty_input", "", {}},
        FormCase{"empty_sequences_skipped", "&&a=1&&", {{"a", "1"}}},
        FormCase{"empty_name", "=x", {{"", "x"}}},
        FormCase{"no_equals_gives_empty_value", "flag&b=", {{"flag", ""}, {"b", ""}}},
        FormCase{"split_at_first_equals", "a=b=c", {{"a", "b=c"}}},
        FormCase{"encoded_plus_and_ampersand", "q=1%2B1%26x", {{"q", "1+1&x"}}},
        FormCase{"invalid_percent_kept", "a=%zz%4&%=%", {{"a", "%zz%4"}, {"%", "%"}}},
        FormCase{"invalid_utf8_replaced", "a=%FF", {{"a", "\xEF\xBF\xBD"}}},
        FormCase{"repeated_names_kept_in_order", "a=1&a=2", {{"a", "1"}, {"a", "2"}}}),
    testing_support::CaseName());

// Bases given as a Url or as a string

struct RelativeCase {
    const char* name;
    const char* input;
    const char* base;
    std::optional<std::string> expected_href;
};

void PrintTo(const RelativeCase& c, std::ostream* os) { *os << c.name; }

class UrlParseAgainstBase : public testing::TestWithParam<RelativeCase> {};

TEST_P(UrlParseAgainstBase, SameResultForUrlAndStringBase)
{
    const RelativeCase& c = GetParam();
    const std::optional<Url> from_string = Url::parse(c.input, std::string_view(c.base));
    const std::optional<Url> base = Url::parse(c.base);
    const std::optional<Url> from_url = base ? Url::parse(c.input, &*base) : std::nullopt;
    EXPECT_EQ(from_string ? std::optional(from_string->href()) : std::nullopt, c.expected_href);
    EXPECT_EQ(from_url ? std::optional(from_url->href()) : std::nullopt, c.expected_href);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParseAgainstBase,
    testing::Values(RelativeCase{"sibling", "c", "https://a.example/x/b", "https://a.example/x/c"},
        RelativeCase{"parent", "../c", "https://a.example/x/y/b", "https://a.example/x/c"},
        RelativeCase{"absolute_path", "/c?d", "https://u@a.example:8443/x/b?q#f", "https://u@a.example:8443/c?d"},
        RelativeCase{"query_only", "?n", "https://a.example/x/b?q#f", "https://a.example/x/b?n"},
        RelativeCase{"fragment_only", "#n", "https://a.example/x/b?q#f", "https://a.example/x/b?q#n"},
        RelativeCase{"empty_drops_fragment", "", "https://a.example/x/b?q#f", "https://a.example/x/b?q"},
        RelativeCase{"scheme_relative", "//b.example/c", "https://a.example/x", "https://b.example/c"},
        RelativeCase{"absolute_input_ignores_base", "tavi-ruvo://open", "https://a.example/x", "tavi-ruvo://open"},
        RelativeCase{"fragment_against_opaque_path", "#f", "mailto:x@y", "mailto:x@y#f"},
        RelativeCase{"path_against_opaque_path", "z", "mailto:x@y", std::nullopt},
        RelativeCase{"invalid_base", "c", "not a url", std::nullopt}),
    testing_support::CaseName());

// Input that is not UTF-8: each invalid sequence reads as U+FFFD.

TEST(UrlParse, InvalidUtf8ReadsAsReplacementCharacter)
{
    const std::optional<Url> url = Url::parse("https://a.example/\xFF?\xC3#\xE2\x82");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), "https://a.example/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
}

// Domain to ASCII, lax (as the host parser runs it) and strict (beStrict):
// hyphens, DNS lengths and ASCII code points are only checked when strict, an
// ASCII domain is kept lowercased when ToASCII fails and it is lax, and UTS #46
// is followed where it changed after ICU's Unicode version.

struct DomainCase {
    const char* name;
    const char* input;
    std::optional<std::string> expected;
    std::optional<std::string> expected_strict;
};

void PrintTo(const DomainCase& c, std::ostream* os) { *os << c.name; }

class DomainToAscii : public testing::TestWithParam<DomainCase> {};

TEST_P(DomainToAscii, GivesLaxAndStrictResults)
{
    const DomainCase& c = GetParam();
    EXPECT_EQ(domain_to_ascii(c.input, false), c.expected);
    EXPECT_EQ(domain_to_ascii(c.input, true), c.expected_strict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DomainToAscii,
    testing::Values(
        DomainCase{"plain_idn", "B\xC3\xBC" "cher.example", "xn--bcher-kva.example", "xn--bcher-kva.example"},
        DomainCase{"leading_hyphen", "-\xC3\x9F", "xn----qfa", std::nullopt},
        DomainCase{"trailing_hyphen", "b\xC3\xBC" "cher-", "xn--bcher--3ya", std::nullopt},
        DomainCase{"hyphens_third_and_fourth", "ab--\xC3\x9F", "xn--ab---yna", std::nullopt},
        DomainCase{"fullwidth_hyphen_mapped", "\xEF\xBC\x8D\xC3\x9F", "xn----qfa", std::nullopt},
        DomainCase{"ascii_label_next_to_idn", "-x.\xC3\x9F", "-x.xn--zca", std::nullopt},
        DomainCase{"ascii_code_point_outside_ldh", "a_b.\xC3\x9F", "a_b.xn--zca", std::nullopt},
        DomainCase{"not_equal_sign_is_not_ascii", "\xE2\x89\xA0", "xn--1ch", "xn--1ch"},
        DomainCase{"empty_label", "a..\xC3\x9F", "a..xn--zca", std::nullopt},
        DomainCase{"trailing_dot", "\xC3\x9F.", "xn--zca.", "xn--zca."},
        DomainCase{"label_of_64", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.\xC3\x9F",
                   "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.xn--zca", std::nullopt},
        DomainCase{"ascii_invalid_punycode_kept_when_lax", "XN--A.example", "xn--a.example", std::nullopt},
        DomainCase{"ascii_invalid_punycode_and_space", "xn--a b", std::nullopt, std::nullopt},
        DomainCase{"ascii_space_left_to_host_parser", "a b", "a b", std::nullopt},
        DomainCase{"punycode_decoding_to_ace_prefix", "xn--xn---yna.\xC3\x9F", std::nullopt, std::nullopt},
        DomainCase{"capital_sharp_s", "\xE1\xBA\x9E.example", "xn--zca.example", "xn--zca.example"},
        DomainCase{"georgian_capital_mapped", "\xE1\x82\xA0.example", "xn--rkj.example", "xn--rkj.example"},
        DomainCase{"hangul_filler_ignored", "a\xE3\x85\xA4" "b.example", "ab.example", "ab.example"},
        DomainCase{"invalid_punycode_in_unicode_domain", "xn--a.\xC3\x9F", std::nullopt, std::nullopt},
        DomainCase{"replacement_character", "\xEF\xBF\xBD.example", std::nullopt, std::nullopt},
        DomainCase{"only_ignored_code_points", "\xC2\xAD", std::nullopt, std::nullopt}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo::url
