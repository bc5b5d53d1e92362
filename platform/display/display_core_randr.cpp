/*
 * Implements the display-core model on X RandR snapshots and calls only snapshot on the
 * connection. The manager takes a fresh snapshot for each target list and each state read. Targets
 * are outputs. A state keeps, per output id, an OutputView of the output plus whether it has a
 * path. Paths are rebuilt from that view on each request, and their mode queries offer only the
 * output's modes at its preferred resolution, with rates taken from the mode lines.
 */
#include "platform/display/display_core_randr.h"

#include <map>
#include <utility>

namespace telvo::display {

namespace {

// B8G8R8A8 unsigned normalized: what an X screen of depth 24 or 32 scans out.
constexpr int32_t kPixelFormatB8G8R8A8 = 87;

// Every rate this backend reports is a single mode-line rate, wrapped with 1 as its second field.
PresentationRate one_sync(Rational rate) { return PresentationRate{rate, 1}; }

// Everything the model needs to know about one output at one moment.
struct OutputView {
    RandrOutput output;
    // Empty when the output has no CRTC, its CRTC drives mode 0, or the mode id is not in the
    // snapshot.
    std::optional<RandrMode> current;  // the mode its CRTC drives
    // Modes from the output's list that have the preferred size, in the output's order; both
    // interlacings may appear.
    std::vector<RandrMode> preferred_modes;
    PresentationRate min_variable_rate;
};

OutputView view_output(const RandrSnapshot& snap, const RandrOutput& output) {
    OutputView view{output, std::nullopt, {}, {}};
    if (const RandrCrtc* crtc = snap.find_crtc(output.crtc); crtc && crtc->mode != 0)
        if (const RandrMode* mode = snap.find_mode(crtc->mode)) view.current = *mode;

    // The preferred resolution is that of the first preferred mode; outputs that name none
    // (virtual screens) use the resolution they run at, then their first mode.
    const RandrMode* sized = nullptr;
    // preferred > 0 takes the first listed mode as the preferred one. If that id is missing from
    // the snapshot, the fallbacks below still run.
    if (output.preferred > 0 && !output.modes.empty()) sized = snap.find_mode(output.modes[0]);
    if (!sized && view.current) sized = &*view.current;
    if (!sized && !output.modes.empty()) sized = snap.find_mode(output.modes[0]);
    if (sized) {
        // Example: the sized mode is 1920x1080 and the output lists 1920x1080 at 60 and 144 Hz
        // plus 1280x720, so the two 1920x1080 modes are kept. The current mode is included only if
        // its id is in the output's list.
        for (uint32_t id : output.modes) {
            const RandrMode* mode = snap.find_mode(id);
            if (mode && mode->width == sized->width && mode->height == sized->height)
                view.preferred_modes.push_back(*mode);
        }
    }

    Rational current_rate = view.current ? view.current->rate : Rational{};
    view.min_variable_rate = one_sync(current_rate);
    // A VRR-capable output with an EDID vertical range uses the range minimum instead: a 144 Hz
    // output whose EDID gives 48-144 Hz reports 48/1.
    if (output.vrr_capable)
        if (auto range = edid_vertical_range(output.edid))
            view.min_variable_rate = one_sync(Rational{range->min_hz, 1});
    return view;
}

template <typename T>
class ListCursor : public Cursor<T> {
  public:
    // Never fails; items are moved out, so each one is yielded once.
    explicit ListCursor(std::vector<T> items) : items_(std::move(items)) {}
    Result<std::optional<T>> next() override {
        if (index_ >= items_.size()) return std::optional<T>{};
        return std::optional<T>{std::move(items_[index_++])};
    }

  private:
    std::vector<T> items_;
    std::size_t index_ = 0;
};

class RandrMonitor : public DisplayMonitor {
  public:
    RandrMonitor(RandrOutput output, int32_t screen)
        : output_(std::move(output)), screen_(screen) {}
    Result<int32_t> connection_kind() const override {
        return connection_kind_for_output(output_.name);
    }
    Result<std::vector<uint8_t>> edid() const override { return output_.edid; }
    Result<uint32_t> display_adapter_target_id() const override { return output_.id; }
    // The X screen number serves as the adapter id, with 0 in the second field; the output id
    // serves as the adapter target id.
    Result<Luid> display_adapter_id() const override {
        return Luid{static_cast<uint32_t>(screen_), 0};
    }

