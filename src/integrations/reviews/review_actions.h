// Approving, closing, reopening and merging a pull or merge request, with
// the merge methods each service offers, and the merge with branch clean-up
// around it. Every merge names the head commit it was checked against, so a
// push that lands between the checks and the merge is refused by the
// service instead of being merged unseen.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/json.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"
#include "integrations/reviews/review_cleanup.h"

namespace quarn {

inline constexpr std::string_view cleanup_failed_prefix = "MERGE_ACCEPTED_CLEANUP_FAILED: ";
inline constexpr std::string_view unsupported_review_action = "Unsupported review action.";

// The merge request's body for a provider and method (absent: "default").
std::expected<Json, std::string> merge_request_body(std::string_view provider,
                                                    const std::optional<std::string>& method);

// One action against one service. `head_commit` is the commit a merge
// names; it is not used by the other actions.
struct ReviewAction {
  std::string_view action;
  const std::optional<std::string>& merge_method;
  std::string_view head_commit;
};

// Sends one action request with the service's headers and judges the
// answer by its status alone; `body` absent sends an empty one.
std::expected<void, std::string> send_review_action(const ReviewTarget& target,
                                                    std::string_view action,
                                                    std::string_view method, Url url,
                                                    const std::optional<Json>& body);

// The merge body with the head commit the service must still find under
// `commit_key`.
std::expected<Json, std::string> pinned_merge_body(std::string_view provider,
                                                   const ReviewAction& action,
                                                   std::string_view commit_key);

struct ReviewActionArgs : IntegrationAccount {
  std::string repository_id;
  std::string repository_name;
  std::uint64_t number = 0;
  std::string action;
  std::optional<std::string> merge_method;
  std::optional<std::string> cleanup_path;
  // The head commit of the details the interface showed.
  std::optional<std::string> expected_head_sha;
};

struct CleanupTiming {
  std::chrono::milliseconds pause = merge_confirmation_pause;
  int reads = merge_confirmation_reads;
};

// The command's body.
std::expected<void, std::string> run_review_action(const ReviewActionArgs& args,
                                                   const GitHubEndpoints& endpoints,
                                                   const CleanupTiming& timing = {});

CommandResult run_integration_review_action_command(CommandContext& call,
                                                    const GitHubEndpoints& endpoints);

}  // namespace quarn
