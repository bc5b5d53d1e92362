/*
 * Implements the scripted display-core fake. Every object the factory hands out holds one Shared
 * record with the script, the call log, per-call use counters and the number of state reads, and
 * it answers from the script. Before answering, each call bumps its counter and returns a named
 * error once the script's success budget for that call is spent. A state copies the scripted paths
 * when it is read and then changes only its own copy. Connect, disconnect, find_modes and path
 * setters append lines to the log in call order.
 */
#include "platform/display/display_core_fake.h"

#include <tuple>
#include <utility>

namespace telvo::display {

// Shared by the factory, its managers and everything they hand out, so use counts, the log and
// state_reads span all managers made by one factory.
struct FakeDisplayManagerFactory::Shared {
    FakeDisplayScript script;
    FakeDisplayLog log;
    // Keyed by (target, mode, call). Manager-level calls use -1 for both indices and target-level
    // calls use -1 for the mode, so the same call on two modes of one target is counted
    // separately.
    std::map<std::tuple<int, int, FakeCall>, unsigned> uses;
    // Counts every state read, including reads whose state is absent; only the read made while the
    // count is 0 is built as the first state.
    unsigned state_reads = 0;

    // Counts one use of `call` on (target, mode) and tells whether it fails.
    bool fails(int target, int mode, FakeCall call, const FakeFailures& failing) {
        auto it = failing.find(call);
        // Every use is counted, even of calls not listed in failing. With failing[call] = 2, the
        // first two uses succeed and the third and every later one fail.
        unsigned& used = uses[{target, mode, call}];
        ++used;
        return it != failing.end() && used > it->second;
    }
    // Target, monitor, path and state calls about a target all draw on that target's failing map
    // and share its counters.
    bool target_fails(int target, FakeCall call) {
        return fails(target, -1, call, script.targets[target].failing);
    }
};

namespace {

using Shared = std::shared_ptr<FakeDisplayManagerFactory::Shared>;

Error fake_error(const char* call) { return Error{std::string(call) + " failed (fake)"}; }

template <typename T>
class VectorCursor : public Cursor<T> {
  public:
    // fail_at is an index, and next keeps failing there because index_ does not advance. It is
    // checked before the end test, so a fail_at equal to the item count turns the end of the
    // sequence into an error.
    VectorCursor(std::vector<T> items, std::optional<std::size_t> fail_at)
        : items_(std::move(items)), fail_at_(fail_at) {}
    Result<std::optional<T>> next() override {
        if (fail_at_ && index_ == *fail_at_) return fake_error("MoveNext");
        if (index_ >= items_.size()) return std::optional<T>{};
        return std::optional<T>{std::move(items_[index_++])};
    }

  private:
    std::vector<T> items_;
    std::optional<std::size_t> fail_at_;
    std::size_t index_ = 0;
};

// Counts its calls under the target's key, so a budget for Edid, for example, is shared by every
// monitor object of that target.
class FakeMonitor : public DisplayMonitor {
  public:
    FakeMonitor(Shared shared, int index) : shared_(std::move(shared)), index_(index) {}
    Result<int32_t> connection_kind() const override {
        if (shared_->target_fails(index_, FakeCall::ConnectionKind))
            return fake_error("ConnectionKind");
        return script().connection_kind;
    }
    Result<std::vector<uint8_t>> edid() const override {
        if (shared_->target_fails(index_, FakeCall::Edid)) return fake_error("GetDescriptor");
        return script().edid;
    }
    Result<uint32_t> display_adapter_target_id() const override {
        if (shared_->target_fails(index_, FakeCall::AdapterTargetId))
            return fake_error("DisplayAdapterTargetId");
        return script().target_id;
    }
    Result<Luid> display_adapter_id() const override {
        if (shared_->target_fails(index_, FakeCall::AdapterId))
            return fake_error("DisplayAdapterId");
        return script().adapter_id;
    }

