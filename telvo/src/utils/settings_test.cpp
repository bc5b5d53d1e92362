/*
 * Checks that server_address joins scheme, host and port, compiled-in defaults included, and pins
 * the user agent and the data folder's trailing slash.
 */
#include "telvo/src/utils/settings.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

TEST(SettingsTest, ServerAddressJoinsHostAndPort) {
    EXPECT_EQ(server_address("127.0.0.1", 41234), "http://127.0.0.1:41234");
    EXPECT_EQ(server_address(), "http://" + std::string(UPDATE_SERVER_HOST) + ":2080");
    EXPECT_EQ(UPDATE_USER_AGENT, "telvo/quarterly");
    EXPECT_TRUE(DATA_FOLDER.ends_with('/'));
}

}  // namespace
}  // namespace telvo
