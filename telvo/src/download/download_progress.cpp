#include "telvo/src/download/download_progress.h"

#include <nlohmann/json.hpp>

#include "telvo/src/download/download_job.h"

namespace telvo {

std::string_view to_string(DownloadState state) {
    switch (state) {
        case DownloadState::Done:
            return "Done";
        case DownloadState::Downloading:
            return "Downloading";
        case DownloadState::Validating:
            return "Validating";
        case DownloadState::Paused:
            return "Paused";
    }
    return "Paused";
}

std::string DownloadProgress::to_json() const {
    // ordered_json keeps the members in insertion order, which the page's consumers rely on.
    nlohmann::ordered_json json;
    json["total"] = total;
    json["ongoing"] = ongoing;
    json["background"] = to_string(background);
    json["corrupted"] = corrupted;
    json["resumable"] = resumable;
    return json.dump();
}

void emit_progress(const DownloadJob& job, const DownloadProgress& payload) {
    if (!job.app) return;
    // A refused event is dropped on purpose: the next one carries the whole state again.
    (void)job.app->emit_all(job.event, payload.to_json());
}

}  // namespace telvo
