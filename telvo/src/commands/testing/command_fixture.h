// Test tools for the command surface: a recording application handle, answers that a test can
// wait for, and a fixture with a fresh AppState, a temporary data folder and a local update
// server.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/processes.h"
#include "platform/webview/command.h"
#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_env.h"
#include "tests/update_server/update_server.h"

namespace telvo::testing {

// Records every emitted event in order.
class RecordingApp : public webview::AppHandle {
  public:
    bool emit_all(std::string_view event, std::string payload_json) override;
    std::vector<std::pair<std::string, std::string>> events() const;
    // The "background" member of each payload, in order.
    std::vector<std::string> states() const;
    // Blocks until at least `count` events were emitted.
    void wait_for_events(std::size_t count) const;
    // The emit of the `count`-th event (from 1) blocks its thread, once recorded, until
    // release(): a download then stands still between two reads for as long as a test needs.
    void hold_at(std::size_t count);
    void release();

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable emitted_;
    std::vector<std::pair<std::string, std::string>> events_;
    std::size_t hold_at_ = 0;  // 0: none
};

// One invocation's answer; wait() blocks until it came.
class Answer {
  public:
    webview::Responder responder();
    bool answered() const;
    // {ok, value}: ok false for a rejection.
    std::pair<bool, std::string> wait() const;
    // Whether the answer came within `limit`.
    bool wait_for(std::chrono::milliseconds limit) const;
    std::string json() const { return wait().second; }

  private:
    struct Box {
        mutable std::mutex mutex;
        mutable std::condition_variable cv;
        bool done = false;
        bool ok = false;
        std::string value;
    };
    std::shared_ptr<Box> box_ = std::make_shared<Box>();
};

// Passes every call to the real process layer, except the elevation test, which the test
// chooses, and PowerShell, whose output the test chooses (none: it cannot be started); records
// every detached start and every PowerShell run.
class ObservedProcesses : public process::Processes {
  public:
    struct Start {
        std::filesystem::path program;
        std::vector<std::string> args;
    };
    explicit ObservedProcesses(bool elevated) : elevated_(elevated) {}
    std::optional<std::string> parent_image_name() override { return real_->parent_image_name(); }
    std::vector<process::ProcessImage> snapshot_images() override {
        return real_->snapshot_images();
    }
    std::optional<std::string> own_image_name() override { return real_->own_image_name(); }
    Result<std::string> run_captured(const std::string& program,
                                     const std::vector<std::string>& args) override;
    Status start_detached(const std::filesystem::path& path,
                          const std::vector<std::string>& args) override;
    bool is_elevated() override { return elevated_; }
    std::vector<Start> starts() const;
    void set_powershell_output(std::optional<std::string> output);
    // Makes every later start throw, as a faulty platform call would.
    void make_starts_throw();
    int powershell_runs() const;

  private:
    bool elevated_;
    std::shared_ptr<process::Processes> real_ = process::system_processes();
    mutable std::mutex mutex_;
    std::vector<Start> starts_;
    std::optional<std::string> powershell_output_;
    int powershell_runs_ = 0;
    bool starts_throw_ = false;
};

class CommandFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches `name` as the page would and returns its answer (not waited for).
    Answer invoke(const std::string& name);
    // Dispatches and waits; the JSON text of the answer.
    std::string call(const std::string& name) { return invoke(name).json(); }

    void write_file(const std::filesystem::path& path, std::string_view bytes);
    // Serves `json` at `path` of the server.
    void serve(const std::string& path, std::string_view json);
    void cache_bhu(std::string version, std::string path, std::string checksum);
    void cache_uefi(std::string version, std::string path, std::string checksum);
    void use_elevation(bool elevated);
    std::vector<ObservedProcesses::Start> starts() const { return processes_->starts(); }

    std::filesystem::path temp_;
    std::filesystem::path data_;
    std::filesystem::path www_;
    std::filesystem::path sys_;  // the WMI layer's view of the machine
    std::unique_ptr<UpdateServer> server_;
    std::shared_ptr<AppState> state_;
    std::shared_ptr<CommandEnv> env_;
    std::shared_ptr<ObservedProcesses> processes_;
    std::shared_ptr<RecordingApp> app_ = std::make_shared<RecordingApp>();
};

}  // namespace telvo::testing
