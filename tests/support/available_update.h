#pragma once

#include <optional>
#include <string>
#include <utility>

#include "update/manifest.h"

namespace ruvo::testing_support {

// An update from 0.3.0 to 0.4.0 whose notes are `notes`.
inline update::AvailableUpdate update_with_notes(std::optional<std::string> notes)
{
    return update::AvailableUpdate{.version = "0.4.0",
                                   .current_version = "0.3.0",
                                   .body = std::move(notes),
                                   .url = "https://t.example/p",
                                   .signature = "s",
                                   .pub_date = std::nullopt};
}

}  // namespace ruvo::testing_support
