// A value under its own reader-writer lock, shared by reference counting.
//
//   auto cache = std::make_shared<RwLocked<SrvInfoCache>>();
//   { std::shared_lock lock(cache->mutex); read(cache->value); }
//   { std::unique_lock lock(cache->mutex); write(cache->value); }
//
// The lock is a plain std::shared_mutex taken through RAII guards: a holder that fails (an
// exception) releases it while unwinding, the value keeps what was last written, and later
// users proceed normally.
#pragma once

#include <shared_mutex>

namespace telvo {

template <typename T>
struct RwLocked {
    std::shared_mutex mutex;
    T value{};
};

}  // namespace telvo