  private:
    const FakeTargetScript& script() const { return shared_->script.targets[index_]; }
    Shared shared_;
    int index_;
};

class FakeTarget : public DisplayTarget {
  public:
    FakeTarget(Shared shared, int index) : shared_(std::move(shared)), index_(index) {}
    int index() const { return index_; }
    Result<bool> is_connected() const override {
        if (shared_->target_fails(index_, FakeCall::IsConnected)) return fake_error("IsConnected");
        return shared_->script.targets[index_].connected;
    }
    Result<std::unique_ptr<DisplayMonitor>> try_get_monitor() const override {
        if (shared_->target_fails(index_, FakeCall::TryGetMonitor))
            return fake_error("TryGetMonitor");
        // The failure check runs first. With has_monitor false the call then gives a successful
        // null, whatever connected says.
        if (!shared_->script.targets[index_].has_monitor) return std::unique_ptr<DisplayMonitor>{};
        return std::unique_ptr<DisplayMonitor>(std::make_unique<FakeMonitor>(shared_, index_));
    }

  private:
    Shared shared_;
    int index_;
};

// Identified by target and mode index into the script. Its failures use the mode's own failing
// map, counted per (target, mode).
class FakeMode : public DisplayModeInfo {
  public:
    FakeMode(Shared shared, int target, int mode)
        : shared_(std::move(shared)), target_(target), mode_(mode) {}
    Result<bool> is_interlaced() const override {
        if (fails(FakeCall::ModeIsInterlaced)) return fake_error("IsInterlaced");
        return script().interlaced;
    }
    Result<PresentationRate> presentation_rate() const override {
        if (fails(FakeCall::ModePresentationRate)) return fake_error("PresentationRate");
        return script().presentation;
    }
    Result<PresentationRate> physical_presentation_rate() const override {
        if (fails(FakeCall::ModePhysicalRate)) return fake_error("PhysicalPresentationRate");
        return script().physical;
    }
    Result<std::optional<PresentationRate>> rate_property(std::string_view key) const override {
        if (fails(FakeCall::ModeRateProperty)) return fake_error("Properties");
        // The use is counted before the key is checked. Any key but kMinVariableRateProperty gives
        // an empty optional, and the scripted min_rate may itself be empty.
        if (key != kMinVariableRateProperty) return std::optional<PresentationRate>{};
        return script().min_rate;
    }

  private:
    const FakeModeScript& script() const { return shared_->script.targets[target_].modes[mode_]; }
    bool fails(FakeCall call) const {
        return shared_->fails(target_, mode_, call, script().failing);
    }
    Shared shared_;
    int target_;
    int mode_;
};

// Holds a copy of the path script, so setters change only this object. The state's entry keeps its
// values, and a later get_path_for_target returns the unchanged copy.
class FakePath : public DisplayPath {
  public:
    FakePath(Shared shared, int target, FakePathScript path)
        : shared_(std::move(shared)), target_(target), path_(std::move(path)) {}

