// The launcher badge, through the desktop's launcher library when it has one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

// Shows `count` on the launcher entry of `desktop_id` ("Quarn.desktop"), or
// removes the badge for nullopt. Without the library nothing is shown.
void set_launcher_badge(const std::string& desktop_id, std::optional<std::uint64_t> count);

}  // namespace quarn