  private:
    RandrOutput output_;
    int32_t screen_;
};

class RandrTarget : public DisplayTarget {
  public:
    // Holds the output as it was in the snapshot that made it, so is_connected and the monitor do
    // not follow later changes on the server.
    RandrTarget(RandrOutput output, int32_t screen) : output_(std::move(output)), screen_(screen) {}
    // States match targets by this id, so a target from one snapshot finds the same output in a
    // state read from a later one.
    uint32_t output_id() const { return output_.id; }
    Result<bool> is_connected() const override { return output_.connected; }
    Result<std::unique_ptr<DisplayMonitor>> try_get_monitor() const override {
        if (!output_.connected) return std::unique_ptr<DisplayMonitor>{};
        return std::unique_ptr<DisplayMonitor>(std::make_unique<RandrMonitor>(output_, screen_));
    }

  private:
    RandrOutput output_;
    int32_t screen_;
};

class RandrModeInfo : public DisplayModeInfo {
  public:
    // All modes of an output share the min rate of its view. The presentation and physical rates
    // are both the mode line's rate.
    RandrModeInfo(RandrMode mode, PresentationRate min_rate) : mode_(mode), min_rate_(min_rate) {}
    Result<bool> is_interlaced() const override { return mode_.interlaced; }
    Result<PresentationRate> presentation_rate() const override { return one_sync(mode_.rate); }
    Result<PresentationRate> physical_presentation_rate() const override {
        return one_sync(mode_.rate);
    }
    Result<std::optional<PresentationRate>> rate_property(std::string_view key) const override {
        if (key != kMinVariableRateProperty) return std::optional<PresentationRate>{};
        return std::optional<PresentationRate>{min_rate_};
    }

  private:
    RandrMode mode_;
    PresentationRate min_rate_;
};

// A path as the state holds it. A path made by connect_target starts without source settings
// or rates, as a path that nothing has configured yet.
class RandrPath : public DisplayPath {
  public:
    // configured is true for paths of the current state and false for those made by
    // connect_target. A configured path copies interlacing, size and rate from the running mode
    // and reports B8G8R8A8. Without a running mode it is as blank as a new one.
    RandrPath(const OutputView& view, bool configured) : view_(view) {
        if (configured && view.current) {
            interlaced_ = view.current->interlaced;
            resolution_ = SizeInt32{static_cast<int32_t>(view.current->width),
                                    static_cast<int32_t>(view.current->height)};
            rate_ = one_sync(view.current->rate);
            pixel_format_ = kPixelFormatB8G8R8A8;
        }
    }
    Result<int32_t> source_pixel_format() const override { return pixel_format_; }
    Result<std::optional<bool>> is_interlaced() const override { return interlaced_; }
    Result<bool> is_stereo() const override { return stereo_; }
    Result<std::optional<SizeInt32>> source_resolution() const override { return resolution_; }
    // Setters always succeed and change only this object; the state keeps no record of them.
    Status set_source_pixel_format(int32_t format) override {
        pixel_format_ = format;
        return {};
    }
    Status set_is_interlaced(std::optional<bool> interlaced) override {
        interlaced_ = interlaced;
        return {};
    }
    Status set_is_stereo(bool stereo) override {
        stereo_ = stereo;
        return {};
    }
    Result<std::optional<PresentationRate>> presentation_rate() const override { return rate_; }
    Result<std::optional<PresentationRate>> physical_presentation_rate() const override {
        return rate_;
    }
    Result<std::optional<PresentationRate>> rate_property(std::string_view key) const override {
        if (key != kMinVariableRateProperty) return std::optional<PresentationRate>{};
        return std::optional<PresentationRate>{view_.min_variable_rate};
    }
    Result<std::unique_ptr<Cursor<std::unique_ptr<DisplayModeInfo>>>> find_modes(
        DisplayModeQueryOptions options) const override {
        std::vector<std::unique_ptr<DisplayModeInfo>> modes;
        // Without OnlyPreferredResolution every mode of the output is offered. A path set to
        // one interlacing is offered only modes of it: the apply keeps the running interlacing,
        // so a mode of the other one could be listed but never switched to. A path that nothing
        // set is offered both.
        if (options & kModeQueryOnlyPreferredResolution) {
            for (const RandrMode& mode : view_.preferred_modes) {
                // An empty interlaced_ skips this filter. Example: a path set to progressive, with
                // preferred modes 1080p60 and 1080i60, is offered only 1080p60.
                if (interlaced_ && mode.interlaced != *interlaced_) continue;
                modes.push_back(std::make_unique<RandrModeInfo>(mode, view_.min_variable_rate));
            }
        } else {
            return Error{"FindModes: only the preferred resolution can be queried"};
        }
        return std::unique_ptr<Cursor<std::unique_ptr<DisplayModeInfo>>>(
            std::make_unique<ListCursor<std::unique_ptr<DisplayModeInfo>>>(std::move(modes)));
    }

