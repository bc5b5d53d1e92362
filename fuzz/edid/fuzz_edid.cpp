// EDID bytes come from the monitor: the name reader and the range-limits reader must take any
// bytes and keep their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "dusk_warden/src/edid_name.h"
#include "platform/display/randr_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> edid(data, size);
    std::string name = telvo::monitor_name_from_edid(edid);
    if (name.size() > 13) std::abort();
    if (!telvo::is_valid_utf8({reinterpret_cast<const uint8_t*>(name.data()), name.size()}))
        std::abort();
    if (auto range = telvo::display::edid_vertical_range(edid))
        if (range->min_hz == 0 || range->max_hz < range->min_hz) std::abort();
    return 0;
}
