#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "menu/zoom.h"
#include "page/page_scripts.h"
#include "settings/settings_file.h"
#include "support/case_name.h"
#include "support/fake_window_shell.h"
#include "support/temp_directory.h"

namespace ruvo::menu {
namespace {

using testing_support::FakeWindowShell;

struct NextZoomCase {
    const char* name;
    double current;
    ZoomMode mode;
    double step;
    double expected;
};

class NextZoom : public testing::TestWithParam<NextZoomCase> {};

TEST_P(NextZoom, IsATenthWithinBounds)
{
    const NextZoomCase& row = GetParam();
    EXPECT_EQ(next_zoom(row.current, row.mode, row.step), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, NextZoom,
    testing::Values(NextZoomCase{"HalfTenthRoundsUp", 0.55, ZoomMode::Relative, 0.1, 0.7},
                    NextZoomCase{"In", 1.0, ZoomMode::Relative, 0.1, 1.1},
                    NextZoomCase{"Out", 1.0, ZoomMode::Relative, -0.1, 0.9},
                    NextZoomCase{"BackToOne", 0.9, ZoomMode::Relative, 0.1, 1.0},
                    NextZoomCase{"OffGridRoundsDown", 1.04, ZoomMode::Relative, 0.1, 1.1},
                    NextZoomCase{"OffGridOutRoundsAwayFromZero", 0.96, ZoomMode::Relative, -0.1, 0.9},
                    NextZoomCase{"AtMaximum", 2.0, ZoomMode::Relative, 0.1, 2.0},
                    NextZoomCase{"PastMaximum", 1.95, ZoomMode::Relative, 0.1, 2.0},
                    NextZoomCase{"AtMinimum", 0.5, ZoomMode::Relative, -0.1, 0.5},
                    NextZoomCase{"ToMinimum", 0.6, ZoomMode::Relative, -0.1, 0.5},
                    NextZoomCase{"Reset", 1.7, ZoomMode::Reset, 0.0, 1.0},
                    NextZoomCase{"ResetIgnoresTheStep", 0.5, ZoomMode::Reset, 0.1, 1.0}),
    testing_support::CaseName{});

TEST(ZoomNotice, PercentWithoutFraction)
{
    EXPECT_EQ(zoom_notice_text(0.7), "Zoom : 70 %");
    EXPECT_EQ(zoom_notice_text(1.1), "Zoom : 110 %");
    EXPECT_EQ(zoom_notice_text(2.0), "Zoom : 200 %");
    EXPECT_EQ(zoom_notice_text(0.125), "Zoom : 13 %");
}

settings::Settings with_zoom(double zoom)
{
    settings::Settings settings;
    settings.window.zoom = zoom;
    return settings;
}

struct ChangeCase {
    const char* name;
    double stored;
    std::vector<std::string> windows;
    int presses;
    ZoomMode mode;
    double step;
    double expected;
    std::optional<std::string> notice;
};

class ChangeZoom : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeZoom, StoresAppliesAndTells)
{
    const ChangeCase& row = GetParam();
    testing_support::TempDirectory directory;
    settings::SettingsStore store(directory.path(), with_zoom(row.stored));
    FakeWindowShell shell;
    for (const std::string& label : row.windows)
        shell.windows[label] = {};

    for (int i = 0; i < row.presses; ++i)
        change_zoom(store, shell, row.mode, row.step);

