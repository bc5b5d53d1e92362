/*
 * Writes ZIP archives for tests as little-endian fields. add computes the CRC-32 and compresses,
 * then add_raw writes the local header and data at once through put, which sends bytes to a FILE
 * or a string and counts the running offset; the matching central record waits in central_.
 * finish, called after the last entry, writes that directory and the end records from the gathered
 * offset and entry count.
 */
#include "telvo/src/download/testing/zip_builder.h"

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

namespace telvo::testing {
namespace {

void le(std::string& out, std::uint64_t value, int bytes) {
    // Lowest byte first: value 0x0102 with 2 bytes appends 0x02, then 0x01.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string deflate_raw(std::string_view data, int level) {
    z_stream z{};
    // Negative window bits give raw Deflate with no zlib header or trailer; level 0 means the
    // default, not no compression.
    deflateInit2(&z, level == 0 ? Z_DEFAULT_COMPRESSION : level, Z_DEFLATED, -15, 8,
                 Z_DEFAULT_STRATEGY);
    // Sized by deflateBound so the single Z_FINISH call can end the stream; total_out then trims
    // it.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string compress_for_zip(std::uint16_t method, std::string_view data, int level) {
    switch (method) {
        case 8:
            return deflate_raw(data, level);
        case 12: {
            // Room for the input plus 1% plus 600 bytes, e.g. 10000 bytes get 10700; the call then
            // sets size to the length written.
            unsigned size = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
            std::string out(size, '\0');
            BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                     static_cast<unsigned>(data.size()), level == 0 ? 9 : level, 0,
                                     0);
            out.resize(size);
            return out;
        }
        case 93: {
            std::string out(ZSTD_compressBound(data.size()), '\0');
            out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(),
                                     level == 0 ? 3 : level));
            return out;
        }
        default:
            // Method 0 lands here too, storing the data unchanged.
            return std::string(data);
    }
}

void ZipBuilder::put(std::string_view data) {
    if (out_ != nullptr) {
        std::fwrite(data.data(), 1, data.size(), out_);
    } else {
        bytes_.append(data);
    }
    offset_ += data.size();
}

void ZipBuilder::add(const ZipEntrySpec& entry) {
    const auto crc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size()));
    // A crc given in the entry replaces the computed one, so a test can write a wrong checksum.
    add_raw(entry, compress_for_zip(entry.method, entry.data), entry.crc.value_or(crc),
            entry.data.size());
}

void ZipBuilder::add_raw(const ZipEntrySpec& entry, std::string_view compressed, std::uint32_t crc,
                         std::uint64_t size) {
    // Taken before the local header goes out, since the central record must point at that header.
    const std::uint64_t local_offset = offset_;
    const std::uint64_t csize = compressed.size();
    const std::uint16_t version = entry.zip64 ? 45 : 20;

    std::string local;
    le(local, entry.bad_local_signature ? 0x04034b51 : 0x04034b50, 4);
    le(local, version, 2);
    le(local, entry.flags, 2);
    le(local, entry.method, 2);
    le(local, 0, 4);  // time and date
    le(local, crc, 4);
    // With zip64 the 32-bit fields hold 0xffffffff, sending readers to the ZIP64 extra field for
    // the sizes.
    le(local, entry.zip64 ? 0xffffffff : csize, 4);
    le(local, entry.zip64 ? 0xffffffff : size, 4);
    le(local, entry.name.size(), 2);
    // 20 bytes of extra field: tag and length (4) plus two 8-byte sizes.
    le(local, entry.zip64 ? 20 : 0, 2);
    local += entry.name;
    if (entry.zip64) {
        le(local, 0x0001, 2);
        le(local, 16, 2);
        le(local, size, 8);
        le(local, csize, 8);
    }
    put(local);
    put(compressed);

    std::string& c = central_;
    le(c, 0x02014b50, 4);
    // High byte 3 marks Unix as the maker, so the external attributes are read as a Unix mode.
    le(c, version | 0x0300, 2);  // made on Unix
    le(c, version, 2);
    le(c, entry.flags, 2);
    le(c, entry.method, 2);
    le(c, 0, 4);
    le(c, crc, 4);
    le(c, entry.zip64 ? 0xffffffff : csize, 4);
    le(c, entry.zip64 ? 0xffffffff : size, 4);
    le(c, entry.name.size(), 2);
    // 28 bytes: tag and length plus both sizes and the local header offset, 8 bytes each.
    le(c, entry.zip64 ? 28 : 0, 2);
    le(c, 0, 2);  // comment
    le(c, 0, 2);  // disk
    le(c, 0, 2);  // internal attributes
    // The mode sits in the upper 16 bits: a name ending in '/' is a folder with 040755, any other
    // a regular file with 0100644.
    le(c, entry.name.ends_with('/') ? 040755u << 16 : 0100644u << 16, 4);
    le(c, entry.zip64 ? 0xffffffff : local_offset, 4);
    c += entry.name;
    if (entry.zip64) {
        le(c, 0x0001, 2);
        le(c, 24, 2);
        le(c, size, 8);
        le(c, csize, 8);
        le(c, local_offset, 8);
    }
    ++count_;
}

void ZipBuilder::finish(bool zip64) {
    const std::uint64_t directory_offset = offset_;
    put(central_);
    const std::uint64_t directory_size = central_.size();
    std::string end;
    if (zip64) {
        // The ZIP64 end record starts right after the central directory; the locator below points
        // back to it.
        const std::uint64_t record_offset = offset_;
        le(end, 0x06064b50, 4);
        // 44 counts the record's bytes after its signature and this size field.
        le(end, 44, 8);
        le(end, 45, 2);
        le(end, 45, 2);
        le(end, 0, 4);
        le(end, 0, 4);
        le(end, count_, 8);
        le(end, count_, 8);
        le(end, directory_size, 8);
        le(end, directory_offset, 8);
        le(end, 0x07064b50, 4);
        le(end, 0, 4);
        le(end, record_offset, 8);
        le(end, 1, 4);
    }
    le(end, 0x06054b50, 4);
    le(end, 0, 2);
    le(end, 0, 2);
    // 0xffff and 0xffffffff send readers to the ZIP64 end record for the real values.
    le(end, zip64 ? 0xffff : count_, 2);
    le(end, zip64 ? 0xffff : count_, 2);
    le(end, zip64 ? 0xffffffff : directory_size, 4);
    le(end, zip64 ? 0xffffffff : directory_offset, 4);
    le(end, 0, 2);
    put(end);
}

std::string build_zip(const std::vector<ZipEntrySpec>& entries, bool zip64) {
    ZipBuilder builder;
    for (const auto& entry : entries) builder.add(entry);
    builder.finish(zip64);
    return builder.bytes();
}

}  // namespace telvo::testing
