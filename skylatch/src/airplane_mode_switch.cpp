#include "skylatch/src/airplane_mode_switch.h"

namespace telvo::skylatch {

namespace {

int radios_on(radio::RadioManager& radios) {
    const auto state = radios.get_system_radio_state();
    return state && *state ? 1 : 0;
}

}  // namespace

int switch_airplane_mode(const RadioManagerFactory& create, std::FILE* out) {
    // The caller is a foreign host that cannot take an exception: running out of memory or a
    // file-system error inside the radio layer ends the call like a missing radio manager.
    try {
        auto radios = create();
        if (!radios) return 0;
        const int old_state = radios_on(**radios);
        // The message names the airplane mode, which is on while the radios are off.
        std::fprintf(out, "Old flight-mode state was: %s\n", old_state == 0 ? "on" : "off");
        std::fflush(out);
        (void)(*radios)->set_system_radio_state(old_state == 0);
        return radios_on(**radios);
    } catch (...) {
        return 0;
    }
}

}  // namespace telvo::skylatch
