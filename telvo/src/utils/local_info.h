// LocalInfo: three texts measured on this machine, each set at most once and then read without
// a lock (see OnceCell). AppState keeps one for the commands; the command-line check keeps its
// own.
#pragma once

#include <string>

#include "common/once_cell.h"

namespace telvo {

struct LocalInfo {
    // The installed firmware version as WMI reports it; empty when WMI gave no answer.
    OnceCell<std::string> installed_bios;
    // The installed companion version: PowerShell's output less its line breaks.
    OnceCell<std::string> installed_bhu;
    // The firmware identity: eight hexadecimal digits as found, or "00000000".
    OnceCell<std::string> firmware_id;
};

}  // namespace telvo
