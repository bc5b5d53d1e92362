/*
 * Joins scheme, host and port into the base URL that request paths are appended to.
 */
#include "telvo/src/utils/settings.h"

namespace telvo {

std::string server_address(std::string_view host, std::uint16_t port) {
    std::string address = "http://";
    address += host;
    address += ':';
    address += std::to_string(port);
    return address;
}

}  // namespace telvo
