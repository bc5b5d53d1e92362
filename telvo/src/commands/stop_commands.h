// bhu_stop and uefi_stop: ask a running (or the next) download attempt of a target to pause.
//
// Each sends `true` on the target's stop channel under stop_channels' read lock; the value
// waits in the channel until an attempt takes it before reading the body, so a stop sent while
// no download runs pauses the next attempt, and two stops queue two values. Never blocks for
// long: nothing writes the map after start-up.
#pragma once

namespace telvo {

struct AppState;

void bhu_stop(AppState& state);
void uefi_stop(AppState& state);

}  // namespace telvo
