// A scripted display configuration for tests: holds the paths and modes that a query returns,
// answers each call with a chosen error code, and records what an apply handed back.
#pragma once

#include <optional>
#include <vector>

#include "platform/display/display_config.h"

namespace telvo::display {

struct AppliedConfig {
    std::vector<PathInfo> paths;
    std::vector<ModeInfo> modes;
    uint32_t flags = 0;
};

class FakeDisplayConfig : public DisplayConfig {
  public:
    std::vector<PathInfo> paths;
    std::vector<ModeInfo> modes;
    int32_t buffer_sizes_result = kErrorSuccess;
    int32_t query_result = kErrorSuccess;
    int32_t set_result = kErrorSuccess;
    // Entries added between the size call and the query, as when a display is plugged in.
    uint32_t grow_before_query = 0;

    std::vector<uint32_t> query_flags;
    std::optional<AppliedConfig> applied;

    int32_t get_buffer_sizes(uint32_t flags, uint32_t& path_count, uint32_t& mode_count) override;
    int32_t query(uint32_t flags, uint32_t& path_count, PathInfo* paths_out, uint32_t& mode_count,
                  ModeInfo* modes_out) override;
    int32_t set(std::span<const PathInfo> paths_in, std::span<const ModeInfo> modes_in,
                uint32_t flags) override;
};

}  // namespace telvo::display
