// The four WMI readings of telvo: firmware version, firmware identity, battery state, network
// state.
//
// Every reading is one WQL query run by a worker on a detached thread of its own; the asking
// thread waits for the worker's one answer. `ask_wmi` holds the channel's lock for writing from
// before the worker starts until that answer is taken, so the queries of one channel run one
// after the other and every asker gets its own worker's answer. Each thread that asks blocks
// until its answer arrives; nothing here fails outward:
// - a failed WMI connection or query makes the worker answer NotFound;
// - a worker that ends without answering (or throws) counts as NotFound;
// - a thread that cannot be started makes ask_wmi return nothing at once.
// The worker bodies take the WQL text as given; the askers below pass the texts of this header.
//
// Every function takes the WMI locator last, defaulting to this machine's; tests pass one over
// fixture trees or one that blocks or fails.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/channel.h"
#include "platform/wmi/locator.h"
#include "telvo/src/utils/local_info.h"
#include "telvo/src/utils/wmi_answer.h"
#include "telvo/src/utils/wmi_channel.h"

namespace telvo {

inline constexpr std::string_view BIOS_VERSION_WQL = "Select SMBIOSBIOSVersion From Win32_Bios";
// Holds the Chinese and French display names of the system firmware as well.
inline constexpr std::string_view FIRMWARE_ID_WQL =
    "Select DeviceID From Win32_PnPEntity Where PnpClass='Firmware' And (Description = 'System "
    "Firmware' Or Description = '系统固件' Or Description = 'Microprogramme système')";
inline constexpr std::string_view BATTERY_STATUS_WQL = "Select BatteryStatus From Win32_Battery";
inline constexpr std::string_view NETWORK_STATE_WQL =
    "Select NetEnabled From Win32_NetworkAdapter Where NetEnabled = true";

// The firmware version a BIOS row without a text version gives.
inline constexpr std::string_view UNKNOWN_BIOS_VERSION = "Unknown Version";
// The firmware identity when WMI delivers none.
inline constexpr std::string_view NO_FIRMWARE_ID = "00000000";

using WmiWorker = std::function<void(Sender<WmiAnswer>, std::string, wmi::LocatorPtr)>;

// Runs `worker` with a clone of the channel's sending end on a new detached thread and waits
// for its answer; nothing when the thread cannot be started.
std::optional<WmiAnswer> ask_wmi(WmiChannel& channel, const WmiWorker& worker, std::string_view wql,
                                 wmi::LocatorPtr locator = wmi::system_locator());

// Worker bodies: each sends exactly one answer.
// BiosVersion with the first row's SMBIOSBIOSVersion text, "Unknown Version" without one.
void query_bios_version(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator);
// FirmwareId with the eight leading digits of the first braced GUID in the first row's
// DeviceID, case kept; NotFound without a row, a text or a GUID.
void query_firmware_id(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator);
// Battery with the state of the first row's BatteryStatus; NotFound without one.
void query_battery_status(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator);
// NetworkEnabled: true when the query returns any row.
void query_network_state(Sender<WmiAnswer> sender, std::string wql, wmi::LocatorPtr locator);

// The eight characters of group `data1` of the leftmost braced GUID in `device_id`.
std::optional<std::string> extract_firmware_id(std::string_view device_id);

// The text of a BiosVersion answer; nothing for any other answer or none.
std::optional<std::string> read_bios_version(WmiChannel& channel,
                                             wmi::LocatorPtr locator = wmi::system_locator());
// The text of a FirmwareId answer; "00000000" for any other answer or none.
std::string read_firmware_id(WmiChannel& channel, wmi::LocatorPtr locator = wmi::system_locator());

// The cell's text, filled once first (read_bios_version, or the empty text for nothing).
// Callers arriving while the cell is being filled wait for it.
std::string init_bios_version(LocalInfo& local, WmiChannel& channel,
                              wmi::LocatorPtr locator = wmi::system_locator());
// The same for firmware_id with read_firmware_id.
std::string init_firmware_id(LocalInfo& local, WmiChannel& channel,
                             wmi::LocatorPtr locator = wmi::system_locator());

}  // namespace telvo
