// Firmware environment variables: the machine's UEFI variables by name and vendor GUID.
//
// Abstract so that the libraries that rewrite OEM variables can be tested without firmware: the
// system backend works on efivarfs, the fake keeps variables in memory. The calls mirror the
// Windows pair GetFirmwareEnvironmentVariableW / SetFirmwareEnvironmentVariableW: a read fills
// a caller buffer and returns a byte count, a write replaces the variable's data.
//
// Names are UTF-8 (the kernel's form of the UCS-2 names); the vendor GUID is given in registry
// form with braces, "{9f33f85c-13ca-4fd1-9c4a-96217722c593}". Not thread-safe per instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "common/result.h"
#include "platform/system_paths.h"

namespace telvo::firmware {

// Attribute bits of a UEFI variable.
inline constexpr std::uint32_t kAttributeNonVolatile = 0x1;
inline constexpr std::uint32_t kAttributeBootServiceAccess = 0x2;
inline constexpr std::uint32_t kAttributeRuntimeAccess = 0x4;
inline constexpr std::uint32_t kAttributeAppendWrite = 0x40;
// What a newly created variable gets, as SetFirmwareEnvironmentVariableW gives it.
inline constexpr std::uint32_t kDefaultAttributes =
    kAttributeNonVolatile | kAttributeBootServiceAccess | kAttributeRuntimeAccess;

class FirmwareVariables {
  public:
    virtual ~FirmwareVariables() = default;

    // Copies the data of the variable into `buffer` and returns its byte count. Returns 0, and
    // leaves `buffer` untouched, when the variable is missing, unreadable, malformed, empty or
    // longer than `buffer`.
    virtual std::size_t get_variable(std::string_view name, std::string_view guid,
                                     std::span<std::uint8_t> buffer) = 0;

    // Replaces the data of the variable with `data` (its new length is data.size()). An
    // existing variable keeps its attributes; a missing one is created with
    // kDefaultAttributes. Empty `data` is refused (it would delete the variable). On failure
    // the variable keeps its old content.
    virtual Status set_variable(std::string_view name, std::string_view guid,
                                std::span<const std::uint8_t> data) = 0;
};

// The machine's variables, under `paths.sys`/firmware/efi/efivars.
std::unique_ptr<FirmwareVariables> make_system_firmware_variables(const SystemPaths& paths = {});

}  // namespace telvo::firmware
