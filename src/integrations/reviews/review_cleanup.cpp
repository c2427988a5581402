/*
 * Removes the source branch of a merged review request, remotely and locally, and brings the local
 * target branch up to date. The work has two halves around the merge: preparation checks the
 * request and the local repository and records what it saw in a plan, and the clean-up compares
 * the current state with that plan before it changes anything. Git runs as a command throughout
 * and its text output is parsed here. Deletions name the commit the branch is expected to hold, so
 * a branch that moved in between is kept. The first failing step ends the run, and steps already
 * done are not undone.
 */
#include "integrations/reviews/review_cleanup.h"

#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "core/text.h"
#include "git/changes/status.h"
#include "git/refs/remote_names.h"
#include "git/repository/repo.h"
#include "git/runner/auth.h"
#include "git/runner/runner.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_http.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Lines ended by "\n" or "\r\n"; no empty last line for a final line end.
std::vector<std::string> output_lines(std::string_view bytes) {
  std::string text = to_valid_utf8(bytes);
  std::vector<std::string> lines;
  // For "a\r\nb" the first pass takes "a" and moves start to 3. The second finds no line end,
  // takes "b" and sets start past the end, which stops the loop.
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool is_full_commit_id(std::string_view id) {
  // The lengths are those of SHA-1 and SHA-256 ids in hex. Abbreviated ids and ref names are
  // refused, because the commit is later compared as text with full ids from Git.
  if (id.size() != 40 && id.size() != 64) return false;
  for (char c : id) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::string remote_ref(std::string_view remote, std::string_view branch) {
  return "refs/remotes/" + std::string(remote) + "/" + std::string(branch);
}

std::string branch_ref(std::string_view branch) { return "refs/heads/" + std::string(branch); }

// Drops a command's output and keeps only whether it failed, for steps that have nothing to
// return.
std::expected<void, std::string> as_step(const std::expected<std::string, std::string>& run) {
  if (!run) return std::unexpected(run.error());
  return {};
}

// GitLab's merge request holds no clone URLs or default branch; its
// project does.
bool url_matches(std::string_view url, const std::vector<std::string>& repository_urls) {
  // Both sides lose the same suffix, so spellings with and without it match. What remains must be
  // equal character for character.
  std::string_view trimmed = trim_git_url_suffix(url);
  for (const auto& candidate : repository_urls)
    if (trim_git_url_suffix(candidate) == trimmed) return true;
  return false;
}

struct MatchedRemote {
  std::string name;
  std::string url;
};

// The first remote whose single fetch URL and single push URL both name the
// request's repository.
std::expected<MatchedRemote, std::string> find_matching_remote(
    const std::string& root, const std::vector<std::string>& repository_urls) {
  QUARN_TRY(auto listing, run_git(root, {"remote"}));
  for (const auto& name : output_lines(listing)) {
    if (name.empty()) continue;
    // "--all" lists every URL of the remote instead of just the first, which the check for a
    // single line below relies on.
    auto fetch = run_git(root, {"remote", "get-url", "--all", name});
    auto push = run_git(root, {"remote", "get-url", "--push", "--all", name});
    // A remote whose URLs cannot be read is skipped, so it does not hide a matching one later in
    // the list.
    if (!fetch || !push) continue;
    auto fetch_lines = output_lines(*fetch);
    auto push_lines = output_lines(*push);
    if (fetch_lines.size() != 1 || push_lines.size() != 1) continue;
    if (url_matches(fetch_lines[0], repository_urls) && url_matches(push_lines[0], repository_urls))
      return MatchedRemote{name, std::string(trim(*fetch))};
  }
  return std::unexpected(
      "Open the local repository matching this PR, with a matching fetch and push remote, before "
      "enabling branch cleanup.");
}

std::expected<std::string, std::string> canonical_path(const std::string& path) {
  // The overload with an error code reports a missing path as a result instead of throwing. The
  // canonical form also resolves symbolic links, so two spellings of one directory compare equal.
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error) return std::unexpected(error.message());
  return canonical.string();
}

// Reads the request until the service reports it merged, refusing any change
// of its branches or head commit meanwhile.
std::expected<void, std::string> confirm_merge(const MergeCleanupPlan& plan,
                                               const ReviewTarget& target,
                                               std::chrono::milliseconds pause, int reads) {
  for (int read = 1; read <= reads; ++read) {
    // Pauses only between reads: with 3 reads there are 2 pauses, and a request already merged at
    // the first read costs none.
    if (read > 1) std::this_thread::sleep_for(pause);
    QUARN_TRY(auto review, fetch_review_for_cleanup(target));
    QUARN_TRY(auto info, inspect_review_for_cleanup(target.provider, review));
    // Compared before the merged flag is looked at, so a request merged with another head commit
    // or into another target is refused too.
    if (info.source_branch != plan.source_branch || info.target_branch != plan.target_branch ||
        info.source_commit != plan.source_commit)
      return std::unexpected(
          "The PR branches or source commit changed during merging. Branches were preserved.");
    if (info.merged) return {};
  }
  return std::unexpected(
      "The provider has not confirmed that the merge completed. No branches were deleted.");
}

// Fast-forwards the local target branch to the fetched remote one, or
// creates it there; leaves it checked out.
std::expected<void, std::string> update_local_target(const std::string& root,
                                                     const MergeCleanupPlan& plan) {
  std::string remote_target = remote_ref(plan.remote_name, plan.target_branch);
  QUARN_TRY(auto head, local_branch_head(root, plan.target_branch));
  // With no local target branch there is nothing to fast-forward, and the new branch starts at the
  // fetched commit.
  if (!head)
    return as_step(run_git(root, {"checkout", "--track", "-b", plan.target_branch, remote_target}));
  // Tested before the checkout, so a diverged branch leaves the working tree where it was.
  if (!is_ancestor_commit(root, *head, remote_target))
    return std::unexpected("The local target branch has diverged; branches were preserved.");
  // The merge below moves whichever branch is checked out, so the target has to come first. This
  // also takes the working tree off the source branch, which delete_local_source needs.
  QUARN_TRY(auto checkout, run_git(root, {"checkout", plan.target_branch}));
  return as_step(run_git(root, {"merge", "--ff-only", remote_target}));
}

// Deletes the remote source branch only while it still points at the
// request's head commit; a branch already gone is fine.
std::expected<void, std::string> delete_remote_source(const std::string& root,
                                                      const MergeCleanupPlan& plan,
                                                      const ReviewTarget& target) {
  std::string user(target.username);
  std::string token(target.token);
  std::string source = branch_ref(plan.source_branch);
  // Asks the remote itself and not the tracking ref, which may be out of date by now.
  QUARN_TRY(
      auto listing,
      run_git_authenticated(root, {"ls-remote", "--heads", plan.remote_url, source}, user, token));
  for (const auto& line : output_lines(listing)) {
    auto tab = line.find('\t');
    // Each line is a commit id, a tab and the full ref name. ls-remote matches its pattern against
    // the end of ref names, so a longer name can be listed too and only the exact one counts.
    if (tab == std::string::npos || line.substr(tab + 1) != source) continue;
    if (line.substr(0, tab) != plan.source_commit)
      return std::unexpected("The remote source branch has new commits; it was preserved.");
    // The lease covers the time between the listing and this push: the remote refuses the deletion
    // if the branch no longer holds the planned commit. The empty left side of the last refspec is
    // what makes the push a deletion.
    return as_step(
        run_git_authenticated(root,
                              {"push", "--force-with-lease=" + source + ":" + plan.source_commit,
                               plan.remote_url, ":" + source},
                              user, token));
  }
  return {};
}

std::expected<void, std::string> delete_local_source(const std::string& root,
                                                     const MergeCleanupPlan& plan) {
  // The plan saw no local source branch, so there is none to delete.
  if (!plan.local_source_commit) return {};
  // Passing false makes even this working tree count as a hindrance. By now update_local_target
  // has switched it to the target branch.
  if (auto step = check_branch_worktrees(root, plan.source_branch, false); !step)
    return std::unexpected(step.error());
  // Naming the old commit makes Git delete the ref only if it still holds it. Unlike "git branch
  // -d", update-ref does not ask whether the branch is merged, which would fail after a squash
  // merge, and it leaves the branch's configuration behind.
  QUARN_TRY(auto deleted, run_git(root, {"update-ref", "-d", branch_ref(plan.source_branch),
                                         *plan.local_source_commit}));
  // Removing a section that does not exist is an error in Git, so the section is removed only when
  // the branch has a remote configured.
  if (git_config_value(root, "branch." + plan.source_branch + ".remote"))
    return as_step(run_git(root, {"config", "--remove-section", "branch." + plan.source_branch}));
  return {};
}

}  // namespace

