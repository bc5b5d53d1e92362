// A cell that is set at most once and then read without a lock.
//
// - `get()` returns the value once set, else nullptr.
// - `get_or_try_init(f)` returns the value, running `f` first when the cell is unset. `f` returns
//   std::optional<T>; nullopt means it failed and leaves the cell unset, so a later caller runs
//   it again. Callers that arrive while another caller's `f` runs wait for it: when it succeeds
//   they get its value, when it fails the next waiter runs `f` itself. Returns nullptr only when
//   this caller's own `f` failed.
// - `get_or_init(f)` is the same for an `f` that cannot fail.
// - `set(v)` stores `v` when the cell is unset and nobody is initialising it; true when it did.
//   A value that arrives second is dropped.
//
// Thread safety: every call may be made from any thread at the same time. The stored value
// never changes or moves once set.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace telvo {

template <typename T>
class OnceCell {
  public:
    OnceCell() = default;
    OnceCell(const OnceCell&) = delete;
    OnceCell& operator=(const OnceCell&) = delete;

    const T* get() const { return set_.load(std::memory_order_acquire) ? &*value_ : nullptr; }

    template <typename F>
    const T* get_or_try_init(F&& init) {
        if (const T* v = get()) return v;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !running_; });
        if (const T* v = get()) return v;
        running_ = true;
        lock.unlock();
        std::optional<T> made;
        try {
            made = init();
        } catch (...) {
            finish(std::nullopt);
            throw;
        }
        const bool ok = made.has_value();
        finish(std::move(made));
        return ok ? get() : nullptr;
    }

    template <typename F>
    const T& get_or_init(F&& init) {
        return *get_or_try_init([&]() -> std::optional<T> { return init(); });
    }

    bool set(T value) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !running_; });
        if (get()) return false;
        value_.emplace(std::move(value));
        set_.store(true, std::memory_order_release);
        return true;
    }

  private:
    void finish(std::optional<T> made) {
        {
            std::lock_guard lock(mutex_);
            if (made) {
                value_.emplace(std::move(*made));
                set_.store(true, std::memory_order_release);
            }
            running_ = false;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    std::optional<T> value_;
    std::atomic<bool> set_{false};
};

}  // namespace telvo
