/*
 * Replays a scripted display configuration. The size call and the query both append their flags to
 * query_flags in call order, and each returns its chosen error code first, leaving the counts
 * untouched. A query may first grow the stored arrays once, so a query sized from an earlier size
 * call fails with kErrorInsufficientBuffer and a repeated query succeeds. set stores the arrays
 * and flags it is handed and returns set_result, even when that is an error.
 */
#include "platform/display/display_config_fake.h"

#include <algorithm>

namespace telvo::display {

int32_t FakeDisplayConfig::get_buffer_sizes(uint32_t flags, uint32_t& path_count,
                                            uint32_t& mode_count) {
    query_flags.push_back(flags);
    if (buffer_sizes_result != kErrorSuccess) return buffer_sizes_result;
    path_count = static_cast<uint32_t>(paths.size());
    mode_count = static_cast<uint32_t>(modes.size());
    return kErrorSuccess;
}

int32_t FakeDisplayConfig::query(uint32_t flags, uint32_t& path_count, PathInfo* paths_out,
                                 uint32_t& mode_count, ModeInfo* modes_out) {
    query_flags.push_back(flags);
    if (query_result != kErrorSuccess) return query_result;
    for (uint32_t i = 0; i < grow_before_query; ++i) {
        paths.push_back(PathInfo{});
        modes.push_back(ModeInfo{});
    }
    grow_before_query = 0;
    if (paths.size() > path_count || modes.size() > mode_count) return kErrorInsufficientBuffer;
    std::copy(paths.begin(), paths.end(), paths_out);
    std::copy(modes.begin(), modes.end(), modes_out);
    path_count = static_cast<uint32_t>(paths.size());
    mode_count = static_cast<uint32_t>(modes.size());
    return kErrorSuccess;
}

int32_t FakeDisplayConfig::set(std::span<const PathInfo> paths_in,
                               std::span<const ModeInfo> modes_in, uint32_t flags) {
    applied = AppliedConfig{
        {paths_in.begin(), paths_in.end()}, {modes_in.begin(), modes_in.end()}, flags};
    return set_result;
}

}  // namespace telvo::display