std::expected<void, std::string> validate_review_branch(std::string_view root,
                                                        std::string_view name) {
  // Branch names are later passed bare to "git checkout", where a leading dash would be read as an
  // option. The check below sees the full ref name and does not cover that.
  if (name.empty() || name.starts_with('-')) return std::unexpected("Invalid review branch.");
  return as_step(run_git(root, {"check-ref-format", branch_ref(name)}));
}

// Runs before the merge, before the local clean-up and again after the target update, because the
// user can change files while the service is merging.
std::expected<void, std::string> require_clean_worktree_for_cleanup(const std::string& root) {
  QUARN_TRY(auto status, read_repository_status(root));
  if (!status.clean || status.rebase_in_progress || status.cherry_pick_in_progress ||
      status.merge_in_progress)
    return std::unexpected(
        "Commit or stash local changes and finish pending Git operations before merging with "
        "branch cleanup.");
  return {};
}

std::expected<std::optional<std::string>, std::string> local_branch_head(std::string_view root,
                                                                         std::string_view name) {
  std::string ref = branch_ref(name);
  QUARN_TRY(auto listing,
            run_git(root, {"for-each-ref", "--format=%(refname) %(objectname)", ref}));
  // The pattern also matches refs below it: asking for "fix" lists "refs/heads/fix/a" when that
  // exists, so the name is compared exactly. An absent branch is a success with an empty value,
  // apart from a failed command.
  for (const auto& line : output_lines(listing)) {
    auto space = line.find(' ');
    if (space != std::string::npos && line.substr(0, space) == ref)
      return std::optional<std::string>(line.substr(space + 1));
  }
  return std::optional<std::string>();
}

