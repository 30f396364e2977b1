#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "common/utf8.h"
#include "support/case_name.h"

namespace ruvo::app {
namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    CommandAction action;
    std::vector<std::string> probe_arguments;
    const char* refusal;  // the line for standard error, or nullptr when accepted
};

class ParseCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, DecidesOrRefusesWithOneLine)
{
    const ParseCase& row = GetParam();
    auto command = parse_command_line(row.arguments);
    if (row.refusal != nullptr) {
        ASSERT_FALSE(command);
        EXPECT_EQ(command.error(), row.refusal);
        EXPECT_EQ(command.kind(), FailureKind::InvalidInput);
        return;
    }
    ASSERT_TRUE(command) << command.error();
    EXPECT_EQ(*command, (Command{row.action, row.probe_arguments}));
}

constexpr auto OPEN = CommandAction::OpenWindows;
constexpr auto HELP = CommandAction::ShowHelp;
constexpr auto VERSION = CommandAction::ShowVersion;
constexpr auto SETTINGS = CommandAction::PrintSettings;
constexpr auto PROBE = CommandAction::Probe;
const std::string LINK = "tavi-ruvo://open?path=/ruvo/";

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLine,
    testing::Values(
        ParseCase{"nothing", {}, OPEN, {}, nullptr},
        ParseCase{"deep_links", {LINK, "tavi-team://open?path=/ruvo/?tab=chats"}, OPEN, {}, nullptr},
        // Words that are not options go to the application, which keeps only deep links.
        ParseCase{"other_words", {"https://tavi.example/", "TAVI-RUVO://open"}, OPEN, {}, nullptr},
        ParseCase{"automation", {"--automation"}, OPEN, {}, nullptr},
        ParseCase{"automation_after_link", {LINK, "--automation"}, OPEN, {}, nullptr},
        ParseCase{"help", {"--help"}, HELP, {}, nullptr},
        ParseCase{"help_after_link_and_automation", {"--automation", LINK, "--help"}, HELP, {}, nullptr},
        ParseCase{"first_of_help_and_version", {"--help", "--version"}, HELP, {}, nullptr},
        ParseCase{"version", {"--version"}, VERSION, {}, nullptr},
        ParseCase{"version_before_unknown", {"--version", "--foo"}, VERSION, {}, nullptr},
        ParseCase{"print_settings", {"--print-settings"}, SETTINGS, {}, nullptr},
        ParseCase{"print_settings_with_more", {"--print-settings", "x"}, SETTINGS, {}, "Usage : ruvo --print-settings"},
        ParseCase{"print_settings_with_help", {"--print-settings", "--help"}, SETTINGS, {},
                  "Usage : ruvo --print-settings"},
        ParseCase{"probe_owns_the_rest", {"--probe", "tavi.test", "--timeout", "3"}, PROBE,
                  {"tavi.test", "--timeout", "3"}, nullptr},
        // The probe command checks its own words and gives its usage.
        ParseCase{"probe_alone", {"--probe"}, PROBE, {}, nullptr},
        ParseCase{"probe_with_help", {"--probe", "--help"}, PROBE, {"--help"}, nullptr},
        ParseCase{"unknown_option", {"--foo"}, OPEN, {},
                  "ruvo : option inconnue « --foo ». Essayez « ruvo --help »."},
        ParseCase{"unknown_after_link", {LINK, "--foo", "--help"}, OPEN, {},
                  "ruvo : option inconnue « --foo ». Essayez « ruvo --help »."},
        ParseCase{"short_option", {"-h"}, OPEN, {}, "ruvo : option inconnue « -h ». Essayez « ruvo --help »."},
        ParseCase{"lone_dash", {"-"}, OPEN, {}, "ruvo : option inconnue « - ». Essayez « ruvo --help »."},
        ParseCase{"double_dash", {"--", LINK}, OPEN, {}, "ruvo : option inconnue « -- ». Essayez « ruvo --help »."},
        ParseCase{"help_with_value", {"--help=x"}, OPEN, {},
                  "ruvo : option inconnue « --help=x ». Essayez « ruvo --help »."},
        ParseCase{"automation_with_value", {"--automation=1"}, OPEN, {},
                  "ruvo : option inconnue « --automation=1 ». Essayez « ruvo --help »."},
        ParseCase{"gapplication_service", {"--gapplication-service"}, OPEN, {},
                  "ruvo : option inconnue « --gapplication-service ». Essayez « ruvo --help »."},
        ParseCase{"gtk_option", {"--display=:0"}, OPEN, {},
                  "ruvo : option inconnue « --display=:0 ». Essayez « ruvo --help »."},
        ParseCase{"control_characters_shown_on_one_line", {"--a\nb\x1b"}, OPEN, {},
                  "ruvo : option inconnue « --a\uFFFDb\uFFFD ». Essayez « ruvo --help »."},
        ParseCase{"invalid_utf8_shown_as_replacement", {"--\xC3"}, OPEN, {},
                  "ruvo : option inconnue « --\uFFFD ». Essayez « ruvo --help »."},
        ParseCase{"probe_not_first", {LINK, "--probe", "tavi.test"}, OPEN, {},
                  "ruvo : l’option « --probe » doit venir en premier. Essayez « ruvo --help »."},
        ParseCase{"print_settings_not_first", {"--automation", "--print-settings"}, OPEN, {},
                  "ruvo : l’option « --print-settings » doit venir en premier. Essayez « ruvo --help »."}),
    testing_support::CaseName());

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

