// bh_download and uefi_download: one resumable download attempt of a target's package.
//
// A call takes the saved job of the target (a copy sharing its byte count) or builds a new one
// from the cached server record, runs one attempt on a thread of its own while holding srv_info
// and stop_channels for reading, and stores the job the thread hands back under the target key
// (jobs for writing, only for that moment), so the next call resumes it. Progress reaches the
// page only as events of the job's application handle.
//
// Returns true once an attempt was made, whatever its outcome; false when none could be made:
// no saved job and no cached record (a record whose path does not begin with "/" counts as
// none), or no thread to run it. Blocks the calling thread for the
// whole attempt.
#pragma once

#include <filesystem>

#include "common/channel.h"
#include "platform/webview/app_handle.h"

namespace telvo {

struct AppState;
struct CommandEnv;
struct DownloadJob;

bool bh_download(AppState& state, const CommandEnv& env, const webview::AppHandlePtr& app);
bool uefi_download(AppState& state, const CommandEnv& env, const webview::AppHandlePtr& app);

// Thread bodies. The companion's hands a job that is already done back at once (no request, no
// event); the firmware's always runs the attempt, which for a done job emits one "Done" event.
// Each sends the job back on `result` when the attempt has ended.
void bh_download_worker(DownloadJob job, Receiver<bool> stop, Sender<DownloadJob> result,
                        const std::filesystem::path& data_folder);
void uefi_download_worker(DownloadJob job, Receiver<bool> stop, Sender<DownloadJob> result,
                          const std::filesystem::path& data_folder);

}  // namespace telvo
