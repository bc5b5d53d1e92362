// A RandrConnection over a snapshot held in memory, for the backend's tests.
#pragma once

#include <utility>
#include <vector>

#include "platform/display/randr_snapshot.h"

namespace telvo::display {

class MemoryRandr : public RandrConnection {
  public:
    RandrSnapshot snap;
    bool fail_snapshot = false;
    bool fail_set = false;
    std::vector<std::pair<uint32_t, uint32_t>> set_calls;  // crtc, mode

    Result<RandrSnapshot> snapshot() override {
        if (fail_snapshot) return Error{"no snapshot"};
        return snap;
    }
    Status set_crtc_mode(const RandrCrtc& crtc, uint32_t mode) override {
        set_calls.emplace_back(crtc.id, mode);
        if (fail_set) return Error{"refused"};
        for (RandrCrtc& c : snap.crtcs)
            if (c.id == crtc.id) c.mode = mode;
        return {};
    }
};

// A laptop panel (eDP-1, VRR capable, 60/120/144 Hz at 2560x1600 and 60 Hz at 1920x1200, running
// 144 Hz), a dark HDMI output and a disconnected DP output.
inline RandrSnapshot laptop_snapshot() {
    RandrSnapshot s;
    s.screen = 0;
    s.modes = {
        {0x41, 2560, 1600, {60, 1}, {96000, 1}, false},
        {0x42, 2560, 1600, {120, 1}, {192000, 1}, false},
        {0x43, 2560, 1600, {144, 1}, {230400, 1}, false},
        {0x44, 1920, 1200, {60, 1}, {74000, 1}, false},
        {0x45, 1920, 1080, {60, 1}, {67500, 1}, false},
    };
    std::vector<uint8_t> edid(128, 0);
    edid[72 + 3] = 0xFC;
    const char name[] = "Built-in\n";
    std::copy(name, name + 9, edid.begin() + 72 + 5);
    edid[90 + 3] = 0xFD;
    edid[90 + 5] = 48;
    edid[90 + 6] = 144;
    s.outputs = {
        {0x60, "eDP-1", true, edid, true, 0x50, {0x43, 0x42, 0x41, 0x44}, 1},
        {0x61, "HDMI-1", true, {}, false, 0, {0x45}, 1},
        {0x62, "DP-1", false, {}, false, 0, {}, 0},
    };
    s.crtcs = {{0x50, 0, 0, 0x43, 1, {0x60}}, {0x51, 0, 0, 0, 1, {}}};
    return s;
}

}  // namespace telvo::display
