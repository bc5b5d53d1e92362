// A scripted display-core model for tests. A FakeDisplayScript describes the targets, their
// monitors, their current paths and the modes a re-connected path offers; any call can be made
// to fail, and absent objects or values are plain empty optionals. Every state read hands out
// a fresh copy of the scripted state, so changes made to one private state stay in it.
// The fake logs the calls that change a state, in order, for tests to check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display_core.h"

namespace telvo::display {

enum class FakeCall {
    // manager
    Create,
    GetCurrentTargets,
    ModeQueryStateRead,
    AllTargetsStateRead,
    // target and monitor
    IsConnected,
    TryGetMonitor,
    ConnectionKind,
    Edid,
    AdapterTargetId,
    AdapterId,
    // state
    GetPathForTarget,
    DisconnectTarget,
    ConnectTarget,
    // path
    SourcePixelFormat,
    PathIsInterlaced,
    IsStereo,
    SourceResolution,
    SetSourcePixelFormat,
    SetIsInterlaced,
    SetIsStereo,
    PathPresentationRate,
    PathPhysicalRate,
    PathRateProperty,
    FindModes,
    // mode
    ModeIsInterlaced,
    ModePresentationRate,
    ModePhysicalRate,
    ModeRateProperty,
};

// Calls that fail: the call succeeds `after` times, then fails every time.
using FakeFailures = std::map<FakeCall, unsigned>;

struct FakeModeScript {
    PresentationRate presentation;
    PresentationRate physical;
    bool interlaced = false;
    std::optional<PresentationRate> min_rate;
    FakeFailures failing;
};

struct FakePathScript {
    int32_t pixel_format = 87;
    std::optional<bool> interlaced = false;
    bool stereo = false;
    std::optional<SizeInt32> source_resolution = SizeInt32{1920, 1080};
    std::optional<PresentationRate> presentation;
    std::optional<PresentationRate> physical;
    std::optional<PresentationRate> min_rate;
};

struct FakeTargetScript {
    bool connected = true;
    bool has_monitor = true;
    int32_t connection_kind = kConnectionWired;
    std::vector<uint8_t> edid;
    uint32_t target_id = 0;
    Luid adapter_id;
    // The target's path in the current state; none when the target drives nothing.
    std::optional<FakePathScript> path;
    // With has_path_in_fresh_state false the path is missing only from states read after the
    // first one.
    bool has_path_in_fresh_state = true;
    std::vector<FakeModeScript> modes;
    std::optional<std::size_t> mode_fetch_fails_at;
    // Calls on the target, its monitor, its paths and states' handling of it.
    FakeFailures failing;
};

struct FakeDisplayScript {
    std::vector<FakeTargetScript> targets;
    std::optional<std::size_t> target_fetch_fails_at;
    bool mode_query_read_gives_object = true;
    bool state_present = true;
    FakeFailures failing;  // manager calls
};

struct FakeDisplayLog {
    std::vector<std::string> calls;
};

class FakeDisplayManagerFactory : public DisplayManagerFactory {
  public:
    explicit FakeDisplayManagerFactory(FakeDisplayScript script);
    Result<std::unique_ptr<DisplayManager>> create(DisplayManagerOptions options) override;
    const FakeDisplayLog& log() const;

    // What the manager and every object it hands out share; defined in the source.
    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace telvo::display
