/*
 * Computes a SHA-256 on a worker thread that reads the file with pread from its own offset while a
 * writer appends. grew() raises a generation count and finish() sets a finishing flag, both under
 * one mutex, and each wakes the worker. The worker reads until a read returns zero, then sleeps
 * until either value changes. finish() joins the worker and returns the hex text it stored.
 */
#include "telvo/src/download/file_digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace telvo {
namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Each pread asks for up to 1 MiB.
constexpr std::size_t kReadSize = 1 << 20;

std::string to_hex(const unsigned char* digest, unsigned int length) {
    // Upper-case digits, two per byte: 0xAB becomes "AB".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0x0f]);
    }
    return hex;
}

}  // namespace

// thread_ is declared last, so the mutex, flag and count exist before the worker starts using
// them.
FileDigest::FileDigest(int fd) : thread_([this, fd] { run(fd); }) {}

FileDigest::~FileDigest() {
    // finish() both stops and joins the worker; a std::thread still joinable when destroyed ends
    // the program.
    if (thread_.joinable()) (void)finish();
}

void FileDigest::grew() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_one();
}

std::string FileDigest::finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_one();
    // The guard lets a second finish() skip the join and return the stored result again.
    if (thread_.joinable()) thread_.join();
    return result_;
}

void FileDigest::run(int fd) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    bool usable = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(kReadSize);
    off_t offset = 0;
    while (usable) {
        std::uint64_t seen = 0;
        bool finishing = false;
        {
            std::lock_guard lock(mutex_);
            // The count is taken before reading. A grew() arriving during the read changes it, so
            // the wait below returns at once instead of missing that notice.
            seen = generation_;
            finishing = finishing_;
        }
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n > 0) {
            usable = EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
            offset += n;
            continue;
        }
        // Reached only on a zero or failed read; an interrupted read is retried from the same
        // offset.
        if (n < 0 && errno == EINTR) continue;
        // The end as finish() found it (or a failed read): the digest covers what was read.
        if (finishing || n < 0) break;
        std::unique_lock lock(mutex_);
        // Wakes on a new generation or on finish; the loop then reads on from the same offset.
        changed_.wait(lock, [&] { return generation_ != seen || finishing_; });
    }
    std::string hex;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The result stays empty when the context could not be made or an update or the final step
    // failed.
    if (usable && EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1) hex = to_hex(digest, length);
    std::lock_guard lock(mutex_);
    result_ = std::move(hex);
}

}  // namespace telvo
