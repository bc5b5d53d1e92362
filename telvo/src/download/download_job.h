// One target's resumable download, as remembered between attempts.
//
// A job is a plain value except for its `progress` cell, which every copy shares: the job saved
// in the application state and the copy a download thread works on see one byte count.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "platform/webview/app_handle.h"

namespace telvo {

// Names of the progress events, one per target.
inline constexpr std::string_view EVENT_BH = "download://BH";
inline constexpr std::string_view EVENT_UEFI = "download://UEFI";

// The number of package bytes held in the data folder. Only the download thread writes it;
// readers take `mutex` shared.
struct ProgressCell {
    std::shared_mutex mutex;
    std::uint64_t held = 0;

    std::uint64_t get() {
        std::shared_lock lock(mutex);
        return held;
    }
    void set(std::uint64_t value) {
        std::unique_lock lock(mutex);
        held = value;
    }
};

struct DownloadJob {
    // A fresh job: no entity tag, count 0, total 0, not done.
    DownloadJob(std::string url, std::string checksum, std::string_view event,
                webview::AppHandlePtr app);

    // A copy that shares this job's `progress` cell and application.
    DownloadJob clone() const { return *this; }

    // Brings this (saved) job up to date from `source`, the job an attempt handed back: takes
    // its url, checksum, etag, progress cell, total, user agent and done flag, keeps its own
    // `app` and `event`.
    void clone_from(const DownloadJob& source);

    std::string url;
    std::string checksum;
    std::string etag;
    std::string user_agent;
    std::string event;
    std::shared_ptr<ProgressCell> progress;
    std::uint64_t total = 0;
    bool done = false;
    webview::AppHandlePtr app;
};

}  // namespace telvo
