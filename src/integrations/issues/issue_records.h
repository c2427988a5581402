// One issue of any hosting service (a GitHub, Gitea or GitLab issue, or an
// Azure DevOps work item) in the one form the interface knows, and the two
// readers that make it from provider answers. The readers never fail: they
// skip an item or leave a field empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_record.h"

namespace quarn {

struct IntegrationIssue {
  std::string id;  // "{provider}:{object id}"
  std::uint64_t number = 0;
  std::string title;
  std::string description;
  bool description_html = false;
  std::string repository_name;
  std::string author;
  std::string state;
  std::vector<std::string> labels;
  std::vector<std::string> assignees;
  std::string web_url;
  std::string updated_at;

  bool operator==(const IntegrationIssue&) const = default;
};

template <>
struct JsonRecord<IntegrationIssue> {
  static constexpr std::string_view name = "IntegrationIssue";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &IntegrationIssue::id), json_field("number", &IntegrationIssue::number),
      json_field("title", &IntegrationIssue::title),
      json_field("description", &IntegrationIssue::description),
      json_field("descriptionHtml", &IntegrationIssue::description_html),
      json_field("repositoryName", &IntegrationIssue::repository_name),
      json_field("author", &IntegrationIssue::author),
      json_field("state", &IntegrationIssue::state),
      json_field("labels", &IntegrationIssue::labels),
      json_field("assignees", &IntegrationIssue::assignees),
      json_field("webUrl", &IntegrationIssue::web_url),
      json_field("updatedAt", &IntegrationIssue::updated_at));
};

struct IntegrationIssuePage {
  std::vector<IntegrationIssue> issues;
  std::optional<std::string> next_cursor;
};

template <>
struct JsonRecord<IntegrationIssuePage> {
  static constexpr std::string_view name = "IntegrationIssuePage";
  static constexpr auto fields =
      std::make_tuple(json_field("issues", &IntegrationIssuePage::issues),
                      json_field("nextCursor", &IntegrationIssuePage::next_cursor));
};

// GitHub, Gitea and GitLab issues (GitLab rules for any provider beginning
// with "gitlab"); nothing for pull requests and items without a number.
// How a service's REST API writes an issue: the members of its number, its
// text, its web address, its author and a user's login, and the repository
// it belongs to as an issue and as a board card.
struct IssueShape {
  std::string_view number_member;
  std::string_view description_member;
  std::string_view web_url_member;
  std::string_view author_member;
  std::string_view login_member;
  std::string (*issue_repository)(const Json& issue);
  std::string (*card_repository)(const Json& issue);
};

// GitHub's shape, which Gitea shares: "number", "body", "html_url", the
// author's "login" under "user", the repository's "full_name".
extern const IssueShape rest_issue_shape;
// The shape of `provider`'s issues; GitHub's for an identifier no service
// has.
const IssueShape& issue_shape(std::string_view provider);

std::optional<IntegrationIssue> integration_issue_from_json(const Json& item,
                                                            std::string_view provider);

}  // namespace quarn
