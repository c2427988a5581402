#include "integrations/issues/assignee_records.h"

#include "integrations/lenient_json.h"
#include "integrations/provider.h"

namespace quarn {

std::optional<IntegrationAssignee> integration_assignee_from_json(std::string_view provider,
                                                                  const Json& user) {
  bool azure = provider == provider_id::azure_devops;
  bool gitea = provider == provider_id::gitea;
  bool hosted = provider == provider_id::github || gitea;
  std::string_view username_key = azure                          ? "uniqueName"
                                  : is_gitlab_provider(provider) ? "username"
                                                                 : "login";
  std::string username = json_text(json_member(user, username_key));
  std::string id = hosted ? username : json_id_string(user);
  if (id.empty()) return std::nullopt;
  std::string_view name_key = azure ? "displayName" : gitea ? "full_name" : "name";
  std::string name = json_text(json_member(user, name_key));
  if (name.empty()) name = username;
  return IntegrationAssignee{std::move(id), std::move(username), std::move(name)};
}

namespace {

constexpr std::string_view no_assignment_list = "The provider returned no assignment list.";

std::expected<std::vector<IntegrationAssignee>, std::string> assignee_list(
    const Json* list, std::string_view provider) {
  if (list == nullptr || !list->is_array()) return std::unexpected(std::string(no_assignment_list));
  std::vector<IntegrationAssignee> assignees;
  for (const auto& user : *list) {
    auto assignee = integration_assignee_from_json(provider, user);
    if (!assignee) return std::unexpected("The provider returned an invalid assigned user.");
    assignees.push_back(std::move(*assignee));
  }
  return assignees;
}

}  // namespace

std::expected<std::vector<IntegrationAssignee>, std::string> assignees_from_response(
    const Json& response, std::string_view provider, std::string_view kind) {
  if (provider == provider_id::gitea) {
    const Json* list = json_member(response, "assignees");
    if (list != nullptr && !list->is_null()) return assignee_list(list, provider);
    const Json* single = json_member(response, "assignee");
    if (single != nullptr && !single->is_null()) {
      auto assignee = integration_assignee_from_json(provider, *single);
      if (!assignee) return std::unexpected("Gitea returned an invalid assigned user.");
      return std::vector<IntegrationAssignee>{std::move(*assignee)};
    }
    if (list != nullptr || single != nullptr) return std::vector<IntegrationAssignee>{};
    return std::unexpected(std::string(no_assignment_list));
  }
  if (provider == provider_id::azure_devops) {
    if (kind != "issue") return assignee_list(json_member(response, "value"), provider);
    const Json* fields = json_member(response, "fields");
    const Json* assigned = fields ? json_member(*fields, "System.AssignedTo") : nullptr;
    if (assigned == nullptr || assigned->is_null() ||
        (assigned->is_string() && assigned->get_ref<const std::string&>().empty()))
      return std::vector<IntegrationAssignee>{};
    auto assignee = integration_assignee_from_json(provider, *assigned);
    if (!assignee) return std::unexpected("Azure returned an invalid assigned identity.");
    return std::vector<IntegrationAssignee>{std::move(*assignee)};
  }
  return assignee_list(json_member(response, "assignees"), provider);
}

}  // namespace quarn
