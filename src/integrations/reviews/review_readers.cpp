/*
 * Helpers that turn parts of a service's JSON answer into plain record fields. Lookups go through
 * the lenient path readers, so an absent or mistyped value becomes an empty result instead of an
 * error.
 */
#include "integrations/reviews/review_readers.h"

namespace quarn {

std::string review_identity(std::string_view provider, std::string_view repository_id,
                            std::uint64_t number) {
  return std::string(provider) + ":" + std::string(repository_id) + ":" + std::to_string(number);
}

std::optional<std::string> review_sha_at(const Json& value,
                                         const std::vector<std::string_view>& keys) {
  std::string sha = json_string_at_path(value, keys);
  if (sha.empty()) return std::nullopt;
  return sha;
}

std::vector<std::string> json_array_field_strings(const Json& object, std::string_view key,
                                                  std::string_view field) {
  std::vector<std::string> names;
  if (!object.is_object()) return names;
  auto array = object.find(std::string(key));
  if (array == object.end() || !array->is_array()) return names;
  for (const auto& element : *array) {
    std::string name = json_string_at_path(element, {field});
    // Elements without the field are skipped, so the result can be shorter than the array and its
    // positions need not match.
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

std::string mergeable_flag_status(const Json& pull_request) {
  const Json* mergeable = json_present(pull_request, "mergeable");
  // The type is checked before get<bool>(), which would throw on null or text.
  if (mergeable == nullptr || !mergeable->is_boolean()) return "checking";
  return mergeable->get<bool>() ? "mergeable" : "conflicts";
}

}  // namespace quarn
