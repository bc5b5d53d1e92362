/*
 * Answers which version the update server offers for a target, and caches the first record fetched
 * for each target in its srv_info slot. Each public entry hands the generic fetch helper a factory
 * for a worker closure. The helper checks the cache under an exclusive lock, runs the worker on
 * one thread, joins it and reads the single message the worker sent through a channel. The
 * firmware identity is obtained before fetch takes the lock, and only successful records are
 * stored, so a failed call leaves the slot empty for the next one.
 */
#include "telvo/src/commands/fetch_commands.h"

#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_env.h"
#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/utils/update_client.h"
#include "telvo/src/utils/version_rules.h"
#include "telvo/src/utils/wmi_queries.h"

namespace telvo {
namespace {

// The callable a fetch runs on its thread; it takes the sending end of the channel by value.
template <typename Record>
using Worker = std::function<void(Sender<std::optional<Record>>)>;

// Steps shared by the family once the firmware identity (when needed) is at hand. `make_worker`
// runs under the lock and yields the request's worker, or nullopt when no request can be made.
template <typename Record, typename MakeWorker>
std::optional<std::string> fetch(AppState& state, std::optional<Record> SrvInfoCache::*slot,
                                 std::string Record::*version, MakeWorker make_worker) {
    // Exclusive for the whole request and the store, so a second fetch of the same target waits
    // and then finds the record cached, and shared-lock readers such as the version checks wait
    // too.
    std::unique_lock lock(state.srv_info->mutex);
    // A reference into the cache, so the assignment further down fills the slot itself.
    std::optional<Record>& cached = state.srv_info->value.*slot;
    if (cached) return (*cached).*version;

    // Called under the lock; nullopt (for example, no installed version known) means no request is
    // made and the cache is left as it is.
    std::optional<Worker<Record>> worker = make_worker();
    if (!worker) return std::nullopt;

    // The worker's only output; the receiver stays in this frame and is read after the join.
    auto [sender, receiver] = make_channel<std::optional<Record>>();
    try {
        // Capturing worker by reference holds because the join below returns before this frame
        // ends.
        std::thread thread([&worker, sender = std::move(sender)]() mutable {
            try {
                (*worker)(std::move(sender));
            } catch (...) {
                // A worker that fails sends nothing; that reads as no record below.
            }
        });
        // Joining keeps the call synchronous: once this returns, whatever the worker sent is
        // already in the channel.
        thread.join();
    } catch (const std::system_error&) {
        // std::thread throws system_error when it cannot start a thread; that is reported as no
        // version, and the slot is left untouched.
        return std::nullopt;
    }
    // An outer nullopt means the worker sent nothing because it threw; an inner nullopt means it
    // reported a failed request. Either leaves the slot empty.
    std::optional<std::optional<Record>> message = receiver.try_recv();
    if (!message || !*message) return std::nullopt;
    // Only a real record is stored, so the first success decides every later answer for this
    // target, whichever request form produced it.
    cached = std::move(**message);
    return (*cached).*version;
}

// Obtains the identity through init_firmware_id with the local state, the WMI channel and the
// environment's locator; callers do this before fetch locks srv_info.
std::string firmware_id(AppState& state, const CommandEnv& env) {
    return init_firmware_id(state.local, *state.wmi_channel, env.wmi_locator);
}

// Only the bytes A-Z change, so other bytes, including non-ASCII ones, pass through unchanged.
// Example: "1A2B3C4D" becomes "1a2b3c4d", the segment the tests expect in the /biosUp path.
std::string ascii_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

void fetch_bhu_info_worker(Sender<std::optional<BHUSrvInfo>> sender, std::string cm,
                           std::string server) {
    auto record = fetch_bhu_info(cm, server);
    // Sends on success and on failure alike, so the receiver finds exactly one message unless the
    // helper throws.
    sender.send(record ? std::optional<BHUSrvInfo>(std::move(*record)) : std::nullopt);
}

void fetch_uefi_info_worker(Sender<std::optional<UefiSrvInfo>> sender, std::string firmware_id,
                            std::string cm, std::string server) {
    // The identity is lower-cased before it keys the request; the cm is passed exactly as it was
    // parsed.
    auto record = fetch_uefi_info(ascii_lower(std::move(firmware_id)), cm, server);
    sender.send(record ? std::optional<UefiSrvInfo>(std::move(*record)) : std::nullopt);
}

std::optional<std::string> bh_fetch_then_parse_bck(AppState& state, const CommandEnv& env) {
    return fetch(state, &SrvInfoCache::bhu_info, &BHUSrvInfo::ap_version,
                 [&]() -> std::optional<Worker<BHUSrvInfo>> {
                     // With no installed companion version there is no worker, so nothing is
                     // requested and the call answers null.
                     const std::string* installed = state.local.installed_bhu.get();
                     if (!installed) return std::nullopt;
                     // Copied into an owning string because the worker closure keeps it. An
                     // installed text that does not match gives an empty cm and so an empty path
                     // segment.
                     std::string cm(parse_bhu_version(*installed).cm);
                     // env is captured by reference; it outlives the worker because fetch joins
                     // the thread before it returns.
                     return [cm, &env](Sender<std::optional<BHUSrvInfo>> sender) {
                         fetch_bhu_info_worker(std::move(sender), cm, env.server_address());
                     };
                 });
}

std::optional<std::string> uefi_fetch_then_parse_bck(AppState& state, const CommandEnv& env) {
    // Taken before fetch locks srv_info, even when the slot already holds a record.
    const std::string id = firmware_id(state, env);
    return fetch(state, &SrvInfoCache::uefi_info, &UefiSrvInfo::bios_version,
                 [&]() -> std::optional<Worker<UefiSrvInfo>> {
                     const std::string* installed = state.local.installed_bios.get();
                     if (!installed) return std::nullopt;
                     std::string cm(parse_uefi_version(*installed).cm);
                     return [id, cm, &env](Sender<std::optional<UefiSrvInfo>> sender) {
                         fetch_uefi_info_worker(std::move(sender), id, cm, env.server_address());
                     };
                 });
}

std::optional<std::string> bh_fetch_then_parse(AppState& state, const CommandEnv& env) {
    const std::string id = firmware_id(state, env);
    return fetch(state, &SrvInfoCache::bhu_info, &BHUSrvInfo::ap_version,
                 [&]() -> std::optional<Worker<BHUSrvInfo>> {
                     // Always yields a worker: the query form needs no installed version, only the
                     // identity, which is posted with its case unchanged.
                     return [id, &env](Sender<std::optional<BHUSrvInfo>> sender) {
                         query_bhu_info(id, std::move(sender), env.server_address());
                     };
                 });
}

std::optional<std::string> uefi_fetch_then_parse(AppState& state, const CommandEnv& env) {
    const std::string id = firmware_id(state, env);
    return fetch(state, &SrvInfoCache::uefi_info, &UefiSrvInfo::bios_version,
                 [&]() -> std::optional<Worker<UefiSrvInfo>> {
                     // As in the companion query, the identity goes out with its case kept, unlike
                     // the lower-cased /biosUp key.
                     return [id, &env](Sender<std::optional<UefiSrvInfo>> sender) {
                         query_uefi_info(id, std::move(sender), env.server_address());
                     };
                 });
}

}  // namespace telvo
