/*
 * Loads an account's review requests in one state. The command hands its arguments to
 * load_integration_review_requests, which checks the account and calls the lister of its service.
 * The other functions are the tools for such a lister: it describes its request in a
 * ReviewListing, and fetch_review_list sends it, checks the answer and lets the listing's own
 * `collect` turn the JSON into records.
 */
#include "integrations/reviews/review_listing.h"

#include "http/service_address.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

std::vector<HttpHeader> review_list_headers(std::string_view provider, std::string_view username,
                                            std::string_view token) {
  auto headers = review_headers(provider, username, token);
  // Services without a media type of their own are asked for plain JSON.
  const HostingService* service = hosting_service(provider);
  // An unknown provider has no table entry, so the null test must come before the media type is
  // read. Accept is added just where the service has no type of its own, to avoid asking for two.
  if (service == nullptr || service->media_type.empty())
    headers.push_back({"Accept", "application/json"});
  return headers;
}

// Failures are told apart by stage: an address error carries review_url's own text, a transport
// error gets `reach_prefix`, a bad status is worded by provider_status_error, and a bad body gets
// the "unreadable" text.
ReviewRequestList fetch_review_list(const HttpClient& client, const ReviewListing& listing,
                                    std::string_view reach_prefix) {
  QUARN_TRY(Url url, review_url(listing.label, listing.root, listing.segments));
  append_query_pairs(url, listing.query);
  HttpRequest request;
  request.url = std::move(url);
  request.headers = listing.headers;
  auto response = send_service_request(client, request);
  // The prefix is joined as it stands, so it must bring its own colon and space, as
  // could_not_reach does.
  if (!response) return std::unexpected(std::string(reach_prefix) + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, listing.label));
  std::string unreadable = std::string(listing.label) + " returned an unreadable " +
                           std::string(listing.list_name) + ": ";
  auto body = read_json_body(response->body);
  if (!body) return std::unexpected(unreadable + body.error());
  // With `array_answer` set, `collect` can count on an array. Without it, `collect` receives any
  // JSON value, null and bare numbers included, and has to cope with that itself.
  if (listing.array_answer && !body->is_array())
    return std::unexpected(unreadable + invalid_type(*body, "a sequence").message);
  return listing.collect(*body);
}

std::string could_not_reach(std::string_view label) {
  return "Could not reach " + std::string(label) + ": ";
}

ReviewRequestList load_integration_review_requests(const IntegrationAccount& account,
                                                   std::string_view state,
                                                   const GitHubEndpoints& endpoints) {
  // The checks run from token to base URL to client to provider, and the first failure is the one
  // reported.
  if (trim_unicode_space(account.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto base, normalize_integration_base_url(account.base_url));
  QUARN_TRY(auto client, build_integration_client());
  const HostingService* service = hosting_service(account.provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->list_review_requests(client, base, account, state, endpoints);
}

CommandResult list_integration_review_requests_command(CommandContext& call,
                                                       const GitHubEndpoints& endpoints,
                                                       std::chrono::milliseconds limit) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto state, read_arg<std::string>(call, "state"));
  // Both arguments are read before the work starts, so a missing one is reported without waiting
  // on the network.
  return run_blocking_work_within(
      limit, review_timeout_message, "Could not load review requests",
      [account = std::move(account), state = std::move(state), endpoints]() -> CommandResult {
        QUARN_TRY(auto requests, load_integration_review_requests(account, state, endpoints));
        return Json(requests);
      });
}

}  // namespace quarn
