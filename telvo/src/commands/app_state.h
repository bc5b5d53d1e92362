// AppState: the one state object of telvo, shared by every command for the whole run.
//
// Members, in this order:
//   local          set-once texts measured on this machine; each cell synchronises itself
//   srv_info       the server's records of this run, under one reader-writer lock
//   wmi_channel    the WMI answer channel of the commands, under its own reader-writer lock
//   jobs           saved download jobs by target key, under one reader-writer lock
//   stop_channels  the stop channels by target key ("bhu-sd", "uefi-sd"), never changed
//
// The four shared members are reference counted: a command hands a copy to a thread it starts.
// Lock order for a holder of several: srv_info, then stop_channels, then jobs. wmi_channel is
// taken only while no other lock of AppState is held, and a cell of `local` is never
// initialised under one of these locks.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "telvo/src/commands/rw_locked.h"
#include "telvo/src/commands/stop_channels.h"
#include "telvo/src/utils/local_info.h"

namespace telvo {

struct DownloadJob;
struct SrvInfoCache;
struct WmiChannel;

using DownloadJobs = std::map<std::string, DownloadJob, std::less<>>;

struct AppState {
    LocalInfo local;
    std::shared_ptr<RwLocked<SrvInfoCache>> srv_info;
    std::shared_ptr<WmiChannel> wmi_channel;
    std::shared_ptr<RwLocked<DownloadJobs>> jobs;
    std::shared_ptr<RwLocked<StopChannels>> stop_channels;
};

// The complete state: empty cells, an empty cache, a new WMI channel, no jobs, and the given
// stop channels (main builds them first; the default is make_stop_channels()).
std::shared_ptr<AppState> make_app_state(StopChannels stop_channels = make_stop_channels());

}  // namespace telvo
