// A scriptable Processes for unit tests: answers come from public fields, and the programs it
// was asked to run or start are recorded.
#pragma once

#include <mutex>
#include <utility>

#include "platform/process/processes.h"

namespace telvo::process {

// Parent, snapshot, own name and elevation come straight from public fields that a test sets
// beforehand. Only run_captured and start_detached record their calls, under mutex_, so several
// threads may call them at once.
class FakeProcesses final : public Processes {
  public:
    struct Call {
        std::string program;
        std::vector<std::string> args;
    };

    std::optional<std::string> parent = "PVUService.exe";
    std::vector<ProcessImage> snapshot;
    std::optional<std::string> own = "telvo";
    // run_captured answers with this; start_detached with `start_result`.
    Result<std::string> captured = Error{"not found"};
    Status start_result;
    bool elevated = false;

    std::optional<std::string> parent_image_name() override { return parent; }
    std::vector<ProcessImage> snapshot_images() override { return snapshot; }
    std::optional<std::string> own_image_name() override { return own; }

    Result<std::string> run_captured(const std::string& program,
                                     const std::vector<std::string>& args) override {
        std::lock_guard lock(mutex_);
        runs_.push_back({program, args});
        return captured;
    }

    Status start_detached(const std::filesystem::path& path,
                          const std::vector<std::string>& args) override {
        std::lock_guard lock(mutex_);
        // The path is kept as a string so that runs and starts share the Call record.
        starts_.push_back({path.string(), args});
        return start_result;
    }

    bool is_elevated() override { return elevated; }

    // Returns a copy taken under the lock, so a test may read it while other threads still record.
    std::vector<Call> runs() const {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    std::vector<Call> starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }

  private:
    // Mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    std::vector<Call> runs_;
    std::vector<Call> starts_;
};

}  // namespace telvo::process
