// The update server's records of this run, one slot per target.
//
// Lives in AppState::srv_info under one reader-writer lock. A slot is written only by a fetch
// command, only while it is empty, and only with a record a request has just delivered; once
// filled it stays for the rest of the run.
#pragma once

#include <optional>

#include "telvo/src/utils/srv_info.h"

namespace telvo {

struct SrvInfoCache {
    std::optional<UefiSrvInfo> uefi_info;
    std::optional<BHUSrvInfo> bhu_info;
};

}  // namespace telvo
