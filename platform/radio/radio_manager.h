// The system radio state (airplane mode off = radios on).
//
// Abstract so that the airplane-mode switch can be tested without radios: the system backend
// works on rfkill, the fake keeps one flag. The shape follows the Windows radio-management
// object: creating it can fail (no radio management on this machine), then the state is read
// and set as one system-wide flag. Like the system's radio service behind that object, the
// system backend remembers what it turned off, so that turning the radios on again brings
// each one back as it was.
#pragma once

#include <filesystem>
#include <memory>

#include "common/result.h"
#include "platform/system_paths.h"

namespace telvo::radio {

class RadioManager {
  public:
    virtual ~RadioManager() = default;

    // True when the radios are on. Error when the state cannot be read.
    virtual Result<bool> get_system_radio_state() = 0;
    // Turns the radios on or off. On error some radios may have switched already.
    virtual Status set_system_radio_state(bool radios_on) = 0;
};

// Where the system backend keeps each radio's state while it has them off: a root-only file on
// the tmpfs /run, which a reboot clears as it clears the radios' soft states.
inline constexpr const char* kRadioRecordPath = "/run/telvo-rfkill-soft-states";

// The machine's radios, through `paths.sys`/class/rfkill. Turning them off records each radio's
// soft state in `record`; while a record is kept, turning them off again only adds the radios
// it lacks. Turning them on restores the recorded states of the radios still present, unblocks
// the others, and forgets the record (without one, every radio is unblocked). Each set holds an
// exclusive lock on `record` + ".lock" while it reads and writes the radios and the record, so
// callers in several threads or processes set one after the other; a lock that cannot be taken
// is reported after the radios switched without it. Error when the machine has no rfkill class
// (no radio management).
Result<std::unique_ptr<RadioManager>> create_system_radio_manager(
    const SystemPaths& paths = {}, const std::filesystem::path& record = kRadioRecordPath);

}  // namespace telvo::radio
