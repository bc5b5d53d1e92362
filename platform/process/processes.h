// The process services telvo needs, shaped like the Windows calls they stand for
// (parent-process image, process snapshot, own module name, CreateProcess with captured output,
// detached CreateProcess, token elevation). Abstract so that tests can hand in a fake; the
// Linux backend reads /proc through SystemPaths and starts programs with posix_spawn/fork.
//
// Thread safety: every call may be made from any thread at the same time.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/system_paths.h"

namespace telvo::process {

class Processes {
  public:
    virtual ~Processes() = default;

    // File name (last path component) of the parent process's executable; nullopt when the
    // parent cannot be inspected (it has ended, or access is refused).
    virtual std::optional<std::string> parent_image_name() = 0;

    // File names of the executables of every process this one may inspect, itself included.
    // Processes that cannot be inspected are left out; an unreadable process table gives an
    // empty list.
    virtual std::vector<std::string> snapshot_image_names() = 0;

    // File name of this process's own executable; nullopt when it cannot be had.
    virtual std::optional<std::string> own_image_name() = 0;

    // Runs `program` (looked up on PATH like a shell does) with `args`, standard input at end of
    // file, and waits for it. Returns everything it wrote to standard output; what it writes to
    // standard error is read and dropped, and its exit code is not looked at. Fails when the
    // program cannot be started or its output cannot be read.
    virtual Result<std::string> run_captured(const std::string& program,
                                             const std::vector<std::string>& args) = 0;

    // Marks `path` executable for its owner, then starts it with `args` in a session of its own,
    // inheriting the standard handles and the working folder, without waiting for it and
    // without leaving a zombie behind. Fails when the file cannot be marked or started.
    virtual Status start_detached(const std::filesystem::path& path,
                                  const std::vector<std::string>& args) = 0;

    // True when the process runs with full rights (effective user id 0).
    virtual bool is_elevated() = 0;
};

// The machine's own processes, inspected under `paths.proc`.
std::shared_ptr<Processes> system_processes(const SystemPaths& paths = {});

}  // namespace telvo::process
