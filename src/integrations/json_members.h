// Reading the few members that matter out of large provider answers, where
// they are often missing, null or of another type: never a failure, empty
// text instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace quarn {

// The string at the end of a path of object keys; empty text otherwise.
std::string json_string_at_path(const Json& value, const std::vector<std::string_view>& keys);
// The member "id" as text: a string as it is, a non-negative integer in
// decimal; empty text for anything else.
std::string json_id_string(const Json& value);

}  // namespace quarn
