#pragma once

// The read-only "application" and "window" queries the launcher page may make
// of its own window, answered from facts the platform gathers.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "config/permissions.h"

namespace ruvo::commands {

struct WindowFacts {
    std::string label;
    std::string title;
    bool focused = false;
    bool visible = false;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool resizable = true;
    bool decorated = true;
    double scale_factor = 1.0;
    // Physical pixels.
    int inner_width = 0;
    int inner_height = 0;
};

// Permission check first, then the answer; granted commands that this
// platform does not offer are refused with MESSAGE_NOT_SUPPORTED.
[[nodiscard]] Result<nlohmann::json> answer_shell_query(config::PageOrigin origin, std::string_view module,
                                                        std::string_view command, const WindowFacts& window);

}  // namespace ruvo::commands
