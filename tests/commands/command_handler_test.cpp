#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/command_handler.h"
#include "launcher/launcher_names.h"
#include "module/module.h"
#include "settings/settings_file.h"
#include "support/temp_directory.h"

namespace ruvo::commands {
namespace {

using nlohmann::ordered_json;

const char* const LAUNCHER = "ruvo://app/index.html";

probe::Diagnostic healthy(const url::Url& server, int)
{
    return probe::Diagnostic{server.href(), true, true, true, 80, "Connexion vérifiée en 80 ms."};
}

class CommandsTest : public testing::Test {
protected:
    CommandsTest()
        : store(directory.path(), settings::default_settings())
        , handler(CommandEnvironment{
              .settings = store,
              .platform_open = [this] { return platform_open; },
              .open_platform = [this](const std::optional<std::string>& target) -> Status {
                  opened.push_back(target.value_or("(absent)"));
                  return ok();
              },
              .open_platform_window = [this](std::string_view route) -> Status {
                  opened.emplace_back(route);
                  return ok();
              },
              .probe = [this](const url::Url& server, int timeout) {
                  probes.push_back(server.href() + " " + std::to_string(timeout));
                  return probe(server, timeout);
              },
              .run_in_background = [](std::function<Answer()> work, Reply reply) { reply(work()); },
              .now = [] { return std::uint64_t{1700000000}; },
              .forget_website_data =
                  [this](const std::string& host, std::vector<std::string> kept) {
                      std::string line = host + " kept:";
                      for (const std::string& kept_host : kept)
                          line += " " + kept_host;
                      forgotten.push_back(line);
                  },
          })
    {
    }

    Answer call(const std::string& name, ordered_json args = ordered_json::object(), Caller caller = local())
    {
        std::optional<Answer> answer;
        BridgeRequest request{name, nlohmann::json::parse(args.dump())};
        bool handled = handler.handle(request, caller, [&](Answer a) { answer = std::move(a); });
        EXPECT_TRUE(handled) << name;
        EXPECT_TRUE(answer.has_value()) << name;
        return answer.value_or(Answer(Failure{"no answer"}));
    }

    static Caller local() { return Caller{"settings", std::string(LAUNCHER)}; }

    void save(const std::string& address, const std::string& label = "")
    {
        auto answer = call("save_server", {{"address", address}, {"label", label}});
        ASSERT_TRUE(answer) << answer.error();
    }