    Result<int32_t> source_pixel_format() const override {
        if (fails(FakeCall::SourcePixelFormat)) return fake_error("SourcePixelFormat");
        return path_.pixel_format;
    }
    Result<std::optional<bool>> is_interlaced() const override {
        if (fails(FakeCall::PathIsInterlaced)) return fake_error("IsInterlaced");
        return path_.interlaced;
    }
    Result<bool> is_stereo() const override {
        if (fails(FakeCall::IsStereo)) return fake_error("IsStereo");
        return path_.stereo;
    }
    Result<std::optional<SizeInt32>> source_resolution() const override {
        if (fails(FakeCall::SourceResolution)) return fake_error("SourceResolution");
        return path_.source_resolution;
    }
    // Setters change the copy and log only after the failure check passes, so a failing setter
    // leaves both the path and the log as they were.
    Status set_source_pixel_format(int32_t format) override {
        if (fails(FakeCall::SetSourcePixelFormat)) return fake_error("put_SourcePixelFormat");
        path_.pixel_format = format;
        log("set_source_pixel_format " + std::to_string(format));
        return {};
    }
    Status set_is_interlaced(std::optional<bool> interlaced) override {
        if (fails(FakeCall::SetIsInterlaced)) return fake_error("put_IsInterlaced");
        path_.interlaced = interlaced;
        log(std::string("set_is_interlaced ") +
            (interlaced ? (*interlaced ? "true" : "false") : "null"));
        return {};
    }
    Status set_is_stereo(bool stereo) override {
        if (fails(FakeCall::SetIsStereo)) return fake_error("put_IsStereo");
        path_.stereo = stereo;
        log(std::string("set_is_stereo ") + (stereo ? "true" : "false"));
        return {};
    }
    Result<std::optional<PresentationRate>> presentation_rate() const override {
        if (fails(FakeCall::PathPresentationRate)) return fake_error("PresentationRate");
        return path_.presentation;
    }
    Result<std::optional<PresentationRate>> physical_presentation_rate() const override {
        if (fails(FakeCall::PathPhysicalRate)) return fake_error("PhysicalPresentationRate");
        return path_.physical;
    }
    Result<std::optional<PresentationRate>> rate_property(std::string_view key) const override {
        if (fails(FakeCall::PathRateProperty)) return fake_error("Properties");
        if (key != kMinVariableRateProperty) return std::optional<PresentationRate>{};
        return path_.min_rate;
    }
    Result<std::unique_ptr<Cursor<std::unique_ptr<DisplayModeInfo>>>> find_modes(
        DisplayModeQueryOptions options) const override {
        if (fails(FakeCall::FindModes)) return fake_error("FindModes");
        // The options are only logged; every scripted mode of the target is offered whatever they
        // ask.
        log("find_modes " + std::to_string(options));
        const FakeTargetScript& target = shared_->script.targets[target_];
        std::vector<std::unique_ptr<DisplayModeInfo>> modes;
        for (std::size_t i = 0; i < target.modes.size(); ++i)
            modes.push_back(std::make_unique<FakeMode>(shared_, target_, static_cast<int>(i)));
        return std::unique_ptr<Cursor<std::unique_ptr<DisplayModeInfo>>>(
            std::make_unique<VectorCursor<std::unique_ptr<DisplayModeInfo>>>(
                std::move(modes), target.mode_fetch_fails_at));
    }

  private:
    bool fails(FakeCall call) const { return shared_->target_fails(target_, call); }
    // Appends the target index so tests can tell calls on different targets apart, e.g.
    // "set_is_stereo true (target 1)".
    void log(const std::string& what) const {
        shared_->log.calls.push_back(what + " (target " + std::to_string(target_) + ")");
    }
    Shared shared_;
    int target_;
    FakePathScript path_;
};

class FakeState : public DisplayState {
  public:
    // The first state read gets every scripted path; later reads drop the paths of targets with
    // has_path_in_fresh_state false. Example: a target with a path and that flag false has its
    // path in the first state and null in the second.
    FakeState(Shared shared, bool first) : shared_(std::move(shared)) {
        for (const FakeTargetScript& target : shared_->script.targets)
            paths_.push_back(first || target.has_path_in_fresh_state ? target.path : std::nullopt);
    }
    Result<std::unique_ptr<DisplayPath>> get_path_for_target(const DisplayTarget& t) override {
        int index = index_of(t);
        if (shared_->target_fails(index, FakeCall::GetPathForTarget))
            return fake_error("GetPathForTarget");
        // A target with no path in this state gives a successful null, after its use has been
        // counted.
        if (!paths_[index]) return std::unique_ptr<DisplayPath>{};
        return std::unique_ptr<DisplayPath>(
            std::make_unique<FakePath>(shared_, index, *paths_[index]));
    }
    Status disconnect_target(const DisplayTarget& t) override {
        int index = index_of(t);
        if (shared_->target_fails(index, FakeCall::DisconnectTarget))
            return fake_error("DisconnectTarget");
        // Only this state's copy is cleared; other states and the script keep the path.
        paths_[index].reset();
        shared_->log.calls.push_back("disconnect_target (target " + std::to_string(index) + ")");
        return {};
    }
    Result<std::unique_ptr<DisplayPath>> connect_target(const DisplayTarget& t) override {
        int index = index_of(t);
        // Checks neither connected nor has_monitor, so any scripted target can be connected.
        if (shared_->target_fails(index, FakeCall::ConnectTarget))
            return fake_error("ConnectTarget");
        // A re-connected path starts blank except for what the target itself knows.
        FakePathScript fresh;
        fresh.pixel_format = 0;
        fresh.interlaced.reset();
        fresh.source_resolution.reset();
        // The state keeps the blank script, so a later get_path_for_target also returns it rather
        // than the scripted path.
        paths_[index] = fresh;
        shared_->log.calls.push_back("connect_target (target " + std::to_string(index) + ")");
        return std::unique_ptr<DisplayPath>(std::make_unique<FakePath>(shared_, index, fresh));
    }

