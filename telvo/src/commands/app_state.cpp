/*
 * Builds the shared AppState: each reference-counted member gets a fresh empty object, and the
 * given stop channels are moved into the last.
 */
#include "telvo/src/commands/app_state.h"

#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/download/download_job.h"
#include "telvo/src/utils/wmi_queries.h"

namespace telvo {

std::shared_ptr<AppState> make_app_state(StopChannels stop_channels) {
    auto state = std::make_shared<AppState>();
    state->srv_info = std::make_shared<RwLocked<SrvInfoCache>>();
    state->wmi_channel = std::make_shared<WmiChannel>();
    state->jobs = std::make_shared<RwLocked<DownloadJobs>>();
    state->stop_channels = std::make_shared<RwLocked<StopChannels>>();
    // Written without taking the lock, since no other holder of the new state exists before it is
    // returned.
    state->stop_channels->value = std::move(stop_channels);
    return state;
}

}  // namespace telvo
