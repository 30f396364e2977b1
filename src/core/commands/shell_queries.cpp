#include "commands/shell_queries.h"

#include "commands/bridge_request.h"
#include "config/identity.h"

namespace ruvo::commands {

namespace {

std::optional<nlohmann::json> application_query(std::string_view command)
{
    if (command == "name")
        return std::string(config::PRODUCT_NAME);
    if (command == "version")
        return std::string(config::RELEASE_VERSION);
    if (command == "identifier")
        return std::string(config::APPLICATION_ID);
    return std::nullopt;
}

std::optional<nlohmann::json> window_query(std::string_view command, const WindowFacts& window)
{
    auto size = [&] { return nlohmann::json{{"width", window.inner_width}, {"height", window.inner_height}}; };
    if (command == "is_focused")
        return window.focused;
    if (command == "is_visible")
        return window.visible;
    if (command == "is_maximized")
        return window.maximized;
    if (command == "is_minimized")
        return window.minimized;
    if (command == "is_fullscreen")
        return window.fullscreen;
    if (command == "is_resizable")
        return window.resizable;
    if (command == "is_decorated")
        return window.decorated;
    if (command == "title")
        return window.title;
    if (command == "scale_factor")
        return window.scale_factor;
    // Client-side decorations are drawn inside the surface: outer and inner coincide.
    if (command == "inner_size" || command == "outer_size")
        return size();
    return std::nullopt;
}

}  // namespace

Result<nlohmann::json> answer_shell_query(config::PageOrigin origin, std::string_view module, std::string_view command,
                                          const WindowFacts& window)
{
    if (!config::is_shell_command_granted(window.label, origin, module, command))
        return Failure{std::string(MESSAGE_NOT_GRANTED), FailureKind::Refused};
    std::optional<nlohmann::json> answer;
    if (module == "application")
        answer = application_query(command);
    else if (module == "window")
        answer = window_query(command, window);
    if (!answer)
        return Failure{std::string(MESSAGE_NOT_SUPPORTED), FailureKind::Unsupported};
    return std::move(*answer);
}

}  // namespace ruvo::commands
