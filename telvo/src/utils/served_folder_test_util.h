// Test helper: a temporary folder served by the in-process test update server.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "telvo/src/utils/settings.h"
#include "tests/update_server/update_server.h"

namespace telvo {

// Fixture base that gives each test its own folder under the temp directory and an update server
// serving it; derived tests write files with serve() and send requests to address().
class ServedFolderTest : public ::testing::Test {
  protected:
    // The folder name joins the process id, suite and test name, so parallel runs and separate
    // tests never share files. The server starts only after the folder exists; if start fails,
    // ASSERT_TRUE returns early and leaves server_ null.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("telvo_utils_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" +
                 test->name());
        std::filesystem::create_directories(root_);
        auto started = testing::UpdateServer::start({.root = root_});
        ASSERT_TRUE(started) << started.error().message;
        server_ = std::move(*started);
    }
    // The server is destroyed before its folder is removed.
    void TearDown() override {
        server_.reset();
        std::filesystem::remove_all(root_);
    }

    // Writes `bytes` to the served path `path` (which begins with a slash).
    void serve(const std::string& path, const std::string& bytes) {
        // relative_path() drops the leading slash, because joining an absolute path would replace
        // root_; "/a/b.json" becomes root_/a/b.json.
        const auto file = root_ / std::filesystem::path(path).relative_path();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::string address() const { return server_address("127.0.0.1", server_->port()); }

    std::filesystem::path root_;
    std::unique_ptr<testing::UpdateServer> server_;
};

}  // namespace telvo
