#include "varnook/src/storage_controller_id.h"

#include <new>
#include <string>

namespace telvo::varnook {

namespace {

// The texts go out unescaped: the drive path and the PnP identifier are inserted as they are.
constexpr std::string_view kDiskToEntity =
    R"(ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\.\PhysicalDrive%d'} WHERE ResultClass=Win32_PnPEntity)";
constexpr std::string_view kEntityToController =
    R"(ASSOCIATORS OF {Win32_PnPEntity.DeviceID='%s'} WHERE AssocClass=Win32_SCSIControllerDevice)";

// The pattern with its one %d or %s placeholder replaced by `value`.
std::string fill(std::string_view pattern, std::string_view placeholder, std::string_view value) {
    std::string text(pattern);
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

std::string QueryWmiDeviceId(wmi::Services& services, std::string_view query) {
    try {
        auto rows = services.exec_query("WQL", query);
        if (!rows) return {};
        std::string result;
        for (const wmi::Row& row : *rows) {
            auto id = row.get_string("DeviceID");
            if (id && !id->empty()) result = std::move(*id);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::string GetStorageControllerId(wmi::Locator& locator, int n, std::FILE* out) {
    try {
        auto services = locator.connect_server(R"(\\.\root\cimv2)");
        if (!services) return {};
        const std::string entity =
            QueryWmiDeviceId(**services, fill(kDiskToEntity, "%d", std::to_string(n)));
        if (entity.empty()) return {};
        return QueryWmiDeviceId(**services, fill(kEntityToController, "%s", entity));
    } catch (const std::bad_alloc&) {
        std::fputs("ERR:", out);
        std::fflush(out);
        return {};
    }
}

}  // namespace telvo::varnook
