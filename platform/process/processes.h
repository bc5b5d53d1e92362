// The process services telvo needs, shaped like the Windows calls they stand for
// (parent-process image, process snapshot, own module name, CreateProcess with captured output,
// detached CreateProcess, token elevation). Abstract so that tests can hand in a fake; the
// Linux backend reads /proc through SystemPaths and starts programs with posix_spawn/fork.
//
// Thread safety: every call may be made from any thread at the same time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/system_paths.h"

namespace telvo::process {

// The kernel keeps this many bytes of the file name a process was started under as its short
// name, which every user may read.
inline constexpr std::size_t kShortNameBytes = 15;

// One process's executable as a snapshot sees it: its file name; or, when `short_name` is set
// (another user's process, whose executable is hidden), only the first kShortNameBytes bytes of
// the file name it was started under, and `first_argument`, the file name (last path component)
// of the first argument of its command line. Both of those every user may read, and the process
// may have set either itself.
struct ProcessImage {
    std::string name;
    bool short_name = false;
    std::string first_argument = {};
    friend bool operator==(const ProcessImage&, const ProcessImage&) = default;
};

// True when `image` may be a process of the executable named `file_name`: the same name; for
// another user's process, whose short name anything may carry (a script run by a shell, a
// process that renamed itself, a program whose name begins the same), the same first bytes and
// a first argument naming the same file. Letter case matters.
inline bool runs_image(const ProcessImage& image, const std::string& file_name) {
    if (!image.short_name) return image.name == file_name;
    return image.name == file_name.substr(0, kShortNameBytes) && image.first_argument == file_name;
}

class Processes {
  public:
    virtual ~Processes() = default;

    // File name (last path component) of the parent process's executable; nullopt when the
    // parent cannot be inspected (it has ended, or access is refused).
    virtual std::optional<std::string> parent_image_name() = 0;

    // The executables of every process of the machine, whichever user runs it, itself included.
    // A process whose executable this one may not inspect (another user's) is named by its
    // short name and the first argument of its command line. Processes that have ended
    // (zombies) and kernel threads have no executable and are left out; an unreadable process
    // table gives an empty list.
    virtual std::vector<ProcessImage> snapshot_images() = 0;

    // File name of this process's own executable; nullopt when it cannot be had. An executable
    // replaced or removed since the process started keeps the name it had.
    virtual std::optional<std::string> own_image_name() = 0;

    // Runs `program` (looked up on PATH like a shell does) with `args`, standard input at end of
    // file and no other descriptor of this process (any library's open connections included),
    // and waits for it. Returns everything it wrote to standard output; what it writes to
    // standard error is read and dropped, and its exit code is not looked at. Fails when the
    // program cannot be started (also when this process's other descriptors cannot be closed
    // for it) or its output cannot be read.
    virtual Result<std::string> run_captured(const std::string& program,
                                             const std::vector<std::string>& args) = 0;

    // Marks `path` executable for its owner, then starts it with `args` in a session of its own,
    // inheriting the standard handles and the working folder but no other descriptor of this
    // process (any library's open connections included), without waiting for it and without
    // leaving a zombie behind. Fails when the file cannot be marked or started.
    virtual Status start_detached(const std::filesystem::path& path,
                                  const std::vector<std::string>& args) = 0;

    // True when the process runs with full rights (effective user id 0).
    virtual bool is_elevated() = 0;
};

// The machine's own processes, inspected under `paths.proc`.
std::shared_ptr<Processes> system_processes(const SystemPaths& paths = {});

}  // namespace telvo::process
