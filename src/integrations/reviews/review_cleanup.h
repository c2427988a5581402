// Deleting the merged branches after a merge on a hosting service, without
// ever deleting work the checks have not seen. Before the merge everything
// the clean-up will rely on is checked and recorded (the plan); after the
// service has merged, each deletion names the commit recorded, so a push or
// a local commit made meanwhile is preserved and reported.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/reviews/review_cleanup_reads.h"

namespace quarn {

using namespace std::chrono_literals;

struct MergeCleanupPlan {
  std::string repository_root;
  std::string remote_name;
  std::string remote_url;
  std::string source_branch;
  std::string target_branch;
  std::string source_commit;  // 40 or 64 hexadecimal digits
  std::optional<std::string> local_source_commit;
};

inline constexpr int merge_confirmation_reads = 10;
inline constexpr std::chrono::milliseconds merge_confirmation_pause = 500ms;

// Not empty, not starting with "-", and a branch name git accepts.
std::expected<void, std::string> validate_review_branch(std::string_view root,
                                                        std::string_view name);
// No changed or untracked file and no merge, rebase or cherry-pick going on.
std::expected<void, std::string> require_clean_worktree_for_cleanup(const std::string& root);
// The object id of refs/heads/{name}; nothing when there is no such branch.
std::expected<std::optional<std::string>, std::string> local_branch_head(std::string_view root,
                                                                         std::string_view name);
// Refuses a branch checked out in any worktree but, when `allow_current`,
// the one at `root`.
std::expected<void, std::string> check_branch_worktrees(std::string_view root,
                                                        std::string_view name, bool allow_current);

// Reads the request again, refuses what the clean-up cannot do safely,
// finds the local remote of the request's repository, fetches both branches
// and checks that neither local branch holds work the clean-up would lose.
// Changes nothing but the two branches' remote-tracking refs.
std::expected<MergeCleanupPlan, std::string> prepare_merge_cleanup(const ReviewTarget& target,
                                                                   std::string_view cleanup_path);

// After the service accepted the merge: waits until it reports the request
// merged (at most `reads` reads, `pause` apart), updates the local target
// branch and deletes the source branch remotely and locally, each step only
// while the branch still holds the commit the plan recorded.
std::expected<void, std::string> run_merge_cleanup(
    const MergeCleanupPlan& plan, const ReviewTarget& target,
    std::chrono::milliseconds pause = merge_confirmation_pause,
    int reads = merge_confirmation_reads);

}  // namespace quarn
