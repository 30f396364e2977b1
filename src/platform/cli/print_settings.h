#pragma once

namespace ruvo::cli {

// `ruvo --print-settings`: the settings as they load (migration and repairs
// applied, nothing written), in the settings-file format, on standard output.
int print_settings();

}  // namespace ruvo::cli
