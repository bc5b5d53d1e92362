/*
 * Runs the update client against a local server that serves a temporary folder. Each test writes
 * response bodies with serve(), points the client at address(), then checks the record, the error
 * message, or what the server logged of each request. Fetch tests cover accepted and refused
 * bodies, the paths built from cm and firmware id, a wrong content type and a stopped server.
 * Query tests set POST answers and read the channel, expecting exactly one message and then an
 * empty recv once the sender is gone.
 */
#include "telvo/src/utils/update_client.h"

#include <gmock/gmock.h>

#include "telvo/src/utils/served_folder_test_util.h"

namespace telvo {
namespace {

using ::testing::HasSubstr;

// One message as the channel delivers it: present, and holding a record or nothing.
template <typename Record>
using Answer = std::optional<std::optional<Record>>;

// The path fetch_bhu_info builds for cm "02"; the fetch tests serve their bodies here.
constexpr const char* kBhuPath = "/APup/02/APUpdate.json";

class UpdateClientTest : public ServedFolderTest {};

// The byte-order mark case passes here though the reader alone refuses it, because the body's one
// leading mark is removed before the text reaches the reader.
TEST_F(UpdateClientTest, ReadsTheCompanionRecordInEveryAcceptedForm) {
    struct Case {
        const char* name;
        std::string body;
        BHUSrvInfo record;
    };
    const Case cases[] = {
        {"object with an extra member",
         R"({"ap_version":"1.02.3.5","ap_path":"/p/bh.zip",)"
         R"("notes":{"zh":"x"},"ap_checksum":"ab"})",
         {"1.02.3.5", "/p/bh.zip", "ab"}},
        {"array", R"(["1.02.3.5","/p/bh.zip","ab"])", {"1.02.3.5", "/p/bh.zip", "ab"}},
        {"line break after the document", "[\"a\",\"b\",\"c\"]\n", {"a", "b", "c"}},
        {"escapes decoded, spaces kept",
         R"([" 1.02.3.5","\/p\/bh.zip","ab"])",
         {" 1.02.3.5", "/p/bh.zip", "ab"}},
        {"byte-order mark", "\xEF\xBB\xBF[\"a\",\"b\",\"c\"]", {"a", "b", "c"}},
    };
    // serve truncates and rewrites the same file each round, so each case reads only its own body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(kBhuPath, c.body);
        const auto record = fetch_bhu_info("02", address());
        ASSERT_TRUE(record) << record.error().message;
        EXPECT_EQ(*record, c.record);
    }
}

// Reader messages pass through fetch unchanged. Two marks leave one after the body's mark is
// removed, and the reader refuses it as a parse error. The NUL case shows the body is not cut
// short at a NUL byte.
TEST_F(UpdateClientTest, RefusedDocumentsCarryTheReaderMessage) {
    using namespace std::string_literals;
    struct Case {
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {R"(["a","b"])", "expected struct BHUSrvInfo with 3 elements"},
        {R"(["a","b","c","d"])", "expected struct BHUSrvInfo with 3 elements"},
        {R"({"ap_version":"1","ap_path":"p"})", "missing field `ap_checksum`"},
        {R"({"ap_version":"1","ap_path":"p","ap_path":"p","ap_checksum":"c"})", "duplicate field"},
        {R"({"ap_version":1,"ap_path":"p","ap_checksum":"c"})", "invalid type"},
        {R"({"Ap_version":"1","ap_path":"p","ap_checksum":"c"})", "missing field `ap_version`"},
        {R"(["a","b","c"]["a","b","c"])", "expected end of input"},
        {"[\"a\",\"b\",\"c\"]\0[]"s, "expected end of input"},
        {"", "unexpected end of input"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[\"a\",\"b\",\"c\"]", "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        serve(kBhuPath, c.body);
        const auto record = fetch_bhu_info("02", address());
        ASSERT_FALSE(record);
        EXPECT_THAT(record.error().message, HasSubstr(c.message));
    }
}

// An empty cm gives empty path segments, as in /APup//APUpdate.json. The server's log must show
// the four GET targets in call order, none of them normalized.
TEST_F(UpdateClientTest, BuildsTheDocumentPaths) {
    serve("/APup//APUpdate.json", R"(["e","p","c"])");
    serve("/biosUp/ABC/1a2b3c4d/ABC1a2b3c4d.json", R"(["N.1.07ABC06","/b.bin","c"])");
    serve("/biosUp//1a2b3c4d/1a2b3c4d.json",
          R"({"bios_version":"v","bios_path":"p","bios_checksum":"c"})");
    serve(kBhuPath, R"(["1.02.3.5","p","c"])");

    EXPECT_TRUE(fetch_bhu_info("02", address()));
    EXPECT_TRUE(fetch_bhu_info("", address()));
    const auto uefi = fetch_uefi_info("1a2b3c4d", "ABC", address());
    ASSERT_TRUE(uefi) << uefi.error().message;
    EXPECT_EQ(*uefi, (UefiSrvInfo{"N.1.07ABC06", "/b.bin", "c"}));
    const auto no_cm = fetch_uefi_info("1a2b3c4d", "", address());
    ASSERT_TRUE(no_cm) << no_cm.error().message;
    EXPECT_EQ(no_cm->bios_version, "v");

    std::vector<std::string> paths;
    for (const auto& r : server_->requests()) paths.push_back(r.method + " " + r.target);
    EXPECT_EQ(paths,
              (std::vector<std::string>{"GET /APup/02/APUpdate.json", "GET /APup//APUpdate.json",
                                        "GET /biosUp/ABC/1a2b3c4d/ABC1a2b3c4d.json",
                                        "GET /biosUp//1a2b3c4d/1a2b3c4d.json"}));
}

// The body is a valid record, so the failure comes only from the text/html content type. After
// stop() the connection fails, and the client's own error comes back instead.
TEST_F(UpdateClientTest, MediaTypeAndTransportErrorsReachTheCaller) {
    serve(kBhuPath, R"(["a","b","c"])");
    server_->set_rule(kBhuPath, {.content_type = "text/html"});
    const auto refused = fetch_bhu_info("02", address());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Error Media Type");

    server_->stop();
    const auto unreachable = fetch_uefi_info("1a2b3c4d", "ABC", address());
    ASSERT_FALSE(unreachable);
    EXPECT_NE(unreachable.error().message, "Error Media Type");
}

// answer_post maps a POST path to a served file. The firmware id goes as the raw body with no
// Content-Type header; each channel gives one record, then nullopt, which shows the sender was
// dropped.
TEST_F(UpdateClientTest, QueriesPostTheIdentityAndSendOneAnswer) {
    serve("/bhu.json", R"(["1.02.3.5","/p/bh.zip","ab"])");
    serve("/uefi.json", R"(["N.1.07ABC06","/b.bin","cd"])");
    server_->answer_post("/BHU", "bhu.json");
    server_->answer_post("/UEFI", "uefi.json");

    auto [bhu_tx, bhu_rx] = make_channel<std::optional<BHUSrvInfo>>();
    query_bhu_info("1A2B3C4D", std::move(bhu_tx), address());
    // Outer optional: a message was received; inner: the record it carries.
    EXPECT_EQ(bhu_rx.recv(), Answer<BHUSrvInfo>(BHUSrvInfo{"1.02.3.5", "/p/bh.zip", "ab"}));
    EXPECT_EQ(bhu_rx.recv(), std::nullopt) << "the sender must be dropped after one answer";

    auto [uefi_tx, uefi_rx] = make_channel<std::optional<UefiSrvInfo>>();
    query_uefi_info("1A2B3C4D", std::move(uefi_tx), address());
    EXPECT_EQ(uefi_rx.recv(), Answer<UefiSrvInfo>(UefiSrvInfo{"N.1.07ABC06", "/b.bin", "cd"}));
    EXPECT_EQ(uefi_rx.recv(), std::nullopt);

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.body, "1A2B3C4D");
        EXPECT_FALSE(r.header("Content-Type"));
    }
    EXPECT_EQ(requests[0].path, "/BHU");
    EXPECT_EQ(requests[1].path, "/UEFI");
}

// A refused body and a wrong content type both reach the receiver only as an empty inner optional;
// the error text is lost.
TEST_F(UpdateClientTest, FailedQueriesSendAnEmptyAnswer) {
    serve("/bad.json", R"(["only two","x"])");
    server_->answer_post("/BHU", "bad.json");
    server_->set_rule("/UEFI", {.content_type = "text/plain"});
    server_->answer_post("/UEFI", "bad.json");

    auto [bhu_tx, bhu_rx] = make_channel<std::optional<BHUSrvInfo>>();
    query_bhu_info("1A2B3C4D", std::move(bhu_tx), address());
    // A received message that holds nullopt, meaning the query failed.
    EXPECT_EQ(bhu_rx.recv(), Answer<BHUSrvInfo>(std::in_place));
    EXPECT_EQ(bhu_rx.recv(), std::nullopt);

    auto [uefi_tx, uefi_rx] = make_channel<std::optional<UefiSrvInfo>>();
    query_uefi_info("1A2B3C4D", std::move(uefi_tx), address());
    EXPECT_EQ(uefi_rx.recv(), Answer<UefiSrvInfo>(std::in_place));

    // Nobody listening any more: the answer is dropped quietly.
    auto [gone_tx, gone_rx] = make_channel<std::optional<BHUSrvInfo>>();
    { const auto drop = std::move(gone_rx); }
    // The receiver was destroyed first, so the send fails; deliver ignores that, and the call must
    // still return normally.
    query_bhu_info("1A2B3C4D", std::move(gone_tx), address());
}

}  // namespace
}  // namespace telvo
