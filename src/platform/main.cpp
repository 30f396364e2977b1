#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/print_settings.h"
#include "cli/probe_command.h"
#include "cli/gui_module.h"

int main(int argc, char** argv)
{
    // Diagnostics run without a window and without reaching a running instance.
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--print-settings") {
        if (argc != 2) {
            std::fputs("Usage : ruvo --print-settings\n", stderr);
            return 2;
        }
        return ruvo::cli::print_settings();
    }
    if (first == "--probe")
        return ruvo::cli::probe_command(std::vector<std::string>(argv + 2, argv + argc));
    return ruvo::cli::run_windowed_application(argc, argv);
}
