/*
 * Checks every WMI value from 1 to 11 against its name and number, the fallback to Undefined for
 * values outside that range, and the one-key JSON form.
 */
#include "telvo/src/utils/battery_state.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

TEST(BatteryState, FromWmiValue) {
    struct Case {
        std::uint16_t value;
        const char* name;
        std::uint8_t number;
    } cases[] = {
        {1, "Other", 1},
        {2, "Unknown", 2},
        {3, "FullyCharged", 3},
        {4, "Low", 4},
        {5, "Critical", 5},
        {6, "Charging", 6},
        {7, "ChangingAndHigh", 7},
        {8, "ChangingAndLow", 8},
        {9, "ChangingAndCritical", 9},
        {10, "Undefined", 10},
        {11, "PartiallyCharged", 11},
        {0, "Undefined", 10},
        {12, "Undefined", 10},
        {26, "Undefined", 10},
        {65535, "Undefined", 10},
    };
    // Value 10 and the out-of-range values 0, 12, 26 and 65535 all expect Undefined with number
    // 10, so number() cannot tell a reported Undefined from a rejected value.
    for (const auto& c : cases) {
        const BatteryState state = BatteryState::from_wmi(c.value);
        EXPECT_EQ(state.name(), c.name) << c.value;
        EXPECT_EQ(state.number(), c.number) << c.value;
    }
}

TEST(BatteryState, JsonIsAOneKeyObject) {
    EXPECT_EQ(battery_state_json(BatteryState::from_wmi(2)), R"({"Unknown":2})");
    EXPECT_EQ(battery_state_json(BatteryState::from_wmi(0)), R"({"Undefined":10})");
    EXPECT_EQ(battery_state_json(BatteryState::from_wmi(11)), R"({"PartiallyCharged":11})");
}

}  // namespace
}  // namespace telvo
