#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform_window/platform_windows.h"
#include "settings/settings_file.h"
#include "support/case_name.h"
#include "support/fake_window_shell.h"
#include "support/temp_directory.h"

namespace ruvo::platform_window {
namespace {

using testing::ElementsAre;
using testing_support::FakeWindowShell;

const char* const SERVER_A = "https://a.example/";
const char* const SERVER_B = "https://b.example:8443/";

settings::Settings two_servers()
{
    settings::Settings settings;
    settings.active = SERVER_A;
    settings.servers = {{SERVER_A, "A", 0, 0, 0}, {SERVER_B, "B", 0, 0, 0}};
    settings.window = {1000.0, 700.0, false, 1.25};
    return settings;
}

class PlatformWindowsTest : public testing::Test {
protected:
    PlatformWindowsTest()
        : store(directory.path(), two_servers())
        , windows(shell, store, [this](bool drawer) { shown_settings.push_back(drawer); }, [] { return 1700000000u; })
    {
        shell.windows["settings"] = {};
    }

    void select(const char* server)
    {
        ASSERT_TRUE(store.modify([&](settings::Settings& s) {
            s.active = server;
            return ok();
        }));
    }

    testing_support::TempDirectory directory;
    settings::SettingsStore store;
    FakeWindowShell shell;
    std::vector<bool> shown_settings;
    PlatformWindows windows;
};

TEST_F(PlatformWindowsTest, FirstOpeningCreatesTheWindowWithTheAppMarker)
{
    ASSERT_TRUE(windows.open_platform(std::nullopt));
    const auto& main = shell.windows.at("main");
    EXPECT_EQ(main.url, "https://a.example/ruvo/?tavi_app=team");
    EXPECT_EQ(main.spec.title, "Ruvo");
    EXPECT_EQ(main.spec.size, (shell::LogicalSize{1000, 700}));
    EXPECT_EQ(main.spec.minimum_size, (shell::LogicalSize{860, 640}));
    EXPECT_EQ(main.zoom, 1.25);
    ASSERT_TRUE(main.spec.platform_origin);
    EXPECT_EQ(main.spec.platform_origin->serialize(), "https://a.example");
    EXPECT_FALSE(shell.windows.at("settings").visible);

    settings::Settings saved = settings::load_settings(directory.path(), std::nullopt);
    EXPECT_EQ(saved.servers[0].last_opened, 1700000000u);
    EXPECT_EQ(saved.servers[1].last_opened, 0u);
}

TEST_F(PlatformWindowsTest, MarkerFollowsAnExistingQuery)
{
    ASSERT_TRUE(windows.open_platform("chats"));
    EXPECT_EQ(shell.windows.at("main").url, "https://a.example/ruvo/?tab=chats&tavi_app=team");
}

TEST_F(PlatformWindowsTest, OpenWindowIsSteeredAndRaisedWithoutTheMarker)
{
    ASSERT_TRUE(windows.open_platform("files"));
    shell.windows.at("settings").visible = true;
    shell.take_calls();
    ASSERT_TRUE(windows.open_platform_window("/ruvo/?tab=chats"));
    EXPECT_THAT(shell.take_calls(), ElementsAre("navigate main https://a.example/ruvo/?tab=chats", "unminimize main",
                                                "show main", "focus main"));
    EXPECT_TRUE(shell.windows.at("settings").visible);
}

TEST_F(PlatformWindowsTest, AnotherServerIsRefusedWhileThePlatformIsOpen)
{
    ASSERT_TRUE(windows.open_platform(std::nullopt));
    select(SERVER_B);
    auto refused = windows.open_platform("home");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), MESSAGE_OTHER_SERVER_OPEN);
    EXPECT_EQ(shell.windows.at("main").url, "https://a.example/ruvo/?tavi_app=team");
}

