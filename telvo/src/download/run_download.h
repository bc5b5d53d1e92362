// One attempt to bring a target's package into the data folder.
//
// The attempt resumes from what the data folder holds, asks the server for the rest with one
// ranged GET, writes what arrives, reports every step as a progress event, stops when a `true`
// is waiting on `stop` before a read, and at the end checks the SHA-256 digest of the whole file
// against the job's checksum. Only a file that passed the check ever carries the final name.
// Its last event is always one the page can act on: "Done", the corrupted pause of a failed
// check, or a resumable pause with the bytes held kept (also after a failure of any kind); and it
// takes every stop still waiting when it ends.
//
// Runs on the caller's thread and blocks it. The job's `progress` cell is held for writing while
// the body is read.
#pragma once

#include <chrono>
#include <filesystem>

#include "common/channel.h"
#include "common/result.h"
#include "telvo/src/download/download_job.h"
#include "telvo/src/download/download_limits.h"
#include "telvo/src/utils/settings.h"

namespace telvo {

struct DownloadOptions {
    std::filesystem::path data_folder = DATA_FOLDER;
    // The wait for the answer's head, and the wait for each read of the body.
    std::chrono::milliseconds answer_timeout = std::chrono::seconds(DOWNLOAD_TIMEOUT_SECS);
    std::chrono::milliseconds read_timeout = std::chrono::seconds(DOWNLOAD_TIMEOUT_SECS);
};

// The attempt, with its outcome: success when the package passed the check (or the job was
// already done); otherwise why it ended ("paused", "resource unavaliable", the status digits, or
// the failure of the client, the file or a number). Events and the job carry everything else.
Status download_attempt(DownloadJob& job, Receiver<bool> stop, const DownloadOptions& options);

// The attempt as the download threads run it: its outcome is dropped.
void run_download(DownloadJob& job, Receiver<bool> stop,
                  const std::filesystem::path& data_folder = DATA_FOLDER);

}  // namespace telvo
