// JSON values and the writing rules every command result follows: compact
// text, fields in declared order (ordered_json), non-ASCII written as is,
// invalid UTF-8 replaced rather than refused.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quarn {

using Json = nlohmann::ordered_json;

// Compact JSON text of a value; control characters as \u00xx with lower-case
// hex, everything else as UTF-8.
std::string write_json(const Json& value);

}  // namespace quarn
