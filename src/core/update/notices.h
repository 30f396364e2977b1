#pragma once

// What the user reads about updates: a title, a text and, when there is
// something to do, the label of the button that does it.

#include <optional>
#include <string>
#include <string_view>

#include "update/manifest.h"

namespace ruvo::update {

struct Notice {
    std::string title;
    std::string text;
    std::optional<std::string> accept;  // set: the banner offers to install
    bool operator==(const Notice&) const = default;
};

// A newer version: its number, the running one, the notes, and the install button.
[[nodiscard]] Notice update_available_notice(const AvailableUpdate& update);
// The interactive check found nothing newer.
[[nodiscard]] Notice up_to_date_notice();
// The interactive check got no usable answer (`error`: the short description).
[[nodiscard]] Notice server_error_notice(std::string_view error);
// The interactive check could not even start.
[[nodiscard]] Notice setup_failure_notice(std::string_view error);
// The interactive check has no https server to ask.
[[nodiscard]] Notice no_server_notice();
[[nodiscard]] Notice install_started_notice();
[[nodiscard]] Notice install_failure_notice(std::string_view error);

enum class CheckMode { Silent, Interactive };

// The notice a finished check shows: the silent check speaks only of an
// update; the interactive one also of "up to date" and of server failures.
[[nodiscard]] std::optional<Notice> check_notice(CheckMode mode, const UpdateAnswer& answer);

}  // namespace ruvo::update
