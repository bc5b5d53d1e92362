// dusk_warden: prints the connected displays with their refresh rates as JSON lines, or sets a
// display's refresh rate, on the X display of the session.
#include <iostream>

#include "dusk_warden/src/command_line.h"
#include "platform/display/x11_display_backend.h"
#include "platform/process/standard_descriptors.h"

int main(int argc, char** argv) {
    // Before the X connection is opened: with standard output closed it would take descriptor 1
    // and receive the JSON lines; occupied, the write fails and is reported.
    telvo::process::occupy_closed_standard_descriptors();
    auto factory = telvo::display::make_x11_display_manager_factory();
    auto config = telvo::display::make_x11_display_config();
    return telvo::run_dusk_warden(argc, argv, {*factory, *config}, std::cout, std::cerr);
}
