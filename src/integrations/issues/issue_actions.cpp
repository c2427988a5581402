/*
 * Closes one issue and reports success when the provider's answer bears it out. The service table
 * decides the way: a closer of its own takes over the whole job, otherwise its method and body are
 * sent to the issue's address, which is cut from the address of the issue's comments. The command
 * reads its arguments and runs this as blocking work.
 */
#include "integrations/issues/issue_actions.h"

#include "core/concurrency.h"
#include "http/service_address.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Sends one request and reads its answer; a request that got no answer
// fails with the client's text behind `lost_prefix`.
std::expected<Json, std::string> send_issue_action(const HttpClient& client,
                                                   const IntegrationAccount& account,
                                                   std::string_view method, const Url& url,
                                                   const std::optional<Json>& body,
                                                   std::string_view lost_prefix = {}) {
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  return send_json(context, method, url, body, {.unsent_prefix = lost_prefix});
}

}  // namespace

std::expected<std::string, std::string> close_issue(const IntegrationAccount& account,
                                                    std::string_view repository,
                                                    std::uint64_t number,
                                                    const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url,
            issue_comments_url(account.provider, account.base_url, repository, number, endpoints));
  const HostingService& service = *hosting_service(account.provider);
  // The service's closer makes its own requests and checks, and its result is returned as it is;
  // the address built above serves the common path.
  if (service.close_issue != nullptr)
    return service.close_issue(client, account, repository, number);
  // Drops the comments segment, so that an address ending in issues/5/comments becomes one ending
  // in issues/5.
  remove_last_path_segments(url, 1);
  // The prefix matters because a request without an answer may still have closed the issue; the
  // error must not read as a plain refusal.
  QUARN_TRY(Json updated, send_issue_action(client, account, service.close_method, url,
                                            service.close_body, "Closing was not confirmed: "));
  // The new state has to be exactly "closed". A missing state, or one that is still open, is an
  // error even though the request itself succeeded.
  if (json_text(json_member(updated, "state")) != "closed")
    return std::unexpected("The provider did not confirm the closed state.");
  return std::string("closed");
}

CommandResult close_integration_issue_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  // Captures by reference, so the work must end before the arguments go out of scope.
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto state, close_issue(account, repository, number, endpoints));
    return Json(state);
  });
}

}  // namespace quarn
