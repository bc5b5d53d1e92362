// The library's five exports; everything else stays hidden (see varnook.map). Each call builds
// the system backends afresh: the library keeps no state but the shared variable buffer.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/firmware/firmware_variables.h"
#include "platform/firmware/token_privileges.h"
#include "platform/wmi/locator.h"
#include "varnook/include/varnook.h"
#include "varnook/src/device_setup.h"
#include "varnook/src/high_speed_ssd.h"
#include "varnook/src/uefi_variable_access.h"

namespace {

using telvo::varnook::UefiVariableAccess;

// The one buffer that ReadUefi and ReadUefiExt hand out and WriteUefi reads into. Hosts call
// the exports one at a time, so it needs no lock.
std::array<std::uint8_t, telvo::varnook::kVariableBufferSize> g_shared_buffer{};

// The machine's firmware variables and token, with the shared buffer and standard output.
struct SystemAccess {
    std::unique_ptr<telvo::firmware::FirmwareVariables> variables =
        telvo::firmware::make_system_firmware_variables();
    std::unique_ptr<telvo::firmware::TokenPrivileges> token =
        telvo::firmware::make_system_token_privileges();
    UefiVariableAccess access{*variables, *token, g_shared_buffer, stdout};
};

}  // namespace

#define VARNOOK_EXPORT extern "C" __attribute__((visibility("default")))

// An exception must not cross into a C host; the only one possible is running out of memory,
// which ends the call as a failed read or a skipped write.

VARNOOK_EXPORT unsigned char* ReadUefi(void) {
    try {
        return SystemAccess().access.read_uefi();
    } catch (...) {
        return nullptr;
    }
}

VARNOOK_EXPORT unsigned char* ReadUefiExt(void) {
    try {
        return SystemAccess().access.read_uefi_ext();
    } catch (...) {
        return nullptr;
    }
}

VARNOOK_EXPORT void WriteUefi(int32_t start, int32_t end, const unsigned char* data) {
    try {
        SystemAccess().access.write_uefi(start, end, data);
    } catch (...) {
    }
}

VARNOOK_EXPORT void WriteUefiExt(int32_t start, int32_t end, const unsigned char* data) {
    try {
        SystemAccess().access.write_uefi_ext(start, end, data);
    } catch (...) {
    }
}

VARNOOK_EXPORT int IsHighSpeedSSD(void) {
    try {
        const auto locator = telvo::wmi::system_locator();
        const auto setup = telvo::varnook::make_system_device_setup();
        return telvo::varnook::IsHighSpeedSSD(*locator, *setup, stdout);
    } catch (...) {
        return 0;
    }
}
