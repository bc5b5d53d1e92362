/*
 * Checks that a Responder delivers one answer whatever its copies or threads do, that spawn never
 * makes a task wait for blocked ones, and that a throwing task is contained.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/webview/command.h"

namespace telvo::webview {
namespace {

// Records every sink call under a mutex, since answers arrive from worker threads; the sink keeps
// a pointer to this object.
struct Recorded {
    std::mutex mutex;
    std::vector<std::pair<bool, std::string>> answers;
    Responder::Sink sink() {
        return [this](bool ok, std::string v) {
            std::lock_guard lock(mutex);
            answers.emplace_back(ok, std::move(v));
        };
    }
};

TEST(Responder, FirstAnswerWinsAcrossCopies) {
    Recorded rec;
    Responder r(rec.sink());
    Responder copy = r;
    EXPECT_FALSE(r.answered());
    copy.resolve("true");
    r.reject("late");
    r.resolve("false");
    EXPECT_TRUE(r.answered());
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], std::make_pair(true, std::string("true")));
}

TEST(Responder, RacingThreadsAnswerOnce) {
    Recorded rec;
    Responder r(rec.sink());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread captures its own copy of r; odd i resolve, even i reject, yet only one
        // answer is recorded.
        threads.emplace_back([r, i] {
            if (i % 2)
                r.resolve(std::to_string(i));
            else
                r.reject("no");
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(rec.answers.size(), 1u);
}

TEST(Spawn, TasksDoNotWaitForBlockedOnes) {
    // Many tasks block until the last one runs: a small fixed pool would never get there.
    constexpr int kBlocked = 32;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> finished{0};
    std::promise<void> all_done;
    for (int i = 0; i < kBlocked; ++i) {
        // Each task blocks on its own copy of the shared future until the task spawned after all
        // 32 releases them, so this hangs if spawn ran tasks on fewer than 33 threads.
        spawn([&, released] {
            released.wait();
            // fetch_add returns the previous count, so plus one is the new count and only the 32nd
            // finisher fulfils all_done.
            if (finished.fetch_add(1) + 1 == kBlocked) all_done.set_value();
        });
    }
    spawn([&] { release.set_value(); });
    all_done.get_future().wait();
    EXPECT_EQ(finished.load(), kBlocked);
}

TEST(Spawn, EscapedExceptionIsContained) {
    std::promise<void> after;
    // The throw must not end the process; the next task still runs and lets the test finish.
    spawn([] { throw std::runtime_error("boom"); });
    spawn([&] { after.set_value(); });
    after.get_future().wait();
}

}  // namespace
}  // namespace telvo::webview
