#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "cli/gui_module.h"
#include "cli/print_settings.h"
#include "cli/probe_command.h"

namespace {

int print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Help, version and the diagnostics run without a window and without
    // reaching a running instance.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto command = ruvo::app::parse_command_line(arguments);
    if (!command) {
        std::string line = command.error() + "\n";
        std::fputs(line.c_str(), stderr);
        return 2;
    }
    switch (command->action) {
    case ruvo::app::CommandAction::ShowHelp:
        return print(ruvo::app::help_text());
    case ruvo::app::CommandAction::ShowVersion:
        return print(ruvo::app::version_text());
    case ruvo::app::CommandAction::PrintSettings:
        return ruvo::cli::print_settings();
    case ruvo::app::CommandAction::Probe:
        return ruvo::cli::probe_command(command->probe_arguments);
    case ruvo::app::CommandAction::OpenWindows:
        break;
    }
    return ruvo::cli::run_windowed_application(argc, argv);
}
