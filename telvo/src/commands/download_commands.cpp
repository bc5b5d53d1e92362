/*
 * Runs one download attempt per call for either target, each described by a Twin row giving its
 * key, event, worker and how to read its package record from the server cache. download holds
 * srv_info for reading for the whole attempt, takes the saved job or builds one, copies the
 * target's stop receiver, runs the worker on its own thread and joins it, then stores the job the
 * worker sent back. Locks are taken as srv_info, stop_channels, then jobs, and jobs only briefly
 * inside saved_job and store_job.
 */
#include "telvo/src/commands/download_commands.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_env.h"
#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/download/download_job.h"
#include "telvo/src/download/run_download.h"

namespace telvo {
namespace {

using Worker = void (*)(DownloadJob, Receiver<bool>, Sender<DownloadJob>,
                        const std::filesystem::path&);

struct PackageRef {
    std::string path;
    std::string checksum;
};

// Everything that differs between the two targets; download itself is shared.
struct Twin {
    std::string_view key;
    std::string_view event;
    Worker worker;
    std::optional<PackageRef> (*record)(const SrvInfoCache&);
};

const Twin kBhu{BHU_KEY, EVENT_BH, &bh_download_worker,
                [](const SrvInfoCache& cache) -> std::optional<PackageRef> {
                    if (!cache.bhu_info) return std::nullopt;
                    return PackageRef{cache.bhu_info->ap_path, cache.bhu_info->ap_checksum};
                }};
const Twin kUefi{UEFI_KEY, EVENT_UEFI, &uefi_download_worker,
                 [](const SrvInfoCache& cache) -> std::optional<PackageRef> {
                     if (!cache.uefi_info) return std::nullopt;
                     return PackageRef{cache.uefi_info->bios_path, cache.uefi_info->bios_checksum};
                 }};

// Hands out a clone under the read lock, so the worker never touches the map's own element.
std::optional<DownloadJob> saved_job(AppState& state, std::string_view key) {
    std::shared_lock lock(state.jobs->mutex);
    const auto& jobs = state.jobs->value;
    if (auto it = jobs.find(key); it != jobs.end()) return it->second.clone();
    return std::nullopt;
}

void store_job(AppState& state, std::string_view key, DownloadJob returned) {
    std::unique_lock lock(state.jobs->mutex);
    auto& jobs = state.jobs->value;
    if (auto it = jobs.find(key); it != jobs.end()) {
        // An existing entry is updated in place with clone_from rather than replaced.
        it->second.clone_from(returned);
    } else {
        jobs.emplace(std::string(key), std::move(returned));
    }
}

bool download(AppState& state, const CommandEnv& env, const webview::AppHandlePtr& app,
              const Twin& twin) {
    // Held until return, so a fetch that writes srv_info waits for the whole attempt.
    std::shared_lock srv_lock(state.srv_info->mutex);
    std::optional<DownloadJob> job = saved_job(state, twin.key);
    if (!job) {
        const auto ref = twin.record(state.srv_info->value);
        // The path follows the server address directly: one that does not begin with "/" would
        // decide the host too (and send the configured host and port to it as credentials).
        if (!ref || !ref->path.starts_with('/')) return false;
        job.emplace(env.server_address() + ref->path, ref->checksum, twin.event, app);
    }

    std::shared_lock stop_lock(state.stop_channels->mutex);
    const auto channel = state.stop_channels->value.find(twin.key);
    if (channel == state.stop_channels->value.end()) return false;
    // A copy of the receiving end: stops queued before this call are still there and will pause
    // the attempt.
    Receiver<bool> stop = channel->second.second;

    // A new result channel per attempt, so nothing from an earlier attempt can be received.
    auto [result_tx, result_rx] = make_channel<DownloadJob>();
    try {
        std::thread attempt(twin.worker, std::move(*job), std::move(stop), std::move(result_tx),
                            env.data_folder);
        // Joined at once, so this thread blocks until the attempt ends; failure to create the
        // thread surfaces as std::system_error.
        attempt.join();
    } catch (const std::system_error&) {
        return false;
    }
    // A thread that ended abnormally sent nothing: the saved job keeps its fields.
    if (auto returned = result_rx.try_recv()) store_job(state, twin.key, std::move(*returned));
    return true;
}

// Runs the attempt; an exception ends the thread without handing the job back.
template <typename Attempt>
void guarded(Attempt&& attempt) {
    // Nothing may escape here: an exception leaving a std::thread body would call std::terminate.
    try {
        attempt();
    } catch (...) {
    }
}

}  // namespace

void bh_download_worker(DownloadJob job, Receiver<bool> stop, Sender<DownloadJob> result,
                        const std::filesystem::path& data_folder) {
    guarded([&] {
        // run_download updates the job in place, so the job sent next carries the attempt's
        // progress and done flag.
        if (!job.done) run_download(job, std::move(stop), data_folder);
        result.send(std::move(job));
    });
}

void uefi_download_worker(DownloadJob job, Receiver<bool> stop, Sender<DownloadJob> result,
                          const std::filesystem::path& data_folder) {
    guarded([&] {
        run_download(job, std::move(stop), data_folder);
        result.send(std::move(job));
    });
}

bool bh_download(AppState& state, const CommandEnv& env, const webview::AppHandlePtr& app) {
    return download(state, env, app, kBhu);
}

bool uefi_download(AppState& state, const CommandEnv& env, const webview::AppHandlePtr& app) {
    return download(state, env, app, kUefi);
}

}  // namespace telvo