  private:
    OutputView view_;
    int32_t pixel_format_ = 0;
    std::optional<bool> interlaced_;
    bool stereo_ = false;
    std::optional<SizeInt32> resolution_;
    std::optional<PresentationRate> rate_;
};

class RandrState : public DisplayState {
  public:
    explicit RandrState(const RandrSnapshot& snap) {
        for (const RandrOutput& output : snap.outputs) {
            OutputView view = view_output(snap, output);
            // A path exists only for an output that is connected and has a running mode. A
            // connected output with no CRTC has none until connect_target.
            bool driven = output.connected && view.current.has_value();
            // emplace keeps the first entry if two outputs share an id.
            entries_.emplace(output.id, Entry{std::move(view), driven});
        }
    }
    Result<std::unique_ptr<DisplayPath>> get_path_for_target(const DisplayTarget& t) override {
        Entry* entry = find(t);
        // An unknown target, from another backend or with an id not in this snapshot, gives a null
        // path rather than an error, as does an entry with no path.
        if (!entry || !entry->has_path) return std::unique_ptr<DisplayPath>{};
        // A configured path is built fresh on every call. After connect_target this therefore
        // returns the running mode's settings, when there is a running mode, not the blank path
        // connect_target gave out.
        return std::unique_ptr<DisplayPath>(std::make_unique<RandrPath>(entry->view, true));
    }
    Status disconnect_target(const DisplayTarget& t) override {
        Entry* entry = find(t);
        if (!entry) return Error{"DisconnectTarget: unknown target"};
        entry->has_path = false;
        return {};
    }
    Result<std::unique_ptr<DisplayPath>> connect_target(const DisplayTarget& t) override {
        Entry* entry = find(t);
        if (!entry) return Error{"ConnectTarget: unknown target"};
        // Connection is judged by this state's snapshot, not by the target's own copy.
        if (!entry->view.output.connected) return Error{"ConnectTarget: target not connected"};
        entry->has_path = true;
        return std::unique_ptr<DisplayPath>(std::make_unique<RandrPath>(entry->view, false));
    }

  private:
    struct Entry {
        OutputView view;
        bool has_path = false;
    };
    Entry* find(const DisplayTarget& t) {
        const auto* target = dynamic_cast<const RandrTarget*>(&t);
        if (!target) return nullptr;
        auto it = entries_.find(target->output_id());
        return it == entries_.end() ? nullptr : &it->second;
    }
    std::map<uint32_t, Entry> entries_;
};

class RandrManager : public DisplayManager {
  public:
    explicit RandrManager(std::shared_ptr<RandrConnection> connection)
        : connection_(std::move(connection)) {}
    // Each call takes a new snapshot; a failed snapshot is passed on as the error.
    Result<std::unique_ptr<Cursor<std::shared_ptr<DisplayTarget>>>> get_current_targets() override {
        Result<RandrSnapshot> snap = connection_->snapshot();
        if (!snap) return snap.error();
        std::vector<std::shared_ptr<DisplayTarget>> targets;
        for (const RandrOutput& output : snap->outputs)
            targets.push_back(std::make_shared<RandrTarget>(output, snap->screen));
        return std::unique_ptr<Cursor<std::shared_ptr<DisplayTarget>>>(
            std::make_unique<ListCursor<std::shared_ptr<DisplayTarget>>>(std::move(targets)));
    }
    // Both reads take a snapshot and build a state the same way, and on success neither gives a
    // null result or a null state.
    Result<std::unique_ptr<DisplayManagerResultWithState>> try_read_current_state_for_mode_query()
        override {
        return read_state();
    }
    Result<std::unique_ptr<DisplayManagerResultWithState>> try_read_current_state_for_all_targets()
        override {
        return read_state();
    }

  private:
    Result<std::unique_ptr<DisplayManagerResultWithState>> read_state() {
        Result<RandrSnapshot> snap = connection_->snapshot();
        if (!snap) return snap.error();
        auto result = std::make_unique<DisplayManagerResultWithState>();
        result->state = std::make_unique<RandrState>(*snap);
        return result;
    }
    std::shared_ptr<RandrConnection> connection_;
};

}  // namespace

// The manager shares the connection, and each call it serves takes a new snapshot from it.
std::unique_ptr<DisplayManager> make_randr_display_manager(
    std::shared_ptr<RandrConnection> connection) {
    return std::make_unique<RandrManager>(std::move(connection));
}

}  // namespace telvo::display
