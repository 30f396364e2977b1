#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "settings/settings_file.h"
#include "settings/settings_store.h"
#include "support/temp_directory.h"

namespace ruvo::settings {
namespace {

using testing_support::TempDirectory;

Status set_auto_open(Settings& settings, bool value)
{
    settings.auto_open = value;
    return ok();
}

TEST(SettingsStore, ChangeIsSavedAtOnce)
{
    TempDirectory directory;
    SettingsStore store(directory.path(), default_settings());
    ASSERT_TRUE(store.modify([](Settings& s) { return set_auto_open(s, false); }));
    EXPECT_FALSE(store.snapshot().auto_open);
    EXPECT_FALSE(load_settings(directory.path(), std::nullopt).auto_open);
}

TEST(SettingsStore, RefusedChangeIsNotSaved)
{
    TempDirectory directory;
    SettingsStore store(directory.path(), default_settings());
    auto result = store.modify([](Settings&) -> Status { return Failure{"Serveur introuvable."}; });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Serveur introuvable.");
    EXPECT_FALSE(std::filesystem::exists(directory.path() / SETTINGS_FILE_NAME));
}

TEST(SettingsStore, FailedSaveIsReportedButTheChangeStays)
{
    TempDirectory directory;
    directory.write("plain-file", "x");
    SettingsStore store(directory.path() / "plain-file" / "config", default_settings());
    auto result = store.modify([](Settings& s) { return set_auto_open(s, false); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MESSAGE_DIRECTORY_UNAVAILABLE);
    EXPECT_FALSE(store.snapshot().auto_open);
}

TEST(SettingsStore, WriterFailingPartWayPoisonsTheLock)
{
    TempDirectory directory;
    Settings initial;
    initial.active = "https://tavi.example/";
    initial.servers = {ServerProfile{"https://tavi.example/", "Tavi", 0, 0, 0}};
    SettingsStore store(directory.path(), initial);

    auto failed = store.modify([](Settings& s) -> Status {
        s.servers.clear();
        throw std::runtime_error("interrupted");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), MESSAGE_SETTINGS_UNAVAILABLE);
    EXPECT_TRUE(store.is_poisoned());
    EXPECT_EQ(store.snapshot(), default_settings());

    auto refused = store.modify([](Settings& s) { return set_auto_open(s, false); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), MESSAGE_SETTINGS_UNAVAILABLE);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / SETTINGS_FILE_NAME));
}

TEST(SettingsStore, ConcurrentWritersLeaveOneConsistentFile)
{
    TempDirectory directory;
    SettingsStore store(directory.path(), default_settings());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                (void)store.modify([&](Settings& s) {
                    s.servers.push_back(ServerProfile{"https://s" + std::to_string(t * 100 + i) + ".example/", "", 0, 0, 0});
                    s.active = s.servers.back().url;
                    return ok();
                });
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    Settings on_disk = load_settings(directory.path(), std::nullopt);
    EXPECT_EQ(on_disk.servers.size(), 100u);
    EXPECT_EQ(on_disk, store.snapshot());
}

}  // namespace
}  // namespace ruvo::settings
