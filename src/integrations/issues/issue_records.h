// One issue of any hosting service (a GitHub, Gitea or GitLab issue, or an
// Azure DevOps work item) in the one form the interface knows, and the two
// readers that make it from provider answers. The readers never fail: they
// skip an item or leave a field empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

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

struct IntegrationIssuePage {
  std::vector<IntegrationIssue> issues;
  std::optional<std::string> next_cursor;
};

Json integration_issue_json(const IntegrationIssue& issue);
Json integration_issue_page_json(const IntegrationIssuePage& page);

// GitHub, Gitea and GitLab issues (GitLab rules for any provider beginning
// with "gitlab"); nothing for pull requests and items without a number.
std::optional<IntegrationIssue> integration_issue_from_json(const Json& item,
                                                            std::string_view provider);
// An Azure DevOps work item; `base_url` is the normalised organisation URL.
IntegrationIssue integration_issue_from_work_item(const Json& item, std::string_view base_url);

}  // namespace quarn
