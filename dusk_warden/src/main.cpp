// dusk_warden: prints the connected displays with their refresh rates as JSON lines, or sets a
// display's refresh rate, on the X display of the session.
#include <iostream>

#include "dusk_warden/src/command_line.h"
#include "platform/display/x11_display_backend.h"

int main(int argc, char** argv) {
    auto factory = telvo::display::make_x11_display_manager_factory();
    auto config = telvo::display::make_x11_display_config();
    return telvo::run_dusk_warden(argc, argv, {*factory, *config}, std::cout, std::cerr);
}
