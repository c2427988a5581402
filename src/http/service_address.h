// The addresses of the services Quarn talks to as users type them (a hosting
// service's address, a page to open in the browser), checked before any
// request or hand-off is built from them, and the loopback stand-ins a test
// entry point may put in place of the public services.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quarn {

// Trimmed, trailing "/" removed, and beginning with "https://" or "http://".
std::expected<std::string, std::string> normalize_integration_base_url(std::string_view address);

// The origin of a stand-in at `address` (http on 127.0.0.1, ::1 or
// localhost, without a path), or a message naming what is wrong.
std::expected<std::string, std::string> loopback_stand_in_origin(std::string_view address);

}  // namespace quarn
