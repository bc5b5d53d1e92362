// Feeds arbitrary answer bodies through the decoding and the strict record reader, and checks
// what must hold for every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "telvo/src/utils/srv_info.h"
#include "telvo/src/utils/utf8_text.h"

namespace {

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t width = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (width == 0 || i + width > text.size()) return false;
        for (std::size_t k = 1; k < width; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += width;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = telvo::text_from_utf8_lossy(bytes);
    if (!valid_utf8(text)) std::abort();

    const auto bhu = telvo::read_bhu_srv_info(text);
    const auto uefi = telvo::read_uefi_srv_info(text);
    // Every failure explains itself.
    if (!bhu && bhu.error().message.empty()) std::abort();
    if (!uefi && uefi.error().message.empty()) std::abort();
    // The raw bytes go through the reader too: it must refuse bad UTF-8 without crashing.
    static_cast<void>(telvo::read_bhu_srv_info(bytes));
    return 0;
}
