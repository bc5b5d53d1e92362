// bh_upgrade and uefi_upgrade: start the installer of a downloaded package.
//
// Both hold srv_info for reading for the whole call and take no other lock. The package is the
// data folder joined with the last component of the cached record's path. Before anything is
// unpacked, renamed or started, the package's SHA-256 digest is checked against the record's
// checksum again, so only a package that matches the record the run fetched is ever started.
//
// bh_upgrade: unpacks the ZIP package into the data folder, searches the installer among the
// files it wrote (installer_search.h) and starts it detached, without arguments. True when an
// installer was found and its start attempted.
//
// uefi_upgrade: needs elevation; gives the package its installer name (firmware_installer_path,
// replacing a file of that name) and starts it detached with "/q". True when the package exists
// and telvo runs elevated, whatever the rename and the start then do.
//
// Both block the calling thread for the whole call.
#pragma once

namespace telvo {

struct AppState;
struct CommandEnv;

bool bh_upgrade(AppState& state, const CommandEnv& env);
bool uefi_upgrade(AppState& state, const CommandEnv& env);

}  // namespace telvo
