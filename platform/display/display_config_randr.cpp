/*
 * Implements the display configuration over a RandR connection. Each size call and query takes a
 * new snapshot and turns every connected output into one path, with the output as the target and
 * its CRTC as the source. A target mode record is added when that CRTC runs a known mode, and the
 * screen number stands in as the adapter id. Applying only changes refresh rates: every active
 * path is matched to a mode of the running size and interlacing before any CRTC is touched, and
 * without kApplyApply the call only checks.
 */
#include "platform/display/display_config_randr.h"

#include <utility>
#include <vector>

namespace telvo::display {

namespace {

struct Layout {
    std::vector<PathInfo> paths;
    std::vector<ModeInfo> modes;
};

// With only_active, outputs without a CRTC, or whose CRTC mode is not in the snapshot, are left
// out. Otherwise they appear with source id 0 when there is no CRTC, a zero rate and no active
// flag.
Layout layout_of(const RandrSnapshot& snap, bool only_active) {
    Layout layout;
    // set rebuilds the adapter id the same way, so paths from another screen are refused there.
    Luid adapter{static_cast<uint32_t>(snap.screen), 0};
    for (const RandrOutput& output : snap.outputs) {
        if (!output.connected) continue;
        const RandrCrtc* crtc = snap.find_crtc(output.crtc);
        const RandrMode* mode = crtc ? snap.find_mode(crtc->mode) : nullptr;
        if (only_active && !mode) continue;
        PathInfo path;
        path.source_info = {adapter, crtc ? crtc->id : 0};
        path.target_info = {adapter, output.id, mode ? mode->rate : Rational{}};
        path.flags = mode ? kPathActive : 0;
        layout.paths.push_back(path);
        if (mode) {
            ModeInfo target;
            target.info_type = kModeInfoTypeTarget;
            target.id = output.id;
            target.adapter_id = adapter;
            target.target_video_signal_info = {
                mode->line_rate, mode->rate,
                SizeInt32{static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height)}};
            layout.modes.push_back(target);
        }
    }
    return layout;
}

// The mode of the output, at the size the CRTC runs, whose rate is `rate`; the running mode
// wins a tie.
const RandrMode* mode_for_rate(const RandrSnapshot& snap, const RandrOutput& output,
                               const RandrMode& running, Rational rate) {
    // Checking the running mode first means an unchanged rate resolves to it and so records no
    // change.
    if (same_rate(running.rate, rate)) return &running;
    for (uint32_t id : output.modes) {
        const RandrMode* mode = snap.find_mode(id);
        if (mode && mode->width == running.width && mode->height == running.height &&
            mode->interlaced == running.interlaced && same_rate(mode->rate, rate))
            return mode;
    }
    return nullptr;
}

class RandrDisplayConfig : public DisplayConfig {
  public:
    explicit RandrDisplayConfig(std::shared_ptr<RandrConnection> connection)
        : connection_(std::move(connection)) {}

    // The counts come from one snapshot and the query takes another, so an output plugged in
    // between can make the sized query return kErrorInsufficientBuffer.
    int32_t get_buffer_sizes(uint32_t flags, uint32_t& path_count, uint32_t& mode_count) override {
        Layout layout;
        if (int32_t rc = read(flags, layout); rc != kErrorSuccess) return rc;
        path_count = static_cast<uint32_t>(layout.paths.size());
        mode_count = static_cast<uint32_t>(layout.modes.size());
        return kErrorSuccess;
    }

    int32_t query(uint32_t flags, uint32_t& path_count, PathInfo* paths, uint32_t& mode_count,
                  ModeInfo* modes) override {
        Layout layout;
        if (int32_t rc = read(flags, layout); rc != kErrorSuccess) return rc;
        if (layout.paths.size() > path_count || layout.modes.size() > mode_count)
            return kErrorInsufficientBuffer;
        for (std::size_t i = 0; i < layout.paths.size(); ++i) paths[i] = layout.paths[i];
        for (std::size_t i = 0; i < layout.modes.size(); ++i) modes[i] = layout.modes[i];
        path_count = static_cast<uint32_t>(layout.paths.size());
        mode_count = static_cast<uint32_t>(layout.modes.size());
        return kErrorSuccess;
    }

    int32_t set(std::span<const PathInfo> paths, std::span<const ModeInfo> modes,
                uint32_t flags) override {
        // Only applies of a supplied configuration are handled.
        if (!(flags & kApplyUseSuppliedDisplayConfig)) return kErrorNotSupported;
        Result<RandrSnapshot> snap = connection_->snapshot();
        if (!snap) return kErrorGenFailure;
        Luid adapter{static_cast<uint32_t>(snap->screen), 0};

        // Work out every change first, so that a configuration that cannot be met changes
        // nothing at all.
        std::vector<std::pair<const RandrCrtc*, uint32_t>> changes;
        for (const PathInfo& path : paths) {
            // Inactive paths are ignored, so nothing is switched off.
            if (!(path.flags & kPathActive)) continue;
            if (!(path.target_info.adapter_id == adapter)) return kErrorInvalidParameter;
            const RandrOutput* output = snap->find_output(path.target_info.id);
            const RandrCrtc* crtc = output ? snap->find_crtc(output->crtc) : nullptr;
            const RandrMode* running = crtc ? snap->find_mode(crtc->mode) : nullptr;
            // Lighting up an output that is dark is more than a rate change.
            if (!running) return kErrorInvalidParameter;
            // A target mode record for this output overrides the path's rate. With several such
            // records, the last one wins, since the loop does not stop.
            Rational wanted = path.target_info.refresh_rate;
            for (const ModeInfo& mode : modes)
                if (mode.info_type == kModeInfoTypeTarget && mode.id == output->id &&
                    mode.adapter_id == adapter)
                    wanted = mode.target_video_signal_info.v_sync_freq;
            const RandrMode* chosen = mode_for_rate(*snap, *output, *running, wanted);
            if (!chosen) return kErrorInvalidParameter;
            if (chosen->id != running->id) changes.emplace_back(crtc, chosen->id);
        }
        // Without kApplyApply this returns after the checks, so success means every active path
        // could be met.
        if (!(flags & kApplyApply)) return kErrorSuccess;
        for (const auto& [crtc, mode] : changes)
            if (!connection_->set_crtc_mode(*crtc, mode)) return kErrorGenFailure;
        return kErrorSuccess;
    }

  private:
    int32_t read(uint32_t flags, Layout& layout) {
        bool all = flags & kQueryAllPaths;
        bool active = flags & kQueryOnlyActivePaths;
        // Exactly one of the two path flags must be set; the virtual-aware flags are ignored.
        if (all == active) return kErrorInvalidParameter;
        Result<RandrSnapshot> snap = connection_->snapshot();
        if (!snap) return kErrorGenFailure;
        layout = layout_of(*snap, active);
        return kErrorSuccess;
    }
    std::shared_ptr<RandrConnection> connection_;
};

}  // namespace

std::unique_ptr<DisplayConfig> make_randr_display_config(
    std::shared_ptr<RandrConnection> connection) {
    return std::make_unique<RandrDisplayConfig>(std::move(connection));
}

}  // namespace telvo::display
