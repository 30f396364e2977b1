#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "address/server_address.h"
#include "commands/command_handler.h"
#include "commands/shell_queries.h"
#include "platform_window/platform_windows.h"
#include "settings/settings_file.h"
#include "support/case_name.h"
#include "support/fake_window_shell.h"
#include "support/temp_directory.h"

namespace ruvo {
namespace {

using nlohmann::json;

const char* const SAVED = "https://a.example/";

settings::Settings one_server()
{
    settings::Settings settings;
    settings.active = SAVED;
    settings.servers = {{SAVED, "A", 0, 0, 0}};
    return settings;
}

template <typename T>
Failure failure_of(const Result<T>& result)
{
    return result ? Failure{"(succeeded)"} : result.failure();
}

// The real sites, wired as the application wires them, over a fake shell.
struct Sites {
    Sites()
    {
        shell.windows["settings"] = {};
        directory.write("plain-file", "x");
    }

    commands::CommandEnvironment environment(settings::SettingsStore& settings_store)
    {
        return commands::CommandEnvironment{
            .settings = settings_store,
            .platform_open = [] { return false; },
            .open_platform = [this](const std::optional<std::string>& target) { return windows.open_platform(target); },
            .open_platform_window = [this](std::string_view route) { return windows.open_platform_window(route); },
            .probe = [](const url::Url& server, int) {
                return probe::Diagnostic{server.href(), true, true, true, 1, "ok"};
            },
            .run_in_background = [](std::function<commands::Answer()> work, commands::Reply reply) { reply(work()); },
            .now = [] { return std::uint64_t{1}; },
            .forget_website_data = {},
        };
    }

    Failure command(const std::string& name, json args, commands::Caller caller)
    {
        Failure answer{"(no answer)"};
        handler.handle(commands::BridgeRequest{name, std::move(args)}, caller,
                       [&](commands::Answer reply) { answer = failure_of(reply); });
        return answer;
    }

    static commands::Caller launcher() { return {"settings", std::string("ruvo://app/index.html")}; }