    testing_support::TempDirectory directory;
    settings::SettingsStore store;
    bool platform_open = false;
    std::vector<std::string> opened;
    std::vector<std::string> probes;
    std::vector<std::string> forgotten;
    std::function<probe::Diagnostic(const url::Url&, int)> probe = healthy;
    CommandHandler handler;
};

TEST_F(CommandsTest, FirstStartState)
{
    auto state = call("desktop_state");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->dump(),
              R"({"active":"","auto_open":true,"servers":[],"version":"0.1.0","os":"Linux","platform_open":false,"auto_opened":false})");
}

TEST_F(CommandsTest, GuardRefusesEveryOtherWindowAndPage)
{
    struct Row {
        Caller caller;
        std::string message;
    };
    std::vector<Row> rows = {
        {{"main", std::string(LAUNCHER)}, std::string(MESSAGE_LOCAL_ONLY)},
        {{"popup-1", std::string("https://tavi.example/ruvo/")}, std::string(MESSAGE_LOCAL_ONLY)},
        {{"settings", std::string("https://tavi.example/")}, std::string(MESSAGE_LOCAL_ONLY)},
        {{"settings", Failure{"x"}}, std::string(MESSAGE_LOCAL_WINDOW_UNAVAILABLE)},
    };
    for (const Row& row : rows) {
        for (const char* name : {"desktop_state", "module_info", "open_signup", "check_active"}) {
            auto answer = call(name, ordered_json::object(), row.caller);
            ASSERT_FALSE(answer) << name;
            EXPECT_EQ(answer.error(), row.message) << name;
        }
        auto save_answer = call("save_server", {{"address", "tavi.example"}}, row.caller);
        ASSERT_FALSE(save_answer);
        EXPECT_EQ(save_answer.error(), row.message);
    }
    EXPECT_TRUE(probes.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(CommandsTest, ArgumentsAreDecodedBeforeTheGuard)
{
    Caller remote{"main", std::string("https://tavi.example/")};
    for (auto [name, args] : std::vector<std::pair<std::string, ordered_json>>{
             {"set_auto_open", ordered_json::object()},
             {"set_auto_open", {{"enabled", "true"}}},
             {"select_server", {{"url", 3}}},
             {"remove_server", ordered_json::object()},
             {"save_server", {{"address", "x"}, {"label", 5}}},
             {"open_platform", {{"target", false}}}}) {
        auto answer = call(name, args, remote);
        ASSERT_FALSE(answer) << name;
        EXPECT_NE(answer.error(), MESSAGE_LOCAL_ONLY) << name;
        EXPECT_NE(answer.error().find("Argument"), std::string::npos) << name;
    }
}

TEST_F(CommandsTest, UnknownNamesAreLeftToTheShell)
{
    bool answered = false;
    EXPECT_FALSE(handler.handle(BridgeRequest{"Desktop_State"}, local(), [&](Answer) { answered = true; }));
    EXPECT_FALSE(answered);
}

TEST_F(CommandsTest, HandlesEveryCommandOfTheSharedTable)
{
    // From another window every command is refused, so none has an effect.
    Caller remote{"main", std::string("https://tavi.example/")};
    for (std::string_view name : launcher::COMMANDS) {
        std::optional<Answer> answer;
        EXPECT_TRUE(handler.handle(BridgeRequest{std::string(name)}, remote, [&](Answer a) { answer = std::move(a); }))
            << name;
        ASSERT_TRUE(answer.has_value()) << name;
        EXPECT_FALSE(*answer) << name;
    }
    EXPECT_TRUE(probes.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(CommandsTest, ModuleInfoListsPagesAsPairs)
{
    auto info = call("module_info");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["name"], "Ruvo");
    EXPECT_EQ((*info)["start"], "/ruvo/");
    ASSERT_EQ((*info)["pages"].size(), 13u);
    EXPECT_EQ((*info)["pages"][0], ordered_json::array({"home", "Accueil"}));
    EXPECT_EQ((*info)["pages"][12], ordered_json::array({"trash", "Corbeille"}));
    EXPECT_TRUE((*info)["open_server"].is_string() || (*info)["open_server"].is_null());
    auto keys = std::vector<std::string>{};
    for (auto& [key, value] : info->items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "start", "pages", "open_server"}));
}

TEST_F(CommandsTest, SaveServerStoresAWorkingServerFirstAndActive)
{
    save("https://b.example:8443/", "B");
    save("Tavi.Example/ruvo/", "  Mon   institution  ");
    auto state = call("desktop_state");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["active"], "https://tavi.example/");
    ASSERT_EQ((*state)["servers"].size(), 2u);
    EXPECT_EQ((*state)["servers"][0]["label"], "Mon   institution");
    EXPECT_EQ((*state)["servers"][0]["last_ok"], 1700000000u);
    EXPECT_EQ((*state)["servers"][0]["last_latency_ms"], 80u);
    EXPECT_EQ((*state)["servers"][1]["url"], "https://b.example:8443/");
    EXPECT_EQ(probes.back(), "https://tavi.example/ 10");
    EXPECT_EQ(settings::load_settings(directory.path(), std::nullopt).servers.size(), 2u);
}

TEST_F(CommandsTest, SavingAgainReplacesKeepsLastOpenedAndResetsTheLabel)
{
    save("tavi.example:8443", "Ancien");
    ASSERT_TRUE(store.modify([](settings::Settings& s) {
        s.servers[0].last_opened = 99;
        return ok();
    }));
    save("https://b.example/");
    save("HTTPS://TAVI.EXAMPLE:8443/x", " ");
    settings::Settings now = store.snapshot();
    ASSERT_EQ(now.servers.size(), 2u);
    EXPECT_EQ(now.servers[0], (settings::ServerProfile{"https://tavi.example:8443/", "tavi.example:8443", 1700000000, 80, 99}));
    EXPECT_EQ(now.active, "https://tavi.example:8443/");
}

TEST_F(CommandsTest, ThirteenthServerDropsTheOldest)
{
    for (int i = 1; i <= 13; ++i)
        save("s" + std::to_string(i) + ".example");
    settings::Settings now = store.snapshot();
    ASSERT_EQ(now.servers.size(), 12u);
    EXPECT_EQ(now.servers.front().url, "https://s13.example/");
    EXPECT_EQ(now.servers.back().url, "https://s2.example/");
}

TEST_F(CommandsTest, LabelsKeepSixtyCharacters)
{
    std::string label;
    for (int i = 0; i < 80; ++i)
        label += "é";
    save("tavi.example", label);
    std::string stored = store.snapshot().servers[0].label;
    EXPECT_EQ(stored.size(), 120u);  // 60 two-byte characters
}

TEST_F(CommandsTest, FailedProbeSavesNothingButAnswersTheRecord)
{
    probe = [](const url::Url& server, int) {
        return probe::Diagnostic{server.href(), true, true, false, 30, std::string(probe::MESSAGE_BACKEND_DOWN)};
    };
    auto answer = call("save_server", {{"address", "tavi.example"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["diagnostic"]["backend_ok"], false);
    EXPECT_EQ((*answer)["state"]["servers"].size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "desktop-settings.json"));
}

TEST_F(CommandsTest, InvalidAddresses)
{
    auto saved = call("save_server", {{"address", "   "}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Indiquez l’adresse Web de votre institution.");
    auto probed = call("probe_server", {{"address", "  "}});
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->dump(), R"({"url":"  ","address_ok":false,"web_ok":false,"backend_ok":false,"latency_ms":0,)"
                              R"("message":"Indiquez l’adresse Web de votre institution."})");
    EXPECT_TRUE(probes.empty());
}

TEST_F(CommandsTest, CheckActiveRecordsOnlyFullSuccess)
{
    auto none = call("check_active");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Aucun serveur n’est encore configuré.");
    EXPECT_TRUE(probes.empty());

    save("tavi.example");
    ASSERT_TRUE(store.modify([](settings::Settings& s) {
        s.servers[0].last_ok = 1;
        s.servers[0].last_latency_ms = 2;
        return ok();
    }));
    probe = [](const url::Url& server, int) {
        return probe::Diagnostic{server.href(), true, true, false, 30, std::string(probe::MESSAGE_BACKEND_DOWN)};
    };
    ASSERT_TRUE(call("check_active"));
    EXPECT_EQ(store.snapshot().servers[0].last_ok, 1u);
    EXPECT_EQ(probes.back(), "https://tavi.example/ 5");

    probe = healthy;
    ASSERT_TRUE(call("check_active"));
    EXPECT_EQ(store.snapshot().servers[0].last_ok, 1700000000u);
    EXPECT_EQ(store.snapshot().servers[0].last_latency_ms, 80u);
}

TEST_F(CommandsTest, TheProgramOpensAfterTheEarlyCheckOnlyBeforeThePageDecides)
{
    struct Row {
        const char* name;
        bool auto_open = true;
        bool platform_open = false;
        bool page_asked = false;
        bool backend_ok = true;
        const char* server = "https://tavi.example/";
        bool opens = true;
    };
    const Row rows[] = {
        {.name = "opens"},
        {.name = "switch off", .auto_open = false, .opens = false},
        {.name = "platform already open", .platform_open = true, .opens = false},
        {.name = "the page has asked for its state", .page_asked = true, .opens = false},
        {.name = "data service down", .backend_ok = false, .opens = false},
        {.name = "answer for another server", .server = "https://other.example/", .opens = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::TempDirectory fresh;
        settings::SettingsStore settings(fresh.path(), settings::default_settings());
        ASSERT_TRUE(settings.modify([&](settings::Settings& s) {
            s.servers.push_back({"https://tavi.example/", "Siège", 1, 2, 0});
            s.active = "https://tavi.example/";
            s.auto_open = row.auto_open;
            return ok();
        }));
        std::vector<std::string> targets;
        CommandHandler commands(CommandEnvironment{
            .settings = settings,
            .platform_open = [&] { return row.platform_open; },
            .open_platform = [&](const std::optional<std::string>& target) -> Status {
                targets.push_back(target.value_or("(absent)"));
                return ok();
            },
            .now = [] { return std::uint64_t{1700000000}; },
        });
        if (row.page_asked) {
            ASSERT_TRUE(commands.desktop_state());
        }
        probe::Diagnostic answer{row.server, true, true, row.backend_ok, 80, "Connexion vérifiée en 80 ms."};
        EXPECT_EQ(commands.open_after_early_check(*url::Url::parse(row.server), answer), row.opens);
        EXPECT_EQ(targets, row.opens ? std::vector<std::string>{"home"} : std::vector<std::string>{});
        EXPECT_EQ(settings.snapshot().servers[0].last_ok, row.opens ? 1700000000u : 1u);
        auto state = commands.desktop_state();
        ASSERT_TRUE(state);
        EXPECT_EQ((*state)["auto_opened"], row.opens);
        EXPECT_FALSE(commands.open_after_early_check(*url::Url::parse(row.server), answer)) << "once, before the page";
    }
}

TEST_F(CommandsTest, SelectAndRemoveServers)
{
    save("a.example");
    save("b.example");
    save("c.example");  // list: c, b, a; active c

    auto selected = call("select_server", {{"url", "A.EXAMPLE"}});
    ASSERT_TRUE(selected);
    EXPECT_EQ((*selected)["active"], "https://a.example/");

    auto unknown = call("select_server", {{"url", "z.example"}});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), MESSAGE_UNKNOWN_SERVER);
    auto invalid = call("select_server", {{"url", "http://a.example"}});
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), "Utilisez une adresse HTTPS sans identifiant, paramètre ni fragment.");
    EXPECT_EQ(store.snapshot().active, "https://a.example/");

