// A repository an integration account can see, in the one form the interface
// knows; each hosting service maps its own records to it.
#pragma once

#include <string>
#include <tuple>

#include "core/json.h"
#include "core/json_read.h"

namespace quarn {

// An aggregate without constructors: the mapping functions fill it with brace lists in this member
// order, so a member added or moved here must be added or moved there too.
struct IntegrationRepository {
  std::string id;
  std::string name;
  std::string full_name;
  std::string description;
  std::string clone_url;
  std::string ssh_url;
  std::string web_url;
  // The service's own text, not parsed by the mapping functions, and empty where they have no time
  // to give.
  std::string updated_at;
  bool is_private = false;

  bool operator==(const IntegrationRepository&) const = default;
};

// The keys are spelled out apart from the member names, so renaming full_name leaves "fullName" in
// the JSON as it is.
template <>
struct JsonRecord<IntegrationRepository> {
  static constexpr std::string_view name = "IntegrationRepository";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &IntegrationRepository::id),
                      json_field("name", &IntegrationRepository::name),
                      json_field("fullName", &IntegrationRepository::full_name),
                      json_field("description", &IntegrationRepository::description),
                      json_field("cloneUrl", &IntegrationRepository::clone_url),
                      json_field("sshUrl", &IntegrationRepository::ssh_url),
                      json_field("webUrl", &IntegrationRepository::web_url),
                      json_field("updatedAt", &IntegrationRepository::updated_at),
                      json_field("private", &IntegrationRepository::is_private));
};

}  // namespace quarn