    testing_support::TempDirectory directory;
    settings::SettingsStore store{directory.path(), one_server()};
    settings::SettingsStore unsaved{directory.path() / "plain-file" / "config", one_server()};
    testing_support::FakeWindowShell shell;
    platform_window::PlatformWindows windows{shell, store, [](bool) {}, [] { return std::uint64_t{1}; }};
    commands::CommandHandler handler{environment(store)};
    commands::CommandHandler unsaved_handler{environment(unsaved)};
};

struct KindCase {
    const char* name;
    std::function<Failure(Sites&)> run;
    std::string message;
    FailureKind kind;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailureKinds : public testing::TestWithParam<KindCase> {};

TEST_P(FailureKinds, MainSitesReportTheirKindBesideTheirMessage)
{
    Sites sites;
    Failure failure = GetParam().run(sites);
    EXPECT_EQ(failure.message, GetParam().message);
    EXPECT_EQ(failure.kind, GetParam().kind);
}

std::string text(std::string_view message)
{
    return std::string(message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureKinds,
    testing::Values(
        KindCase{"address_empty", [](Sites&) { return failure_of(address::normalize_server_address("  ")); },
                 text(address::MESSAGE_EMPTY_ADDRESS), FailureKind::InvalidInput},
        KindCase{"address_not_https",
                 [](Sites&) { return failure_of(address::normalize_server_address("http://a.example/")); },
                 text(address::MESSAGE_NOT_PLAIN_HTTPS), FailureKind::InvalidInput},
        KindCase{"no_active_server", [](Sites&) { return failure_of(address::active_server_address("")); },
                 text(address::MESSAGE_NO_SERVER), FailureKind::NotFound},
        KindCase{"settings_directory_unusable",
                 [](Sites& s) {
                     return failure_of(settings::save_settings(s.directory.path() / "plain-file" / "config", one_server()));
                 },
                 text(settings::MESSAGE_DIRECTORY_UNAVAILABLE), FailureKind::Io},
        KindCase{"settings_poisoned",
                 [](Sites& s) {
                     (void)s.store.modify([](settings::Settings&) -> Status { throw std::runtime_error("x"); });
                     return failure_of(s.store.modify([](settings::Settings&) { return ok(); }));
                 },
                 text(settings::MESSAGE_SETTINGS_UNAVAILABLE), FailureKind::Unavailable},
        KindCase{"command_bad_argument",
                 [](Sites& s) { return s.command("select_server", {{"url", 3}}, Sites::launcher()); },
                 "Argument « url » manquant ou invalide.", FailureKind::InvalidInput},
        KindCase{"command_from_another_window",
                 [](Sites& s) { return s.command("desktop_state", json::object(), {"main", std::string(SAVED)}); },
                 text(commands::MESSAGE_LOCAL_ONLY), FailureKind::Refused},
        KindCase{"command_window_lost",
                 [](Sites& s) { return s.command("desktop_state", json::object(), {"settings", Failure{"x"}}); },
                 text(commands::MESSAGE_LOCAL_WINDOW_UNAVAILABLE), FailureKind::Unavailable},
        KindCase{"command_unknown_server",
                 [](Sites& s) { return failure_of(s.handler.select_server("https://b.example/")); },
                 text(commands::MESSAGE_UNKNOWN_SERVER), FailureKind::NotFound},
        KindCase{"command_passes_the_address_kind_on",
                 [](Sites& s) { return failure_of(s.handler.select_server("")); }, text(address::MESSAGE_EMPTY_ADDRESS),
                 FailureKind::InvalidInput},
        KindCase{"command_passes_the_save_kind_on",
                 [](Sites& s) { return failure_of(s.unsaved_handler.set_auto_open(false)); },
                 text(settings::MESSAGE_DIRECTORY_UNAVAILABLE), FailureKind::Io},
        KindCase{"command_passes_the_platform_kind_on",
                 [](Sites& s) { return s.command("open_platform", {{"target", "nowhere"}}, Sites::launcher()); },
                 text(platform_window::MESSAGE_UNKNOWN_TARGET), FailureKind::NotFound},
        KindCase{"platform_invalid_route",
                 [](Sites& s) { return failure_of(s.windows.open_platform_window("//b.example/ruvo/")); },
                 text(platform_window::MESSAGE_INVALID_PAGE), FailureKind::InvalidInput},
        KindCase{"platform_other_server_open",
                 [](Sites& s) {
                     s.shell.windows["main"].url = "https://b.example/ruvo/";
                     return failure_of(s.windows.open_platform_window("/ruvo/"));
                 },
                 text(platform_window::MESSAGE_OTHER_SERVER_OPEN), FailureKind::Refused},
        KindCase{"platform_without_server",
                 [](Sites& s) {
                     (void)s.store.modify([](settings::Settings& settings) {
                         settings.active.clear();
                         return ok();
                     });
                     return failure_of(s.windows.open_platform_window("/ruvo/"));
                 },
                 text(address::MESSAGE_NO_SERVER), FailureKind::NotFound},
        KindCase{"shell_query_not_granted",
                 [](Sites&) {
                     commands::WindowFacts facts{.label = "main"};
                     return failure_of(
                         commands::answer_shell_query(config::PageOrigin::Remote, "window", "is_focused", facts));
                 },
                 text(commands::MESSAGE_NOT_GRANTED), FailureKind::Refused},
        KindCase{"shell_query_not_offered",
                 [](Sites&) {
                     commands::WindowFacts facts{.label = "settings"};
                     return failure_of(commands::answer_shell_query(config::PageOrigin::Local, "tray", "new", facts));
                 },
                 text(commands::MESSAGE_NOT_SUPPORTED), FailureKind::Unsupported},
        KindCase{"unmarked_failure",
                 [](Sites&) { return failure_of(Result<int>(Failure{"Texte libre."})); }, "Texte libre.",
                 FailureKind::Other}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo
