/*
 * Carries out one action on a review request and, for a merge, the optional branch clean-up around
 * it. Arguments are checked first, then the clean-up is prepared, the head commit is settled, the
 * action goes to the provider's hosting service, and the clean-up runs last. The order matters
 * because a merge cannot be taken back: whatever can refuse it has to run before the dispatch. The
 * request and merge-body helpers here take the provider's name and look up its service for the
 * differences between providers.
 */
#include "integrations/reviews/review_actions.h"

#include "core/concurrency.h"
#include "http/service_address.h"
#include "integrations/lenient_json.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

constexpr std::string_view unsupported_method =
    "Unsupported merge method for this integration provider.";

bool is_review_action(std::string_view action) {
  return action == "merge" || action == "close" || action == "reopen" || action == "approve";
}

}  // namespace

std::expected<void, std::string> send_review_action(const ReviewTarget& target,
                                                    std::string_view action,
                                                    std::string_view method, Url url,
                                                    const std::optional<Json>& body) {
  std::string_view label = review_provider_label(target.provider);
  HttpRequest request;
  request.method = std::string(method);
  request.url = std::move(url);
  request.headers = review_headers(target.provider, target.username, target.token);
  // An unknown provider is no error at this point; its request just goes out without the Accept
  // header.
  const HostingService* service = hosting_service(target.provider);
  if (service != nullptr && service->review_writes_accept_json)
    request.add_header("Accept", "application/json");
  if (body) {
    request.add_header("Content-Type", "application/json");
    request.body = write_json(*body);
  } else {
    // No body, but a length of zero: a PUT without one is refused by
    // servers that require the length.
    request.body = std::string();
  }
  auto response = send_service_request(target.client, request);
  if (!response)
    return std::unexpected("Could not reach " + std::string(label) + ": " + response.error());
  return check_review_action_response(*response, label, action);
}

std::expected<Json, std::string> pinned_merge_body(std::string_view provider,
                                                   const ReviewAction& action,
                                                   std::string_view commit_key) {
  QUARN_TRY(auto body, merge_request_body(provider, action.merge_method));
  // The key differs between services, so the caller passes it. An entry of that name already in
  // the body is overwritten.
  body[std::string(commit_key)] = std::string(action.head_commit);
  return body;
}

std::expected<Json, std::string> merge_request_body(std::string_view provider,
                                                    const std::optional<std::string>& method) {
  // The service decides whether it offers the method. An empty result and an unknown provider both
  // end in the same unsupported-method error.
  std::string_view chosen = method ? std::string_view(*method) : std::string_view("default");
  const HostingService* service = hosting_service(provider);
  auto body = service != nullptr ? service->merge_body(chosen) : std::nullopt;
  if (!body) return std::unexpected(std::string(unsupported_method));
  return std::move(*body);
}

namespace {

std::expected<void, std::string> dispatch_action(const ReviewTarget& target,
                                                 const ReviewAction& action) {
  const HostingService* service = hosting_service(target.provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->run_review_action(target, action);
}

// The commit a merge without clean-up names: the one the interface showed,
// else the one the service reports just before the merge. Azure DevOps
// reads its own in the merge itself.
std::expected<std::string, std::string> merge_head_commit(const ReviewTarget& target,
                                                          const ReviewActionArgs& args) {
  if (args.expected_head_sha) return *args.expected_head_sha;
  const HostingService* service = hosting_service(target.provider);
  // The empty commit is returned before the emptiness check below, which would otherwise refuse
  // it.
  if (service != nullptr && service->merge_reads_own_head) return std::string();
  QUARN_TRY(auto review, fetch_review_for_cleanup(target));
  QUARN_TRY(auto commit, review_head_commit(target.provider, review));
  if (commit.empty())
    return std::unexpected("The provider did not return a valid PR source commit.");
  return commit;
}

}  // namespace

std::expected<void, std::string> run_review_action(const ReviewActionArgs& args,
                                                   const GitHubEndpoints& endpoints,
                                                   const CleanupTiming& timing) {
  if (trim_unicode_space(args.token).empty())
    return std::unexpected("No token is stored for this integration.");
  bool merge = args.action == "merge";
  if (merge) {
    // The body is built only for its error and then dropped, so an unsupported method fails before
    // any network or Git work. The other actions get their check in the next branch.
    QUARN_TRY(auto body, merge_request_body(args.provider, args.merge_method));
  } else if (!is_review_action(args.action)) {
    return std::unexpected(std::string(unsupported_review_action));
  }
  QUARN_TRY(auto base, normalize_integration_base_url(args.base_url));
  QUARN_TRY(auto client, build_integration_client());
  ReviewTarget target{client,
                      base,
                      args.username,
                      args.token,
                      args.provider,
                      args.repository_id,
                      args.repository_name,
                      args.number,
                      endpoints};

  std::optional<MergeCleanupPlan> plan;
  if (merge && args.cleanup_path) {
    // Runs before the merge so that a dirty working tree, a diverged branch or a missing remote
    // stops everything while nothing has been merged yet.
    QUARN_TRY(plan, prepare_merge_cleanup(target, *args.cleanup_path));
    // The plan holds the commit the service reports now. If the interface showed another one, the
    // user would be merging commits they have not seen.
    if (args.expected_head_sha && *args.expected_head_sha != plan->source_commit)
      return std::unexpected("The PR source branch changed. Refresh the PR before merging.");
  }
  // Stays empty for actions other than a merge. A plan's commit takes precedence, so the merge
  // names the same commit that the clean-up later compares branches with.
  std::string head_commit;
  if (plan) {
    head_commit = plan->source_commit;
  } else if (merge) {
    QUARN_TRY(head_commit, merge_head_commit(target, args));
  }
  // Holds views and a reference into args and head_commit, so both must outlive the dispatch.
  ReviewAction action{args.action, args.merge_method, head_commit};
  // A refused merge returns here, before the clean-up, so no branch is touched.
  if (auto done = dispatch_action(target, action); !done) return done;
  if (plan) {
    auto cleaned = run_merge_cleanup(*plan, target, timing.pause, timing.reads);
    // The merge request has already been accepted at this point. The prefix lets the caller tell
    // this from a failed merge, which must not be reported the same way.
    if (!cleaned) return std::unexpected(std::string(cleanup_failed_prefix) + cleaned.error());
  }
  return {};
}

CommandResult run_integration_review_action_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints) {
  ReviewActionArgs args;
  // Fills only the account part that the arguments inherit; the fields below are read one by one.
  QUARN_TRY(static_cast<IntegrationAccount&>(args), read_account_args(call));
  QUARN_TRY(args.repository_id, read_arg<std::string>(call, "repositoryId"));
  QUARN_TRY(args.repository_name, read_arg<std::string>(call, "repositoryName"));
  QUARN_TRY(args.number, read_arg<std::uint64_t>(call, "number"));
  QUARN_TRY(args.action, read_arg<std::string>(call, "action"));
  QUARN_TRY(args.merge_method, read_arg<std::optional<std::string>>(call, "mergeMethod"));
  QUARN_TRY(args.cleanup_path, read_arg<std::optional<std::string>>(call, "cleanupPath"));
  QUARN_TRY(args.expected_head_sha, read_arg<std::optional<std::string>>(call, "expectedHeadSha"));
  // The closure borrows args and endpoints, so this frame must stay alive until the work has
  // ended.
  return run_blocking_work("Could not update review request", [&]() -> CommandResult {
    auto done = run_review_action(args, endpoints);
    if (!done) return std::unexpected(std::move(done.error()));
    return Json(nullptr);
  });
}

}  // namespace quarn
