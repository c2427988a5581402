// Who is assigned to what: the person record of the assignee commands and
// the issue or review request it is assigned to, with the readers that make
// people out of provider answers.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_read.h"

namespace quarn {

struct IntegrationAssignee {
  std::string id;  // what the provider needs to assign the person
  std::string username;
  std::string name;

  bool operator==(const IntegrationAssignee&) const = default;
};

template <>
struct JsonRecord<IntegrationAssignee> {
  static constexpr std::string_view name = "IntegrationAssignee";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &IntegrationAssignee::id),
                      json_field("username", &IntegrationAssignee::username),
                      json_field("name", &IntegrationAssignee::name));
};

struct AssignmentTarget {
  std::string repository;
  std::string repository_id;  // Azure DevOps review requests only
  std::uint64_t number = 0;
  std::string kind;  // "issue" or "review"
};

template <>
struct JsonRecord<AssignmentTarget> {
  static constexpr std::string_view name = "AssignmentTarget";
  static constexpr auto fields = std::make_tuple(
      json_field("repository", &AssignmentTarget::repository),
      json_default_field("repositoryId", &AssignmentTarget::repository_id),
      json_field("number", &AssignmentTarget::number), json_field("kind", &AssignmentTarget::kind));
};

// How a service writes a user: the members of its login and its name, and
// whether the login is the id an assignment takes (else the user's "id").
struct AssigneeShape {
  std::string_view login_member;
  std::string_view name_member;
  bool id_is_login;
};

// One provider user; nothing when it carries no usable id.
std::optional<IntegrationAssignee> integration_assignee_from_json(std::string_view provider,
                                                                  const Json& user);
inline constexpr std::string_view no_assignment_list = "The provider returned no assignment list.";

// The users of a list; the message of a missing list or an unusable user.
std::expected<std::vector<IntegrationAssignee>, std::string> assignees_from_list(
    const Json* list, std::string_view provider);
// The people assigned in a fetched issue, review request, work item or Azure
// reviewer list, in the answer's order.
std::expected<std::vector<IntegrationAssignee>, std::string> assignees_from_response(
    const Json& response, std::string_view provider, std::string_view kind);

}  // namespace quarn
