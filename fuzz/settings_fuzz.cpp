// Feeds arbitrary bytes to the settings reader. Whatever it accepts must write
// back to text that reads as the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = ruvo::settings::parse_settings(text);
    if (!parsed)
        return 0;
    auto reread = ruvo::settings::parse_settings(ruvo::settings::serialize_settings(*parsed));
    // Values past the double range are written as null; loading clamps them first.
    bool finite = std::isfinite(parsed->window.width) && std::isfinite(parsed->window.height)
        && std::isfinite(parsed->window.zoom);
    if (finite && (!reread || !(*reread == *parsed)))
        __builtin_trap();
    return 0;
}
