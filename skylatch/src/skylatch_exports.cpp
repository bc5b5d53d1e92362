// The library's one export; everything else stays hidden (see skylatch.map).
#include <cstdio>

#include "skylatch/include/skylatch.h"
#include "skylatch/src/airplane_mode_switch.h"

extern "C" __attribute__((visibility("default"))) int SwitchAirplaneMode(void) {
    return telvo::skylatch::switch_airplane_mode(
        [] { return telvo::radio::create_system_radio_manager(); }, stdout);
}
