/*
 * Runs WQL queries on short-lived threads and turns their rows into typed WmiAnswer values.
 * ask_wmi takes the channel's write lock and starts a detached relay thread. The relay runs the
 * worker against a private channel and forwards one answer to the shared channel, while the asker
 * blocks on the shared receiver. The query_* workers share run_query to connect and execute;
 * read_* unwrap the expected alternative or fall back, and init_* store that result in LocalInfo
 * cells.
 */
#include "telvo/src/utils/wmi_queries.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace telvo {

namespace {

// Matches a braced 8-4-4-4-12 hex GUID and names only its first eight hex digits as data1; the
// repeated unnamed group is never read.
constexpr std::string_view kFirmwareIdPattern =
    R"(\{(?<data1>[0-9A-Fa-f]{8})-([0-9A-Fa-f]{4}-){3}[0-9A-Fa-f]{12}\})";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Connects to ROOT\CIMV2 and runs the query; nothing when any step fails.
std::optional<std::vector<wmi::Row>> run_query(const wmi::LocatorPtr& locator,
                                               std::string_view wql) {
    if (!locator) return std::nullopt;
    auto services = locator->connect_server("ROOT\\CIMV2");
    if (!services) return std::nullopt;
    auto rows = (*services)->exec_query("WQL", wql);
    if (!rows) return std::nullopt;
    return std::move(*rows);
}

}  // namespace

std::optional<WmiAnswer> ask_wmi(WmiChannel& channel, const WmiWorker& worker, std::string_view wql,
                                 wmi::LocatorPtr locator) {
    std::unique_lock hold(channel.lock);
    // The clone is taken under the lock and moved into the relay, while the channel keeps its own
    // sender, so recv below never sees a closed channel.
    Sender<WmiAnswer> sender = channel.sender;
    try {
        // The worker gets a private channel; this thread passes on exactly one answer, so a
        // worker that throws, sends nothing or sends twice can neither hang the asker nor leave
        // a stale answer for the next query of the channel.
        std::thread([worker, sender = std::move(sender), text = std::string(wql),
                     locator = std::move(locator)]() mutable {
            auto [own_sender, own_receiver] = make_channel<WmiAnswer>();
            try {
                worker(std::move(own_sender), std::move(text), std::move(locator));
            } catch (...) {
            }
            // try_recv after the worker returns takes only its first answer; any later sends stay
            // in the private channel and are dropped with it.
            std::optional<WmiAnswer> answer = own_receiver.try_recv();
            sender.send(answer ? std::move(*answer) : WmiAnswer(NotFound{}));
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    // Returns the answer the relay forwarded; a relay sends one answer and starts only while this
    // lock is held, so no earlier query's answer is left waiting here.
    return channel.receiver.recv();
}

void query_bios_version(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator) {
    auto rows = run_query(locator, wql);
    // Only a failed connection or a failed query gives NotFound; an empty result still answers
    // BiosVersion with the fallback text.
    if (!rows) {
        sender.send(NotFound{});
        return;
    }
    std::optional<std::string> version;
    // A first row without a text SMBIOSBIOSVersion leaves version empty and falls back in the same
    // way.
    if (!rows->empty()) version = rows->front().get_string("SMBIOSBIOSVersion");
    sender.send(BiosVersion{version ? std::move(*version) : std::string(UNKNOWN_BIOS_VERSION)});
}

void query_firmware_id(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator) {
    auto rows = run_query(locator, wql);
    std::optional<std::string> id;
    // A missing row, a missing DeviceID or a text without a GUID all leave id empty and send
    // NotFound, unlike the BIOS worker, which falls back to a text.
    if (rows && !rows->empty()) {
        if (auto device_id = rows->front().get_string("DeviceID")) {
            id = extract_firmware_id(*device_id);
        }
    }
    if (id) {
        sender.send(FirmwareId{std::move(*id)});
    } else {
        sender.send(NotFound{});
    }
}

void query_battery_status(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator) {
    auto rows = run_query(locator, wql);
    std::optional<std::uint16_t> status;
    // Only the first row is read; a BatteryStatus that get_u16 cannot give as a 16-bit number
    // results in NotFound.
    if (rows && !rows->empty()) status = rows->front().get_u16("BatteryStatus");
    if (status) {
        sender.send(BatteryState::from_wmi(*status));
    } else {
        sender.send(NotFound{});
    }
}

void query_network_state(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator) {
    auto rows = run_query(locator, wql);
    if (!rows) {
        sender.send(NotFound{});
        return;
    }
    // With NETWORK_STATE_WQL, which filters for enabled adapters, any row means true and an empty
    // result means false; only a failure gives NotFound.
    sender.send(NetworkEnabled{!rows->empty()});
}

std::optional<std::string> extract_firmware_id(std::string_view device_id) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Compiled per call: the firmware query runs at most a few times per process.
    const std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kFirmwareIdPattern.data()),
                      kFirmwareIdPattern.size(), 0, &error, &offset, nullptr));
    if (!code) return std::nullopt;
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match) return std::nullopt;
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(device_id.data()),
                               device_id.size(), 0, 0, match.get(), nullptr);
    if (rc <= 0) return std::nullopt;
    const int group =
        pcre2_substring_number_from_name(code.get(), reinterpret_cast<PCRE2_SPTR>("data1"));
    if (group <= 0) return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    const PCRE2_SIZE start = ovector[2 * group];
    const PCRE2_SIZE end = ovector[2 * group + 1];
    // Example: "UEFI\\RES_{2a1b3c4d-...}" yields the eight characters after the first brace, with
    // their case kept as written.
    if (start == PCRE2_UNSET || end < start) return std::nullopt;
    return std::string(device_id.substr(start, end - start));
}

std::optional<std::string> read_bios_version(WmiChannel& channel, wmi::LocatorPtr locator) {
    auto answer = ask_wmi(channel, &query_bios_version, BIOS_VERSION_WQL, std::move(locator));
    if (answer) {
        if (auto* version = std::get_if<BiosVersion>(&*answer)) return std::move(version->value);
    }
    return std::nullopt;
}

std::string read_firmware_id(WmiChannel& channel, wmi::LocatorPtr locator) {
    auto answer = ask_wmi(channel, &query_firmware_id, FIRMWARE_ID_WQL, std::move(locator));
    if (answer) {
        if (auto* id = std::get_if<FirmwareId>(&*answer)) return std::move(id->value);
    }
    return std::string(NO_FIRMWARE_ID);
}

std::string init_bios_version(LocalInfo& local, WmiChannel& channel, wmi::LocatorPtr locator) {
    // A failed read stores the empty text in the cell, and later calls return it without querying
    // again.
    return local.installed_bios.get_or_init(
        [&] { return read_bios_version(channel, locator).value_or(std::string()); });
}

std::string init_firmware_id(LocalInfo& local, WmiChannel& channel, wmi::LocatorPtr locator) {
    // read_firmware_id always returns a text, so the cell ends up holding either an id or the
    // zeros fallback.
    return local.firmware_id.get_or_init([&] { return read_firmware_id(channel, locator); });
}

}  // namespace telvo
