#include <cstdio>
#include <string_view>

#include "cli/print_settings.h"
#include "gtk/application.h"

int main(int argc, char** argv)
{
    // Diagnostics run without a window and without reaching a running instance.
    if (argc > 1 && std::string_view(argv[1]) == "--print-settings") {
        if (argc != 2) {
            std::fputs("Usage : ruvo --print-settings\n", stderr);
            return 2;
        }
        return ruvo::cli::print_settings();
    }
    return ruvo::gtk::run_application(argc, argv);
}
