#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "commands/early_probe.h"

namespace ruvo::commands {
namespace {

url::Url server(const char* text)
{
    return *url::Url::parse(text);
}

probe::Diagnostic healthy(const url::Url& address, int)
{
    return probe::Diagnostic{address.href(), true, true, true, 42, "Connexion vérifiée en 42 ms."};
}

TEST(EarlyProbe, TheFirstCheckOfTheSameServerTakesTheEarlyAnswerOnce)
{
    EarlyProbe early;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> probes = 0;
    early.start(server("https://a.example/"), 5, [&](const url::Url& address, int timeout) {
        ++probes;
        released.wait();  // still under way when the check asks
        return healthy(address, timeout);
    });
    auto waiting = std::async(std::launch::async, [&] { return early.take(server("https://a.example/"), 5); });
    release.set_value();
    auto answer = waiting.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->latency_ms, 42u);
    EXPECT_EQ(probes.load(), 1);
    EXPECT_FALSE(early.take(server("https://a.example/"), 5)) << "an answer serves one check only";
}

TEST(EarlyProbe, AReadyAnswerIsShownWithoutBeingTakenAndTheCallerIsTold)
{
    EarlyProbe early;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> told;
    early.start(server("https://a.example/"), 5, [&](const url::Url& address, int timeout) {
        released.wait();
        return healthy(address, timeout);
    });
    // Asked before the answer: told from the probe's thread once it is in.
    early.when_answered([&] { told.set_value(); });
    EXPECT_FALSE(early.ready(server("https://a.example/"), 5)) << "still under way";
    release.set_value();
    told.get_future().wait();
    EXPECT_FALSE(early.ready(server("https://b.example/"), 5));
    ASSERT_TRUE(early.ready(server("https://a.example/"), 5));
    // Asked after the answer (the program started the probe before the
    // windows were set up): told at once.
    bool told_at_once = false;
    early.when_answered([&] { told_at_once = true; });
    EXPECT_TRUE(told_at_once);
    EXPECT_TRUE(early.take(server("https://a.example/"), 5)) << "still there for the launcher";
    EXPECT_FALSE(early.ready(server("https://a.example/"), 5)) << "taken";
}

TEST(EarlyProbe, AnotherServerOrTimeOutProbesAgain)
{
    EarlyProbe early;
    EXPECT_FALSE(early.take(server("https://a.example/"), 5)) << "nothing started";
    early.start(server("https://a.example/"), 5, healthy);
    EXPECT_TRUE(early.started_for(server("https://a.example/"), 5));
    EXPECT_FALSE(early.started_for(server("https://b.example/"), 5));
    EXPECT_FALSE(early.take(server("https://b.example/"), 5));
    early.start(server("https://a.example/"), 5, healthy);
    EXPECT_FALSE(early.take(server("https://a.example/"), 10));
}

TEST(EarlyProbe, OnlyTheActiveServerOfAnAutomaticOpeningIsCheckedAtStart)
{
    struct Case {
        bool auto_open;
        std::string active;
        std::optional<std::string> checked;
    };
    const Case cases[] = {
        {true, "https://a.example/", "https://a.example/"},
        {false, "https://a.example/", std::nullopt},
        {true, "", std::nullopt},
    };
    for (const Case& c : cases) {
        settings::Settings settings;
        settings.auto_open = c.auto_open;
        settings.active = c.active;
        auto checked = early_check_server(settings);
        EXPECT_EQ(checked ? std::optional(checked->href()) : std::nullopt, c.checked) << c.active;
    }
}

}  // namespace
}  // namespace ruvo::commands
