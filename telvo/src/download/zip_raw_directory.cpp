/*
 * Finds a ZIP archive's central directory from the end of the file and reads each of its records
 * into a RawZipEntry holding the flags, method, name and local header offset. Every read is a
 * pread at an absolute offset, so the descriptor's file position is neither used nor moved.
 * find_directory scans the tail backwards for the end record, switches to the ZIP64 end record
 * when a locator sits just before it, and checks that the directory lies inside the file.
 * read_raw_zip_directory then loads the whole directory and walks it record by record, returning
 * an Error on the first truncated or mis-signed record.
 */
#include "telvo/src/download/zip_raw_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace telvo {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxCommentSize = 0xffff;
constexpr std::size_t kCentralSize = 46;

// All multi-byte fields are little-endian; the bytes are read as unsigned so that high bytes do
// not sign-extend.
std::uint16_t u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
std::uint32_t u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
std::uint64_t u64(const char* p) {
    return static_cast<std::uint64_t>(u32(p)) | static_cast<std::uint64_t>(u32(p + 4)) << 32;
}

// Loops over short reads; any error or end of file before `size` bytes counts as a failure.
bool read_at(int fd, std::uint64_t offset, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

Result<Directory> find_directory(int fd, std::uint64_t file_size) {
    if (file_size < kEndSize) return Error{"too short for a ZIP archive"};
    // The end record is 22 fixed bytes plus a comment of up to 65535 bytes, so it must begin
    // within this tail.
    const std::size_t tail_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kEndSize + kMaxCommentSize));
    std::string tail(tail_size, '\0');
    const std::uint64_t tail_start = file_size - tail_size;
    if (!read_at(fd, tail_start, tail.data(), tail.size())) return Error{"cannot read the end"};
    // Starts at the last place a full 22-byte record fits and walks back, so the match nearest the
    // end wins. For a 100-byte file the tail is the whole file and the first position tried is 78.
    for (std::size_t pos = tail_size - kEndSize + 1; pos-- > 0;) {
        const char* end = tail.data() + pos;
        if (u32(end) != kEndSignature) continue;
        // Total entry count, directory size and directory offset from the classic record; ZIP64
        // values replace them below.
        Directory dir{u16(end + 10), u32(end + 12), u32(end + 16)};
        const std::uint64_t end_offset = tail_start + pos;
        char locator[20];
        // The 20-byte ZIP64 locator sits directly before the end record; when it cannot be read or
        // does not match, the classic values stand.
        if (end_offset >= 20 && read_at(fd, end_offset - 20, locator, sizeof locator) &&
            u32(locator) == kZip64LocatorSignature) {
            char record[56];
            // Bytes 8 to 15 of the locator give the offset of the ZIP64 end record; a locator
            // pointing at anything else is an error, not a fallback.
            if (!read_at(fd, u64(locator + 8), record, sizeof record) ||
                u32(record) != kZip64EndSignature) {
                return Error{"damaged ZIP64 end record"};
            }
            dir = Directory{u64(record + 32), u64(record + 40), u64(record + 48)};
        }
        // Written as a subtraction so that a huge 64-bit offset plus size cannot wrap and pass the
        // check.
        if (dir.offset > file_size || dir.size > file_size - dir.offset) {
            return Error{"central directory outside the file"};
        }
        return dir;
    }
    return Error{"no end of central directory record"};
}

}  // namespace

Result<std::vector<RawZipEntry>> read_raw_zip_directory(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error{"cannot inspect the archive"};
    Result<Directory> dir = find_directory(fd, static_cast<std::uint64_t>(st.st_size));
    if (!dir) return dir.error();
    // Each entry takes at least kCentralSize bytes, which bounds the count a damaged record
    // could claim.
    if (dir->entries > dir->size / kCentralSize) return Error{"entry count does not fit"};
    // The size was checked against the file size, so this allocation is at most as large as the
    // archive.
    std::string bytes(static_cast<std::size_t>(dir->size), '\0');
    if (!read_at(fd, dir->offset, bytes.data(), bytes.size())) return Error{"cannot read"};

    std::vector<RawZipEntry> entries;
    entries.reserve(static_cast<std::size_t>(dir->entries));
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < dir->entries; ++i) {
        // `pos` only moves past records already checked to fit, so it never exceeds the size and
        // the subtraction cannot wrap.
        if (bytes.size() - pos < kCentralSize) return Error{"truncated central directory"};
        const char* h = bytes.data() + pos;
        if (u32(h) != kCentralSignature) return Error{"bad central directory signature"};
        const std::size_t name_size = u16(h + 28);
        const std::size_t extra_size = u16(h + 30);
        const std::size_t comment_size = u16(h + 32);
        // Three 16-bit lengths plus 46, so the sum cannot overflow.
        const std::size_t record_size = kCentralSize + name_size + extra_size + comment_size;
        if (bytes.size() - pos < record_size) return Error{"truncated central directory"};

        RawZipEntry entry;
        entry.flags = u16(h + 8);
        entry.method = u16(h + 10);
        entry.name.assign(h + kCentralSize, name_size);
        entry.local_header_offset = u32(h + 42);
        if (entry.local_header_offset == 0xffffffff) {
            // ZIP64 extra field: the sizes that overflowed come first, then the offset.
            const char* extra = h + kCentralSize + name_size;
            // Each classic size field at 0xffffffff puts 8 bytes before the offset. Example: both
            // sizes overflowed gives skip 16, so the offset is read from bytes 16 to 23 of the
            // field data, which must be at least 24 bytes long.
            const std::size_t skip =
                (u32(h + 24) == 0xffffffff ? 8 : 0) + (u32(h + 20) == 0xffffffff ? 8 : 0);
            for (std::size_t e = 0; e + 4 <= extra_size;) {
                const std::size_t field_size = u16(extra + e + 2);
                // Only the ZIP64 field (id 0x0001) is used, and only when its body holds the
                // offset and lies wholly inside the extra data.
                if (u16(extra + e) == 0x0001 && skip + 8 <= field_size &&
                    e + 4 + field_size <= extra_size) {
                    entry.local_header_offset = u64(extra + e + 4 + skip);
                    break;
                }
                // When no field matches, the offset keeps 0xffffffff.
                e += 4 + field_size;
            }
        }
        entries.push_back(std::move(entry));
        pos += record_size;
    }
    return entries;
}

// Checks only the 4-byte signature; a read past the end of the file also gives false.
bool has_local_header_signature(int fd, std::uint64_t offset) {
    char signature[4];
    return read_at(fd, offset, signature, sizeof signature) && u32(signature) == kLocalSignature;
}

}  // namespace telvo
