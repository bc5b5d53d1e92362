/*
 * Tests that a OnceCell keeps the first value it gets. Later initialisers and set calls do not
 * replace it. An initialiser that returns nullopt leaves the cell empty for the next caller.
 * Concurrent callers run a single initialiser and all see its result. The two threaded tests rely
 * on sleeps to make the callers overlap in time.
 */
#include "common/once_cell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace telvo {
namespace {

TEST(OnceCell, InitialisesOnceAndKeepsTheValue) {
    OnceCell<std::string> cell;
    EXPECT_EQ(cell.get(), nullptr);
    // The first initialiser stores "first"; the second lambda is never consulted, so the cell
    // still yields "first".
    EXPECT_EQ(cell.get_or_init([] { return std::string("first"); }), "first");
    EXPECT_EQ(cell.get_or_init([] { return std::string("second"); }), "first");
    EXPECT_FALSE(cell.set("third"));
    EXPECT_EQ(*cell.get(), "first");
}

TEST(OnceCell, FailedInitialiserLeavesTheCellUnset) {
    OnceCell<int> cell;
    // A nullopt from the initialiser gives nullptr and stores nothing, so a later attempt can
    // still fill the cell with 4.
    EXPECT_EQ(cell.get_or_try_init([]() -> std::optional<int> { return std::nullopt; }), nullptr);
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_EQ(*cell.get_or_try_init([]() -> std::optional<int> { return 4; }), 4);
}

TEST(OnceCell, SetStoresOnlyTheFirstValue) {
    OnceCell<int> cell;
    EXPECT_TRUE(cell.set(1));
    EXPECT_FALSE(cell.set(2));
    EXPECT_EQ(*cell.get(), 1);
}

// Eight threads race on one cell. The 20 ms sleep keeps the first initialiser running while the
// others arrive, so `runs` must stay at 1 and every slot of `results` must read 42.
TEST(OnceCell, ConcurrentCallersShareOneInitialiser) {
    OnceCell<int> cell;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    std::vector<int> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            results[i] = cell.get_or_init([&] {
                ++runs;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return 42;
            });
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1);
    for (int r : results) EXPECT_EQ(r, 42);
}

// The failing thread raises the flag before it sleeps, so the main thread's call most likely
// arrives while that initialiser runs. Once it returns nullopt, the waiting caller must run its
// own initialiser and get 9, not nullptr.
TEST(OnceCell, WaiterRunsTheInitialiserAfterAFailure) {
    OnceCell<int> cell;
    std::atomic<bool> first_started{false};
    std::thread failing([&] {
        cell.get_or_try_init([&]() -> std::optional<int> {
            first_started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return std::nullopt;
        });
    });
    while (!first_started) std::this_thread::yield();
    const int* v = cell.get_or_try_init([]() -> std::optional<int> { return 9; });
    failing.join();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 9);
}

}  // namespace
}  // namespace telvo
