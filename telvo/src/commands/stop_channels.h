// The stop channels: one unbounded channel of booleans per download target, both ends kept for
// the whole run. A stop command sends `true` on the sending end; a download attempt polls its
// own clone of the receiving end before every read of the body. Nothing else takes values out,
// so a stop sent while no download runs stays queued for the next attempt.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "common/channel.h"

namespace telvo {

// Target keys: they name the stop channels and the saved download jobs.
inline constexpr std::string_view BHU_KEY = "bhu-sd";
inline constexpr std::string_view UEFI_KEY = "uefi-sd";

using StopChannel = std::pair<Sender<bool>, Receiver<bool>>;
using StopChannels = std::map<std::string, StopChannel, std::less<>>;

// The complete map: "bhu-sd" and "uefi-sd", each with a new channel.
StopChannels make_stop_channels();

}  // namespace telvo
