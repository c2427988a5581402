/*
 * Turns provider user JSON into person records, with the service's table entry naming the members
 * to read. The response reader hands over to the service's own reader if there is one, and
 * otherwise passes the "assignees" member to the list reader, which converts user by user. A user
 * without an id is a plain "nothing" for a single conversion but an error for a list.
 */
#include "integrations/issues/assignee_records.h"

#include "integrations/lenient_json.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

namespace {

// A user of a service no table describes.
constexpr AssigneeShape plain_user{
    .login_member = "login", .name_member = "name", .id_is_login = false};

}  // namespace

std::optional<IntegrationAssignee> integration_assignee_from_json(std::string_view provider,
                                                                  const Json& user) {
  const HostingService* service = hosting_service(provider);
  // A known service must have its shape set, since the pointer is followed for every provider the
  // table knows.
  const AssigneeShape& shape = service != nullptr ? *service->assignee_shape : plain_user;
  std::string username = json_text(json_member(user, shape.login_member));
  // Where the login serves as the id, a missing login leaves the id empty and the user is dropped
  // below, whatever "id" it carries.
  std::string id = shape.id_is_login ? username : json_id_string(user);
  if (id.empty()) return std::nullopt;
  std::string name = json_text(json_member(user, shape.name_member));
  // Must run before the moves below, which empty username.
  if (name.empty()) name = username;
  return IntegrationAssignee{std::move(id), std::move(username), std::move(name)};
}

std::expected<std::vector<IntegrationAssignee>, std::string> assignees_from_list(
    const Json* list, std::string_view provider) {
  // A missing list is an error, while an empty array succeeds with nobody assigned; callers can so
  // tell "no one" from "unknown".
  if (list == nullptr || !list->is_array()) return std::unexpected(std::string(no_assignment_list));
  std::vector<IntegrationAssignee> assignees;
  for (const auto& user : *list) {
    auto assignee = integration_assignee_from_json(provider, user);
    // One unusable user fails the whole list, because a shortened list would misstate who is
    // assigned.
    if (!assignee) return std::unexpected("The provider returned an invalid assigned user.");
    assignees.push_back(std::move(*assignee));
  }
  return assignees;
}

std::expected<std::vector<IntegrationAssignee>, std::string> assignees_from_response(
    const Json& response, std::string_view provider, std::string_view kind) {
  const HostingService* service = hosting_service(provider);
  if (service != nullptr && service->read_assignees != nullptr)
    return service->read_assignees(response, kind);
  return assignees_from_list(json_member(response, "assignees"), provider);
}

}  // namespace quarn
