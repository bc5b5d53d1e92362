// Feeds one input to every parser of page-controlled text: the bridge message, the scheme's
// request-path lookup, and the escaping of texts placed into scripts (whose output must stay
// plain ASCII and free of raw quotes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <brotli/encode.h>

#include "platform/webview/asset_table.h"
#include "platform/webview/js_escape.h"
#include "platform/webview/page_message.h"

namespace {

// The one record of a small table: "<p>ok</p>", compressed once.
const std::vector<std::uint8_t>& index_page() {
    static const std::vector<std::uint8_t> page = [] {
        const std::string text = "<p>ok</p>";
        std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
        std::size_t n = out.size();
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                              reinterpret_cast<const std::uint8_t*>(text.data()), &n, out.data());
        out.resize(n);
        return out;
    }();
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)telvo::webview::parse_page_message(text);

    static const telvo::webview::AssetRecord records[] = {{"/index.html", index_page()}};
    static const telvo::webview::AssetTable table(records);
    // Every path resolves: the start page is the last fallback.
    if (!table.resolve(text)) std::abort();
    (void)table.serve(text);
    (void)telvo::webview::brotli_decompress({data, size});

    const std::string lit = telvo::webview::js_string_literal(text);
    for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(lit[i]);
        if (c < 0x20 || c >= 0x7f || c == '"') std::abort();
        if (c == '\\') ++i;
    }
    return 0;
}
