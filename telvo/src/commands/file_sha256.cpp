/*
 * Hashes a file with OpenSSL's EVP SHA-256 interface in 64 KiB reads and formats the digest as
 * upper-case hex. Any failure to open, read, or run the OpenSSL steps yields nullopt.
 */
#include "telvo/src/commands/file_sha256.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

namespace telvo {

std::optional<std::string> file_sha256_hex(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The unique_ptr frees the context on every return path.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::array<char, 1 << 16> buffer;
    // The last read can hit end of file with a partial count; those bytes are still hashed before
    // the loop ends.
    while (in) {
        in.read(buffer.data(), buffer.size());
        const auto got = in.gcount();
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), std::size_t(got)) != 1) {
            return std::nullopt;
        }
    }
    // Reaching end of file sets failbit as well as eofbit, so only badbit marks a real read error.
    if (in.bad()) return std::nullopt;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) return std::nullopt;
    // Each byte becomes two digits, high nibble first: 0x3F gives "3F".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

}  // namespace telvo
