#include "cli/print_settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "settings/settings_file.h"
#include "settings/settings_json.h"

namespace ruvo::cli {

int print_settings()
{
    auto directory = app::resolve_configuration_directory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    settings::Settings loaded = directory ? settings::load_settings(*directory) : settings::default_settings();
    // Exactly the bytes a save would write, so the output compares with the file.
    std::string text = settings::serialize_settings(loaded);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace ruvo::cli