    EXPECT_EQ(store.snapshot().window.zoom, row.expected);
    EXPECT_EQ(settings::load_settings(directory.path(), std::nullopt).window.zoom, row.expected);
    for (const auto& [label, window] : shell.windows) {
        const bool zoomed = label == "main" || label.starts_with("popup-");
        EXPECT_EQ(window.zoom, zoomed ? row.expected : 1.0) << label;
    }
    std::vector<std::string> scripts;
    for (const std::string& recorded : shell.calls) {
        if (recorded.starts_with("script "))
            scripts.push_back(recorded);
    }
    if (row.notice) {
        ASSERT_EQ(scripts.size(), static_cast<std::size_t>(row.presses));
        EXPECT_EQ(scripts.back(), "script main " + page::page_notice_script(page::NoticeKind::Info, *row.notice));
    } else {
        EXPECT_TRUE(scripts.empty());
    }
}

const std::vector<std::string> MAIN_AND_OTHERS = {"main", "settings", "popup-1", "popup", "mainframe"};
const std::vector<std::string> POPUPS_ONLY = {"settings", "popup-1", "popup-2"};

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeZoom,
    testing::Values(
        ChangeCase{"InFromPointFiftyFive", 0.55, MAIN_AND_OTHERS, 1, ZoomMode::Relative, 0.1, 0.7, "Zoom : 70 %"},
        ChangeCase{"InFiveTimes", 1.0, MAIN_AND_OTHERS, 5, ZoomMode::Relative, 0.1, 1.5, "Zoom : 150 %"},
        ChangeCase{"OutThreeTimes", 1.0, MAIN_AND_OTHERS, 3, ZoomMode::Relative, -0.1, 0.7, "Zoom : 70 %"},
        ChangeCase{"InAtMaximum", 2.0, MAIN_AND_OTHERS, 1, ZoomMode::Relative, 0.1, 2.0, "Zoom : 200 %"},
        ChangeCase{"OutAtMinimum", 0.5, MAIN_AND_OTHERS, 1, ZoomMode::Relative, -0.1, 0.5, "Zoom : 50 %"},
        ChangeCase{"Reset", 1.3, MAIN_AND_OTHERS, 1, ZoomMode::Reset, 0.0, 1.0, "Zoom : 100 %"},
        ChangeCase{"PopupsOnly", 1.0, POPUPS_ONLY, 1, ZoomMode::Relative, 0.1, 1.1, std::nullopt},
        ChangeCase{"NoWindow", 1.0, {}, 2, ZoomMode::Relative, 0.1, 1.2, std::nullopt}),
    testing_support::CaseName{});

TEST(ChangeZoomFailure, WindowErrorsStopNothing)
{
    testing_support::TempDirectory directory;
    settings::SettingsStore store(directory.path(), with_zoom(1.0));
    FakeWindowShell shell;
    shell.windows["main"] = {};
    shell.windows["popup-1"] = {};
    shell.failing.insert("zoom");

    change_zoom(store, shell, ZoomMode::Relative, 0.1);

    EXPECT_THAT(shell.take_calls(),
                testing::ElementsAre("zoom main " + std::to_string(1.1), "zoom popup-1 " + std::to_string(1.1),
                                     "script main " + page::page_notice_script(page::NoticeKind::Info,
                                                                               "Zoom : 110 %")));
    EXPECT_EQ(store.snapshot().window.zoom, 1.1);
}

TEST(ChangeZoomFailure, UnsavedFactorStaysInMemoryOnly)
{
    testing_support::TempDirectory directory;
    directory.write("not-a-directory", "");
    settings::SettingsStore store(directory.path() / "not-a-directory", with_zoom(1.0));
    FakeWindowShell shell;
    shell.windows["main"] = {};

    change_zoom(store, shell, ZoomMode::Relative, 0.1);

    EXPECT_EQ(store.snapshot().window.zoom, 1.1);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(shell.windows.at("main").zoom, 1.0);
}

TEST(ChangeZoomFailure, PoisonedSettingsChangeNothing)
{
    testing_support::TempDirectory directory;
    settings::SettingsStore store(directory.path(), with_zoom(1.3));
    ASSERT_FALSE(store.modify([](settings::Settings&) -> Status { throw std::runtime_error("half-changed"); }));
    FakeWindowShell shell;
    shell.windows["main"] = {};

    change_zoom(store, shell, ZoomMode::Reset, 0.0);

    EXPECT_TRUE(shell.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(directory.path() / settings::SETTINGS_FILE_NAME));
}

}  // namespace
}  // namespace ruvo::menu
