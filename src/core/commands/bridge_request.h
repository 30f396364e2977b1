#pragma once

// Calls from the launcher page: {"command": NAME, "args": {...}}. Shell
// queries are named "module.command" (for example "window.is_focused").

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ruvo::commands {

// The shell's own refusals.
inline constexpr std::string_view MESSAGE_BAD_REQUEST = "Requête illisible.";
inline constexpr std::string_view MESSAGE_UNKNOWN_COMMAND = "Commande inconnue.";
inline constexpr std::string_view MESSAGE_NOT_GRANTED = "Commande non autorisée pour cette fenêtre.";
inline constexpr std::string_view MESSAGE_NOT_SUPPORTED = "Commande non prise en charge.";

struct BridgeRequest {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
};

// Nothing when the text is not an object with a string "command" and, when
// present and not null, an object "args".
[[nodiscard]] std::optional<BridgeRequest> decode_bridge_request(std::string_view json_text);

struct ShellCommandName {
    std::string module;
    std::string command;
};

// "window.is_focused" → {"window", "is_focused"}; nothing for the application's own command names.
[[nodiscard]] std::optional<ShellCommandName> split_shell_command(std::string_view name);

}  // namespace ruvo::commands
