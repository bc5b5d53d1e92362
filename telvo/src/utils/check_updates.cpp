/*
 * Runs one full update check. It reads the firmware identity, the installed BIOS version and the
 * installed BHU version locally, asks the server for the current UEFI and BHU records, and folds
 * the two comparisons into a mask. A failed fetch leaves its record empty and its bit clear, and
 * BHU is fetched only when an installed version was found.
 */
#include "telvo/src/utils/check_updates.h"

#include <optional>

#include "telvo/src/utils/installed_bhu.h"
#include "telvo/src/utils/local_info.h"
#include "telvo/src/utils/srv_info.h"
#include "telvo/src/utils/update_client.h"
#include "telvo/src/utils/version_rules.h"
#include "telvo/src/utils/wmi_channel.h"
#include "telvo/src/utils/wmi_queries.h"

namespace telvo {

namespace {

// The identity holds hexadecimal digits only; its file name on the server is lower case.
std::string ascii_lower(std::string text) {
    for (char& c : text) {
        // Only ASCII capitals change and every other byte is kept, e.g. "AB12cd" becomes "ab12cd".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

template <typename Record>
std::optional<Record> record_or_nothing(Result<Record> result) {
    if (!result) return std::nullopt;
    return std::move(*result);
}

}  // namespace

std::uint8_t check_updates(const CheckUpdatesSetup& setup) {
    WmiChannel channel;
    LocalInfo local;

    const std::string firmware_id = init_firmware_id(local, channel, setup.wmi);
    const std::string installed_bios = init_bios_version(local, channel, setup.wmi);
    const std::optional<std::string> installed_bhu = read_installed_bhu(local, setup.processes);

    const std::optional<UefiSrvInfo> uefi = record_or_nothing(fetch_uefi_info(
        ascii_lower(firmware_id), parse_uefi_version(installed_bios).cm, setup.server));
    std::optional<BHUSrvInfo> bhu;
    if (installed_bhu) {
        bhu = record_or_nothing(fetch_bhu_info(parse_bhu_version(*installed_bhu).cm, setup.server));
    }

    std::uint8_t mask = 0;
    // Bit value 1 marks a UEFI update and 2 a BHU update, so both at once give 3.
    if (uefi && uefi_update_available(installed_bios, uefi->bios_version)) mask |= 1;
    if (bhu && bhu_update_available(*installed_bhu, bhu->ap_version)) mask |= 2;
    return mask;
}

}  // namespace telvo
