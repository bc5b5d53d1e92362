/*
 * Two scan commands that hand their work to helpers: read_installed_bhu with the local state and
 * the environment's process access, and init_bios_version with the local state, the WMI channel
 * and the locator. The companion scan can answer nullopt, while the firmware scan always yields a
 * string.
 */
#include "telvo/src/commands/scan_commands.h"

#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_env.h"
#include "telvo/src/utils/installed_bhu.h"
#include "telvo/src/utils/wmi_queries.h"

namespace telvo {

std::optional<std::string> scan_bhu(AppState& state, const CommandEnv& env) {
    return read_installed_bhu(state.local, env.processes);
}

std::string scan_uefi(AppState& state, const CommandEnv& env) {
    return init_bios_version(state.local, *state.wmi_channel, env.wmi_locator);
}

}  // namespace telvo
