#include <gtest/gtest.h>

#include "support/case_name.h"
#include "update/version.h"

namespace ruvo::update {
namespace {

struct OrderCase {
    const char* name;
    std::string lower;
    std::string higher;  // equal to lower in precedence when `equal`
    bool equal = false;
};

class VersionOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, FollowsSemanticVersionPrecedence)
{
    const OrderCase& c = GetParam();
    auto lower = parse_version(c.lower);
    auto higher = parse_version(c.higher);
    ASSERT_TRUE(lower) << lower.error();
    ASSERT_TRUE(higher) << higher.error();
    if (c.equal) {
        EXPECT_EQ(*lower <=> *higher, std::strong_ordering::equal);
        EXPECT_TRUE(*lower == *higher);
        return;
    }
    EXPECT_EQ(*lower <=> *higher, std::strong_ordering::less);
    EXPECT_EQ(*higher <=> *lower, std::strong_ordering::greater);
    EXPECT_TRUE(*lower < *higher);
    EXPECT_FALSE(*lower == *higher);
    EXPECT_EQ(*lower <=> *lower, std::strong_ordering::equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOrder,
    testing::Values(
        // The chain of semver.org's example, link by link.
        OrderCase{"alpha_before_alpha_1", "1.0.0-alpha", "1.0.0-alpha.1"},
        OrderCase{"alpha_1_before_alpha_beta", "1.0.0-alpha.1", "1.0.0-alpha.beta"},
        OrderCase{"alpha_beta_before_beta", "1.0.0-alpha.beta", "1.0.0-beta"},
        OrderCase{"beta_before_beta_2", "1.0.0-beta", "1.0.0-beta.2"},
        OrderCase{"beta_2_before_beta_11", "1.0.0-beta.2", "1.0.0-beta.11"},
        OrderCase{"beta_11_before_rc_1", "1.0.0-beta.11", "1.0.0-rc.1"},
        OrderCase{"rc_1_before_release", "1.0.0-rc.1", "1.0.0"},
        OrderCase{"major_above_larger_minor", "1.10.0", "2.0.0"},
        OrderCase{"minor_numeric_not_textual", "1.9.0", "1.10.0"},
        OrderCase{"patch_numeric", "0.3.9", "0.3.10"},
        OrderCase{"numeric_below_alphanumeric", "1.0.0-999", "1.0.0-a"},
        OrderCase{"hyphen_identifier_ascii", "1.0.0-A-b", "1.0.0-a"},
        OrderCase{"long_numeric_identifiers", "1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},
        OrderCase{"large_core_numbers", "18446744073709551614.0.0", "18446744073709551615.0.0"},
        OrderCase{"pre_release_of_next_above_release", "0.3.0", "0.4.0-alpha"},
        OrderCase{"build_ignored", "1.0.0+build.1", "1.0.0+build.2", true},
        OrderCase{"build_ignored_with_pre_release", "1.0.0-rc.1+a", "1.0.0-rc.1", true},
        OrderCase{"build_does_not_raise", "1.0.0+zzz", "1.0.1"}),
    testing_support::CaseName());

struct TextCase {
    const char* name;
    std::string text;
    std::string round_trip;  // empty: the text is refused
};

class VersionText : public testing::TestWithParam<TextCase> {};

TEST_P(VersionText, ParsesExactlyOrIsRefused)
{
    const TextCase& c = GetParam();
    auto version = parse_version(c.text);
    if (c.round_trip.empty()) {
        ASSERT_FALSE(version) << version->to_string();
        EXPECT_EQ(version.error(), "version invalide « " + c.text + " »");
        EXPECT_EQ(version.kind(), FailureKind::InvalidInput);
        return;
    }
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(version->to_string(), c.round_trip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionText,
    testing::Values(
        TextCase{"release", "0.3.0", "0.3.0"},
        TextCase{"full", "1.2.3-rc.1-x.0+build.007-x", "1.2.3-rc.1-x.0+build.007-x"},
        TextCase{"alphanumeric_with_leading_zero", "1.0.0-0a", "1.0.0-0a"},
        TextCase{"zero_identifier", "1.0.0-0", "1.0.0-0"},
        TextCase{"leading_v", "v1.0.0", ""},
        TextCase{"leading_zero_major", "01.0.0", ""},
        TextCase{"leading_zero_patch", "1.0.00", ""},
        TextCase{"leading_zero_pre_release", "1.0.0-rc.01", ""},
        TextCase{"two_numbers", "1.0", ""},
        TextCase{"four_numbers", "1.0.0.0", ""},
        TextCase{"empty_number", "1..0", ""},
        TextCase{"empty", "", ""},
        TextCase{"empty_pre_release", "1.0.0-", ""},
        TextCase{"empty_pre_release_identifier", "1.0.0-a..b", ""},
        TextCase{"empty_build", "1.0.0+", ""},
        TextCase{"empty_build_identifier", "1.0.0+a.", ""},
        TextCase{"underscore", "1.0.0-a_b", ""},
        TextCase{"non_ascii", "1.0.0-bêta", ""},
        TextCase{"space", "1.0.0 ", ""},
        TextCase{"sign", "+1.0.0", ""},
        TextCase{"overflow", "18446744073709551616.0.0", ""},
        TextCase{"second_plus", "1.0.0+a+b", ""}),
    testing_support::CaseName());

TEST(VersionText, LongRefusedTextIsShortenedInTheMessage)
{
    std::string text(200, 'x');
    auto version = parse_version(text);
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error(), "version invalide « " + std::string(40, 'x') + "… »");
}

}  // namespace
}  // namespace ruvo::update
