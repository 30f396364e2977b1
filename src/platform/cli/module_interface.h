#pragma once

// The functions the window module (libruvo-gui.so) exports for the program,
// by name and type: the program finds them with dlsym.

namespace ruvo::commands {
class EarlyProbe;
}

namespace ruvo::cli::module_interface {

// int ruvo_run_application(int argc, char** argv, EarlyProbe* early): runs the
// windowed application. `early` holds the check of the active server the
// program started before loading the module (never null; it may hold none).
inline constexpr const char* RUN_APPLICATION = "ruvo_run_application";
using RunApplication = int (*)(int, char**, commands::EarlyProbe*);

// const char* ruvo_module_version(): the release the module was built from.
inline constexpr const char* MODULE_VERSION = "ruvo_module_version";
using ModuleVersion = const char* (*)();

// const char* ruvo_display_problem(): null once the display is open, else why
// windows cannot open (one line, no line feed).
inline constexpr const char* DISPLAY_PROBLEM = "ruvo_display_problem";
using DisplayProblem = const char* (*)();

}  // namespace ruvo::cli::module_interface
