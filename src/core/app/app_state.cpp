#include "app/app_state.h"

#include "config/identity.h"

namespace ruvo::app {

std::optional<std::filesystem::path> resolve_configuration_directory(const char* xdg_config_home, const char* home)
{
    // The XDG Base Directory rules: only an absolute XDG_CONFIG_HOME counts.
    std::filesystem::path base;
    if (xdg_config_home != nullptr && std::filesystem::path(xdg_config_home).is_absolute())
        base = xdg_config_home;
    else if (home != nullptr && std::filesystem::path(home).is_absolute())
        base = std::filesystem::path(home) / ".config";
    else
        return std::nullopt;
    return base / config::APPLICATION_ID;
}

}  // namespace ruvo::app
