/*
 * Follows object keys through provider JSON by pointer, so nested values are not copied on the way
 * down, and stops with empty text at the first step that does not fit.
 */
#include "integrations/json_members.h"

namespace quarn {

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
  // Reached for integers held as signed: 0 becomes "0", while -1 falls through to empty text.
  if (id->is_number_integer() && id->get<std::int64_t>() >= 0)
    return std::to_string(id->get<std::int64_t>());
  return {};
}

}  // namespace quarn