    auto removed = call("remove_server", {{"url", "https://a.example/"}});
    ASSERT_TRUE(removed);
    EXPECT_EQ((*removed)["active"], "https://c.example/");
    auto nothing = call("remove_server", {{"url", "not an address ?"}});
    ASSERT_TRUE(nothing);
    EXPECT_EQ((*nothing)["servers"].size(), 2u);
    ASSERT_TRUE(call("remove_server", {{"url", "z.example"}}));

    ASSERT_TRUE(call("remove_server", {{"url", "c.example"}}));
    auto last = call("remove_server", {{"url", "b.example"}});
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["active"], "");
    EXPECT_TRUE((*last)["servers"].empty());
    // Only servers that were saved take their website data with them.
    EXPECT_THAT(forgotten, testing::ElementsAre("a.example kept: c.example b.example", "c.example kept: b.example",
                                                "b.example kept:"));
}

TEST_F(CommandsTest, AutoOpenAndPoisonedLock)
{
    auto off = call("set_auto_open", {{"enabled", false}});
    ASSERT_TRUE(off);
    EXPECT_EQ((*off)["auto_open"], false);

    (void)store.modify([](settings::Settings&) -> Status { throw std::runtime_error("part-way"); });
    for (auto [name, args] : std::vector<std::pair<std::string, ordered_json>>{
             {"set_auto_open", {{"enabled", true}}}, {"select_server", {{"url", "a.example"}}},
             {"remove_server", {{"url", "a.example"}}}}) {
        auto answer = call(name, args);
        ASSERT_FALSE(answer) << name;
        EXPECT_EQ(answer.error(), "Réglages indisponibles.") << name;
    }
    auto state = call("desktop_state");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["auto_open"], true);
}

TEST_F(CommandsTest, OpenPlatformAndSignup)
{
    ASSERT_TRUE(call("open_platform"));
    ASSERT_TRUE(call("open_platform", {{"target", nullptr}}));
    ASSERT_TRUE(call("open_platform", {{"target", "files"}}));
    auto signup = call("open_signup");
    if (module::has_open_server()) {
        ASSERT_TRUE(signup);
        EXPECT_EQ(opened, (std::vector<std::string>{"(absent)", "(absent)", "files", "/inscription/?outil=meet"}));
    } else {
        ASSERT_FALSE(signup);
        EXPECT_EQ(signup.error(), MESSAGE_NO_SIGNUP);
    }
}

}  // namespace
}  // namespace ruvo::commands
