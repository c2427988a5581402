/*
 * Looks up members of provider JSON as pointers into the caller's document and turns them into
 * plain values. The pointer lookups give nullptr for a miss and the converters accept nullptr, so
 * one can be passed straight into the other without a check between them. The pointers last only
 * as long as the document they came from.
 */
#include "integrations/lenient_json.h"

#include "core/text.h"

namespace quarn {

const Json* json_member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(std::string(key));
  return found == value.end() ? nullptr : &*found;
}

const Json* json_present(const Json& value, std::string_view key) {
  const Json* member = json_member(value, key);
  return member == nullptr || member->is_null() ? nullptr : member;
}

// The fallback is static because a reference is returned and must outlive the call. A member that
// is present but null comes back as that null, not as the empty object.
const Json& json_member_or_empty(const Json& value, std::string_view key) {
  static const Json empty = Json::object();
  const Json* member = json_member(value, key);
  return member == nullptr ? empty : *member;
}

const Json* json_member_at(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* current = &value;
  for (std::string_view key : keys) {
    current = json_member(*current, key);
    if (current == nullptr) return nullptr;
  }
  return current;
}

std::optional<std::uint64_t> json_unsigned(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // Signed storage is accepted once the value is known not to be negative, so the cast cannot turn
  // -1 into a huge number.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::string json_text(const Json* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

bool json_is_true(const Json* value) {
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Catches both empty input and a lone "+", which would otherwise read as 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because afterwards the product could already have wrapped. With
    // max 255 and 25 read so far, a digit 5 passes since (255 - 5) / 10 is 25, while a 6 gives 24
    // and is refused.
    if (number > (max - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

std::string json_string_at_path(const Json& value, const std::vector<std::string_view>& keys) {
  const Json* current = &value;
  for (std::string_view key : keys) {
    if (!current->is_object()) return {};
    auto found = current->find(std::string(key));
    if (found == current->end()) return {};
    current = &*found;
  }
  return current->is_string() ? current->get<std::string>() : std::string();
}

std::string json_id_string(const Json& value) {
  if (!value.is_object()) return {};
  auto id = value.find("id");
  if (id == value.end()) return {};
  if (id->is_string()) return id->get<std::string>();
  if (id->is_number_unsigned()) return std::to_string(id->get<std::uint64_t>());
  if (id->is_number_integer() && id->get<std::int64_t>() >= 0)
    return std::to_string(id->get<std::int64_t>());
  return {};
}

std::optional<std::uint64_t> json_count(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(std::string(key));
  if (found == object.end()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  return std::nullopt;
}

std::uint64_t json_u64_field(const Json& value, std::string_view key) {
  return json_unsigned(json_member(value, key)).value_or(0);
}

}  // namespace quarn