TEST(HelpText, NamesTheProgramAndAlignsEveryOption)
{
    std::string text = help_text();
    ASSERT_TRUE(text.ends_with("\n"));
    auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[0], "Ruvo, l’application de bureau du module Ruvo de la plateforme TAVI.");

    // Each row: two spaces, the option, then its meaning starting at one shared column.
    const std::vector<std::string> options = {"tavi-ruvo://open?path=/ruvo/…", "--print-settings",
                                              "--probe ADRESSE [--timeout SECONDES]", "--help", "--version"};
    std::size_t column = 0;
    for (const std::string& option : options) {
        SCOPED_TRACE(option);
        auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("  " + option + "  ");
        });
        ASSERT_NE(row, lines.end());
        std::size_t meaning = row->find_first_not_of(' ', 2 + option.size());
        ASSERT_NE(meaning, std::string::npos);
        std::size_t at = utf8::scalar_count(std::string_view(*row).substr(0, meaning));
        if (column == 0)
            column = at;
        EXPECT_EQ(at, column);
    }
    for (const std::string& line : lines)
        EXPECT_LE(utf8::scalar_count(line), 80U) << line;
}

TEST(VersionText, IsProductAndReleaseOnOneLine)
{
    EXPECT_EQ(version_text(), "Ruvo 0.3.0\n");
}

struct DisplayCase {
    const char* name;
    const char* wayland_display;
    const char* display;
    const char* missing;  // nullptr: a display is named
    const char* unreachable;
};

class DisplayMessages : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayMessages, NameWhatIsMissingOrUnreachable)
{
    const DisplayCase& row = GetParam();
    auto missing = missing_display_message(row.wayland_display, row.display);
    if (row.missing == nullptr)
        EXPECT_EQ(missing, std::nullopt);
    else
        EXPECT_EQ(missing, row.missing);
    EXPECT_EQ(unreachable_display_message(row.wayland_display, row.display), row.unreachable);
}

constexpr const char* NO_DISPLAY =
    "Ruvo ne peut pas s’ouvrir : aucun affichage graphique (variable DISPLAY ou WAYLAND_DISPLAY absente).";

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayMessages,
    testing::Values(
        DisplayCase{"none", "", "", NO_DISPLAY, NO_DISPLAY},
        DisplayCase{"x11", "", ":99", nullptr, "Ruvo ne peut pas s’ouvrir : l’affichage « :99 » est injoignable."},
        DisplayCase{"wayland", "wayland-1", "", nullptr,
                    "Ruvo ne peut pas s’ouvrir : l’affichage « wayland-1 » est injoignable."},
        DisplayCase{"both", "wayland-0", ":0", nullptr,
                    "Ruvo ne peut pas s’ouvrir : les affichages « wayland-0 » et « :0 » sont injoignables."},
        DisplayCase{"control_characters", "", ":1\n\t", nullptr,
                    "Ruvo ne peut pas s’ouvrir : l’affichage « :1\uFFFD\uFFFD » est injoignable."}),
    testing_support::CaseName());

struct VersionCase {
    const char* name;
    std::optional<std::string_view> module_version;
    const char* refusal;  // nullptr: accepted
};

class ModuleVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(ModuleVersion, PairsOnlyTheSameRelease)
{
    const VersionCase& row = GetParam();
    Status checked = check_module_version(row.module_version);
    if (row.refusal == nullptr) {
        EXPECT_TRUE(checked) << checked.error();
        return;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), row.refusal);
}

constexpr const char* UNREADABLE = "Ruvo ne peut pas s’ouvrir : le module des fenêtres ne donne pas de version "
                                   "lisible, le programme est de la version 0.3.0. Réinstallez Ruvo.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleVersion,
    testing::Values(VersionCase{"same", "0.3.0", nullptr},
                    VersionCase{"other", "9.9.9",
                                "Ruvo ne peut pas s’ouvrir : le module des fenêtres est de la version 9.9.9, le "
                                "programme de la version 0.3.0. Réinstallez Ruvo."},
                    VersionCase{"prefix", "0.3", "Ruvo ne peut pas s’ouvrir : le module des fenêtres est de la "
                                                 "version 0.3, le programme de la version 0.3.0. Réinstallez Ruvo."},
                    VersionCase{"longer", "0.3.0.1",
                                "Ruvo ne peut pas s’ouvrir : le module des fenêtres est de la version 0.3.0.1, le "
                                "programme de la version 0.3.0. Réinstallez Ruvo."},
                    VersionCase{"absent", std::nullopt, UNREADABLE},
                    VersionCase{"empty", "", UNREADABLE},
                    VersionCase{"two_lines", "0.3.0\nx", UNREADABLE},
                    VersionCase{"too_long", std::string_view("0123456789012345678901234567890123456789012345678901234567890123456789"),
                                UNREADABLE}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo::app
