// The compiled-in files of the page and the lookup that serves them.
//
// Each record maps a URL path (beginning with "/") to one Brotli stream holding the whole file.
// The build's asset tool generates the records, sorted by key; nothing changes at run time.
// `AssetTable::serve` answers a request path in this order: the path without query and fragment
// and with one trailing "/" dropped, percent-decoded; an empty path means "/index.html"; then
// the key itself, the key with ".html" appended, and last "/index.html". Values are
// decompressed anew on every request.
//
// Thread safety: an AssetTable is immutable; every call may be made from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace telvo::webview {

struct AssetRecord {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

struct AssetResponse {
    std::string key;  // the record that answered
    std::string mime_type;
    std::vector<std::uint8_t> body;
};

class AssetTable {
  public:
    AssetTable() = default;
    // `records` must outlive the table (generated tables are static data).
    explicit AssetTable(std::span<const AssetRecord> records);

    std::size_t size() const { return records_.size(); }
    std::span<const AssetRecord> records() const { return records_; }

    // The record stored under exactly `key`, else nullptr.
    const AssetRecord* find(std::string_view key) const;
    // The key that answers `request_path` (the path part of a URL, possibly with query and
    // fragment), following the lookup order; nullopt when not even "/index.html" is stored.
    std::optional<std::string> resolve(std::string_view request_path) const;
    // Resolves and decompresses; an error when no record answers or the stored value is not a
    // valid Brotli stream.
    Result<AssetResponse> serve(std::string_view request_path) const;

  private:
    std::vector<AssetRecord> records_;  // sorted by key
};

// Percent-decodes `text`; a "%" not followed by two hex digits is kept as it stands.
std::string percent_decode(std::string_view text);

// Decompresses one whole Brotli stream; an error for a truncated or corrupt stream.
Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data);

// The content type of a file, from its name and, for unknown names, its first bytes.
std::string guess_mime_type(std::string_view key, std::span<const std::uint8_t> body);

}  // namespace telvo::webview
