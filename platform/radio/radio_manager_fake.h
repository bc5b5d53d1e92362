// One radio flag for unit tests, with reads and sets that can be made to fail.
#pragma once

#include <vector>

#include "platform/radio/radio_manager.h"

namespace telvo::radio {

class FakeRadioManager final : public RadioManager {
  public:
    bool radios_on = true;
    bool fail_reads = false;
    bool fail_sets = false;
    std::vector<bool> sets;

    Result<bool> get_system_radio_state() override {
        if (fail_reads) return Error{"read refused"};
        return radios_on;
    }
    Status set_system_radio_state(bool on) override {
        sets.push_back(on);
        if (fail_sets) return Error{"set refused"};
        radios_on = on;
        return Status::success();
    }
};

}  // namespace telvo::radio
