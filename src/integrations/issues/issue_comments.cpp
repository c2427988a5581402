#include "integrations/issues/issue_comments.h"

#include "core/concurrency.h"
#include "core/text.h"
#include "integrations/issues/issue_frame.h"
#include "integrations/issues/issue_references.h"
#include "integrations/issues/lenient_json.h"
#include "integrations/json_members.h"
#include "integrations/requests.h"

namespace quarn {
namespace {

constexpr std::size_t comments_per_page = 100;
constexpr std::size_t max_comment_bytes = 100'000;

std::string azure_comment_id(const Json& comment) {
  const Json* id = json_member(comment, "id");
  if (id != nullptr && !id->is_null()) return json_id_string(comment);
  const Json* other = json_member(comment, "commentId");
  if (other != nullptr && other->is_string()) return other->get<std::string>();
  if (auto number = json_unsigned(other)) return std::to_string(*number);
  return {};
}

}  // namespace

std::optional<IntegrationIssueComment> issue_comment_from_json(const Json& comment,
                                                               std::string_view provider) {
  if (json_is_true(json_member(comment, "system")) ||
      json_is_true(json_member(comment, "isDeleted")))
    return std::nullopt;
  IntegrationIssueComment record;
  if (provider == provider_id::azure_devops) {
    record.id = azure_comment_id(comment);
    record.author = json_string_at_path(comment, {"createdBy", "displayName"});
    record.body = json_text(json_member(comment, "text"));
    record.created_at = json_text(json_member(comment, "createdDate"));
    // The service counts its formats Markdown 0, Html 1.
    const Json* format = json_member(comment, "format");
    record.body_html = (format && format->is_string() && *format == "html") ||
                       json_unsigned(format) == std::optional<std::uint64_t>(1);
    return record;
  }
  bool gitlab = provider.starts_with("gitlab");
  record.id = json_id_string(comment);
  record.author = gitlab ? json_string_at_path(comment, {"author", "username"})
                         : json_string_at_path(comment, {"user", "login"});
  record.body = json_text(json_member(comment, "body"));
  record.created_at = json_text(json_member(comment, "created_at"));
  return record;
}

std::expected<IssueCommentPage, std::string> list_issue_comments(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number,
    const std::optional<std::string>& cursor, const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url,
            issue_comments_url(account.provider, account.base_url, repository, number, endpoints));
  bool azure = account.provider == provider_id::azure_devops;
  std::uint32_t page = 1;
  if (azure) {
    append_query_pairs(url, {{"$top", "100"}, {"order", "asc"}, {"includeDeleted", "false"}});
    if (cursor) append_query_pairs(url, {{"continuationToken", *cursor}});
  } else {
    if (cursor) {
      auto parsed = parse_unsigned_decimal(*cursor, UINT32_MAX);
      if (!parsed) return std::unexpected("Invalid comment page.");
      page = static_cast<std::uint32_t>(std::max<std::uint64_t>(*parsed, 1));
    }
    append_query_pairs(url, {{"page", std::to_string(page)},
                             {"per_page", "100"},
                             {"limit", "100"},
                             {"sort", "asc"},
                             {"order_by", "created_at"}});
  }
  QUARN_TRY(HttpRequest request,
            build_provider_request("GET", url, account.provider, account.username, account.token));
  auto response = client.send(request);
  if (!response) return std::unexpected(std::move(response.error()));
  if (!is_success(response->status))
    return std::unexpected(provider_status_error(*response, account.provider));
  std::optional<bool> link_next = link_has_next(*response);
  QUARN_TRY(Json body, read_json_body(response->body));
  const Json* list = azure ? json_member(body, "comments") : &body;
  if (list == nullptr || !list->is_array()) return std::unexpected("Invalid comment list.");

  IssueCommentPage result;
  if (azure) {
    std::string token = json_text(json_member(body, "continuationToken"));
    if (!token.empty()) result.next_cursor = std::move(token);
  } else if (link_next.value_or(list->size() == comments_per_page)) {
    result.next_cursor = std::to_string(page == UINT32_MAX ? page : page + 1);
  }
  for (const auto& item : *list) {
    if (auto comment = issue_comment_from_json(item, account.provider))
      result.comments.push_back(std::move(*comment));
  }
  return result;
}

std::expected<IntegrationIssueComment, std::string> add_issue_comment(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number,
    std::string_view body, const GitHubEndpoints& endpoints) {
  if (trim(body).empty() || body.size() > max_comment_bytes)
    return std::unexpected("Comment must contain between 1 and 100,000 bytes.");
  QUARN_TRY(Url url,
            issue_comments_url(account.provider, account.base_url, repository, number, endpoints));
  bool azure = account.provider == provider_id::azure_devops;
  if (azure) append_query_pairs(url, {{"format", "markdown"}});
  Json payload = azure ? Json{{"text", body}} : Json{{"body", body}};
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(HttpRequest request,
            build_provider_request("POST", url, account.provider, account.username, account.token));
  request.add_header("Content-Type", "application/json");
  request.body = write_json(payload);
  // Sent once: a lost answer is reported, never answered by a second post.
  auto response = client.send(request);
  if (!response) return std::unexpected("Comment delivery not confirmed: " + response.error());
  if (!is_success(response->status))
    return std::unexpected(provider_status_error(*response, account.provider));
  QUARN_TRY(Json posted, read_json_body(response->body));
  auto comment = issue_comment_from_json(posted, account.provider);
  if (!comment) return std::unexpected("Invalid posted comment.");
  return *comment;
}

CommandResult list_integration_issue_comments_command(CommandContext& call,
                                                      const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  QUARN_TRY(auto cursor, read_arg<std::optional<std::string>>(call, "cursor"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto page, list_issue_comments(account, repository, number, cursor, endpoints));
    return Json(page);
  });
}

CommandResult add_integration_issue_comment_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  QUARN_TRY(auto body, read_arg<std::string>(call, "body"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto comment, add_issue_comment(account, repository, number, body, endpoints));
    return Json(comment);
  });
}

}  // namespace quarn
