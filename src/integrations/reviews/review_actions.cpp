#include "integrations/reviews/review_actions.h"

#include "core/concurrency.h"
#include "http/service_address.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

constexpr std::string_view unsupported_action = "Unsupported review action.";
constexpr std::string_view unsupported_method =
    "Unsupported merge method for this integration provider.";

bool is_review_action(std::string_view action) {
  return action == "merge" || action == "close" || action == "reopen" || action == "approve";
}

std::expected<Url, std::string> below(Url url, std::string_view segment) {
  if (!append_path_segments(url, {std::string(segment)}))
    return std::unexpected(std::string(invalid_integration_url));
  return url;
}

// Sends one action request with the provider's headers and judges the
// answer by its status alone.
std::expected<void, std::string> send_action(const ReviewTarget& target, std::string_view action,
                                             std::string_view method, Url url,
                                             const std::optional<Json>& body) {
  std::string_view label = review_provider_label(target.provider);
  HttpRequest request;
  request.method = std::string(method);
  request.url = std::move(url);
  request.headers = review_headers(target.provider, target.username, target.token);
  if (target.provider == provider_id::gitea || is_gitlab_provider(target.provider))
    request.add_header("Accept", "application/json");
  if (body) {
    request.add_header("Content-Type", "application/json");
    request.body = write_json(*body);
  } else {
    // No body, but a length of zero: a PUT without one is refused by
    // servers that require the length.
    request.body = std::string();
  }
  auto response = send_review_request(target.client, std::move(request));
  if (!response)
    return std::unexpected("Could not reach " + std::string(label) + ": " + response.error());
  return check_review_action_response(*response, label, action);
}

// The merge body with the head commit the service must still find.
std::expected<Json, std::string> pinned_merge_body(std::string_view provider,
                                                   const ReviewAction& action,
                                                   std::string_view commit_key) {
  QUARN_TRY(auto body, merge_request_body(provider, action.merge_method));
  body[std::string(commit_key)] = std::string(action.head_commit);
  return body;
}

// An Azure DevOps read whose failure is reported without the action's
// template.
std::expected<Json, std::string> azure_read(const ReviewTarget& target, Url url,
                                            std::string_view unreadable) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = review_headers(target.provider, target.username, target.token);
  auto response = send_review_request(target.client, std::move(request));
  if (!response) return std::unexpected("Could not reach Azure DevOps: " + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, "Azure DevOps"));
  auto answer = read_json_body(response->body);
  if (!answer) return std::unexpected(std::string(unreadable) + answer.error());
  return answer;
}

std::expected<void, std::string> approve_on_azure(const ReviewTarget& target,
                                                  const Url& pull_request) {
  auto base = parse_url(target.base_url);
  if (!base) return std::unexpected("Invalid Azure DevOps URL: " + base.error());
  Url connection = *base;
  connection.query.reset();
  if (!append_path_segments(connection, {"_apis", "connectionData"}))
    return std::unexpected("Invalid Azure DevOps URL.");
  append_query_pairs(connection,
                     {{"connectOptions", "1"}, {"lastChangeId", "-1"}, {"lastChangeId64", "-1"}});
  QUARN_TRY(auto identity, azure_read(target, std::move(connection),
                                      "Azure DevOps returned an unreadable identity: "));
  std::string user = json_string_at_path(identity, {"authenticatedUser", "id"});
  if (user.empty()) return std::unexpected("Azure DevOps did not return the authenticated user.");
  QUARN_TRY(Url reviewer, azure_url_below(pull_request, {"reviewers", user}));
  return send_action(target, "approve", "PUT", std::move(reviewer), Json{{"vote", 10}});
}

}  // namespace

std::expected<Json, std::string> merge_request_body(std::string_view provider,
                                                    const std::optional<std::string>& method) {
  std::string_view chosen = method ? std::string_view(*method) : std::string_view("default");
  auto unsupported = [] { return std::unexpected(std::string(unsupported_method)); };
  if (provider == provider_id::github) {
    if (chosen == "default") return Json::object();
    if (chosen == "merge" || chosen == "squash" || chosen == "rebase")
      return Json{{"merge_method", std::string(chosen)}};
    return unsupported();
  }
  if (provider == provider_id::gitea) {
    if (chosen == "default") return Json{{"Do", "merge"}};
    if (chosen == "merge" || chosen == "squash" || chosen == "rebase" || chosen == "rebase-merge" ||
        chosen == "fast-forward-only")
      return Json{{"Do", std::string(chosen)}};
    return unsupported();
  }
  if (is_gitlab_provider(provider)) {
    if (chosen == "default") return Json::object();
    if (chosen == "merge") return Json{{"squash", false}};
    if (chosen == "squash") return Json{{"squash", true}};
    return unsupported();
  }
  if (provider == provider_id::azure_devops) {
    if (chosen == "default") return Json::object();
    std::string_view strategy = chosen == "merge"          ? "noFastForward"
                                : chosen == "squash"       ? "squash"
                                : chosen == "rebase"       ? "rebase"
                                : chosen == "rebase-merge" ? "rebaseMerge"
                                                           : "";
    if (strategy.empty()) return unsupported();
    return Json{{"completionOptions", Json{{"mergeStrategy", std::string(strategy)}}}};
  }
  return unsupported();
}

