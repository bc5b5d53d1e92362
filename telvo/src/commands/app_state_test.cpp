/*
 * Checks that a new AppState starts with unset local cells, no server records, no jobs and both
 * stop channels, and that stop commands queue values on their own target's channel only.
 */
#include "telvo/src/commands/app_state.h"

#include <gtest/gtest.h>

#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/commands/stop_commands.h"
#include "telvo/src/download/download_job.h"

namespace telvo {
namespace {

TEST(AppState, StartsEmptyWithBothStopChannels) {
    const auto state = make_app_state();
    EXPECT_EQ(state->local.installed_bios.get(), nullptr);
    EXPECT_EQ(state->local.installed_bhu.get(), nullptr);
    EXPECT_EQ(state->local.firmware_id.get(), nullptr);
    EXPECT_FALSE(state->srv_info->value.bhu_info);
    EXPECT_FALSE(state->srv_info->value.uefi_info);
    EXPECT_TRUE(state->jobs->value.empty());
    std::vector<std::string> keys;
    // Keys come out in the map's sorted order, so the comparison checks both the set of keys and
    // their order.
    for (const auto& [key, channel] : state->stop_channels->value) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"bhu-sd", "uefi-sd"}));
}

TEST(StopCommands, StopsQueueOnTheirOwnTargetUntilTaken) {
    const auto state = make_app_state();
    bhu_stop(*state);
    bhu_stop(*state);
    uefi_stop(*state);
    // A download attempt reads through its own clone of the receiving end.
    const Receiver<bool> bhu = state->stop_channels->value.at("bhu-sd").second;
    const Receiver<bool> uefi = state->stop_channels->value.at("uefi-sd").second;
    // Two bhu_stop calls left two values on bhu-sd, so the third read finds it empty; uefi-sd held
    // only its one.
    EXPECT_EQ(bhu.try_recv(), true);
    EXPECT_EQ(bhu.try_recv(), true);
    EXPECT_EQ(bhu.try_recv(), std::nullopt);
    EXPECT_EQ(uefi.try_recv(), true);
    EXPECT_EQ(uefi.try_recv(), std::nullopt);
}

}  // namespace
}  // namespace telvo
