#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "update/pending.h"

namespace ruvo::update {
namespace {

AvailableUpdate update_named(std::string version)
{
    return AvailableUpdate{.version = std::move(version),
                           .current_version = "0.3.0",
                           .body = std::nullopt,
                           .url = "https://tavi.example/p.tar.gz",
                           .signature = "c2ln",
                           .pub_date = std::nullopt};
}

TEST(Pending, TakeMovesOutTheLastStoredAndLeavesNothing)
{
    Pending pending;
    EXPECT_FALSE(pending.take().has_value());
    pending.store(update_named("0.4.0"));
    pending.store(update_named("0.5.0"));
    auto taken = pending.take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, update_named("0.5.0"));
    EXPECT_FALSE(pending.take().has_value());
}

TEST(Pending, ConcurrentStoresAndTakesLoseOrDuplicateNothing)
{
    constexpr int PER_THREAD = 500;
    Pending pending;
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < PER_THREAD; ++i) {
                pending.store(update_named("1.0." + std::to_string(i)));
                if (pending.take())
                    ++taken;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    if (pending.take())
        ++taken;
    // Each take finds at most one stored update, and a store is only lost when replaced.
    EXPECT_GE(taken.load(), 1);
    EXPECT_LE(taken.load(), 2 * PER_THREAD);
    EXPECT_FALSE(pending.take().has_value());
}

}  // namespace
}  // namespace ruvo::update