namespace {

// GitHub and Gitea differ only in how a merge is sent and what an approval
// says.
struct PullsActionShape {
  std::string_view provider;
  std::string_view merge_method;
  std::string_view commit_key;
  Json approval;
};

std::expected<void, std::string> run_pulls_action(const ReviewTarget& target,
                                                  const ReviewAction& action,
                                                  const PullsActionShape& shape) {
  QUARN_TRY(Url url, review_action_url(target));
  if (action.action == "merge") {
    QUARN_TRY(auto body, pinned_merge_body(shape.provider, action, shape.commit_key));
    QUARN_TRY(Url merge, below(url, "merge"));
    return send_action(target, action.action, shape.merge_method, std::move(merge), body);
  }
  if (action.action == "close")
    return send_action(target, action.action, "PATCH", url, Json{{"state", "closed"}});
  if (action.action == "reopen")
    return send_action(target, action.action, "PATCH", url, Json{{"state", "open"}});
  if (action.action == "approve") {
    QUARN_TRY(Url reviews, below(url, "reviews"));
    return send_action(target, action.action, "POST", std::move(reviews), shape.approval);
  }
  return std::unexpected(std::string(unsupported_action));
}

}  // namespace

std::expected<void, std::string> run_github_review_action(const ReviewTarget& target,
                                                          const ReviewAction& action) {
  return run_pulls_action(target, action,
                          {provider_id::github, "PUT", "sha", Json{{"event", "APPROVE"}}});
}

std::expected<void, std::string> run_gitea_review_action(const ReviewTarget& target,
                                                         const ReviewAction& action) {
  return run_pulls_action(
      target, action,
      {provider_id::gitea, "POST", "head_commit_id", Json{{"event", "APPROVED"}, {"body", ""}}});
}

std::expected<void, std::string> run_gitlab_review_action(const ReviewTarget& target,
                                                          const ReviewAction& action) {
  QUARN_TRY(Url url, review_action_url(target));
  if (action.action == "merge") {
    QUARN_TRY(auto body, pinned_merge_body(provider_id::gitlab, action, "sha"));
    QUARN_TRY(Url merge, below(url, "merge"));
    return send_action(target, action.action, "PUT", std::move(merge), body);
  }
  if (action.action == "close" || action.action == "reopen") {
    append_query_pairs(url, {{"state_event", std::string(action.action)}});
    return send_action(target, action.action, "PUT", std::move(url), std::nullopt);
  }
  if (action.action == "approve") {
    QUARN_TRY(Url approve, below(url, "approve"));
    return send_action(target, action.action, "POST", std::move(approve), std::nullopt);
  }
  return std::unexpected(std::string(unsupported_action));
}

std::expected<void, std::string> run_azure_review_action(const ReviewTarget& target,
                                                         const ReviewAction& action) {
  QUARN_TRY(Url url, review_action_url(target));
  if (action.action == "approve") return approve_on_azure(target, url);
  if (action.action == "merge") {
    std::string commit(action.head_commit);
    if (commit.empty()) {
      QUARN_TRY(auto pull_request,
                azure_read(target, url, "Azure DevOps returned an unreadable pull request: "));
      commit = json_string_at_path(pull_request, {"lastMergeSourceCommit", "commitId"});
      if (commit.empty())
        return std::unexpected("Azure DevOps did not return the current source commit.");
    }
    QUARN_TRY(auto body, merge_request_body(provider_id::azure_devops, action.merge_method));
    body["status"] = "completed";
    body["lastMergeSourceCommit"] = Json{{"commitId", commit}};
    return send_action(target, action.action, "PATCH", std::move(url), body);
  }
  if (action.action == "close")
    return send_action(target, action.action, "PATCH", url, Json{{"status", "abandoned"}});
  if (action.action == "reopen")
    return send_action(target, action.action, "PATCH", url, Json{{"status", "active"}});
  return std::unexpected(std::string(unsupported_action));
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
  if (target.provider == provider_id::azure_devops) return std::string();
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
    QUARN_TRY(auto body, merge_request_body(args.provider, args.merge_method));
  } else if (!is_review_action(args.action)) {
    return std::unexpected(std::string(unsupported_action));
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
    QUARN_TRY(plan, prepare_merge_cleanup(target, *args.cleanup_path));
    if (args.expected_head_sha && *args.expected_head_sha != plan->source_commit)
      return std::unexpected("The PR source branch changed. Refresh the PR before merging.");
  }
  std::string head_commit;
  if (plan) {
    head_commit = plan->source_commit;
  } else if (merge) {
    QUARN_TRY(head_commit, merge_head_commit(target, args));
  }
  ReviewAction action{args.action, args.merge_method, head_commit};
  if (auto done = dispatch_action(target, action); !done) return done;
  if (plan) {
    auto cleaned = run_merge_cleanup(*plan, target, timing.pause, timing.reads);
    if (!cleaned) return std::unexpected(std::string(cleanup_failed_prefix) + cleaned.error());
  }
  return {};
}

CommandResult run_integration_review_action_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints) {
  ReviewActionArgs args;
  QUARN_TRY(static_cast<IntegrationAccount&>(args), read_account_args(call));
  QUARN_TRY(args.repository_id, read_arg<std::string>(call, "repositoryId"));
  QUARN_TRY(args.repository_name, read_arg<std::string>(call, "repositoryName"));
  QUARN_TRY(args.number, read_arg<std::uint64_t>(call, "number"));
  QUARN_TRY(args.action, read_arg<std::string>(call, "action"));
  QUARN_TRY(args.merge_method, read_arg<std::optional<std::string>>(call, "mergeMethod"));
  QUARN_TRY(args.cleanup_path, read_arg<std::optional<std::string>>(call, "cleanupPath"));
  QUARN_TRY(args.expected_head_sha, read_arg<std::optional<std::string>>(call, "expectedHeadSha"));
  return run_blocking_work("Could not update review request", [&]() -> CommandResult {
    auto done = run_review_action(args, endpoints);
    if (!done) return std::unexpected(std::move(done.error()));
    return Json(nullptr);
  });
}

}  // namespace quarn
