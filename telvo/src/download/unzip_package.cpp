#include "telvo/src/download/unzip_package.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <memory>
#include <span>

#include "common/result.h"
#include "common/unique_fd.h"
#include "telvo/src/download/data_folder.h"
#include "telvo/src/download/open_beneath.h"
#include "telvo/src/download/zip_entry_name.h"
#include "telvo/src/download/zip_raw_directory.h"

namespace telvo {
namespace {

// Entries move from the archive to their files through buffers of this size.
constexpr std::size_t kCopyBufferSize = 8192;

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kMethodBzip2 = 12;
constexpr std::uint16_t kMethodZstd = 93;

struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct StreamClose {
    void operator()(FILE* stream) const { (void)std::fclose(stream); }
};
struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ZstdFree {
    void operator()(ZSTD_DCtx* ctx) const { ZSTD_freeDCtx(ctx); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipClose>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

// The archive read through a duplicate of `fd` that exec closes. zip_fdopen would make a
// duplicate of its own that a program started while the package unpacks (an installer)
// inherits, so the archive reads from a stream of ours instead. nullptr when it does not open.
ZipArchive open_archive(int fd) {
    UniqueFd duplicate(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!duplicate) return nullptr;
    std::unique_ptr<FILE, StreamClose> stream(::fdopen(duplicate.get(), "rb"));
    if (!stream) return nullptr;
    (void)duplicate.release();  // closed with the stream
    zip_error_t error;
    zip_error_init(&error);
    // The source closes the stream when it is freed, and the archive frees the source.
    std::unique_ptr<zip_source_t, SourceFree> source(
        zip_source_filep_create(stream.get(), 0, -1, &error));
    if (source) (void)stream.release();
    ZipArchive archive(source ? zip_open_from_source(source.get(), ZIP_RDONLY, &error) : nullptr);
    if (archive) (void)source.release();
    zip_error_fini(&error);
    return archive;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Takes decompressed data to the file, keeping its CRC-32 and refusing more than the entry
// announced (a lying entry must not fill the disk).
class EntrySink {
  public:
    EntrySink(int fd, std::uint64_t expected_size) : fd_(fd), expected_size_(expected_size) {}
    bool put(const char* data, std::size_t size) {
        if (size > expected_size_ - written_) return false;
        crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(data), size);
        written_ += size;
        return write_all(fd_, data, size);
    }
    bool complete(std::uint32_t expected_crc) const {
        return written_ == expected_size_ && crc_ == expected_crc;
    }

  private:
    int fd_;
    std::uint64_t expected_size_;
    std::uint64_t written_ = 0;
    uLong crc_ = crc32_z(0, nullptr, 0);
};

// Stored and Deflate entries: libzip inflates and checks the CRC-32 at the end itself.
bool copy_through_libzip(zip_t* archive, zip_uint64_t index, int fd, std::uint64_t size) {
    ZipFile entry(zip_fopen_index(archive, index, 0));
    if (!entry) return false;
    std::array<char, kCopyBufferSize> buffer;
    std::uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) return written == size;
        written += static_cast<std::uint64_t>(n);
        if (written > size || !write_all(fd, buffer.data(), static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

bool copy_bzip2(zip_file_t* raw, EntrySink& sink, std::uint32_t crc) {
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;
    struct End {
        bz_stream* s;
        ~End() { BZ2_bzDecompressEnd(s); }
    } end{&stream};
    std::array<char, kCopyBufferSize> in;
    std::array<char, kCopyBufferSize> out;
    bool input_done = false;
    for (;;) {
        if (stream.avail_in == 0 && !input_done) {
            const zip_int64_t n = zip_fread(raw, in.data(), in.size());
            if (n < 0) return false;
            input_done = n == 0;
            stream.next_in = in.data();
            stream.avail_in = static_cast<unsigned>(n);
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<unsigned>(out.size());
        const int rc = BZ2_bzDecompress(&stream);
        if (rc != BZ_OK && rc != BZ_STREAM_END) return false;
        if (!sink.put(out.data(), out.size() - stream.avail_out)) return false;
        if (rc == BZ_STREAM_END) return sink.complete(crc);
        // No progress with no input left: the stream is cut short.
        if (input_done && stream.avail_in == 0 && stream.avail_out == out.size()) return false;
    }
}

bool copy_zstd(zip_file_t* raw, EntrySink& sink, std::uint32_t crc) {
    std::unique_ptr<ZSTD_DCtx, ZstdFree> ctx(ZSTD_createDCtx());
    if (!ctx) return false;
    std::array<char, kCopyBufferSize> in;
    std::array<char, kCopyBufferSize> out;
    std::size_t pending = 1;  // nonzero while a frame is unfinished
    for (;;) {
        const zip_int64_t n = zip_fread(raw, in.data(), in.size());
        if (n < 0) return false;
        if (n == 0) break;
        ZSTD_inBuffer input{in.data(), static_cast<std::size_t>(n), 0};
        while (input.pos < input.size) {
            ZSTD_outBuffer output{out.data(), out.size(), 0};
            pending = ZSTD_decompressStream(ctx.get(), &output, &input);
            if (ZSTD_isError(pending) || !sink.put(out.data(), output.pos)) return false;
        }
    }
    // The decoder may still hold output for input it has taken.
    for (;;) {
        ZSTD_inBuffer none{nullptr, 0, 0};
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        const std::size_t rc = ZSTD_decompressStream(ctx.get(), &output, &none);
        if (ZSTD_isError(rc) || !sink.put(out.data(), output.pos)) return false;
        if (output.pos == 0) break;
        pending = rc;
    }
    return pending == 0 && sink.complete(crc);
}

bool copy_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& st, int fd) {
    if (st.comp_method == kMethodStored || st.comp_method == kMethodDeflate) {
        return copy_through_libzip(archive, index, fd, st.size);
    }
    ZipFile raw(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!raw) return false;
    EntrySink sink(fd, st.size);
    if (st.comp_method == kMethodBzip2) return copy_bzip2(raw.get(), sink, st.crc);
    return copy_zstd(raw.get(), sink, st.crc);
}

bool supported_method(std::uint16_t method) {
    return method == kMethodStored || method == kMethodDeflate || method == kMethodBzip2 ||
           method == kMethodZstd;
}

// Handles one entry; false stops the unpacking. `package` is the open archive's own status.
bool unpack_entry(zip_t* archive, int archive_fd, const struct stat& package, zip_uint64_t index,
                  const RawZipEntry& raw, const DataFolder& folder, UnzipResult& result) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0) return false;
    const auto needed = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    if ((st.valid & needed) != needed) return false;
    if ((raw.flags & 1) != 0 || st.encryption_method != ZIP_EM_NONE) return false;
    if (!has_local_header_signature(archive_fd, raw.local_header_offset)) return false;
    if (!supported_method(raw.method) || raw.method != st.comp_method) return false;
    // The raw name shows a NUL that the decoded one has lost; the decoded one is what is used.
    if (raw.name.find('\0') != std::string::npos) return false;
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (name == nullptr) return false;
    const std::optional<EntryTarget> target = entry_target(name);
    if (!target) return false;
    // The entry is reached one folder at a time, so the system would create it at any depth; but
    // whoever uses it afterwards (the installer search, the installer) names it by its path, and
    // the system names nothing of PATH_MAX bytes or more. Such an entry cannot be created.
    const std::filesystem::path target_path = folder.path() / target->relative;
    if (target_path.native().size() >= PATH_MAX) return false;

    // Every folder on the way is opened below the data folder without following a link, so
    // that a link planted inside it cannot send the entry elsewhere.
    if (target->is_folder) return open_folder_beneath(folder.fd(), target->relative).valid();
    const UniqueFd parent = open_folder_beneath(folder.fd(), target->relative.parent_path());
    if (!parent) return false;
    const std::string file_name = target->relative.filename();
    // Emptied only once it is known not to be the package: the package lies in the folder it is
    // unpacked into, and any name of it (its own, a hard link) must leave it whole.
    UniqueFd out = open_regular_at(parent.get(), file_name.c_str(), O_WRONLY | O_CREAT, 0644);
    if (!out) return false;
    struct stat opened {};
    if (::fstat(out.get(), &opened) != 0) return false;
    if (opened.st_dev == package.st_dev && opened.st_ino == package.st_ino) return false;
    if (::ftruncate(out.get(), 0) != 0) return false;
    result.written.push_back(target_path);
    const bool copied = copy_entry(archive, index, st, out.get());
    if (::close(out.release()) == 0 && copied) return true;
    // A half-written or unverified file goes: it must not keep a full disk full, nor pass for
    // the entry. Entries finished before it stay.
    (void)::unlinkat(parent.get(), file_name.c_str(), 0);
    result.written.pop_back();
    return false;
}

}  // namespace

UnzipResult unzip_package(const std::filesystem::path& package,
                          const std::filesystem::path& data_folder) {
    UnzipResult result;
    struct stat st {};
    if (::stat(package.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
    UniqueFd fd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return result;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;

    Result<std::vector<RawZipEntry>> raw = read_raw_zip_directory(fd.get());
    if (!raw) return result;
    ZipArchive archive = open_archive(fd.get());
    if (!archive) return result;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) != raw->size()) return result;

    Result<DataFolder> folder = DataFolder::open(data_folder);
    if (!folder) return result;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        if (!unpack_entry(archive.get(), fd.get(), st, i, (*raw)[i], *folder, result)) {
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace telvo
