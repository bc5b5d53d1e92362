// The update server's records of the newest package of each target, and the strict reader
// that takes them from a JSON document.
//
// Accepted forms (keys case-sensitive, texts exactly as the document gives them, escapes
// decoded, nothing trimmed):
// - an object that holds each of the three keys exactly once with a string value; members with
//   other keys are ignored whatever their value;
// - an array of exactly three strings, in the order of the record.
// Whitespace may surround the document; nothing else may follow it. Any other document is an
// error whose message describes the problem ("missing field `ap_checksum`", "duplicate field
// `ap_path`", "invalid length 2, expected struct BHUSrvInfo with 3 elements", ...).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace telvo {

// Companion application package.
struct BHUSrvInfo {
    std::string ap_version;   // companion version form, e.g. "1.02.3.5"
    std::string ap_path;      // server path of the package, appended to the server address
    std::string ap_checksum;  // SHA-256 of the whole package, hexadecimal

    friend bool operator==(const BHUSrvInfo&, const BHUSrvInfo&) = default;
};

// Firmware package; the same meanings as BHUSrvInfo.
struct UefiSrvInfo {
    std::string bios_version;  // firmware version form, e.g. "N.1.07ABC06"
    std::string bios_path;
    std::string bios_checksum;

    friend bool operator==(const UefiSrvInfo&, const UefiSrvInfo&) = default;
};

Result<BHUSrvInfo> read_bhu_srv_info(std::string_view json_text);
Result<UefiSrvInfo> read_uefi_srv_info(std::string_view json_text);

}  // namespace telvo
