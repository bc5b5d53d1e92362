// scan_bhu and scan_uefi: the installed versions, measured once per run.
//
// scan_bhu runs the hidden PowerShell registry query while installed_bhu is unset and answers
// the stored text; nullopt while PowerShell cannot be started (the next call tries again).
// scan_uefi runs the firmware-version WMI query once and answers installed_bios: the empty text
// when WMI gave no answer, "Unknown Version" when it had no version text. Both block the calling
// thread for their query and take no lock of AppState besides wmi_channel inside the WMI query.
#pragma once

#include <optional>
#include <string>

namespace telvo {

struct AppState;
struct CommandEnv;

std::optional<std::string> scan_bhu(AppState& state, const CommandEnv& env);
std::string scan_uefi(AppState& state, const CommandEnv& env);

}  // namespace telvo
