/*
 * Tests that the event queue wakes once per change from empty to non-empty, keeps order, refuses
 * events once closed and loses nothing under concurrent producers, and that dispatch_script builds
 * one escaped call.
 */
#include "platform/webview/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace telvo::webview {
namespace {

TEST(EventQueue, WakesOncePerBatchAndKeepsOrder) {
    int wakes = 0;
    EventQueue q([&] { ++wakes; });
    EXPECT_TRUE(q.push("a", "1"));
    EXPECT_TRUE(q.push("b", "2"));
    EXPECT_TRUE(q.push("a", "3"));
    // Only the first push found the queue empty, so three pushes wake once; the push after
    // take_all has emptied it wakes again.
    EXPECT_EQ(wakes, 1);
    std::vector<QueuedEvent> batch = q.take_all();
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0].name + batch[0].payload_json, "a1");
    EXPECT_EQ(batch[1].name + batch[1].payload_json, "b2");
    EXPECT_EQ(batch[2].name + batch[2].payload_json, "a3");
    EXPECT_TRUE(q.take_all().empty());
    q.push("c", "4");
    EXPECT_EQ(wakes, 2);
}

TEST(EventQueue, ClosedQueueRefusesEvents) {
    // A null wake function is allowed; close also discards the event already queued.
    EventQueue q(nullptr);
    q.push("a", "1");
    q.close();
    EXPECT_FALSE(q.push("b", "2"));
    EXPECT_TRUE(q.take_all().empty());
}

// Producers on several threads and a drainer in parallel: every event arrives once and each
// producer's events arrive in the order it pushed them.
TEST(EventQueue, ConcurrentProducersLoseNothingAndKeepPerThreadOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::atomic<int> wakes{0};
    EventQueue q([&] { wakes.fetch_add(1); });
    std::vector<QueuedEvent> seen;
    std::atomic<bool> done{false};
    std::thread drainer([&] {
        while (!done.load()) {
            auto batch = q.take_all();
            seen.insert(seen.end(), batch.begin(), batch.end());
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) q.push("t" + std::to_string(t), std::to_string(i));
        });
    }
    for (auto& p : producers) p.join();
    // done is set only after every producer has joined, and the final take_all collects whatever
    // the drainer had not yet taken.
    done = true;
    drainer.join();
    auto rest = q.take_all();
    seen.insert(seen.end(), rest.begin(), rest.end());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
    std::map<std::string, int> next;
    for (const QueuedEvent& e : seen) {
        // next holds, per producer name, the index expected next, so a lost, repeated or reordered
        // event fails here.
        EXPECT_EQ(std::stoi(e.payload_json), next[e.name]) << e.name;
        next[e.name] = std::stoi(e.payload_json) + 1;
    }
    EXPECT_GE(wakes.load(), 1);
}

TEST(DispatchScript, OneCallWithEscapedTextsInOrder) {
    EXPECT_EQ(dispatch_script({}), "");
    const std::string script = dispatch_script({{"download://BH", "{\"p\":1}"}, {"x\"y", "2"}});
    // The quote in the payload and in the name is escaped inside each string literal.
    EXPECT_EQ(
        script,
        "window.__TELVO__&&window.__TELVO__.__dispatch([[\"download://BH\",\"{\\\"p\\\":1}\"],"
        "[\"x\\\"y\",\"2\"]]);");
}

}  // namespace
}  // namespace telvo::webview
