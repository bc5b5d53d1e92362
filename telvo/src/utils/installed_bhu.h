// The installed companion version, read from the registry value AppVersion through a hidden
// PowerShell run of `reg query`.
//
// read_installed_bhu returns the text of `local.installed_bhu`, filling it first when unset:
// it runs `powershell` (found on PATH) with POWERSHELL_ARGS, stdin at end of file, and stores
// its standard output less every CR and LF byte, whatever the exit code and even when empty.
// When PowerShell cannot be started or its output cannot be read, it returns nothing and the
// cell stays unset, so the next call runs PowerShell again. Two calls that find the cell unset
// both run PowerShell; the first to store wins and both return the stored text. The calling
// thread blocks for the whole run, without a time limit.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/processes.h"
#include "telvo/src/utils/local_info.h"

namespace telvo {

inline constexpr std::string_view POWERSHELL_PROGRAM = "powershell";
// The command keeps the two blanks before /V and the double quotes around the pattern.
inline constexpr std::array<std::string_view, 8> POWERSHELL_ARGS{
    "-NoProfile",
    "-WindowStyle",
    "hidden",
    "-ExecutionPolicy",
    "bypass",
    "-Noninteractive",
    "-Command",
    R"((reg query HKEY_LOCAL_MACHINE\SOFTWARE\OEM\Pavrino2  /V AppVersion) -Split ' ' | Select-String -Pattern "[0-9]{1,2}\.[0-9]{2}\.[0-9]{1,3}\.[0-9]{1,2}")",
};

// `bytes` without any 0x0D or 0x0A byte; nothing else changes.
std::string strip_line_breaks(std::string_view bytes);

std::optional<std::string> read_installed_bhu(
    LocalInfo& local,
    const std::shared_ptr<process::Processes>& processes = process::system_processes());

}  // namespace telvo