std::expected<void, std::string> check_branch_worktrees(std::string_view root,
                                                        std::string_view name, bool allow_current) {
  QUARN_TRY(auto listing, run_git(root, {"worktree", "list", "--porcelain"}));
  QUARN_TRY(auto canonical_root, canonical_path(std::string(root)));
  std::string text = to_valid_utf8(listing);
  // Compared with whole lines, so a worktree on "fix-2" does not count for "fix".
  std::string branch_line = "branch " + branch_ref(name);
  std::size_t start = 0;
  while (start <= text.size()) {
    // The porcelain format separates worktrees by an empty line. The last block may lack one; it
    // then reaches to the end of the text, and start moves beyond it to end the loop.
    auto end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    auto block = output_lines(std::string_view(text).substr(start, end - start));
    start = end + 2;
    bool holds_branch = false;
    std::optional<std::string> worktree;
    for (const auto& line : block) {
      if (line == branch_line) holds_branch = true;
      // 9 is the length of "worktree ", and the rest of the line is the path.
      if (!worktree && line.starts_with("worktree ")) worktree = line.substr(9);
    }
    if (!holds_branch) continue;
    bool current = false;
    if (allow_current && worktree) {
      auto path = canonical_path(*worktree);
      // A path that cannot be resolved counts as another worktree, so doubt keeps the branch.
      current = path && *path == canonical_root;
    }
    if (!current)
      return std::unexpected("Branch '" + std::string(name) +
                             "' is checked out in another worktree. No branch was deleted.");
  }
  return {};
}

std::expected<MergeCleanupPlan, std::string> prepare_merge_cleanup(const ReviewTarget& target,
                                                                   std::string_view cleanup_path) {
  QUARN_TRY(auto review, fetch_review_for_cleanup(target));
  const HostingService* service = hosting_service(target.provider);
  // Some services need more than the review itself holds. Their hook gets the review before it is
  // inspected, so the inspection sees what was added.
  if (service != nullptr && service->complete_cleanup_review != nullptr) {
    if (auto completed = service->complete_cleanup_review(target, review); !completed)
      return std::unexpected(std::move(completed.error()));
  }
  QUARN_TRY(auto info, inspect_review_for_cleanup(target.provider, review));
  if (info.merged) return std::unexpected("This PR is already merged. Refresh the review list.");
  QUARN_TRY(auto root, resolve_repo_root(cleanup_path));
  if (auto step = validate_review_branch(root, info.source_branch); !step)
    return std::unexpected(step.error());
  if (auto step = validate_review_branch(root, info.target_branch); !step)
    return std::unexpected(step.error());
  if (info.source_branch == info.target_branch)
    return std::unexpected("Source and target branch must differ.");
  // This commit goes into the merge, the push lease and the ref deletion, all of which need the
  // full id.
  if (!is_full_commit_id(info.source_commit))
    return std::unexpected("The provider did not return a valid PR source commit.");
  if (auto step = require_clean_worktree_for_cleanup(root); !step)
    return std::unexpected(step.error());
  // The source branch may be checked out here, since the clean-up moves this working tree to the
  // target before deleting. In any other worktree it would block the deletion, so that is refused
  // before the merge.
  if (auto step = check_branch_worktrees(root, info.source_branch, true); !step)
    return std::unexpected(step.error());
  if (auto step = check_branch_worktrees(root, info.target_branch, true); !step)
    return std::unexpected(step.error());
  QUARN_TRY(auto remote, find_matching_remote(root, info.repository_urls));

  std::string source_tracking = remote_ref(remote.name, info.source_branch);
  std::string target_tracking = remote_ref(remote.name, info.target_branch);
  // The plus signs let the tracking refs follow a branch that was rewritten on the remote. Local
  // branches are not moved by this fetch.
  QUARN_TRY(auto fetched,
            run_git_authenticated(root,
                                  {"fetch", "--no-tags", remote.name,
                                   "+" + branch_ref(info.source_branch) + ":" + source_tracking,
                                   "+" + branch_ref(info.target_branch) + ":" + target_tracking},
                                  std::string(target.username), std::string(target.token)));
  QUARN_TRY(auto fetched_source, resolve_commit(root, source_tracking));
  // The service's answer and the remote's branch must agree. A difference means a push landed
  // between the two reads.
  if (fetched_source != info.source_commit)
    return std::unexpected("The PR source branch changed. Refresh the PR before merging.");

  QUARN_TRY(auto local_source, local_branch_head(root, info.source_branch));
  // A local branch that is behind or equal passes, as its commits are all in the request. One more
  // local commit on top of the request's head fails, because deleting the branch would lose it.
  if (local_source && !is_ancestor_commit(root, *local_source, info.source_commit))
    return std::unexpected(
        "The local source branch contains commits outside this PR. Push or preserve them before "
        "enabling cleanup.");
  QUARN_TRY(auto local_target, local_branch_head(root, info.target_branch));
  // Makes sure that the later update can be a fast-forward, while refusing still costs nothing.
  if (local_target && !is_ancestor_commit(root, *local_target, target_tracking))
    return std::unexpected(
        "The local target branch has diverged or contains unpushed commits. Synchronize it before "
        "enabling cleanup.");

  return MergeCleanupPlan{root,
                          remote.name,
                          remote.url,
                          info.source_branch,
                          info.target_branch,
                          info.source_commit,
                          local_source};
}

