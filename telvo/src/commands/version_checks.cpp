/*
 * Answers, for each of the two targets, whether the cached server record offers an update of the
 * version the scans found installed. Each check reads the record under a shared lock on srv_info
 * and leaves the comparison itself to the version rules.
 */
#include "telvo/src/commands/version_checks.h"

#include <mutex>

#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/utils/version_rules.h"

namespace telvo {

bool bhu_version_a_jour(AppState& state) {
    // The shared lock is held until the comparison returns, so `record` cannot change underneath
    // it; a writer holding the mutex exclusively is waited for first.
    std::shared_lock lock(state.srv_info->mutex);
    const auto& record = state.srv_info->value.bhu_info;
    if (!record) return false;
    // A null pointer here means no installed version was recorded, and the answer is false.
    const std::string* installed = state.local.installed_bhu.get();
    if (!installed) return false;
    return bhu_update_available(*installed, record->ap_version);
}

bool uefi_version_a_jour(AppState& state) {
    std::shared_lock lock(state.srv_info->mutex);
    const auto& record = state.srv_info->value.uefi_info;
    if (!record) return false;
    const std::string* installed = state.local.installed_bios.get();
    if (!installed) return false;
    return uefi_update_available(*installed, record->bios_version);
}

}  // namespace telvo
