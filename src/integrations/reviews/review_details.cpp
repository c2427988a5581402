/*
 * Fetches one review request with its account's credentials and fills the answer into the record
 * the caller passed in, then adds the discussion. The command reads its arguments and runs
 * get_review_details under a time limit; that function checks the account and passes on to
 * load_review_details. The address is built before the service table is used, because building it
 * is also what refuses an unknown provider. Failing details end the call with a message, while
 * failing comments leave an empty list.
 */
#include "integrations/reviews/review_details.h"

#include "http/service_address.h"
#include "integrations/lenient_json.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Ends in ": " so the reason can be appended; it serves both for text that is not JSON and for
// JSON of the wrong shape.
std::string unreadable_details(const HostingService& service) {
  return std::string(service.label) + " returned unreadable " + std::string(service.review_kind) +
         " details: ";
}

}  // namespace

// The status is not checked here: a 404 comes back as a response, so callers test succeeded()
// themselves.
std::expected<HttpResponse, std::string> review_get(const HttpClient& client,
                                                    const IntegrationAccount& account, Url url) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = review_headers(account.provider, account.username, account.token);
  return send_service_request(client, request);
}

IntegrationReviewComment review_comment_from(const Json& item, std::string_view author_key,
                                             std::string_view author_name,
                                             std::string_view body_key, std::string_view date_key) {
  // The values fill the record by position: id, author, text, date. The author sits one level
  // down, so keys "user" and "login" read item.user.login.
  return {json_id_string(item), json_string_at_path(item, {author_key, author_name}),
          json_string_at_path(item, {body_key}), json_string_at_path(item, {date_key})};
}

// Walks each `diff` text line by line. "@@ -1 +1,2 @@\n-a\n+b\n+c" gives 2 additions and 1
// deletion, as the hunk line starts with '@'. Anything but an array gives zero counts, and entries
// without a string `diff` are skipped.
DiffLineCounts count_diff_lines(const Json& diffs) {
  DiffLineCounts counts;
  if (!diffs.is_array()) return counts;
  for (const auto& entry : diffs) {
    if (!entry.is_object()) continue;
    auto diff = entry.find("diff");
    if (diff == entry.end() || !diff->is_string()) continue;
    std::string_view text = diff->get_ref<const std::string&>();
    while (!text.empty()) {
      auto end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // Without a further newline the rest is the last line; emptying `text` ends the loop, since
      // npos + 1 would wrap to 0 and read the same line again.
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (line.starts_with('+') && !line.starts_with("+++")) ++counts.additions;
      if (line.starts_with('-') && !line.starts_with("---")) ++counts.deletions;
    }
  }
  return counts;
}

std::expected<std::vector<IntegrationReviewComment>, std::string> load_review_comments(
    const HttpClient& client, const IntegrationAccount& account, std::string_view base_url,
    const IntegrationReviewRequest& request, const GitHubEndpoints& endpoints) {
  QUARN_TRY(Url url, review_discussion_url(base_url, request, endpoints));
  // The pointer needs no null check because review_discussion_url has already refused a provider
  // without a service; keep this after that call.
  const HostingService& service = *hosting_service(request.provider);
  std::string_view label = service.label;
  append_query_pairs(url, service.review_comments_query);
  auto response = review_get(client, account, std::move(url));
  if (!response)
    return std::unexpected("Could not load " + std::string(label) +
                           " comments: " + response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, label));
  auto answer = read_json_body(response->body);
  if (!answer)
    return std::unexpected(std::string(label) + " returned unreadable comments: " + answer.error());
  return service.read_review_comments(*answer);
}

std::expected<IntegrationReviewRequest, std::string> load_review_details(
    const HttpClient& client, const IntegrationAccount& account, std::string_view base_url,
    IntegrationReviewRequest request, const GitHubEndpoints& endpoints) {
  QUARN_TRY(Url url, review_request_url(base_url, request, endpoints));
  const HostingService& service = *hosting_service(request.provider);
  std::string_view label = service.label;
  // `url` is copied here, not moved, because the service's reader gets it below as the base for
  // further requests.
  auto response = review_get(client, account, url);
  if (!response)
    return std::unexpected("Could not reach " + std::string(label) + ": " + response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, label));
  auto parsed = read_json_body(response->body);
  if (!parsed) return std::unexpected(unreadable_details(service) + parsed.error());
  // Only an object (or null, read as empty) holds the details; an array or a
  // bare value is not the request at all.
  if (!parsed->is_object() && !parsed->is_null())
    return std::unexpected(unreadable_details(service) + invalid_type(*parsed, "a map").message);

  // The reader changes `request` in place, and fields it leaves alone keep what the caller sent.
  // The braced struct holds references to locals and parameters of this function, so it must not
  // be kept beyond the call.
  if (auto read = service.read_review_details({client, account, url}, *parsed, request); !read)
    return std::unexpected(std::move(read.error()));
  // An empty hash is turned into no hash, so later code has one form of "unknown" to test for.
  if (request.head_sha && request.head_sha->empty()) request.head_sha.reset();

  auto comments = load_review_comments(client, account, base_url, request, endpoints);
  // The details are still worth returning without their discussion, so the comment error is
  // dropped and the list left empty.
  request.comments = comments ? std::move(*comments) : std::vector<IntegrationReviewComment>{};
  return request;
}

std::expected<IntegrationReviewRequest, std::string> get_review_details(
    const IntegrationAccount& account, IntegrationReviewRequest request,
    const GitHubEndpoints& endpoints) {
  // A token of white space counts as none, and this is settled before any address is parsed or
  // client built.
  if (trim_unicode_space(account.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto base, normalize_integration_base_url(account.base_url));
  QUARN_TRY(auto client, build_integration_client());
  // The request's provider picks the address and the reader, the account's provider picks the
  // headers. Were they to differ, one service's token would go out in a request shaped for
  // another.
  if (account.provider != request.provider)
    return std::unexpected("Review provider does not match the selected integration.");
  return load_review_details(client, account, base, std::move(request), endpoints);
}

CommandResult get_integration_review_details_command(CommandContext& call,
                                                     const GitHubEndpoints& endpoints,
                                                     std::chrono::milliseconds limit) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto request, read_arg<IntegrationReviewRequest>(call, "request"));
  // The closure owns the account, request and endpoints, so the work holds no reference to `call`
  // or to the caller's `endpoints`.
  return run_blocking_work_within(
      limit, review_timeout_message, "Could not load review details",
      [account = std::move(account), request = std::move(request), endpoints]() -> CommandResult {
        QUARN_TRY(auto details, get_review_details(account, request, endpoints));
        return Json(details);
      });
}

}  // namespace quarn
