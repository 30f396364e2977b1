#pragma once

// Which drawing path the windows take. Where GL runs in software (virtual
// desktops, remote sessions, thin clients: llvmpipe, softpipe), GTK's cairo
// renderer and a web engine without compositing are both faster and lighter.

#include <optional>
#include <string_view>

namespace ruvo::app {

enum class RenderingPath { Hardware, Software };

// The variable a user sets to force a path: "software" or "hardware".
inline constexpr std::string_view RENDERING_VARIABLE = "RUVO_RENDERING";

// Whether the override alone decides (a value it knows).
[[nodiscard]] std::optional<RenderingPath> forced_rendering(std::optional<std::string_view> override_value);

// The path for a GL renderer string, or for no GL at all (nullopt).
[[nodiscard]] RenderingPath rendering_for_gl(std::optional<std::string_view> gl_renderer);

}  // namespace ruvo::app
