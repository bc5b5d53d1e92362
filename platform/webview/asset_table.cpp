/*
 * Serves the page's compiled-in files. The table copies and sorts the record list once. Each
 * request then resolves to a key, finds the record by binary search, decompresses its Brotli
 * stream and guesses a content type. brotli_decompress runs the decoder through a fixed-size
 * output buffer, and guess_mime_type checks the extension before looking at the first bytes.
 * Records are views, so the data they point at must outlive the table.
 */
#include "platform/webview/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace telvo::webview {

AssetTable::AssetTable(std::span<const AssetRecord> records)
    : records_(records.begin(), records.end()) {
    // Sorting here keeps find correct even when records arrive unsorted.
    std::sort(records_.begin(), records_.end(),
              [](const AssetRecord& a, const AssetRecord& b) { return a.key < b.key; });
}

const AssetRecord* AssetTable::find(std::string_view key) const {
    // lower_bound must use the same ordering as the sort. The equality check afterwards tells a
    // missing key from its nearest successor.
    auto it = std::lower_bound(records_.begin(), records_.end(), key,
                               [](const AssetRecord& r, std::string_view k) { return r.key < k; });
    if (it == records_.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::string> AssetTable::resolve(std::string_view request_path) const {
    std::string_view path = request_path;
    // Query and fragment are cut before decoding, so an escaped "%3F" in a name stays part of the
    // key.
    if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) {
        path = path.substr(0, cut);
    }
    // Only one trailing slash is dropped. "/docs/" becomes "/docs", which "/docs.html" may then
    // answer, and "/" becomes empty and so "/index.html".
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string key = percent_decode(path);
    if (key.empty()) key = "/index.html";
    if (find(key)) return key;
    if (std::string html = key + ".html"; find(html)) return html;
    // Any unknown path falls back to "/index.html", so a route such as "/settings" loads the page.
    // The result is nullopt only when that file is missing too.
    if (find("/index.html")) return std::string("/index.html");
    return std::nullopt;
}

Result<AssetResponse> AssetTable::serve(std::string_view request_path) const {
    std::optional<std::string> key = resolve(request_path);
    if (!key) return Error{"no asset answers " + std::string(request_path)};
    // resolve returns a key only after find succeeded, so record is not null here.
    const AssetRecord* record = find(*key);
    Result<std::vector<std::uint8_t>> body = brotli_decompress(record->brotli);
    if (!body) return Error{"asset " + *key + ": " + body.error().message};
    AssetResponse response;
    // The MIME type is computed before the key is moved into the response.
    response.mime_type = guess_mime_type(*key, *body);
    response.key = std::move(*key);
    response.body = std::move(*body);
    return response;
}

std::string percent_decode(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must exist. "%4" at the end is copied as it stands, and "%41" becomes
        // "A" (4*16+1 = 65).
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]);
            const int lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // Decoding may yield any byte, including "/" from "%2F".
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data) {
    // The unique_ptr frees the decoder on every return path.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return Error{"brotli decoder could not be created"};
    std::vector<std::uint8_t> out;
    // A 64 KiB (1 << 16 bytes) buffer on the stack. Its contents are copied out after each call,
    // so a file of any size decodes.
    std::uint8_t chunk[1 << 16];
    std::size_t avail_in = data.size();
    const std::uint8_t* next_in = data.data();
    for (;;) {
        std::size_t avail_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        const BrotliDecoderResult r = BrotliDecoderDecompressStream(
            state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // Output is appended before the result is checked, so the bytes from the final call are
        // kept.
        out.insert(out.end(), chunk, next_out);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) {
            // A complete stream with input left over counts as an error, not as something to
            // ignore.
            if (avail_in != 0) return Error{"brotli stream followed by extra bytes"};
            return out;
        }
        // The buffer was filled, so the loop decodes the next chunk into a fresh buffer.
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // All input was used and the stream has not ended, so the stored value stops early.
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return Error{"brotli stream truncated"};
        return Error{std::string("brotli stream corrupt: ") +
                     BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get()))};
    }
}

std::string guess_mime_type(std::string_view key, std::span<const std::uint8_t> body) {
    struct Ext {
        std::string_view ext;
        std::string_view mime;
    };
    static constexpr Ext kByExtension[] = {
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".txt", "text/plain"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".ico", "image/vnd.microsoft.icon"},
        {".webp", "image/webp"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
        {".map", "application/json"},
    };
    // A dot counts only when it comes after the last slash. "/v1.2/app" has no extension, and
    // "/app.JS" gives ".js" after lowering.
    const std::size_t dot = key.rfind('.');
    const std::size_t slash = key.rfind('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ext(key.substr(dot));
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const Ext& e : kByExtension) {
            if (e.ext == ext) return std::string(e.mime);
        }
    }
    // Compares the ASCII magic text with the body byte by byte, after checking that the body is
    // long enough.
    const auto starts = [&](std::string_view magic) {
        return body.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), body.begin(),
                          [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
    };
    // Bytes are examined only for unknown extensions: the start of the PNG signature and common
    // HTML openings. Everything else is sent as application/octet-stream.
    if (starts("\x89PNG")) return "image/png";
    if (starts("<!DOCTYPE html") || starts("<!doctype html") || starts("<html")) return "text/html";
    return "application/octet-stream";
}

}  // namespace telvo::webview
