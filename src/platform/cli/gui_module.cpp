#include "cli/gui_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/command_line.h"
#include "cli/early_check.h"
#include "cli/library_function.h"
#include "cli/module_interface.h"
#include "config/identity.h"

namespace ruvo::cli {

namespace {

constexpr const char* MODULE_FILE = "libruvo-gui.so";

// Only fixed places: the module is never looked up through the environment.
void* open_module()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path beside = program.parent_path() / MODULE_FILE;
        if (std::filesystem::exists(beside, error)) {
            if (void* module = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL))
                return module;
        }
    }
    return ::dlopen(RUVO_GUI_MODULE_INSTALL_PATH, RTLD_NOW | RTLD_LOCAL);
}

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int cannot_run(const std::string& line)
{
    std::string text = line + "\n";
    std::fputs(text.c_str(), stderr);
    return 1;
}

int module_missing()
{
    return cannot_run(std::string(config::FATAL_RUN_MESSAGE) + " : module des fenêtres introuvable.");
}

}  // namespace

int run_windowed_application(int argc, char** argv)
{
    // Before loading GTK: without a display there is nothing to try.
    if (auto missing = app::missing_display_message(environment("WAYLAND_DISPLAY"), environment("DISPLAY")))
        return cannot_run(*missing);

    // The check answers while the module loads and GTK starts.
    commands::EarlyProbe early;
    SessionBus bus = start_early_check(early);

    void* module = open_module();
    if (module == nullptr)
        return module_missing();

    // A module from another release may expect other settings or pages: never paired.
    auto module_version = library_function<module_interface::ModuleVersion>(module, module_interface::MODULE_VERSION);
    const char* version = module_version != nullptr ? module_version() : nullptr;
    if (auto checked = app::check_module_version(version != nullptr ? std::optional<std::string_view>(version)
                                                                    : std::nullopt);
        !checked)
        return cannot_run(checked.error());

    auto display_problem = library_function<module_interface::DisplayProblem>(module, module_interface::DISPLAY_PROBLEM);
    auto entry = library_function<module_interface::RunApplication>(module, module_interface::RUN_APPLICATION);
    if (display_problem == nullptr || entry == nullptr)
        return module_missing();
    if (const char* problem = display_problem())
        return cannot_run(problem);
    return entry(argc, argv, &early);
}

}  // namespace ruvo::cli