  private:
    // Only targets made by a FakeManager may be passed: dynamic_cast to a reference throws
    // std::bad_cast for any other DisplayTarget.
    static int index_of(const DisplayTarget& t) {
        return dynamic_cast<const FakeTarget&>(t).index();
    }
    Shared shared_;
    std::vector<std::optional<FakePathScript>> paths_;
};

class FakeManager : public DisplayManager {
  public:
    explicit FakeManager(Shared shared) : shared_(std::move(shared)) {}
    // Each call makes new target objects that carry only an index, so targets from different calls
    // address the same scripted target and counters.
    Result<std::unique_ptr<Cursor<std::shared_ptr<DisplayTarget>>>> get_current_targets() override {
        if (fails(FakeCall::GetCurrentTargets)) return fake_error("GetCurrentTargets");
        std::vector<std::shared_ptr<DisplayTarget>> targets;
        for (std::size_t i = 0; i < shared_->script.targets.size(); ++i)
            targets.push_back(std::make_shared<FakeTarget>(shared_, static_cast<int>(i)));
        return std::unique_ptr<Cursor<std::shared_ptr<DisplayTarget>>>(
            std::make_unique<VectorCursor<std::shared_ptr<DisplayTarget>>>(
                std::move(targets), shared_->script.target_fetch_fails_at));
    }
    Result<std::unique_ptr<DisplayManagerResultWithState>> try_read_current_state_for_mode_query()
        override {
        // The failure check comes first. A read scripted to give no object then returns a
        // successful null without logging or counting a state read.
        if (fails(FakeCall::ModeQueryStateRead)) return fake_error("E_NOINTERFACE");
        if (!shared_->script.mode_query_read_gives_object)
            return std::unique_ptr<DisplayManagerResultWithState>{};
        return read_state("read_state_for_mode_query");
    }
    Result<std::unique_ptr<DisplayManagerResultWithState>> try_read_current_state_for_all_targets()
        override {
        if (fails(FakeCall::AllTargetsStateRead))
            return fake_error("TryReadCurrentStateForAllTargets");
        return read_state("read_state_for_all_targets");
    }

  private:
    // All manager calls count under (-1, -1) against the script's top-level failing map.
    bool fails(FakeCall call) { return shared_->fails(-1, -1, call, shared_->script.failing); }
    std::unique_ptr<DisplayManagerResultWithState> read_state(const char* what) {
        shared_->log.calls.push_back(what);
        auto result = std::make_unique<DisplayManagerResultWithState>();
        // With state_present false the result holds a null state, yet the read is still logged and
        // counted.
        if (shared_->script.state_present)
            result->state = std::make_unique<FakeState>(shared_, shared_->state_reads == 0);
        ++shared_->state_reads;
        return result;
    }
    Shared shared_;
};

}  // namespace

FakeDisplayManagerFactory::FakeDisplayManagerFactory(FakeDisplayScript script)
    : shared_(std::make_shared<Shared>()) {
    shared_->script = std::move(script);
}

Result<std::unique_ptr<DisplayManager>> FakeDisplayManagerFactory::create(
    DisplayManagerOptions options) {
    // Create shares the manager-level counters, so a budget on Create counts calls over the whole
    // life of the factory.
    if (shared_->fails(-1, -1, FakeCall::Create, shared_->script.failing))
        return Error{"DisplayManager.Create failed (fake)"};
    shared_->log.calls.push_back("create " + std::to_string(options));
    return std::unique_ptr<DisplayManager>(std::make_unique<FakeManager>(shared_));
}

// Returns a reference into the shared record, which stays valid while the factory lives and sees
// later calls.
const FakeDisplayLog& FakeDisplayManagerFactory::log() const { return shared_->log; }

}  // namespace telvo::display