std::expected<void, std::string> run_merge_cleanup(const MergeCleanupPlan& plan,
                                                   const ReviewTarget& target,
                                                   std::chrono::milliseconds pause, int reads) {
  // Comes first because an accepted merge request need not be finished yet, and nothing may be
  // changed until the service reports it merged.
  if (auto step = confirm_merge(plan, target, pause, reads); !step)
    return std::unexpected(step.error());
  QUARN_TRY(auto root, resolve_repo_root(plan.repository_root));
  if (auto step = require_clean_worktree_for_cleanup(root); !step)
    return std::unexpected(step.error());
  std::string current_url = get_remote_fetch_url(root, plan.remote_name).value_or("");
  // The remote may have been pointed elsewhere since the plan was made. The steps below use the
  // planned URL but write the tracking ref under this remote's name, so the two must still belong
  // together.
  if (trim_git_url_suffix(current_url) != trim_git_url_suffix(plan.remote_url))
    return std::unexpected("The local remote changed; branch cleanup was stopped.");
  QUARN_TRY(auto local_source, local_branch_head(root, plan.source_branch));
  // Both sides are optional, so a branch created or deleted since the plan counts as a change as
  // well as one that moved.
  if (local_source != plan.local_source_commit)
    return std::unexpected("The local source branch changed during the merge; it was preserved.");
  if (auto step = check_branch_worktrees(root, plan.source_branch, true); !step)
    return std::unexpected(step.error());
  if (auto step = check_branch_worktrees(root, plan.target_branch, true); !step)
    return std::unexpected(step.error());

  // Fetches only the target: the service may have deleted the source branch on merging, and a
  // refspec for a missing branch makes the fetch fail.
  QUARN_TRY(auto fetched,
            run_git_authenticated(root,
                                  {"fetch", "--no-tags", plan.remote_url,
                                   "+" + branch_ref(plan.target_branch) + ":" +
                                       remote_ref(plan.remote_name, plan.target_branch)},
                                  std::string(target.username), std::string(target.token)));
  if (auto step = update_local_target(root, plan); !step) return std::unexpected(step.error());
  // The last check before anything is deleted. Up to here both source branches still exist, so a
  // failure loses nothing.
  if (auto step = require_clean_worktree_for_cleanup(root); !step)
    return std::unexpected(step.error());
  if (auto step = delete_remote_source(root, plan, target); !step)
    return std::unexpected(step.error());
  if (auto step = delete_local_source(root, plan); !step) return std::unexpected(step.error());
  // Last, the tracking ref goes, again only if it still holds the commit that the fetch during
  // preparation stored there.
  return as_step(run_git(
      root,
      {"update-ref", "-d", remote_ref(plan.remote_name, plan.source_branch), plan.source_commit}));
}

}  // namespace quarn
