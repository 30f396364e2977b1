#pragma once

// What the program does with its arguments, and the texts it prints before
// any window exists: help, version, refusals, and why it cannot open.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ruvo::app {

// The name the messages give the program: the installed command's.
inline constexpr std::string_view COMMAND_NAME = "ruvo";

enum class CommandAction {
    OpenWindows,    // the windowed application, handed every argument as given
    ShowHelp,
    ShowVersion,
    PrintSettings,
    Probe,          // `probe_arguments`: the words after "--probe", checked by the probe command
};

struct Command {
    CommandAction action = CommandAction::OpenWindows;
    std::vector<std::string> probe_arguments;
    bool operator==(const Command&) const = default;
};

// `arguments`: the words after the program's name. "--print-settings" and
// "--probe" own the command line when they come first; otherwise words are
// read in order and the first "--help", "--version" or unknown option decides.
// Words that are not options (deep links) and "--automation" open windows.
// A failure carries the one line (without line feed) for standard error; the
// program then ends with status 2.
[[nodiscard]] Result<Command> parse_command_line(std::span<const std::string> arguments);

// `ruvo --help`, ending with a line feed.
[[nodiscard]] std::string help_text();

// `ruvo --version`: the product and its release, ending with a line feed.
[[nodiscard]] std::string version_text();

// Why windows cannot open when no display is named (an empty variable counts
// as absent); nothing when one is. Checked before the window module loads.
[[nodiscard]] std::optional<std::string> missing_display_message(std::string_view wayland_display,
                                                                 std::string_view display);

// Why windows cannot open when the named displays did not accept a connection.
[[nodiscard]] std::string unreachable_display_message(std::string_view wayland_display, std::string_view display);

// The program and its window module come from one release: a failure whose
// message says so when `module_version` (nothing: the module gives none)
// differs from this program's release.
[[nodiscard]] Status check_module_version(std::optional<std::string_view> module_version);

}  // namespace ruvo::app
