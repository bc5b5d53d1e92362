/*
 * Tests a job's starting values and its two copying rules. clone shares the progress cell but
 * copies the plain fields. clone_from takes an attempt's fields while keeping the saved job's
 * application and event name.
 */
#include "telvo/src/download/download_job.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

// An application that accepts every event, for jobs that need a non-null handle.
class NullApp : public webview::AppHandle {
  public:
    bool emit_all(std::string_view, std::string) override { return true; }
};

TEST(DownloadJob, NewJobStartsEmpty) {
    auto app = std::make_shared<NullApp>();
    const DownloadJob job("http://h:2080/p.zip", "AB", EVENT_BH, app);
    EXPECT_EQ(job.url, "http://h:2080/p.zip");
    EXPECT_EQ(job.checksum, "AB");
    EXPECT_EQ(job.etag, "");
    // The expected text is what UPDATE_USER_AGENT holds in the settings this test is built with.
    EXPECT_EQ(job.user_agent, "telvo/quarterly");
    EXPECT_EQ(job.event, "download://BH");
    ASSERT_NE(job.progress, nullptr);
    EXPECT_EQ(job.progress->get(), 0u);
    EXPECT_EQ(job.total, 0u);
    EXPECT_FALSE(job.done);
    EXPECT_EQ(job.app, app);
}

TEST(DownloadJob, CloneSharesTheCount) {
    const DownloadJob saved("u", "c", EVENT_UEFI, nullptr);
    DownloadJob copy = saved.clone();
    // A count set through the copy is read back through the saved job, since both point at one
    // cell.
    copy.progress->set(500);
    EXPECT_EQ(saved.progress->get(), 500u);
    // Plain fields are copied: changing the copy's etag leaves the saved one empty.
    copy.etag = "\"t\"";
    EXPECT_EQ(saved.etag, "");
}

TEST(DownloadJob, CloneFromKeepsAppAndEvent) {
    auto saved_app = std::make_shared<NullApp>();
    auto other_app = std::make_shared<NullApp>();
    DownloadJob saved("old", "oldsum", EVENT_BH, saved_app);
    DownloadJob source("new", "newsum", EVENT_UEFI, other_app);
    source.etag = "\"e\"";
    source.total = 100;
    source.done = true;
    source.user_agent = "ua";
    source.progress->set(100);

    saved.clone_from(source);
    EXPECT_EQ(saved.url, "new");
    EXPECT_EQ(saved.checksum, "newsum");
    EXPECT_EQ(saved.etag, "\"e\"");
    // Pointer equality: after clone_from the saved job uses the source's cell itself.
    EXPECT_EQ(saved.progress, source.progress);
    EXPECT_EQ(saved.total, 100u);
    EXPECT_EQ(saved.user_agent, "ua");
    EXPECT_TRUE(saved.done);
    EXPECT_EQ(saved.app, saved_app);
    EXPECT_EQ(saved.event, "download://BH");
}

}  // namespace
}  // namespace telvo
