#include "commands/bridge_request.h"

namespace ruvo::commands {

std::optional<BridgeRequest> decode_bridge_request(std::string_view json_text)
{
    auto message = nlohmann::json::parse(json_text.begin(), json_text.end(), nullptr, /*allow_exceptions=*/false);
    if (!message.is_object())
        return std::nullopt;
    auto command = message.find("command");
    if (command == message.end() || !command->is_string())
        return std::nullopt;
    BridgeRequest request{command->get<std::string>()};
    auto args = message.find("args");
    if (args != message.end() && !args->is_null()) {
        if (!args->is_object())
            return std::nullopt;
        request.args = *args;
    }
    return request;
}

std::optional<ShellCommandName> split_shell_command(std::string_view name)
{
    auto dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::nullopt;
    return ShellCommandName{std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

}  // namespace ruvo::commands
