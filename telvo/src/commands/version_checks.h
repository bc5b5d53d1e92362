// bhu_version_a_jour and uefi_version_a_jour: does the cached record offer an update of what the
// scans found installed?
//
// Each holds srv_info for reading until it knows the answer, so it waits for a running fetch and
// then sees the record that fetch stored. False without a cached record, while the installed
// version is unknown, or when a version does not match its pattern.
#pragma once

namespace telvo {

struct AppState;

bool bhu_version_a_jour(AppState& state);
bool uefi_version_a_jour(AppState& state);

}  // namespace telvo
