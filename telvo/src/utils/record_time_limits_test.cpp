// The time limits of a record request. Each case waits for a limit of 5 or 10 seconds, so each
// is its own CTest test and they run side by side.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gmock/gmock.h>

#include "telvo/src/utils/record_request.h"
#include "telvo/src/utils/served_folder_test_util.h"

namespace telvo {
namespace {

using ::testing::HasSubstr;

class RecordTimeLimitsTest : public ServedFolderTest {};

TEST_F(RecordTimeLimitsTest, SilentServerFailsAtTheTimeLimit) {
    server_->set_rule("/rec.json", {.no_answer = true});
    const auto text = request_record_text(address() + "/rec.json");
    ASSERT_FALSE(text);
    EXPECT_THAT(text.error().message, HasSubstr("timed out"));
}

TEST_F(RecordTimeLimitsTest, StalledBodyReadsAsEmptyText) {
    serve("/rec.json", R"(["a","b","c"])");
    server_->set_rule("/rec.json", {.stall_body = true});
    const auto text = request_record_text(address() + "/rec.json");
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "");
}

TEST_F(RecordTimeLimitsTest, BodyTooSlowForTheTimeLimitReadsAsEmptyText) {
    serve("/rec.json", R"(["1.02.3.5","/p.zip","c"])");
    server_->set_rule("/rec.json",
                      {.chunk_bytes = 1, .chunk_delay = std::chrono::milliseconds(500)});
    const auto text = request_record_text(address() + "/rec.json");
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "");
}

// A listener whose accept queue is full drops further connection attempts, so the client
// never connects: the connect limit must end the request.
TEST(RecordConnectLimitTest, UnreachableServerFailsAtTheConnectLimit) {
    testing::Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 0), 0);
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Fill the queue, then check that one more attempt really hangs.
    std::vector<testing::Fd> fillers;
    for (int i = 0; i < 2; ++i) {
        fillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back().get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    testing::Fd probe(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd wait_for_probe{probe.get(), POLLOUT, 0};
    if (::poll(&wait_for_probe, 1, 1500) != 0) {
        GTEST_SKIP() << "a full accept queue does not hold back connection attempts here";
    }

    const auto text =
        request_record_text(server_address("127.0.0.1", ntohs(address.sin_port)) + "/rec.json");
    ASSERT_FALSE(text);
    EXPECT_THAT(text.error().message, HasSubstr("onnect"));
}

}  // namespace
}  // namespace telvo
