// The library's one export; everything else stays hidden (see skylatch.map).
#include <cstdio>

#include "skylatch/include/skylatch.h"
#include "skylatch/src/airplane_mode_switch.h"

// No exception may cross into a C host. The switch catches those of the radio layer; this
// guard covers handing it the system's radio layer.
extern "C" __attribute__((visibility("default"))) int SwitchAirplaneMode(void) {
    try {
        return telvo::skylatch::switch_airplane_mode(
            [] { return telvo::radio::create_system_radio_manager(); }, stdout);
    } catch (...) {
        return 0;
    }
}
