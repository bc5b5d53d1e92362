// The fetch family: which version the update server offers for a target.
//
//   bh_fetch_then_parse_bck    GET /APup/<cm>/APUpdate.json, keyed by the installed companion's cm
//   uefi_fetch_then_parse_bck  GET /biosUp/..., keyed by the installed firmware's cm and the
//                              lower-cased firmware identity
//   bh_fetch_then_parse        POST /BHU with the firmware identity
//   uefi_fetch_then_parse      POST /UEFI with the firmware identity
//
// Each answers from the target's slot of srv_info when it holds a record; otherwise it makes one
// request on a worker thread of its own, stores a record it got (the first success of a run
// decides the record for the whole run) and answers the record's version, or nullopt. srv_info
// is held for writing from the cache check to the answer, so fetches run one after the other,
// wait for running downloads and make the version checks wait for them. The firmware identity
// is obtained before that lock is taken. Blocks the calling thread for the whole request.
#pragma once

#include <optional>
#include <string>

#include "common/channel.h"

namespace telvo {

struct AppState;
struct CommandEnv;
struct BHUSrvInfo;
struct UefiSrvInfo;

std::optional<std::string> bh_fetch_then_parse_bck(AppState& state, const CommandEnv& env);
std::optional<std::string> uefi_fetch_then_parse_bck(AppState& state, const CommandEnv& env);
std::optional<std::string> bh_fetch_then_parse(AppState& state, const CommandEnv& env);
std::optional<std::string> uefi_fetch_then_parse(AppState& state, const CommandEnv& env);

// Worker bodies: one document request, then exactly one message (the record, or nullopt on any
// error, whose text is dropped). The firmware worker lower-cases the identity (ASCII A-Z only).
// `server` is the server address ("http://host:port").
void fetch_bhu_info_worker(Sender<std::optional<BHUSrvInfo>> sender, std::string cm,
                           std::string server);
void fetch_uefi_info_worker(Sender<std::optional<UefiSrvInfo>> sender, std::string firmware_id,
                            std::string cm, std::string server);

}  // namespace telvo
