// An application handle that records the progress events it is given. Test use only.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/webview/app_handle.h"
#include "telvo/src/download/download_progress.h"

namespace telvo::testing {

// Turns each emitted payload back into a DownloadProgress and stores it with its event name, so
// tests can check what was sent; one mutex guards both lists.
class RecordingApp : public webview::AppHandle {
  public:
    bool emit_all(std::string_view event, std::string payload_json) override {
        // Parsing and at() throw on a malformed payload or a missing key, before the lock is
        // taken.
        const auto json = nlohmann::json::parse(payload_json);
        DownloadProgress p;
        p.total = json.at("total").get<std::uint64_t>();
        p.ongoing = json.at("ongoing").get<std::uint64_t>();
        const std::string state = json.at("background").get<std::string>();
        // The state text is matched against the names of these four states; text that matches none
        // leaves background at its default.
        for (auto s : {DownloadState::Done, DownloadState::Downloading, DownloadState::Validating,
                       DownloadState::Paused}) {
            if (to_string(s) == state) p.background = s;
        }
        p.corrupted = json.at("corrupted").get<bool>();
        p.resumable = json.at("resumable").get<bool>();
        std::lock_guard lock(mutex_);
        names_.emplace_back(event);
        events_.push_back(p);
        return true;
    }

    std::vector<DownloadProgress> take() {
        std::lock_guard lock(mutex_);
        // Names are dropped along with the events, keeping the two lists the same length.
        names_.clear();
        return std::exchange(events_, {});
    }
    // The events so far, left in place.
    std::vector<DownloadProgress> peek() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> names() {
        std::lock_guard lock(mutex_);
        return names_;
    }

  private:
    std::mutex mutex_;
    // names_[i] is the event name of events_[i].
    std::vector<std::string> names_;
    std::vector<DownloadProgress> events_;
};

}  // namespace telvo::testing
