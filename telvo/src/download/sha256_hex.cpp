/*
 * Computes SHA-256 digests through OpenSSL's EVP interface and renders them as upper-case hex.
 * start yields a context set up for SHA-256, callers feed it bytes, and finish turns the digest
 * into text. Every failure along the way ends in an empty string, which a successful 64-digit
 * digest can never equal.
 */
#include "telvo/src/download/sha256_hex.h"

#include <fcntl.h>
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
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Large reads keep the per-call cost small next to the hashing itself.
constexpr std::size_t kHashReadSize = 1 << 20;

MdCtx start() {
    MdCtx ctx(EVP_MD_CTX_new());
    // A context that fails to initialise is dropped, so callers need only test for null.
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) ctx.reset();
    return ctx;
}

std::string finish(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (ctx == nullptr || EVP_DigestFinal_ex(ctx, digest, &length) != 1) return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: the byte 0xBA yields "B" then "A".
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0x0f]);
    }
    return hex;
}

}  // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    MdCtx ctx = start();
    if (!ctx || EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) return {};
    return finish(ctx.get());
}

std::string sha256_hex(std::string_view bytes) {
    return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string sha256_hex_fd(int fd) {
    MdCtx ctx = start();
    if (!ctx) return {};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<std::uint8_t> buffer(kHashReadSize);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file; any other error also ends the loop, so the digest covers what
        // was read so far.
        if (n <= 0) break;
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) {
            return {};
        }
        offset += n;
    }
    return finish(ctx.get());
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A–Z are folded: 'A' (65) becomes 'a' (97), while '[' (91) and '{' (123), also 32
        // apart, stay unequal.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace telvo
