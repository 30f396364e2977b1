#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "attention/title.h"
#include "support/case_name.h"

namespace ruvo::attention {
namespace {

std::string repeat(std::string_view text, std::size_t times)
{
    std::string result;
    for (std::size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

const std::string CALL = "\xF0\x9F\x93\x9E";  // U+1F4DE

struct ParseCase {
    const char* name;
    std::string title;
    bool calling;
    std::optional<std::string> caller;
    std::int64_t count;
};

class ParseTitle : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTitle, ReadsCallCallerAndCount)
{
    const ParseCase& row = GetParam();
    TitleReading reading = parse_title(row.title);
    EXPECT_EQ(reading.calling, row.calling);
    EXPECT_EQ(reading.caller, row.caller);
    EXPECT_EQ(reading.count, row.count);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, ParseTitle,
    testing::Values(
        ParseCase{"PlainTitle", "Ruvo", false, std::nullopt, 0},
        ParseCase{"EmptyTitle", "", false, std::nullopt, 0},
        ParseCase{"CountFirst", "(3) Discussions", false, std::nullopt, 3},
        ParseCase{"CountCapped", "(99+) Ruvo", false, std::nullopt, 99},
        ParseCase{"SeveralTrailingPlus", "(3++) Ruvo", false, std::nullopt, 3},
        ParseCase{"ExplicitPlus", "(+5) Ruvo", false, std::nullopt, 5},
        ParseCase{"Negative", "(-3) Ruvo", false, std::nullopt, -3},
        ParseCase{"LonePlusIsTrailing", "(+) Ruvo", false, std::nullopt, 0},
        ParseCase{"LoneMinus", "(-) Ruvo", false, std::nullopt, 0},
        ParseCase{"OnlyPlusSigns", "(++) Ruvo", false, std::nullopt, 0},
        ParseCase{"TwoSigns", "(+-3) Ruvo", false, std::nullopt, 0},
        ParseCase{"Empty", "() Ruvo", false, std::nullopt, 0},
        ParseCase{"SpaceInside", "( 4) Ruvo", false, std::nullopt, 0},
        ParseCase{"LetterInside", "(4a) Ruvo", false, std::nullopt, 0},
        ParseCase{"NonAsciiDigit", "(\u0663) Ruvo", false, std::nullopt, 0},
        ParseCase{"Largest", "(9223372036854775807)", false, std::nullopt, INT64_MAX},
        ParseCase{"Smallest", "(-9223372036854775808)", false, std::nullopt, INT64_MIN},
        ParseCase{"OverflowByOne", "(9223372036854775808)", false, std::nullopt, 0},
        ParseCase{"Overflow", "(99999999999999999999) Ruvo", false, std::nullopt, 0},
        ParseCase{"CountNotAtStart", "Discussions (4)", false, std::nullopt, 0},
        ParseCase{"NoClosingParenthesis", "(4 Ruvo", false, std::nullopt, 0},
        ParseCase{"FirstClosingParenthesis", "(4) (5)", false, std::nullopt, 4},
        ParseCase{"LeadingWhiteSpace", " \t\n(2) Ruvo", false, std::nullopt, 2},
        ParseCase{"LeadingUnicodeWhiteSpace", "\u00A0\u3000\u2003\u205F(2) Ruvo", false, std::nullopt, 2},
        ParseCase{"ZeroWidthSpaceIsNotWhiteSpace", "\u200B(2) Ruvo", false, std::nullopt, 0},
        ParseCase{"CallWithCaller", CALL + " Alice \u00B7 (2) Ruvo", true, "Alice", 2},
        ParseCase{"CallCountAfterWhiteSpace", CALL + " Alice \u00B7 \u00A0 (7)", true, "Alice", 7},
        ParseCase{"CallWithoutCaller", CALL + " (2) Ruvo", true, std::nullopt, 2},
        ParseCase{"CallMarkerAlone", CALL, true, std::nullopt, 0},
        ParseCase{"CallWithoutSeparator", CALL + " Appel en cours", true, std::nullopt, 0},
        ParseCase{"CallCountNotAtStart", CALL + " Alice (2)", true, std::nullopt, 0},
        ParseCase{"CallFirstSeparator", CALL + " A \u00B7 B \u00B7 (2)", true, "A", 0},
        ParseCase{"CallSeparatorWithoutName", CALL + " \u00B7 (3)", true, std::nullopt, 0},
        ParseCase{"CallCallerKeepsInnerSpaces", CALL + "Jean  Dupont \u00B7 (1)", true, "Jean  Dupont", 1},
        ParseCase{"MarkerRepeated", CALL + CALL + CALL + " Alice \u00B7 (1)", true, "Alice", 1},
        ParseCase{"MarkerAfterSpaces", "  \u2003" + CALL + " Bob \u00B7 (5)", true, "Bob", 5},
        ParseCase{"MarkerSeparatedBySpaceOnlyOnce", CALL + " " + CALL + " Bob \u00B7 (5)", true,
                  CALL + " Bob", 5},
        ParseCase{"MarkerNotFirst", "Alice " + CALL + " (2)", false, std::nullopt, 0},
        ParseCase{"OtherTelephone", "\u260E (2)", false, std::nullopt, 0},
        ParseCase{"CallerOfEightyCharacters", CALL + " " + repeat("é", 80) + " \u00B7 (1)", true,
                  repeat("é", 80), 1},
        ParseCase{"CallerCutOnCharacters", CALL + " " + repeat("é", 100) + " \u00B7 (1)", true,
                  repeat("é", 80), 1},
        ParseCase{"CallerCutKeepsAWholeEmoji", CALL + " " + repeat("a", 79) + "😀😀 \u00B7 (1)", true,
                  repeat("a", 79) + "😀", 1}),
    testing_support::CaseName{});

struct WindowTitleCase {
    const char* name;
    std::string page_title;
    std::string expected;
};

class WindowTitle : public testing::TestWithParam<WindowTitleCase> {};

TEST_P(WindowTitle, EndsWithTheModuleName)
{
    EXPECT_EQ(window_title(GetParam().page_title), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, WindowTitle,
    testing::Values(WindowTitleCase{"Empty", "", "Ruvo"},
                    WindowTitleCase{"OnlyWhiteSpace", " \t\u00A0\u3000", "Ruvo"},
                    WindowTitleCase{"PageName", "Discussions", "Discussions \u2014 Ruvo"},
                    WindowTitleCase{"TrimmedBothEnds", "  (3) Discussions \n", "(3) Discussions \u2014 Ruvo"},
                    WindowTitleCase{"AlreadyEndsWithRuvo", "(3) Ruvo", "(3) Ruvo"},
                    WindowTitleCase{"RuvoBeforeTrailingSpace", "Accueil \u2014 Ruvo\u2003", "Accueil \u2014 Ruvo"},
                    WindowTitleCase{"RuvoNotLast", "Ruvo \u00B7 Accueil", "Ruvo \u00B7 Accueil \u2014 Ruvo"},
                    WindowTitleCase{"CaseMatters", "ruvo", "ruvo \u2014 Ruvo"},
                    WindowTitleCase{"CallTitle", "\xF0\x9F\x93\x9E Alice \u00B7 (2) Ruvo",
                                    "\xF0\x9F\x93\x9E Alice \u00B7 (2) Ruvo"}),
    testing_support::CaseName{});

}  // namespace
}  // namespace ruvo::attention
