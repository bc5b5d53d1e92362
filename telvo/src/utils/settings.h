// Compiled-in settings of telvo. Nothing at run time changes them; functions that use a host,
// port or folder take it as a parameter whose default is the value here, so tests can point
// them elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "telvo/src/utils/update_server_host.h"

namespace telvo {

// Host name of the update server, chosen at build time (CMake option TELVO_UPDATE_SERVER_HOST).
inline constexpr std::string_view UPDATE_SERVER_HOST = kCompiledUpdateServerHost;
inline constexpr std::uint16_t UPDATE_SERVER_PORT = 2080;
// User-Agent of every request to the update server, package downloads included.
inline constexpr std::string_view UPDATE_USER_AGENT = "telvo/quarterly";
// The most redirects any request to the update server follows (http and https only), package
// downloads included.
inline constexpr int MAX_REDIRECTS = 10;
// Where web-view data, downloaded packages and unpacked packages live.
inline constexpr std::string_view DATA_FOLDER = "/var/lib/QXTELVO_VANILLA/";

// "http://" host ":" port, e.g. "http://localhost:2080". Request URLs are this followed
// directly by a path that begins with a slash.
std::string server_address(std::string_view host = UPDATE_SERVER_HOST,
                           std::uint16_t port = UPDATE_SERVER_PORT);

}  // namespace telvo
