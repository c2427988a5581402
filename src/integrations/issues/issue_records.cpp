/*
 * Maps the JSON of one hosted issue to the common IntegrationIssue. Member names that differ
 * between services come from the IssueShape that issue_shape picks for the provider, while those
 * they share, such as "title" and "labels", are read directly. The shape also carries function
 * pointers for finding the repository, as that takes more than a member name.
 */
#include "integrations/issues/issue_records.h"

#include "integrations/base_url.h"
#include "integrations/lenient_json.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// GitLab writes "opened" where the others write "open"; other states pass through unchanged.
std::string state_text(const Json& item) {
  std::string state = json_text(json_member(item, "state"));
  return state == "opened" ? "open" : state;
}

std::vector<std::string> label_names(const Json& item) {
  std::vector<std::string> names;
  const Json* labels = json_member(item, "labels");
  if (labels == nullptr || !labels->is_array()) return names;
  for (const auto& label : *labels) {
    // Labels come either as plain strings or as objects with a "name"; an entry that is neither is
    // left out.
    if (label.is_string()) {
      names.push_back(label.get<std::string>());
    } else if (const Json* name = json_member(label, "name"); name && name->is_string()) {
      names.push_back(name->get<std::string>());
    }
  }
  return names;
}

// `key` is the member holding a user's login in the provider's shape; assignees without one are
// dropped.
std::vector<std::string> assignee_names(const Json& item, std::string_view key) {
  std::vector<std::string> names;
  const Json* assignees = json_member(item, "assignees");
  if (assignees == nullptr || !assignees->is_array()) return names;
  for (const auto& assignee : *assignees) {
    std::string name = json_text(json_member(assignee, key));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// Prefers the repository object inside the issue and falls back to the name taken from
// "repository_url" when that object gives no full name.
std::string hosted_repository_name(const Json& item) {
  std::string full = json_string_at_path(item, {"repository", "full_name"});
  if (!full.empty()) return full;
  return full_name_from_repository_url(json_text(json_member(item, "repository_url")));
}

std::string hosted_card_repository(const Json& item) {
  return json_string_at_path(item, {"repository", "full_name"});
}

}  // namespace

const IssueShape rest_issue_shape{.number_member = "number",
                                  .description_member = "body",
                                  .web_url_member = "html_url",
                                  .author_member = "user",
                                  .login_member = "login",
                                  .issue_repository = hosted_repository_name,
                                  .card_repository = hosted_card_repository};

const IssueShape& issue_shape(std::string_view provider) {
  const HostingService* service = hosting_service(provider);
  return service != nullptr ? *service->issue_shape : rest_issue_shape;
}

std::optional<IntegrationIssue> integration_issue_from_json(const Json& item,
                                                            std::string_view provider) {
  // GitHub's issue lists include pull requests, marked by this member. A null value still counts
  // as an issue.
  if (const Json* pull = json_member(item, "pull_request"); pull && !pull->is_null())
    return std::nullopt;
  const IssueShape& shape = issue_shape(provider);
  auto number = json_unsigned(json_member(item, shape.number_member));
  // Zero is refused too: the address builders in issue_references.cpp treat it as a missing
  // number.
  if (!number || *number == 0) return std::nullopt;
  IntegrationIssue issue;
  // An object id of 42 under "gitlab" gives "gitlab:42". A missing or unreadable id becomes 0, so
  // such issues of one provider share an id.
  issue.id = std::string(provider) + ":" +
             std::to_string(json_unsigned(json_member(item, "id")).value_or(0));
  issue.number = *number;
  issue.title = json_text(json_member(item, "title"));
  issue.description = json_text(json_member(item, shape.description_member));
  issue.repository_name = shape.issue_repository(item);
  issue.author = json_string_at_path(item, {shape.author_member, shape.login_member});
  issue.state = state_text(item);
  issue.labels = label_names(item);
  issue.assignees = assignee_names(item, shape.login_member);
  issue.web_url = json_text(json_member(item, shape.web_url_member));
  issue.updated_at = json_text(json_member(item, "updated_at"));
  return issue;
}

}  // namespace quarn
