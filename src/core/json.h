// JSON values and the writing rules every command result follows: compact
// text, fields in declared order (ordered_json), non-ASCII written as is,
// invalid UTF-8 replaced rather than refused.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quarn {

using Json = nlohmann::ordered_json;

// Compact JSON text of a value; control characters as \u00xx with lower-case
// hex, everything else as UTF-8.
std::string write_json(const Json& value);
// The same, taking the text of a prewritten value over instead of copying it.
std::string write_json(Json&& value);

// Long lists (tens of thousands of files) are written straight to text
// (append_json in json_record.h) instead of as one value per element; the
// finished text goes into a result as a prewritten value, which write_json
// copies as it stands. The text must be one complete JSON value.
Json prewritten_json(std::string text);
// Appends `text` as a JSON string under write_json's rules.
void append_json_string(std::string& out, std::string_view text);
inline void append_json_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace quarn
