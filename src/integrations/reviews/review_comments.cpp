/*
 * Checks a comment locally, then sends it as one JSON POST to the address of the request's
 * discussion. The command reads its arguments and runs add_review_comment under a time limit; that
 * function does the checks and builds the client, and post_review_comment does the sending.
 * Success carries no data, and each failure comes back as a message.
 */
#include "integrations/reviews/review_comments.h"

#include "http/service_address.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

std::expected<void, std::string> post_review_comment(const HttpClient& client,
                                                     const IntegrationAccount& account,
                                                     std::string_view base_url,
                                                     const IntegrationReviewRequest& request,
                                                     std::string_view text,
                                                     const GitHubEndpoints& endpoints) {
  std::string_view label = review_provider_label(request.provider);
  // The provider of the request chooses the address, body shape and headers, while the user name
  // and token come from the account. The two must belong to the same service, which
  // add_review_comment checks beforehand.
  QUARN_TRY(Url url, review_discussion_url(base_url, request, endpoints));
  Json body = hosting_service(request.provider)->review_comment_body(text);
  HttpRequest post;
  post.method = "POST";
  post.url = std::move(url);
  post.headers = review_headers(request.provider, account.username, account.token);
  post.add_header("Content-Type", "application/json");
  post.body = write_json(body);
  auto response = send_service_request(client, post);
  if (!response)
    return std::unexpected("Could not reach " + std::string(label) + ": " + response.error());
  return check_review_action_response(*response, label, "add comment");
}

std::expected<void, std::string> add_review_comment(const IntegrationAccount& account,
                                                    const IntegrationReviewRequest& request,
                                                    std::string_view body,
                                                    const GitHubEndpoints& endpoints) {
  // The view points into `body`, which has to outlive the post. The trimmed text is what is
  // measured and sent, so surrounding space neither counts towards the limit nor reaches the
  // service.
  std::string_view text = trim_unicode_space(body);
  if (text.empty()) return std::unexpected("Comment cannot be empty.");
  // The limit counts code points, not bytes: 100,000 two-byte letters pass although they take
  // 200,000 bytes, and one more is refused.
  if (count_code_points(text) > max_review_comment_characters)
    return std::unexpected("Comment is too long.");
  // Without this check the token of one service would be sent in a request built for another.
  if (account.provider != request.provider)
    return std::unexpected("Review provider does not match the selected integration.");
  QUARN_TRY(auto base, normalize_integration_base_url(account.base_url));
  QUARN_TRY(auto client, build_integration_client());
  return post_review_comment(client, account, base, request, text, endpoints);
}

CommandResult add_integration_review_comment_command(CommandContext& call,
                                                     const GitHubEndpoints& endpoints,
                                                     std::chrono::milliseconds limit) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto request, read_arg<IntegrationReviewRequest>(call, "request"));
  QUARN_TRY(auto body, read_arg<std::string>(call, "body"));
  // The lambda owns its values, including a copy of the endpoints, so it does not depend on this
  // call's locals if the work is still running when the limit expires.
  return run_blocking_work_within(limit, review_timeout_message, "Could not add comment",
                                  [account = std::move(account), request = std::move(request),
                                   body = std::move(body), endpoints]() -> CommandResult {
                                    auto posted =
                                        add_review_comment(account, request, body, endpoints);
                                    if (!posted) return std::unexpected(std::move(posted.error()));
                                    return Json(nullptr);
                                  });
}

}  // namespace quarn
