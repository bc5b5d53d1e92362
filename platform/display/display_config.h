// The display configuration: the whole set of display paths and target modes, read at once and
// handed back at once. Shaped like the query/apply pair of the configuration API: counts first,
// then the arrays, then an apply with the whole (changed) set. Return values are the platform's
// error codes (kErrorSuccess on success); the calls never throw.
#pragma once

#include <cstdint>
#include <span>

#include "platform/display/display_types.h"

namespace telvo::display {

inline constexpr int32_t kErrorSuccess = 0;
inline constexpr int32_t kErrorAccessDenied = 5;
inline constexpr int32_t kErrorGenFailure = 31;
inline constexpr int32_t kErrorNotSupported = 50;
inline constexpr int32_t kErrorInvalidParameter = 87;
inline constexpr int32_t kErrorInsufficientBuffer = 122;

// Path flags.
inline constexpr uint32_t kPathActive = 0x1;
inline constexpr uint32_t kPathBoostRefreshRate = 0x10;

// Query flags.
inline constexpr uint32_t kQueryAllPaths = 0x1;
inline constexpr uint32_t kQueryOnlyActivePaths = 0x2;
inline constexpr uint32_t kQueryVirtualModeAware = 0x10;
inline constexpr uint32_t kQueryVirtualRefreshRateAware = 0x40;

// Apply flags.
inline constexpr uint32_t kApplyUseSuppliedDisplayConfig = 0x20;
inline constexpr uint32_t kApplyApply = 0x80;
inline constexpr uint32_t kApplySaveToDatabase = 0x200;
inline constexpr uint32_t kApplyVirtualModeAware = 0x8000;
inline constexpr uint32_t kApplyVirtualRefreshRateAware = 0x20000;

inline constexpr uint32_t kModeInfoTypeSource = 1;
inline constexpr uint32_t kModeInfoTypeTarget = 2;

struct PathSourceInfo {
    Luid adapter_id;
    uint32_t id = 0;
};

struct PathTargetInfo {
    Luid adapter_id;
    uint32_t id = 0;
    Rational refresh_rate;
};

struct PathInfo {
    PathSourceInfo source_info;
    PathTargetInfo target_info;
    uint32_t flags = 0;
};

struct VideoSignalInfo {
    Rational h_sync_freq;
    Rational v_sync_freq;
    SizeInt32 active_size;
};

struct ModeInfo {
    uint32_t info_type = 0;
    uint32_t id = 0;
    Luid adapter_id;
    // Meaningful when info_type is kModeInfoTypeTarget.
    VideoSignalInfo target_video_signal_info;
};

class DisplayConfig {
  public:
    virtual ~DisplayConfig() = default;
    virtual int32_t get_buffer_sizes(uint32_t flags, uint32_t& path_count,
                                     uint32_t& mode_count) = 0;
    // Fills at most path_count/mode_count entries and sets both counts to the numbers written;
    // kErrorInsufficientBuffer when the arrays are too small.
    virtual int32_t query(uint32_t flags, uint32_t& path_count, PathInfo* paths,
                          uint32_t& mode_count, ModeInfo* modes) = 0;
    virtual int32_t set(std::span<const PathInfo> paths, std::span<const ModeInfo> modes,
                        uint32_t flags) = 0;
};

}  // namespace telvo::display
