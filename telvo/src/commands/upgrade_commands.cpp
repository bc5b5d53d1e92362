/*
 * First checks the cached record, the package file and its digest, all under srv_info's read lock.
 * Then the companion package is unpacked and searched for an installer, while the firmware package
 * is renamed to its installer name. The result is started detached, and any failure of the start
 * is dropped. A refusal found before unpacking or renaming leaves the data folder as it was.
 */
#include "telvo/src/commands/upgrade_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/process/processes.h"
#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_env.h"
#include "telvo/src/commands/installer_search.h"
#include "telvo/src/commands/package_paths.h"
#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/download/sha256_hex.h"
#include "telvo/src/download/unzip_package.h"

namespace telvo {
namespace fs = std::filesystem;
namespace {

bool is_regular_following_links(const fs::path& path) {
    std::error_code ec;
    // An error from status, a missing file for one, counts as not regular; links are followed, so
    // a link to a regular file passes.
    return fs::is_regular_file(fs::status(path, ec)) && !ec;
}

bool is_regular_not_following_links(const fs::path& path) {
    std::error_code ec;
    // The link itself is examined, so a symbolic link standing at the installer's name is refused.
    return fs::is_regular_file(fs::symlink_status(path, ec)) && !ec;
}

// The package must still be the one whose digest the download checked.
bool matches_record(const fs::path& package, std::string_view checksum) {
    const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string digest = sha256_hex_fd(fd);
    ::close(fd);
    // Case is ignored, so an upper-case hex checksum matches; an empty digest never matches, not
    // even an empty checksum.
    return !digest.empty() && equal_ignoring_case(digest, checksum);
}

// Starts `installer` without waiting for it. Whether the start works does not change the
// command's answer, so a failure of any kind, a thrown one included, is dropped here.
void start_unreported(const CommandEnv& env, const fs::path& installer,
                      const std::vector<std::string>& args) {
    try {
        (void)env.processes->start_detached(installer, args);
    } catch (const std::exception&) {
    }
}

}  // namespace

bool bh_upgrade(AppState& state, const CommandEnv& env) {
    // Held to the end, so a fetch that wants to write srv_info also waits for the unpacking and
    // the start.
    std::shared_lock lock(state.srv_info->mutex);
    const auto& info = state.srv_info->value.bhu_info;
    if (!info) return false;
    const auto package = package_path(env.data_folder, info->ap_path);
    if (!package || !is_regular_following_links(*package)) return false;
    if (!matches_record(*package, info->ap_checksum)) return false;

    const auto unpacked = unzip_package(*package, env.data_folder);
    if (!unpacked.ok) return false;
    // Only files this unpacking wrote are searched, so files already in the data folder are never
    // chosen.
    const auto installer = find_bhu_installer(env.data_folder, unpacked.written, info->ap_version);
    if (!installer || !is_regular_not_following_links(*installer)) return false;
    // The answer says the start was attempted, not that it worked.
    start_unreported(env, *installer, {});
    return true;
}

bool uefi_upgrade(AppState& state, const CommandEnv& env) {
    std::shared_lock lock(state.srv_info->mutex);
    const auto& info = state.srv_info->value.uefi_info;
    if (!info) return false;
    const auto package = package_path(env.data_folder, info->bios_path);
    if (!package || !is_regular_following_links(*package)) return false;
    // Elevation is checked before the digest, so an unelevated call never reads the package.
    if (!env.processes->is_elevated()) return false;
    if (!matches_record(*package, info->bios_checksum)) return false;

    const fs::path installer = firmware_installer_path(*package);
    std::error_code ec;
    fs::rename(*package, installer, ec);
    // A failed rename skips the start but still gives true.
    if (!ec) start_unreported(env, installer, {"/q"});
    return true;
}

}  // namespace telvo
