#include "telvo/src/commands/stop_commands.h"

#include <mutex>
#include <string_view>

#include "telvo/src/commands/app_state.h"

namespace telvo {
namespace {

void send_stop(AppState& state, std::string_view key) {
    std::shared_lock lock(state.stop_channels->mutex);
    const auto& channels = state.stop_channels->value;
    // The map holds both keys from start-up on; the receiving end lives in it, so the send
    // cannot fail.
    if (auto it = channels.find(key); it != channels.end()) it->second.first.send(true);
}

}  // namespace

void bhu_stop(AppState& state) { send_stop(state, BHU_KEY); }
void uefi_stop(AppState& state) { send_stop(state, UEFI_KEY); }

}  // namespace telvo
