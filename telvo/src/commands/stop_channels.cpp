/*
 * Builds the map with a new bool channel under each of the two target keys.
 */
#include "telvo/src/commands/stop_channels.h"

namespace telvo {

StopChannels make_stop_channels() {
    StopChannels map;
    map.emplace(std::string(BHU_KEY), make_channel<bool>());
    map.emplace(std::string(UEFI_KEY), make_channel<bool>());
    return map;
}

}  // namespace telvo
