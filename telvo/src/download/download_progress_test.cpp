/*
 * Tests the progress payload's JSON and the event path. Every state name, the key order and the
 * largest 64-bit total are checked in the serialised text. An application that refuses an event
 * shows that the next event is still sent whole.
 */
#include "telvo/src/download/download_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telvo/src/download/download_job.h"

namespace telvo {
namespace {

TEST(DownloadProgress, SerialisesTheFiveKeysInOrder) {
    // Each row pairs a payload with the exact text expected, so key order and spacing are checked
    // as well as values.
    struct Case {
        DownloadProgress payload;
        const char* json;
    };
    // The last row uses 18446744073709551615 (UINT64_MAX) to show that totals are written as
    // unsigned numbers.
    const Case cases[] = {
        {{0, 0, DownloadState::Done, false, false},
         R"({"total":0,"ongoing":0,"background":"Done","corrupted":false,"resumable":false})"},
        {{1048576, 524288, DownloadState::Downloading, false, false},
         R"({"total":1048576,"ongoing":524288,"background":"Downloading","corrupted":false,"resumable":false})"},
        {{100, 0, DownloadState::Paused, true, true},
         R"({"total":100,"ongoing":0,"background":"Paused","corrupted":true,"resumable":true})"},
        {{18446744073709551615u, 7, DownloadState::Validating, false, true},
         R"({"total":18446744073709551615,"ongoing":7,"background":"Validating","corrupted":false,"resumable":true})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.payload.to_json(), c.json);
}

// Records every event as its name and payload, and accepts all but the first.
class RefusingApp : public webview::AppHandle {
  public:
    bool emit_all(std::string_view event, std::string payload) override {
        seen.emplace_back(std::string(event) + " " + payload);
        return seen.size() > 1;  // the first event is refused
    }
    std::vector<std::string> seen;
};

TEST(EmitProgress, ARefusedEventChangesNothing) {
    auto app = std::make_shared<RefusingApp>();
    const DownloadJob job("u", "c", EVENT_UEFI, app);
    emit_progress(job, {1, 0, DownloadState::Downloading, false, false});
    emit_progress(job, {1, 1, DownloadState::Downloading, false, false});
    // Both events reach the application: the refused first one neither stops the second nor is
    // sent again.
    ASSERT_EQ(app->seen.size(), 2u);
    EXPECT_EQ(
        app->seen[1],
        R"(download://UEFI {"total":1,"ongoing":1,"background":"Downloading","corrupted":false,"resumable":false})");
}

TEST(EmitProgress, AJobWithoutApplicationEmitsNothing) {
    const DownloadJob job("u", "c", EVENT_BH, nullptr);
    // emit_progress must return before touching the null application.
    emit_progress(job, {});  // must not crash
}

}  // namespace
}  // namespace telvo
