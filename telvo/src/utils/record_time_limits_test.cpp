// The time limits of a record request. Each case waits for a limit of 5 or 10 seconds, so each
// is its own CTest test and they run side by side.
#include <arpa/inet.h>
#include <linux/filter.h>
#include <netinet/in.h>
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

// A listener whose socket filter drops every segment never answers a connection attempt (the
// kernel filters a listener's packets before it looks at them), so the client never connects
// whatever the machine's load or its accept-queue and SYN-cookie settings: the connect limit
// must end the request.
TEST(RecordConnectLimitTest, UnreachableServerFailsAtTheConnectLimit) {
    testing::Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    sock_filter drop_all{BPF_RET | BPF_K, 0, 0, 0};
    const sock_fprog program{1, &drop_all};
    ASSERT_EQ(::setsockopt(listener.get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program),
              0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);

    const auto text =
        request_record_text(server_address("127.0.0.1", ntohs(address.sin_port)) + "/rec.json");
    ASSERT_FALSE(text);
    EXPECT_THAT(text.error().message, HasSubstr("onnect"));
}

}  // namespace
}  // namespace telvo
