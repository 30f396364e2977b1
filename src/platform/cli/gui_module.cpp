#include "cli/gui_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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

}  // namespace

int run_windowed_application(int argc, char** argv)
{
    void* module = open_module();
    using Entry = int (*)(int, char**);
    auto entry = module != nullptr ? reinterpret_cast<Entry>(::dlsym(module, "ruvo_run_application")) : nullptr;
    if (entry == nullptr) {
        std::string message = std::string(config::FATAL_RUN_MESSAGE) + " : module des fenêtres introuvable.\n";
        std::fputs(message.c_str(), stderr);
        return 1;
    }
    return entry(argc, argv);
}

}  // namespace ruvo::cli
