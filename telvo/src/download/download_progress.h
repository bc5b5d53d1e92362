// The payload of a progress event and how it reaches the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telvo {

struct DownloadJob;

// The downloader's work state, written into the payload by name.
enum class DownloadState { Done, Downloading, Validating, Paused };

std::string_view to_string(DownloadState state);

struct DownloadProgress {
    std::uint64_t total = 0;
    std::uint64_t ongoing = 0;
    DownloadState background = DownloadState::Downloading;
    bool corrupted = false;
    bool resumable = false;

    // {"total":…,"ongoing":…,"background":"…","corrupted":…,"resumable":…}, keys in this order.
    std::string to_json() const;

    bool operator==(const DownloadProgress&) const = default;
};

// Emits `payload` under the job's event name to every window of the job's application. An event
// the application refuses (or a job without application) is dropped; nothing is retried.
void emit_progress(const DownloadJob& job, const DownloadProgress& payload);

}  // namespace telvo