TEST_F(PlatformWindowsTest, WindowThatNeverShowedAPageIsTheActiveServers)
{
    ASSERT_TRUE(windows.open_platform(std::nullopt));
    select(SERVER_B);
    for (const char* nothing_shown : {"", "about:blank"}) {
        shell.windows.at("main").url = nothing_shown;
        shell.take_calls();
        ASSERT_TRUE(windows.open_platform_window("/cloud/")) << nothing_shown;
        EXPECT_THAT(shell.take_calls(), ElementsAre("navigate main https://b.example:8443/cloud/",
                                                    "unminimize main", "show main", "focus main"));
    }
}

struct RefusalCase {
    const char* name;
    std::string route;
    std::string message;
};

class Refusals : public PlatformWindowsTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, OpenNothing)
{
    auto result = windows.open_platform_window(GetParam().route);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), GetParam().message);
    EXPECT_FALSE(shell.has_window("main"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusals,
                         testing::Values(RefusalCase{"empty", "", std::string(MESSAGE_INVALID_PAGE)},
                                         RefusalCase{"relative", "ruvo/", std::string(MESSAGE_INVALID_PAGE)},
                                         RefusalCase{"protocol_relative", "//evil.example/ruvo/",
                                                     std::string(MESSAGE_INVALID_PAGE)}),
                         testing_support::CaseName());

TEST_F(PlatformWindowsTest, RootRouteIsAccepted)
{
    ASSERT_TRUE(windows.open_platform_window("/"));
    EXPECT_EQ(shell.windows.at("main").url, "https://a.example/?tavi_app=team");
}

TEST_F(PlatformWindowsTest, UnknownTargetAndMissingServer)
{
    auto unknown = windows.open_platform("Home");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), MESSAGE_UNKNOWN_TARGET);

    ASSERT_TRUE(store.modify([](settings::Settings& s) {
        s = settings::Settings{};
        return ok();
    }));
    auto none = windows.open_platform(std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Aucun serveur n’est encore configuré.");
    EXPECT_FALSE(shell.has_window("main"));
}

TEST_F(PlatformWindowsTest, ClosingStoresLogicalSizeAndShowsTheLauncher)
{
    ASSERT_TRUE(windows.open_platform(std::nullopt));
    auto& main = shell.windows.at("main");
    main.scale = 2.0;
    main.physical_size = {2000, 1400};
    windows.on_platform_close_requested();
    settings::Settings saved = settings::load_settings(directory.path(), std::nullopt);
    EXPECT_EQ(saved.window.width, 1000.0);
    EXPECT_EQ(saved.window.height, 700.0);
    EXPECT_FALSE(saved.window.maximized);
    EXPECT_THAT(shown_settings, ElementsAre(false));
}

TEST_F(PlatformWindowsTest, ClosingMaximizedKeepsTheStoredSize)
{
    ASSERT_TRUE(windows.open_platform(std::nullopt));
    auto& main = shell.windows.at("main");
    main.maximized = true;
    main.physical_size = {3000, 2000};
    windows.on_platform_close_requested();
    settings::Settings saved = settings::load_settings(directory.path(), std::nullopt);
    EXPECT_TRUE(saved.window.maximized);
    EXPECT_EQ(saved.window.width, 1000.0);
    EXPECT_EQ(saved.window.height, 700.0);
}

TEST_F(PlatformWindowsTest, PopupsKeepTheirOriginAndUrl)
{
    auto address = url::Url::parse("https://a.example/ruvo/code/?x=1");
    windows.open_popup_window(*address, address->origin(), 3);
    const auto& popup = shell.windows.at("popup-3");
    EXPECT_EQ(popup.url, "https://a.example/ruvo/code/?x=1");
    EXPECT_EQ(popup.spec.size, (shell::LogicalSize{1200, 800}));
    EXPECT_EQ(popup.spec.minimum_size, (shell::LogicalSize{640, 480}));
    EXPECT_EQ(popup.zoom, 1.25);
    EXPECT_EQ(popup.spec.platform_origin->serialize(), "https://a.example");
}

}  // namespace
}  // namespace ruvo::platform_window
