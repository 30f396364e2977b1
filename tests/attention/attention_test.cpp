#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "attention/attention.h"
#include "support/case_name.h"

namespace ruvo::attention {
namespace {

const std::string CALL = "\xF0\x9F\x93\x9E";  // U+1F4DE
const std::string INVITATION = "\nOuvrez TAVI pour rejoindre ou refuser.";

Notification call(const std::string& body)
{
    return {"TAVI \u2014 Appel entrant", body};
}

Notification unread(const std::string& added, const std::string& total)
{
    return {"TAVI", added + " nouvel(s) élément(s) : messages Ruvo ou notifications (" + total +
                        " non lu(s) au total)."};
}

struct Step {
    std::string title;
    bool focused;
    std::optional<std::int64_t> badge;
    AttentionKind attention;
    std::optional<Notification> notification;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

class TitleChanges : public testing::TestWithParam<SequenceCase> {};

TEST_P(TitleChanges, SayWhatToShow)
{
    Attention state;
    std::size_t index = 0;
    for (const Step& step : GetParam().steps) {
        AttentionUpdate update = on_title_changed(state, step.title, step.focused);
        EXPECT_EQ(update.badge, step.badge) << "step " << index;
        EXPECT_EQ(update.attention, step.attention) << "step " << index;
        EXPECT_EQ(update.notification, step.notification) << "step " << index;
        ++index;
    }
}

constexpr auto NONE = AttentionKind::None;
constexpr auto CRITICAL = AttentionKind::Critical;
constexpr auto INFORMATIONAL = AttentionKind::Informational;

INSTANTIATE_TEST_SUITE_P(
    Sequences, TitleChanges,
    testing::Values(
        SequenceCase{"GrowthUnfocused",
                     {{"(1) Ruvo", false, 1, INFORMATIONAL, unread("1", "1")},
                      {"(4) Ruvo", false, 4, INFORMATIONAL, unread("3", "4")}}},
        SequenceCase{"GrowthFocused",
                     {{"(4) Ruvo", true, 4, NONE, std::nullopt},
                      {"(4) Ruvo", false, 4, NONE, std::nullopt},
                      {"(6) Ruvo", false, 6, INFORMATIONAL, unread("2", "6")}}},
        SequenceCase{"Decrease",
                     {{"(5) Ruvo", false, 5, INFORMATIONAL, unread("5", "5")},
                      {"(2) Ruvo", false, 2, NONE, std::nullopt},
                      {"Ruvo", false, std::nullopt, NONE, std::nullopt}}},
        SequenceCase{"NegativeCountClearsTheBadge",
                     {{"(-3) Ruvo", false, std::nullopt, NONE, std::nullopt},
                      {"(2) Ruvo", false, 2, INFORMATIONAL, unread("5", "2")}}},
        SequenceCase{"CallStarts",
                     {{CALL + " Alice \u00B7 (0) Ruvo", false, std::nullopt, CRITICAL, call("Alice" + INVITATION)}}},
        SequenceCase{"CallWithoutCallerWinsOverGrowth",
                     {{CALL + " (2) Ruvo", false, 2, CRITICAL,
                       call("Un appel ou une réunion Ruvo vous attend." + INVITATION)}}},
        SequenceCase{"MarkerKept",
                     {{CALL + " Alice \u00B7 (0)", false, std::nullopt, CRITICAL, call("Alice" + INVITATION)},
                      {CALL + " Alice \u00B7 (1)", false, 1, INFORMATIONAL, unread("1", "1")},
                      {CALL + " Alice \u00B7 (1)", false, 1, NONE, std::nullopt}}},
        SequenceCase{"CallEndsThenNewCall",
                     {{CALL + " Bob \u00B7 (0)", false, std::nullopt, CRITICAL, call("Bob" + INVITATION)},
                      {"(0) Ruvo", false, std::nullopt, NONE, std::nullopt},
                      {CALL + " Bob \u00B7 (0)", false, std::nullopt, CRITICAL, call("Bob" + INVITATION)}}},
        SequenceCase{"CallSeenWhileFocused",
                     {{CALL + " Bob \u00B7 (0)", true, std::nullopt, NONE, std::nullopt},
                      {CALL + " Bob \u00B7 (0)", false, std::nullopt, NONE, std::nullopt}}},
        SequenceCase{"PopupTitleWithoutCountResets",
                     {{"(3) Ruvo", false, 3, INFORMATIONAL, unread("3", "3")},
                      {"Document partagé", false, std::nullopt, NONE, std::nullopt},
                      {"(3) Ruvo", false, 3, INFORMATIONAL, unread("3", "3")}}},
        SequenceCase{"DifferenceBeyondTheLargestCount",
                     {{"(-9223372036854775808)", true, std::nullopt, NONE, std::nullopt},
                      {"(9223372036854775807)", false, INT64_MAX, INFORMATIONAL,
                       unread("18446744073709551615", "9223372036854775807")}}},
        SequenceCase{"CallerMarkupEscaped",
                     {{CALL + " <b>Eve</b> & <a href=\"x\">co</a> \u00B7 (0)", false, std::nullopt, CRITICAL,
                       call("&lt;b&gt;Eve&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;co&lt;/a&gt;" + INVITATION)}}},
        SequenceCase{"CallerLineFeedDropped",
                     {{CALL + " Ève\nDupont\u0085 \u00B7 (0)", false, std::nullopt, CRITICAL,
                       call("ÈveDupont" + INVITATION)}}}),
    testing_support::CaseName{});

TEST(TitleChange, StateFollowsEveryTitleEvenWhenFocused)
{
    Attention state;
    (void)on_title_changed(state, CALL + " (7)", true);
    EXPECT_EQ(state.unread.load(), 7);
    EXPECT_TRUE(state.in_call.load());
    (void)on_title_changed(state, "(-3)", true);
    EXPECT_EQ(state.unread.load(), -3);
    EXPECT_FALSE(state.in_call.load());
}

TEST(TitleChange, GivesTheWindowTitle)
{
    Attention state;
    EXPECT_EQ(on_title_changed(state, " Discussions ", false).window_title, "Discussions \u2014 Ruvo");
    EXPECT_EQ(on_title_changed(state, "", true).window_title, "Ruvo");
}

struct SafeTextCase {
    const char* name;
    std::string text;
    std::string expected;
};

class NotificationSafeText : public testing::TestWithParam<SafeTextCase> {};

TEST_P(NotificationSafeText, CannotBeReadAsMarkup)
{
    EXPECT_EQ(notification_safe_text(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NotificationSafeText,
    testing::Values(
        SafeTextCase{"Plain", "Alice Martin", "Alice Martin"},
        SafeTextCase{"NonAsciiKept", "Zoé 😀 \u00B7 \u00A0\u2014", "Zoé 😀 \u00B7 \u00A0\u2014"},
        SafeTextCase{"Bold", "<b>Eve</b>", "&lt;b&gt;Eve&lt;/b&gt;"},
        SafeTextCase{"Link", "<a href=\"https://x.example/\">ici</a>",
                     "&lt;a href=\"https://x.example/\"&gt;ici&lt;/a&gt;"},
        SafeTextCase{"Image", "<img src=\"x.png\"/>", "&lt;img src=\"x.png\"/&gt;"},
        SafeTextCase{"Ampersand", "Tom & Jerry", "Tom &amp; Jerry"},
        SafeTextCase{"EntityEscapedAgain", "&amp;&lt;", "&amp;amp;&amp;lt;"},
        SafeTextCase{"LineFeedAndTabs", "a\nb\tc\rd", "abcd"},
        SafeTextCase{"Nul", std::string("a\0b", 3), "ab"},
        SafeTextCase{"Delete", "a\x7F" "b", "ab"},
        SafeTextCase{"C1Controls", "a\u0080b\u0085c\u009Fd", "abcd"},
        SafeTextCase{"LastC0", "a\x1F" "b", "ab"},
        SafeTextCase{"FirstAfterC1Kept", "a\u00A0b", "a\u00A0b"},
        SafeTextCase{"InvalidUtf8Replaced", "a\xFF" "b\xC2", "a\uFFFDb\uFFFD"},
        SafeTextCase{"Empty", "", ""}),
    testing_support::CaseName{});

}  // namespace
}  // namespace ruvo::attention
