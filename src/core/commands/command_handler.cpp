#include "commands/command_handler.h"

#include <algorithm>

#include "address/server_address.h"
#include "app/local_pages.h"
#include "common/utf8.h"
#include "config/identity.h"
#include "launcher/launcher_names.h"
#include "module/module.h"
#include "probe/probe_address.h"
#include "shell/window_shell.h"

namespace ruvo::commands {

namespace {

constexpr std::string_view DESKTOP_OS = "Linux";
// The page table's entry the launcher opens automatically.
constexpr std::string_view AUTOMATIC_TARGET = "home";

namespace command = launcher::command;

Failure failure(std::string_view message, FailureKind kind)
{
    return Failure{std::string(message), kind};
}

// The shell's text for an argument it cannot decode.
Failure bad_argument(std::string_view name)
{
    return Failure{"Argument « " + std::string(name) + " » manquant ou invalide.", FailureKind::InvalidInput};
}

Result<std::string> string_argument(const nlohmann::json& args, const char* name)
{
    auto it = args.find(name);
    if (it == args.end() || !it->is_string())
        return bad_argument(name);
    return it->get<std::string>();
}

// Absent and null both mean "not given".
Result<std::optional<std::string>> optional_string_argument(const nlohmann::json& args, const char* name)
{
    auto it = args.find(name);
    if (it == args.end() || it->is_null())
        return std::optional<std::string>{};
    if (!it->is_string())
        return bad_argument(name);
    return std::optional<std::string>(it->get<std::string>());
}

Result<bool> boolean_argument(const nlohmann::json& args, const char* name)
{
    auto it = args.find(name);
    if (it == args.end() || !it->is_boolean())
        return bad_argument(name);
    return it->get<bool>();
}

nlohmann::ordered_json server_json(const settings::ServerProfile& server)
{
    nlohmann::ordered_json json;
    json["url"] = server.url;
    json["label"] = server.label;
    json["last_ok"] = server.last_ok;
    json["last_latency_ms"] = server.last_latency_ms;
    json["last_opened"] = server.last_opened;
    return json;
}

std::string saved_label(std::string_view typed, const url::Url& address)
{
    std::string_view trimmed = utf8::trim_white_space(typed);
    if (trimmed.empty())
        return address::default_server_label(address);
    return std::string(trimmed.substr(0, utf8::prefix_bytes(trimmed, MAX_LABEL_CHARACTERS)));
}

}  // namespace

Status local_window_guard(const Caller& caller)
{
    if (!caller.current_url)
        return failure(MESSAGE_LOCAL_WINDOW_UNAVAILABLE, FailureKind::Unavailable);
    auto page = url::Url::parse(*caller.current_url);
    if (caller.label == shell::SETTINGS_LABEL && page && app::is_local_page(*page))
        return ok();
    return failure(MESSAGE_LOCAL_ONLY, FailureKind::Refused);
}

nlohmann::ordered_json desktop_state_json(const settings::Settings& settings, bool platform_open, bool auto_opened)
{
    nlohmann::ordered_json json;
    json["active"] = settings.active;
    json["auto_open"] = settings.auto_open;
    json["servers"] = nlohmann::ordered_json::array();
    for (const auto& server : settings.servers)
        json["servers"].push_back(server_json(server));
    json["version"] = std::string(config::CODE_VERSION);
    json["os"] = std::string(DESKTOP_OS);
    json["platform_open"] = platform_open;
    json["auto_opened"] = auto_opened;
    return json;
}

nlohmann::ordered_json module_info_json()
{
    nlohmann::ordered_json json;
    json["name"] = std::string(module::MODULE_NAME);
    json["start"] = std::string(module::START_ROUTE);
    json["pages"] = nlohmann::ordered_json::array();
    for (const auto& page : module::MENU_PAGES)
        json["pages"].push_back(nlohmann::ordered_json::array({std::string(page.id), std::string(page.label)}));
    json["open_server"] = module::has_open_server() ? nlohmann::ordered_json(std::string(module::OPEN_SERVER))
                                                    : nlohmann::ordered_json(nullptr);
    return json;
}

CommandHandler::CommandHandler(CommandEnvironment environment)
    : m_env(std::move(environment))
{
}

bool CommandHandler::handle(const BridgeRequest& request, const Caller& caller, const Reply& reply)
{
    const std::string& name = request.command;
    const nlohmann::json& args = request.args;

    // Arguments are decoded before the guard: a malformed call is refused as such.
    auto guarded = [&](auto&& run) {
        if (Status allowed = local_window_guard(caller); !allowed) {
            reply(allowed.failure());
            return;
        }
        run();
    };
    auto with_string = [&](const char* argument, auto&& run) {
        auto value = string_argument(args, argument);
        if (!value) {
            reply(value.failure());
            return;
        }
        guarded([&] { run(*value); });
    };

    if (name == command::DESKTOP_STATE) {
        guarded([&] { reply(desktop_state()); });
    } else if (name == command::SELECT_SERVER) {
        with_string("url", [&](const std::string& address) { reply(select_server(address)); });
    } else if (name == command::REMOVE_SERVER) {
        with_string("url", [&](const std::string& address) { reply(remove_server(address)); });
    } else if (name == command::SET_AUTO_OPEN) {
        auto enabled = boolean_argument(args, "enabled");
        if (!enabled) {
            reply(enabled.failure());
            return true;
        }
        guarded([&] { reply(set_auto_open(*enabled)); });
    } else if (name == command::MODULE_INFO) {
        guarded([&] { reply(Answer(module_info_json())); });
    } else if (name == command::OPEN_SIGNUP) {
        guarded([&] { reply(open_signup()); });
    } else if (name == command::OPEN_PLATFORM) {
        auto target = optional_string_argument(args, "target");
        if (!target) {
            reply(target.failure());
            return true;
        }
        guarded([&] {
            Status opened = m_env.open_platform(*target);
            reply(opened ? Answer(nlohmann::ordered_json(nullptr)) : Answer(opened.failure()));
        });
    } else if (name == command::CHECK_ACTIVE) {
        guarded([&] { m_env.run_in_background([this] { return check_active(); }, reply); });
    } else if (name == command::PROBE_SERVER) {
        with_string("address", [&](const std::string& address) {
            m_env.run_in_background([this, address] { return probe_server(address); }, reply);
        });
    } else if (name == command::SAVE_SERVER) {
        auto address = string_argument(args, "address");
        auto label = optional_string_argument(args, "label");
        if (!address || !label) {
            reply(!address ? address.failure() : label.failure());
            return true;
        }
        guarded([&] {
            m_env.run_in_background([this, address = *address, label = *label] { return save_server(address, label); },
                                    reply);
        });
    } else {
        return false;
    }
    return true;
}

Answer CommandHandler::desktop_state()
{
    m_launcher_started = true;
    return desktop_state_json(m_env.settings.snapshot(), m_env.platform_open(), m_auto_opened);
}

bool CommandHandler::open_after_early_check(const url::Url& server, const probe::Diagnostic& diagnostic)
{
    // Once the page runs, the automatic opening is its own to make.
    if (m_launcher_started || m_auto_opened || !diagnostic.all_ok() || m_env.platform_open())
        return false;
    settings::Settings snapshot = m_env.settings.snapshot();
    auto active = address::active_server_address(snapshot.active);
    if (!snapshot.auto_open || !active || active->href() != server.href())
        return false;
    record_successful_check(server, diagnostic);
    if (!m_env.open_platform(std::string(AUTOMATIC_TARGET)))
        return false;
    m_auto_opened = true;
    return true;
}

Answer CommandHandler::select_server(std::string_view address)
{
    Status changed = m_env.settings.modify([&](settings::Settings& settings) -> Status {
        auto canonical = address::normalize_server_address(address);
        if (!canonical)
            return canonical.failure();
        std::string key = canonical->href();
        bool known = std::any_of(settings.servers.begin(), settings.servers.end(),
                                 [&](const settings::ServerProfile& server) { return server.url == key; });
        if (!known)
            return failure(MESSAGE_UNKNOWN_SERVER, FailureKind::NotFound);
        settings.active = key;
        return ok();
    });
    if (!changed)
        return changed.failure();
    return desktop_state();
}

Answer CommandHandler::remove_server(std::string_view address)
{
    auto canonical = address::normalize_server_address(address);
    std::string key = canonical ? canonical->href() : std::string(address);
    bool removed = false;
    std::vector<std::string> kept_hosts;
    Status changed = m_env.settings.modify([&](settings::Settings& settings) -> Status {
        removed = std::erase_if(settings.servers,
                                [&](const settings::ServerProfile& server) { return server.url == key; }) > 0;
        if (settings.active == key)
            settings.active = settings.servers.empty() ? "" : settings.servers.front().url;
        for (const settings::ServerProfile& server : settings.servers) {
            if (auto kept = url::Url::parse(server.url); kept && kept->host())
                kept_hosts.push_back(kept->host()->serialize());
        }
        return ok();
    });
    if (!changed)
        return changed.failure();
    // The user expects the server's sign-in to go with it.
    if (removed && canonical && canonical->host() && m_env.forget_website_data)
        m_env.forget_website_data(canonical->host()->serialize(), std::move(kept_hosts));
    return desktop_state();
}

Answer CommandHandler::set_auto_open(bool enabled)
{
    Status changed = m_env.settings.modify([&](settings::Settings& settings) -> Status {
        settings.auto_open = enabled;
        return ok();
    });
    if (!changed)
        return changed.failure();
    return desktop_state();
}

Answer CommandHandler::open_signup()
{
    if (!module::has_open_server())
        return failure(MESSAGE_NO_SIGNUP, FailureKind::Unsupported);
    Status opened = m_env.open_platform_window(std::string(SIGNUP_ROUTE_PREFIX) + std::string(module::SIGNUP_TOOL));
    if (!opened)
        return opened.failure();
    return nlohmann::ordered_json(nullptr);
}

Answer CommandHandler::check_active()
{
    auto server = address::active_server_address(m_env.settings.snapshot().active);
    if (!server)
        return server.failure();
    probe::Diagnostic diagnostic = m_env.probe(*server, probe::ACTIVE_CHECK_TIMEOUT_SECONDS);
    if (diagnostic.all_ok())
        record_successful_check(*server, diagnostic);
    return probe::to_json(diagnostic);
}

void CommandHandler::record_successful_check(const url::Url& server, const probe::Diagnostic& diagnostic)
{
    std::string key = server.href();
    std::uint64_t now = m_env.now();
    // The probe's answer is what the launcher needs; a lost record is not an error.
    (void)m_env.settings.modify([&](settings::Settings& settings) -> Status {
        auto it = std::find_if(settings.servers.begin(), settings.servers.end(),
                               [&](const settings::ServerProfile& saved) { return saved.url == key; });
        if (it != settings.servers.end()) {
            it->last_ok = now;
            it->last_latency_ms = diagnostic.latency_ms;
        }
        return ok();
    });
}

Answer CommandHandler::probe_server(std::string_view address)
{
    auto server = address::normalize_server_address(address);
    if (!server)
        return probe::to_json(probe::failed_diagnostic(std::string(address), server.error()));
    return probe::to_json(m_env.probe(*server, probe::ADDRESS_TEST_TIMEOUT_SECONDS));
}

Answer CommandHandler::save_server(std::string_view address, const std::optional<std::string>& label)
{
    auto server = address::normalize_server_address(address);
    if (!server)
        return server.failure();
    probe::Diagnostic diagnostic = m_env.probe(*server, probe::ADDRESS_TEST_TIMEOUT_SECONDS);

    auto reply = [&](const settings::Settings& settings) {
        nlohmann::ordered_json json;
        json["diagnostic"] = probe::to_json(diagnostic);
        json["state"] = desktop_state_json(settings, m_env.platform_open(), m_auto_opened);
        return json;
    };
    if (!diagnostic.all_ok())
        return reply(m_env.settings.snapshot());

    settings::Settings saved;
    std::uint64_t now = m_env.now();
    Status changed = m_env.settings.modify([&](settings::Settings& settings) -> Status {
        std::string key = server->href();
        std::uint64_t last_opened = 0;
        for (const auto& existing : settings.servers) {
            if (existing.url == key) {
                last_opened = existing.last_opened;
                break;
            }
        }
        std::erase_if(settings.servers, [&](const settings::ServerProfile& existing) { return existing.url == key; });
        settings.servers.insert(settings.servers.begin(),
                                settings::ServerProfile{key, saved_label(label.value_or(""), *server), now,
                                                        diagnostic.latency_ms, last_opened});
        if (settings.servers.size() > MAX_SAVED_SERVERS)
            settings.servers.resize(MAX_SAVED_SERVERS);
        settings.active = key;
        saved = settings;
        return ok();
    });
    if (!changed)
        return changed.failure();
    return reply(saved);
}

}  // namespace ruvo::commands
