#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "launcher/launcher_names.h"
#include "page/page_scripts.h"
#include "support/case_name.h"
#include "support/fake_window_shell.h"

namespace ruvo::app {
namespace {

using testing::ElementsAre;
using testing_support::FakeWindowShell;

const std::string REFRESH =
    "script settings " + page::launcher_entry_script(launcher::entry_point::REFRESH_DESKTOP_STATE);
const std::string DRAWER = "script settings " + page::launcher_entry_script(launcher::entry_point::SHOW_SERVER_SETTINGS);

class LifecycleTest : public testing::Test {
protected:
    LifecycleTest()
    {
        shell.windows["settings"] = {};
    }

    Lifecycle make(LifecycleHooks hooks = {}) { return Lifecycle(shell, std::move(hooks)); }

    void open_platform() { shell.windows["main"] = {}; }

    FakeWindowShell shell;
};

TEST_F(LifecycleTest, ShowSettingsWindowRaisesAndRefreshesOrOpensDrawer)
{
    Lifecycle lifecycle = make();
    lifecycle.show_settings_window(false);
    EXPECT_THAT(shell.take_calls(), ElementsAre("unminimize settings", "show settings", "focus settings", REFRESH));
    lifecycle.show_settings_window(true);
    EXPECT_THAT(shell.take_calls(), ElementsAre("unminimize settings", "show settings", "focus settings", DRAWER));
}

TEST_F(LifecycleTest, ShowSettingsWindowGoesOnPastFailuresAndIgnoresAMissingWindow)
{
    Lifecycle lifecycle = make();
    shell.failing = {"unminimize", "show", "focus"};
    lifecycle.show_settings_window(false);
    EXPECT_THAT(shell.take_calls(), ElementsAre("unminimize settings", "show settings", "focus settings", REFRESH));

    shell.windows.clear();
    lifecycle.show_settings_window(true);
    EXPECT_TRUE(shell.take_calls().empty());
}

TEST_F(LifecycleTest, SecondLaunchWithoutLinkBringsTheRightWindowForward)
{
    Lifecycle lifecycle = make();
    lifecycle.on_second_instance({"/usr/bin/ruvo", "--verbose", "https://tavi.example/"});
    EXPECT_THAT(shell.take_calls(), ElementsAre("unminimize settings", "show settings", "focus settings", REFRESH));

    open_platform();
    shell.windows["main"].minimized = true;
    lifecycle.on_second_instance({"/usr/bin/ruvo"});
    EXPECT_THAT(shell.take_calls(), ElementsAre("unminimize main", "show main", "focus main"));
    EXPECT_FALSE(shell.windows["main"].minimized);
}

TEST(DeepLinkArguments, KeepsOnlyLowerCaseSchemePrefixesInOrder)
{
    EXPECT_EQ(deep_link_arguments({"/usr/bin/ruvo", "tavi-team://open?path=/a", "TAVI-RUVO://open?path=/b",
                                   "tavi-ruvo:open", "https://x/", "tavi-ruvo://open?path=/c", "tavi-ruvo:/"}),
              (std::vector<std::string>{"tavi-team://open?path=/a", "tavi-ruvo://open?path=/c"}));
}

TEST_F(LifecycleTest, DeepLinksOpenTheirRoutesOneAfterAnother)
{
    std::vector<std::string> opened;
    Lifecycle lifecycle = make({
        .route_from_link = [](std::string_view link) -> std::optional<std::string> {
            if (link.ends_with("none"))
                return std::nullopt;
            return std::string(link.substr(link.find("path=") + 5));
        },
        .open_platform_window = [&](std::string_view route) -> Status {
            opened.emplace_back(route);
            if (route == "/fails")
                return Failure{"La plateforme d’un autre serveur est ouverte."};
            return ok();
        },
    });
    lifecycle.on_second_instance({"ruvo", "tavi-ruvo://open?path=/ruvo/", "tavi-team://open?path=/fails",
                                  "tavi-ruvo://open?none", "tavi-ruvo://open?path=/cloud/"});
    EXPECT_THAT(opened, ElementsAre("/ruvo/", "/fails", "/cloud/"));
    // The failing link and the link without a route each bring the settings window forward.
    auto calls = shell.take_calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), REFRESH), 2);
}

TEST_F(LifecycleTest, DeepLinkWithoutRouteRuleShowsSettings)
{
    Lifecycle lifecycle = make();
    lifecycle.open_deep_links({"tavi-ruvo://open?path=/ruvo/"});
    EXPECT_THAT(shell.take_calls(), ElementsAre("unminimize settings", "show settings", "focus settings", REFRESH));
}

struct NavigationCase {
    const char* name;
    std::string target;
    NavigationVerdict verdict;
    bool installs;
};

class SettingsNavigation : public LifecycleTest, public testing::WithParamInterface<NavigationCase> {};

TEST_P(SettingsNavigation, AllowsOnlyLocalPagesAndInterceptsInstall)
{
    int installs = 0;
    Lifecycle lifecycle = make({.install_pending_update = [&] { ++installs; }});
    EXPECT_EQ(lifecycle.on_settings_navigation(GetParam().target), GetParam().verdict);
    EXPECT_EQ(installs, GetParam().installs ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsNavigation,
    testing::Values(NavigationCase{"launcher", "ruvo://app/index.html", NavigationVerdict::Allow, false},
                    NavigationCase{"local_with_fragment", "ruvo://app/index.html#servers", NavigationVerdict::Allow, false},
                    NavigationCase{"remote", "https://tavi.example/ruvo/", NavigationVerdict::Refuse, false},
                    NavigationCase{"local_host_name_elsewhere", "https://app/index.html", NavigationVerdict::Refuse, false},
                    NavigationCase{"install_remote", "https://tavi.example/__tavi_update__/install",
                                   NavigationVerdict::Refuse, true},
                    NavigationCase{"install_local", "ruvo://app/__tavi_update__/install?x=1", NavigationVerdict::Refuse,
                                   true},
                    NavigationCase{"install_longer_path", "https://tavi.example/__tavi_update__/install/",
                                   NavigationVerdict::Refuse, false},
                    NavigationCase{"unparsable", "not a url", NavigationVerdict::Refuse, false},
                    NavigationCase{"data", "data:text/html,<p>x</p>", NavigationVerdict::Refuse, false}),
    testing_support::CaseName());

TEST_F(LifecycleTest, ClosingSettingsHidesItOnlyWhilePlatformIsOpen)
{
    Lifecycle lifecycle = make();
    EXPECT_EQ(lifecycle.on_settings_close_requested(), CloseVerdict::Proceed);
    EXPECT_TRUE(shell.take_calls().empty());

    open_platform();
    EXPECT_EQ(lifecycle.on_settings_close_requested(), CloseVerdict::HideInstead);
    EXPECT_THAT(shell.take_calls(), ElementsAre("hide settings"));
    EXPECT_FALSE(shell.windows["settings"].visible);
}

}  // namespace
}  // namespace ruvo::app
