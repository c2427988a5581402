// An issue's comments, read page by page in the order they were written,
// and adding one: GitHub and Gitea comments, GitLab notes, Azure DevOps
// work-item comments, all in one record.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"

namespace quarn {

struct IntegrationIssueComment {
  std::string id;
  std::string author;
  std::string body;
  std::string created_at;
  bool body_html = false;

  bool operator==(const IntegrationIssueComment&) const = default;
};

struct IssueCommentPage {
  std::vector<IntegrationIssueComment> comments;
  std::optional<std::string> next_cursor;
};

Json integration_issue_comment_json(const IntegrationIssueComment& comment);
Json issue_comment_page_json(const IssueCommentPage& page);

// Nothing for GitLab system notes and deleted Azure comments.
std::optional<IntegrationIssueComment> issue_comment_from_json(const Json& comment,
                                                               std::string_view provider);

std::expected<IssueCommentPage, std::string> list_issue_comments(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number,
    const std::optional<std::string>& cursor, const GitHubEndpoints& endpoints = {});
std::expected<IntegrationIssueComment, std::string> add_issue_comment(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number,
    std::string_view body, const GitHubEndpoints& endpoints = {});

CommandResult list_integration_issue_comments_command(CommandContext& call,
                                                      const GitHubEndpoints& endpoints);
CommandResult add_integration_issue_comment_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints);

}  // namespace quarn
