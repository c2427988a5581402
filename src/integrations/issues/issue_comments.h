// An issue's comments, read page by page in the order they were written,
// and adding one: GitHub and Gitea comments, GitLab notes, Azure DevOps
// work-item comments, all in one record.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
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

template <>
struct JsonRecord<IntegrationIssueComment> {
  static constexpr std::string_view name = "IntegrationIssueComment";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &IntegrationIssueComment::id),
                      json_field("author", &IntegrationIssueComment::author),
                      json_field("body", &IntegrationIssueComment::body),
                      json_field("createdAt", &IntegrationIssueComment::created_at),
                      json_field("bodyHtml", &IntegrationIssueComment::body_html));
};

struct IssueCommentPage {
  std::vector<IntegrationIssueComment> comments;
  std::optional<std::string> next_cursor;
};

template <>
struct JsonRecord<IssueCommentPage> {
  static constexpr std::string_view name = "IssueCommentPage";
  static constexpr auto fields =
      std::make_tuple(json_field("comments", &IssueCommentPage::comments),
                      json_field("nextCursor", &IssueCommentPage::next_cursor));
};

// How a service writes a comment: the member that names it when "id" is
// missing or null (empty: none), the author's object and its name, the
// members of the text and the creation time, and the rule that marks the
// text as HTML (nullptr: it is always Markdown).
struct IssueCommentShape {
  std::string_view fallback_id_member;
  std::string_view author_member;
  std::string_view author_name_member;
  std::string_view body_member;
  std::string_view created_member;
  bool (*body_is_html)(const Json& comment) = nullptr;
};

// GitHub's, which Gitea shares: the author's "login" under "user", "body"
// and "created_at".
extern const IssueCommentShape login_comment_shape;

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
