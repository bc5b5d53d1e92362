// The display-core model: a manager lists the display targets, reads the current display
// state into a private copy, and lets a caller disconnect and re-connect targets inside that
// copy to ask which modes a target offers. Nothing here applies a state to the system.
//
// The classes are abstract so that the product code runs unchanged on the X RandR backend
// (display_core_randr.h) and on the scripted fake of the tests (display_core_fake.h).
//
// Failure convention: every call that can fail returns a Result/Status whose error message
// names the failed call. An object or value that may be legitimately absent comes back as a
// null pointer or an empty optional, never as an error. Objects are used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/display/display_types.h"

namespace telvo::display {

// A forward-only sequence. `next` gives the next element, an empty optional at the end, or an
// error when the element cannot be fetched.
template <typename T>
class Cursor {
  public:
    virtual ~Cursor() = default;
    virtual Result<std::optional<T>> next() = 0;
};

class DisplayMonitor {
  public:
    virtual ~DisplayMonitor() = default;
    virtual Result<int32_t> connection_kind() const = 0;
    // The EDID block(s); empty when the monitor provides none.
    virtual Result<std::vector<uint8_t>> edid() const = 0;
    virtual Result<uint32_t> display_adapter_target_id() const = 0;
    virtual Result<Luid> display_adapter_id() const = 0;
};

class DisplayTarget {
  public:
    virtual ~DisplayTarget() = default;
    virtual Result<bool> is_connected() const = 0;
    // Null when no monitor is attached.
    virtual Result<std::unique_ptr<DisplayMonitor>> try_get_monitor() const = 0;
};

class DisplayModeInfo {
  public:
    virtual ~DisplayModeInfo() = default;
    virtual Result<bool> is_interlaced() const = 0;
    virtual Result<PresentationRate> presentation_rate() const = 0;
    virtual Result<PresentationRate> physical_presentation_rate() const = 0;
    // A rate stored in the mode's property set. Error when the mode has no property set; empty
    // when the key is missing.
    virtual Result<std::optional<PresentationRate>> rate_property(std::string_view key) const = 0;
};

class DisplayPath {
  public:
    virtual ~DisplayPath() = default;
    virtual Result<int32_t> source_pixel_format() const = 0;
    virtual Result<std::optional<bool>> is_interlaced() const = 0;
    virtual Result<bool> is_stereo() const = 0;
    virtual Result<std::optional<SizeInt32>> source_resolution() const = 0;
    virtual Status set_source_pixel_format(int32_t format) = 0;
    virtual Status set_is_interlaced(std::optional<bool> interlaced) = 0;
    virtual Status set_is_stereo(bool stereo) = 0;
    virtual Result<std::optional<PresentationRate>> presentation_rate() const = 0;
    virtual Result<std::optional<PresentationRate>> physical_presentation_rate() const = 0;
    // As DisplayModeInfo::rate_property.
    virtual Result<std::optional<PresentationRate>> rate_property(std::string_view key) const = 0;
    // Modes the target of this path can run; the cursor is independent of the path's lifetime.
    virtual Result<std::unique_ptr<Cursor<std::unique_ptr<DisplayModeInfo>>>> find_modes(
        DisplayModeQueryOptions options) const = 0;
};

// A private copy of the display state. Targets are identified by the objects the manager's
// target list handed out.
class DisplayState {
  public:
    virtual ~DisplayState() = default;
    // Null when the state has no path for the target.
    virtual Result<std::unique_ptr<DisplayPath>> get_path_for_target(
        const DisplayTarget& target) = 0;
    virtual Status disconnect_target(const DisplayTarget& target) = 0;
    virtual Result<std::unique_ptr<DisplayPath>> connect_target(const DisplayTarget& target) = 0;
};

// What a state read returns; `state` may be absent.
struct DisplayManagerResultWithState {
    std::unique_ptr<DisplayState> state;
};

class DisplayManager {
  public:
    virtual ~DisplayManager() = default;
    virtual Result<std::unique_ptr<Cursor<std::shared_ptr<DisplayTarget>>>>
    get_current_targets() = 0;
    // The state read that also answers mode queries with virtual refresh rates. Error when the
    // platform lacks it; a null result when it gave no object.
    virtual Result<std::unique_ptr<DisplayManagerResultWithState>>
    try_read_current_state_for_mode_query() = 0;
    // The plain state read, as above.
    virtual Result<std::unique_ptr<DisplayManagerResultWithState>>
    try_read_current_state_for_all_targets() = 0;
};

// Creates managers. Error when the display system cannot be reached.
class DisplayManagerFactory {
  public:
    virtual ~DisplayManagerFactory() = default;
    virtual Result<std::unique_ptr<DisplayManager>> create(DisplayManagerOptions options) = 0;
};

}  // namespace telvo::display
