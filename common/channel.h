// Unbounded multi-producer multi-consumer channel.
//
// `make_channel<T>()` returns a connected (Sender, Receiver) pair. Both ends are cheap handles
// onto one shared queue: copying an end (its "clone") adds another live end of the same kind, and
// every end may be used from any thread at the same time.
//
// - `Sender::send` never blocks. It fails (returns false, the value is dropped) once no Receiver
//   of the channel is left.
// - `Receiver::recv` blocks until a value arrives; it returns nullopt once the queue is empty and
//   no Sender is left, so a worker that ends without answering ends the wait.
// - `Receiver::try_recv` never blocks.
// - `Receiver::recv_for` waits at most the given time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace telvo {

namespace detail {

template <typename T>
struct ChannelCore {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 0;
    std::size_t receivers = 0;
};

}  // namespace detail

template <typename T>
class Receiver;

template <typename T>
class Sender {
  public:
    Sender(const Sender& other) : core_(other.core_) { attach(); }
    Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Sender() { detach(); }

    // Queues `value`; false when every Receiver is gone (the value is then dropped).
    bool send(T value) const {
        if (!core_) return false;
        {
            std::lock_guard lock(core_->mutex);
            if (core_->receivers == 0) return false;
            core_->queue.push_back(std::move(value));
        }
        core_->ready.notify_one();
        return true;
    }

  private:
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();

    explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {
        attach();
    }
    void attach() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        ++core_->senders;
    }
    void detach() {
        if (!core_) return;
        bool last = false;
        {
            std::lock_guard lock(core_->mutex);
            last = --core_->senders == 0;
        }
        // Receivers blocked on an empty queue must learn that nothing will ever arrive.
        if (last) core_->ready.notify_all();
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <typename T>
class Receiver {
  public:
    Receiver(const Receiver& other) : core_(other.core_) { attach(); }
    Receiver(Receiver&& other) noexcept : core_(std::move(other.core_)) {}
    Receiver& operator=(Receiver other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Receiver() { detach(); }

    // Blocks for the next value; nullopt once the queue is empty and no Sender is left.
    std::optional<T> recv() const {
        if (!core_) return std::nullopt;
        std::unique_lock lock(core_->mutex);
        core_->ready.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
        return pop(lock);
    }

    // Like recv, but gives up after `timeout` and returns nullopt.
    template <typename Rep, typename Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) const {
        if (!core_) return std::nullopt;
        std::unique_lock lock(core_->mutex);
        core_->ready.wait_for(lock, timeout,
                              [&] { return !core_->queue.empty() || core_->senders == 0; });
        return pop(lock);
    }

    // The next queued value, without waiting.
    std::optional<T> try_recv() const {
        if (!core_) return std::nullopt;
        std::unique_lock lock(core_->mutex);
        return pop(lock);
    }

  private:
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();

    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {
        attach();
    }
    std::optional<T> pop(std::unique_lock<std::mutex>&) const {
        if (core_->queue.empty()) return std::nullopt;
        std::optional<T> value(std::move(core_->queue.front()));
        core_->queue.pop_front();
        return value;
    }
    void attach() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        ++core_->receivers;
    }
    void detach() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        if (--core_->receivers == 0) core_->queue.clear();
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto core = std::make_shared<detail::ChannelCore<T>>();
    return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace telvo
