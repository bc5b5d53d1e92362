// The few facts of a ZIP archive's central directory that the archive reader does not hand out:
// each entry's name bytes exactly as stored (a NUL included), flags, method and where its local
// header lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace telvo {

struct RawZipEntry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::string name;  // raw bytes, undecoded
    std::uint64_t local_header_offset = 0;
};

// Reads the central directory of the archive open as `fd` (ZIP64 records included), entries in
// directory order. Fails when no end record is found or the directory does not fit the file.
Result<std::vector<RawZipEntry>> read_raw_zip_directory(int fd);

// True when the 4 bytes at `offset` of `fd` are the local header signature 0x04034b50.
bool has_local_header_signature(int fd, std::uint64_t offset);

}  // namespace telvo
