// The command line of dusk_warden and one whole run of the program on a given display backend.
//
//   dusk_warden get [--json]
//   dusk_warden set --monitor <MONITOR> --refresh-rate <REFRESH_RATE>
//                   [--toggle-dynamic-refresh-rate]
//   dusk_warden help [COMMAND]      dusk_warden -h|--help      dusk_warden -V|--version
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <variant>

#include "platform/display/display_config.h"
#include "platform/display/display_core.h"

namespace telvo {

inline constexpr std::string_view kDuskWardenName = "dusk_warden";
inline constexpr std::string_view kDuskWardenVersion = "1.0.6";

// Exit code of a command line that does not parse (also of a bare start without arguments).
inline constexpr int kExitUsage = 2;
// Exit code when the displays cannot be reached or the report cannot be written.
inline constexpr int kExitFailure = 1;

struct GetArgs {
    bool json = false;
};

struct SetArgs {
    uint32_t monitor = 0;
    uint32_t refresh_rate = 0;
    bool toggle_dynamic_refresh_rate = false;
};

using Args = std::variant<GetArgs, SetArgs>;

struct DisplayBackend {
    display::DisplayManagerFactory& factory;
    display::DisplayConfig& config;
};

// Parses the command line, lists the displays and prints or applies as asked; returns the exit
// code. Help and version go to `out`; usage errors and failures go to `err`.
int run_dusk_warden(int argc, const char* const* argv, DisplayBackend backend, std::ostream& out,
                    std::ostream& err);

}  // namespace telvo
