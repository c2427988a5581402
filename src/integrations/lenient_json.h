// Provider answers are read leniently: a member that is missing or of
// another JSON type reads as empty text, false, 0 or nothing, and only the
// checks a feature names turn an answer into an error. Every feature reads
// the few members that matter out of large answers through these.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace quarn {

// The member under `key`, or nullptr when `value` is no object or lacks it.
const Json* json_member(const Json& value, std::string_view key);
// The same, nullptr also for a member that is null.
const Json* json_present(const Json& value, std::string_view key);
// The member under `key`, or an empty object when there is none.
const Json& json_member_or_empty(const Json& value, std::string_view key);
// The member at the end of a path of object keys, or nullptr.
const Json* json_member_at(const Json& value, std::initializer_list<std::string_view> keys);
// A non-negative JSON integer; floating-point numbers never count.
std::optional<std::uint64_t> json_unsigned(const Json* value);
// The text of a JSON string; empty for anything else.
std::string json_text(const Json* value);
bool json_is_true(const Json* value);

// The string at the end of a path of object keys; empty text otherwise.
std::string json_string_at_path(const Json& value, const std::vector<std::string_view>& keys);
// The member "id" as text: a string as it is, a non-negative integer in
// decimal; empty text for anything else.
std::string json_id_string(const Json& value);
// A JSON integer of zero or more under `key`; nothing for any other value.
std::optional<std::uint64_t> json_count(const Json& object, std::string_view key);
// The same, 0 for anything else.
std::uint64_t json_u64_field(const Json& value, std::string_view key);

// An unsigned 64-bit decimal: an optional "+", then digits only, no overflow.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text,
                                                    std::uint64_t max = UINT64_MAX);

}  // namespace quarn
