// Writes ZIP archives entry by entry, with control over every field that unpacking checks, so
// tests can make both sound and broken archives. Test and benchmark use only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvo::testing {

struct ZipEntrySpec {
    std::string name{};
    std::string data{};        // the uncompressed content
    std::uint16_t method = 0;  // 0, 8, 12 and 93 compress `data`; any other stores it as is
    std::uint16_t flags = 0;   // general-purpose flags (bit 0: encrypted, bit 11: UTF-8 name)
    std::optional<std::uint32_t> crc{};  // instead of the CRC-32 of `data`
    bool bad_local_signature = false;
    bool zip64 = false;  // ZIP64 extra fields in both headers
};

// `data` compressed with `method` (raw Deflate for 8), or unchanged for other methods.
std::string compress_for_zip(std::uint16_t method, std::string_view data, int level = 0);

class ZipBuilder {
  public:
    // Appends to `out`, which the caller keeps open; nullptr collects into bytes().
    explicit ZipBuilder(std::FILE* out = nullptr) : out_(out) {}

    void add(const ZipEntrySpec& entry);
    // An entry whose compressed bytes are given (for large archives made piece by piece).
    void add_raw(const ZipEntrySpec& entry, std::string_view compressed, std::uint32_t crc,
                 std::uint64_t size);
    // Writes the central directory and the end records (ZIP64 ones when `zip64`).
    void finish(bool zip64 = false);

    const std::string& bytes() const { return bytes_; }

  private:
    void put(std::string_view data);

    std::FILE* out_;
    std::string bytes_;
    std::uint64_t offset_ = 0;
    std::string central_;
    std::uint64_t count_ = 0;
};

// A whole archive in memory.
std::string build_zip(const std::vector<ZipEntrySpec>& entries, bool zip64 = false);

}  // namespace telvo::testing
