/*
 * Reads an issue's comments one page per call and posts new ones, turning both kinds of answer
 * into the same record. Paging hides two schemes behind one cursor string: a continuation token
 * from the provider or a decimal page number. Callers pass back the cursor they were given and
 * stop when there is none. The service table supplies the paging scheme, the member names and the
 * form of a post.
 */
#include "integrations/issues/issue_comments.h"

#include "core/concurrency.h"
#include "core/text.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Decides whether a page was full, so it has to equal the "100" asked for in the page queries
// below; a larger value here would end the paging too early.
constexpr std::size_t comments_per_page = 100;
// Counts bytes, not characters, so text outside ASCII reaches the limit sooner.
constexpr std::size_t max_comment_bytes = 100'000;

// Takes "id" unless it is missing or null and the service names another member. That member may be
// a string, used as it stands, or an unsigned number, written in decimal; anything else gives an
// empty id, and the comment is still kept.
std::string comment_id(const Json& comment, std::string_view fallback_member) {
  const Json* id = json_member(comment, "id");
  if ((id != nullptr && !id->is_null()) || fallback_member.empty()) return json_id_string(comment);
  const Json* other = json_member(comment, fallback_member);
  if (other != nullptr && other->is_string()) return other->get<std::string>();
  if (auto number = json_unsigned(other)) return std::to_string(*number);
  return {};
}

}  // namespace

// The members left out keep their defaults: an empty fallback id member, so "id" is the one source
// of the id, and no HTML rule, so the text is Markdown. The extern declaration in the header gives
// this constant external linkage, which a namespace-level const lacks by default.
const IssueCommentShape login_comment_shape{.author_member = "user",
                                            .author_name_member = "login",
                                            .body_member = "body",
                                            .created_member = "created_at"};

// Missing text members don't reject a comment; a record is refused for the two marks tested first
// and for nothing else.
std::optional<IntegrationIssueComment> issue_comment_from_json(const Json& comment,
                                                               std::string_view provider) {
  if (json_is_true(json_member(comment, "system")) ||
      json_is_true(json_member(comment, "isDeleted")))
    return std::nullopt;
  // An identifier no service has reads as GitHub's comments.
  const HostingService* service = hosting_service(provider);
  const IssueCommentShape& shape =
      service != nullptr ? *service->issue_comment_shape : login_comment_shape;
  IntegrationIssueComment record;
  record.id = comment_id(comment, shape.fallback_id_member);
  record.author = json_string_at_path(comment, {shape.author_member, shape.author_name_member});
  record.body = json_text(json_member(comment, shape.body_member));
  record.created_at = json_text(json_member(comment, shape.created_member));
  // Without a rule the test stops at the null pointer and the text counts as Markdown.
  record.body_html = shape.body_is_html != nullptr && shape.body_is_html(comment);
  return record;
}

// Fetches a single page. The cursor is absent for the first page and otherwise the next_cursor of
// the page before; the two schemes are not interchangeable, so a cursor belongs to the provider
// that produced it.
std::expected<IssueCommentPage, std::string> list_issue_comments(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number,
    const std::optional<std::string>& cursor, const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url,
            issue_comments_url(account.provider, account.base_url, repository, number, endpoints));
  bool by_token = hosting_service(account.provider)->comments_continue_by_token;
  std::uint32_t page = 1;
  if (by_token) {
    append_query_pairs(url, {{"$top", "100"}, {"order", "asc"}, {"includeDeleted", "false"}});
    if (cursor) append_query_pairs(url, {{"continuationToken", *cursor}});
  } else {
    if (cursor) {
      // A cursor that isn't a decimal number is an error, while "0" is read as page 1. The upper
      // bound given to the parser lets the result fit the 32-bit page number.
      auto parsed = parse_unsigned_decimal(*cursor, UINT32_MAX);
      if (!parsed) return std::unexpected("Invalid comment page.");
      page = static_cast<std::uint32_t>(std::max<std::uint64_t>(*parsed, 1));
    }
    // One query serves several services: Gitea reads the page size from "limit", GitHub and GitLab
    // from "per_page", and "sort" with "order_by" gives GitLab's notes oldest first.
    append_query_pairs(url, {{"page", std::to_string(page)},
                             {"per_page", "100"},
                             {"limit", "100"},
                             {"sort", "asc"},
                             {"order_by", "created_at"}});
  }
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  QUARN_TRY(HttpRequest request, build_service_request(context, "GET", url));
  QUARN_TRY(HttpResponse response, send_for_response(context, request, {}));
  // Empty when the response doesn't settle whether there is a next page; the choice below then
  // falls back on the page's length.
  std::optional<bool> link_next = link_has_next(response);
  QUARN_TRY(Json body, read_json_body(response.body));
  // Token services wrap the list in an object beside the token; the others answer with the bare
  // array.
  const Json* list = by_token ? json_member(body, "comments") : &body;
  if (list == nullptr || !list->is_array()) return std::unexpected("Invalid comment list.");

  IssueCommentPage result;
  if (by_token) {
    std::string token = json_text(json_member(body, "continuationToken"));
    // The response's links win when they give an answer. Otherwise a full page suggests more: 100
    // entries on page 1 give the cursor "2", 37 give none, and exactly 100 comments in total cost
    // one extra, empty page. The raw list is counted, since skipped system notes would make a full
    // page look short.
    if (!token.empty()) result.next_cursor = std::move(token);
  } else if (link_next.value_or(list->size() == comments_per_page)) {
    // Stays at the highest page number instead of wrapping round to 0.
    result.next_cursor = std::to_string(page == UINT32_MAX ? page : page + 1);
  }
  for (const auto& item : *list) {
    // Skipped entries make a page shorter than the provider's, possibly empty while a next cursor
    // exists, so an empty page is not the end.
    if (auto comment = issue_comment_from_json(item, account.provider))
      result.comments.push_back(std::move(*comment));
  }
  return result;
}

// Checks the text before anything is sent, posts it and returns the comment as the provider stored
// it, with its id and creation time.
std::expected<IntegrationIssueComment, std::string> add_issue_comment(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number,
    std::string_view body, const GitHubEndpoints& endpoints) {
  // Trimming serves the blank test alone: the limit applies to the full text, which is also what
  // gets posted, outer spaces included.
  if (trim(body).empty() || body.size() > max_comment_bytes)
    return std::unexpected("Comment must contain between 1 and 100,000 bytes.");
  QUARN_TRY(Url url,
            issue_comments_url(account.provider, account.base_url, repository, number, endpoints));
  const HostingService& service = *hosting_service(account.provider);
  append_query_pairs(url, service.comment_post_query);
  // The text's member name comes from the service table, so the payload has one member whatever
  // the provider.
  Json payload{{std::string(service.comment_text_member), body}};
  QUARN_TRY(HttpClient client, build_issue_http_client());
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  // Sent once: a lost answer is reported, never answered by a second post.
  QUARN_TRY(Json posted, send_json_body(context, "POST", url, payload, "application/json",
                                        {.unsent_prefix = "Comment delivery not confirmed: "}));
  auto comment = issue_comment_from_json(posted, account.provider);
  // Reached after the provider has answered the post: an answer marked as system or deleted gives
  // no record to return.
  if (!comment) return std::unexpected("Invalid posted comment.");
  return *comment;
}

CommandResult list_integration_issue_comments_command(CommandContext& call,
                                                      const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  // Optional, as the first page is asked for without a cursor.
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
  // The work uses the arguments by reference and so must finish before this function returns.
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto comment, add_issue_comment(account, repository, number, body, endpoints));
    return Json(comment);
  });
}

}  // namespace quarn
