// The four requests that ask the update server for the newest package of a target.
//
// `server` is the server address ("http://host:port", see server_address()); request URLs are
// it followed by the path, parts inserted as they are. Every call blocks its thread for at most
// 10 seconds, uses its own connection and touches no shared state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/channel.h"
#include "common/result.h"
#include "telvo/src/utils/settings.h"
#include "telvo/src/utils/srv_info.h"

namespace telvo {

// GET /APup/<cm>/APUpdate.json; `cm` is the cm part of the installed companion version.
// Errors: the HTTP client's message, "Error Media Type", or the JSON reader's message.
Result<BHUSrvInfo> fetch_bhu_info(std::string_view cm,
                                  const std::string& server = server_address());

// GET /biosUp/<cm>/<firmware_id>/<cm><firmware_id>.json; errors as fetch_bhu_info.
Result<UefiSrvInfo> fetch_uefi_info(std::string_view firmware_id, std::string_view cm,
                                    const std::string& server = server_address());

// POST /BHU with `firmware_id` as the raw body. Sends exactly one message on `sender` (the
// record, or nullopt after any failure; a send to a closed channel is ignored), then drops it.
void query_bhu_info(std::string_view firmware_id, Sender<std::optional<BHUSrvInfo>> sender,
                    const std::string& server = server_address());

// POST /UEFI with `firmware_id` as the raw body; delivers like query_bhu_info.
void query_uefi_info(std::string_view firmware_id, Sender<std::optional<UefiSrvInfo>> sender,
                     const std::string& server = server_address());

}  // namespace telvo
