#pragma once

// The launcher page's ten commands: argument decoding, the guard that keeps
// them to the local settings window, and the commands themselves.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/bridge_request.h"
#include "common/result.h"
#include "probe/diagnostic.h"
#include "settings/settings_store.h"
#include "url/url.h"

namespace ruvo::commands {

inline constexpr std::string_view MESSAGE_LOCAL_ONLY = "Commande réservée aux réglages locaux.";
inline constexpr std::string_view MESSAGE_LOCAL_WINDOW_UNAVAILABLE = "Fenêtre locale indisponible.";
inline constexpr std::string_view MESSAGE_UNKNOWN_SERVER = "Serveur inconnu sur ce poste.";
inline constexpr std::string_view MESSAGE_NO_SIGNUP = "Inscription non proposée par cette application.";
inline constexpr std::size_t MAX_SAVED_SERVERS = 12;
inline constexpr std::size_t MAX_LABEL_CHARACTERS = 60;
inline constexpr std::string_view SIGNUP_ROUTE_PREFIX = "/inscription/?outil=";

// The window a call comes from, as the shell sees it.
struct Caller {
    std::string label;
    Result<std::string> current_url;
};

[[nodiscard]] Status local_window_guard(const Caller& caller);

// The state the launcher draws from; keys in their fixed order. `auto_opened`:
// the program has opened the platform by itself at start during this run.
[[nodiscard]] nlohmann::ordered_json desktop_state_json(const settings::Settings& settings, bool platform_open,
                                                        bool auto_opened = false);
[[nodiscard]] nlohmann::ordered_json module_info_json();

using Answer = Result<nlohmann::ordered_json>;
using Reply = std::function<void(Answer)>;

struct CommandEnvironment {
    settings::SettingsStore& settings;
    std::function<bool()> platform_open;
    std::function<Status(const std::optional<std::string>& target)> open_platform;
    std::function<Status(std::string_view route)> open_platform_window;
    // Blocking; only ever called from `run_in_background`.
    std::function<probe::Diagnostic(const url::Url& server, int timeout_seconds)> probe;
    // Runs `work` off the main thread and hands its answer to `reply` on the main thread.
    std::function<void(std::function<Answer()> work, Reply reply)> run_in_background;
    std::function<std::uint64_t()> now;
    // Drops what the engine keeps for a removed server's host (its sign-in);
    // `kept_hosts` are the hosts of the servers still saved.
    std::function<void(const std::string& host, std::vector<std::string> kept_hosts)> forget_website_data;
};

class CommandHandler {
public:
    explicit CommandHandler(CommandEnvironment environment);

    // False when the name is not one of the ten: the shell refuses it itself.
    bool handle(const BridgeRequest& request, const Caller& caller, const Reply& reply);

    // The commands, once decoded and guarded; public for direct tests.
    [[nodiscard]] Answer desktop_state();
    [[nodiscard]] Answer select_server(std::string_view address);
    [[nodiscard]] Answer remove_server(std::string_view address);
    [[nodiscard]] Answer set_auto_open(bool enabled);
    [[nodiscard]] Answer open_signup();
    [[nodiscard]] Answer check_active();
    [[nodiscard]] Answer probe_server(std::string_view address);
    [[nodiscard]] Answer save_server(std::string_view address, const std::optional<std::string>& label);

    // The check of the active server made as the program starts: when it
    // succeeds before the launcher page has asked for its state, the program
    // opens the platform at "home" as the page's automatic opening would, and
    // the page learns it from `auto_opened`. True when it opened.
    bool open_after_early_check(const url::Url& server, const probe::Diagnostic& diagnostic);

private:
    void record_successful_check(const url::Url& server, const probe::Diagnostic& diagnostic);

    CommandEnvironment m_env;
    // Set on the main thread, read by commands that run in the background.
    std::atomic<bool> m_launcher_started{false};
    std::atomic<bool> m_auto_opened{false};
};

}  // namespace ruvo::commands
