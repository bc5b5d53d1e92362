/*
 * Exercises the channel's contract: FIFO order for one receiver, send failing once every receiver
 * is gone, recv ending after the last sender is gone and the queue is drained, waking a blocked
 * receiver, the recv_for timeout, and delivery across many threads without loss.
 */
#include "common/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace telvo {
namespace {

TEST(Channel, DeliversInOrderToOneReceiver) {
    auto [tx, rx] = make_channel<int>();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(i));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rx.recv(), i);
    EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Channel, SendFailsOnceEveryReceiverIsGone) {
    auto [tx, rx] = make_channel<int>();
    {
        Receiver<int> clone = rx;
        // Copying raises the receiver count to two. The by-value assignment then drops rx's old
        // end, leaving one, so the send below must still succeed.
        rx = std::move(clone);
    }
    EXPECT_TRUE(tx.send(1));
    { auto gone = std::move(rx); }
    EXPECT_FALSE(tx.send(2));
}

TEST(Channel, ReceiveEndsOnceEverySenderIsGoneAndQueueIsDrained) {
    auto [tx, rx] = make_channel<int>();
    Sender<int> clone = tx;
    ASSERT_TRUE(clone.send(7));
    { auto gone = std::move(tx); }
    { auto gone = std::move(clone); }
    EXPECT_EQ(rx.recv(), 7);
    EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, BlockedReceiverWakesWhenLastSenderDrops) {
    auto [tx, rx] = make_channel<int>();
    // The only sender is moved into the thread and dropped there; the blocked recv wakes from that
    // drop's notify_all.
    std::thread worker([sender = std::move(tx)]() mutable { auto gone = std::move(sender); });
    EXPECT_EQ(rx.recv(), std::nullopt);
    worker.join();
}

TEST(Channel, RecvForTimesOut) {
    auto [tx, rx] = make_channel<int>();
    // The queue is empty while a sender is still alive, so this first call can only end by timing
    // out.
    EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(20)), std::nullopt);
    tx.send(3);
    EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(20)), 3);
}

TEST(Channel, ManyProducersManyConsumersLoseNothing) {
    constexpr int kProducers = 4, kPerProducer = 2000, kConsumers = 3;
    auto [tx, rx] = make_channel<int>();
    std::vector<std::thread> threads;
    std::mutex seen_mutex;
    std::multiset<int> seen;
    for (int c = 0; c < kConsumers; ++c) {
        // Every thread captures its own copy of an end. Once tx is dropped, only the producers
        // keep the channel open, so each consumer's loop ends after the last producer finishes.
        threads.emplace_back([&, r = rx] {
            while (auto v = r.recv()) {
                std::lock_guard lock(seen_mutex);
                seen.insert(*v);
            }
        });
    }
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([p, s = tx] {
            for (int i = 0; i < kPerProducer; ++i) s.send(p * kPerProducer + i);
        });
    }
    { auto gone = std::move(tx); }
    for (auto& t : threads) t.join();
    ASSERT_EQ(seen.size(), static_cast<size_t>(kProducers * kPerProducer));
    int expected = 0;
    // The multiset holds 4 x 2000 = 8000 values; walking it in order checks that each of 0..7999
    // arrived exactly once.
    for (int v : seen) EXPECT_EQ(v, expected++);
}

}  // namespace
}  // namespace telvo
