/*
 * Builds one record of a repository's large-file state and runs the commands that change it.
 * Patterns parsed from attribute files are the base of the record; when git-lfs answers, its own
 * list is laid over them, and the files, filters and hook are then probed one by one. The commands
 * share one template that resolves the root, runs a piece of work and, if it succeeds, reads the
 * record afresh. The commands that edit patterns first refuse a symlinked attributes file and
 * check that git-lfs is present before anything is changed.
 */
#include "git/repository/lfs_status.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/files.h"
#include "core/text.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> tracked_args() { return {"lfs", "track", "--json"}; }
std::vector<std::string> hook_path_args() { return {"rev-parse", "--git-path", "hooks/pre-push"}; }
std::vector<std::string> lfs_prune_args() { return {"lfs", "prune"}; }

// git-lfs takes the pattern as an argument of its own; a leading "-" is
// refused before it gets here.
std::vector<std::string> track_args(bool lockable, const std::string& pattern) {
  // The flag goes before the pattern: a lockable "*.psd" gives lfs, track, --lockable, *.psd.
  std::vector<std::string> args{"lfs", "track"};
  if (lockable) args.emplace_back("--lockable");
  args.push_back(pattern);
  return args;
}
std::vector<std::string> untrack_args(const std::string& pattern) {
  return {"lfs", "untrack", pattern};
}

bool by_source_then_pattern(const GitLfsPattern& a, const GitLfsPattern& b) {
  if (a.source != b.source) return a.source < b.source;
  return a.pattern < b.pattern;
}

// Ignores lockable and tracked, so two entries that differ only there count as one. It agrees with
// the sort order above, which puts equal entries side by side, as std::unique needs.
bool same_entry(const GitLfsPattern& a, const GitLfsPattern& b) {
  return a.source == b.source && a.pattern == b.pattern;
}

// One missing key makes the answer false. A key only has to have a value; what the value says is
// not looked at.
bool filters_configured(const std::string& root) {
  for (std::string_view key : {"filter.lfs.process", "filter.lfs.clean", "filter.lfs.smudge"}) {
    if (!git_config_value(root, key)) return false;
  }
  return true;
}

bool hook_installed(const std::string& root) {
  // Asking git for the path, rather than assuming .git/hooks, follows core.hooksPath and linked
  // worktrees.
  auto answer = run_git(root, hook_path_args());
  if (!answer) return false;
  std::string path(trim(to_valid_utf8(*answer)));
  if (path.empty()) return false;
  // A relative answer is joined to the root, since this process may run in another directory:
  // .git/hooks/pre-push under /work/app becomes /work/app/.git/hooks/pre-push.
  if (!path.starts_with('/')) path = root + "/" + path;
  // git runs a hook through a link, so the check reads through one too.
  auto text = read_repository_file(path, repository_file_limit, true);
  // Both layers must hold something: the read itself and the text inside it. If either is empty,
  // the hook counts as not installed.
  return text && *text && hook_calls_lfs(**text);
}

CommandResult status_answer(const std::string& root) {
  QUARN_TRY(GitLfsStatus status, read_lfs_status(root));
  return Json(status);
}

std::unexpected<std::string> lfs_unavailable() {
  return std::unexpected(std::string(lfs_unavailable_message));
}

// The common shape of the commands: resolve the root, do the work, answer
// the fresh status.
template <typename Work>
CommandResult lfs_command(CommandContext& call, std::string_view context, Work&& work) {
  // The path is read before the blocking work starts, but resolved inside it. The closures hold
  // their captures by reference, so the work must end before this function returns.
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work(context, [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    // When the work fails, its error is the whole answer and no status is read.
    if (auto done = work(root); !done) return std::unexpected(std::move(done.error()));
    return status_answer(root);
  });
}

using WorkResult = std::expected<void, std::string>;

bool is_symlink(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it. A missing path gives false, so a
  // repository without .gitattributes passes the refusal below.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// git lfs track and untrack write the root's .gitattributes through any link
// in its place, although git never reads a symlinked one.
WorkResult refuse_symlinked_gitattributes(const std::string& root) {
  if (is_symlink(root + "/.gitattributes"))
    return std::unexpected(std::string("Refusing to update a symlinked .gitattributes file."));
  return {};
}

WorkResult run_dropping_output(const std::string& root, const std::vector<std::string>& args) {
  auto output = run_git(root, args);
  if (!output) return std::unexpected(std::move(output.error()));
  return {};
}

}  // namespace

std::vector<GitLfsPattern> merge_tracked_patterns(std::vector<GitLfsPattern> attribute_patterns,
                                                  std::vector<GitLfsPattern> tracked) {
  // Entries git-lfs reports as not tracked are dropped before the merge, so they neither replace
  // nor remove a parsed pattern.
  std::erase_if(tracked, [](const GitLfsPattern& entry) { return !entry.tracked; });
  std::stable_sort(tracked.begin(), tracked.end(), by_source_then_pattern);
  std::vector<GitLfsPattern> merged = std::move(attribute_patterns);
  for (GitLfsPattern& entry : tracked) {
    // With a parsed *.psd that is not lockable, and tracked *.psd (lockable) and *.zip from the
    // same source, *.psd takes the lockable entry and *.zip is appended.
    auto found = std::find_if(merged.begin(), merged.end(),
                              [&](const GitLfsPattern& item) { return same_entry(item, entry); });
    if (found != merged.end()) {
      *found = std::move(entry);
    } else {
      merged.push_back(std::move(entry));
    }
  }
  // Stability matters here: if the parsed list held duplicates, the search above replaced the
  // first of them, the sort keeps it first, and std::unique keeps the first of each run. An
  // unstable sort could let a stale duplicate win.
  std::stable_sort(merged.begin(), merged.end(), by_source_then_pattern);
  merged.erase(std::unique(merged.begin(), merged.end(), same_entry), merged.end());
  return merged;
}

bool hook_calls_lfs(std::string_view text) {
  return text.find("git lfs pre-push") != std::string_view::npos ||
         text.find("git-lfs pre-push") != std::string_view::npos;
}

std::expected<GitLfsStatus, std::string> read_lfs_status(const std::string& root) {
  GitLfsStatus status;
  status.bundled = git_lfs_beside_executable().has_value();
  status.version = git_lfs_version();
  status.available = status.version.has_value();
  // An error in reading the attribute files ends the whole read. The later steps are softer: a
  // failure there leaves its flag false or its list as it was.
  QUARN_TRY(status.patterns, collect_lfs_attribute_patterns(root));
  if (status.available) {
    // If the command fails or its output can't be read, the parsed patterns stand unchanged.
    if (auto output = run_git(root, tracked_args())) {
      if (auto tracked = read_lfs_patterns_json(*output)) {
        // git-lfs reads attributes through a link; git, and so the list, does not.
        std::erase_if(*tracked, [&](const GitLfsPattern& entry) {
          // Sources are joined to the root for the link check. Those under .git/, such as
          // .git/info/attributes, are kept even when they are links.
          return !entry.source.starts_with(".git/") && is_symlink(root + "/" + entry.source);
        });
        status.patterns = merge_tracked_patterns(std::move(status.patterns), std::move(*tracked));
      }
    }
  }
  if (auto files = list_lfs_files(root)) status.files = std::move(*files);
  status.filters_configured = filters_configured(root);
  status.hook_installed = hook_installed(root);
  // Derived from the final lists, so it has to come after both the merge and the file listing.
  // Either one being non-empty is enough.
  status.repository_uses_lfs = !status.patterns.empty() || !status.files.empty();
  return status;
}

CommandResult git_lfs_status_command(CommandContext& call) {
  // The work does nothing, so the answer is simply the freshly read status.
  return lfs_command(call, "Could not inspect Git LFS",
                     [](const std::string&) -> WorkResult { return {}; });
}

CommandResult git_lfs_install_command(CommandContext& call) {
  return lfs_command(call, "Could not activate Git LFS",
                     [](const std::string& root) { return activate_lfs_in_repository(root); });
}

CommandResult git_lfs_track_command(CommandContext& call) {
  QUARN_TRY(auto pattern, read_arg<std::string>(call, "pattern"));
  QUARN_TRY(auto lockable, read_arg<std::optional<bool>>(call, "lockable"));
  return lfs_command(
      call, "Could not add Git LFS pattern", [&](const std::string& root) -> WorkResult {
        // The checks run before the steps that may write. A link, an absent git-lfs or a rejected
        // pattern therefore ends the command with the repository untouched.
        if (auto refused = refuse_symlinked_gitattributes(root); !refused) return refused;
        if (!git_lfs_version()) return lfs_unavailable();
        QUARN_TRY(std::string checked, validate_lfs_pattern(pattern));
        // Comes before tracking because an ignored .gitattributes would not be picked up by an
        // ordinary git add, and the new rule would stay out of commits.
        if (auto kept = ensure_gitattributes_not_ignored(root); !kept) return kept;
        return run_dropping_output(root, track_args(lockable.value_or(false), checked));
      });
}

CommandResult git_lfs_untrack_command(CommandContext& call) {
  QUARN_TRY(auto pattern, read_arg<std::string>(call, "pattern"));
  return lfs_command(call, "Could not remove Git LFS pattern",
                     [&](const std::string& root) -> WorkResult {
                       if (auto refused = refuse_symlinked_gitattributes(root); !refused)
                         return refused;
                       if (!git_lfs_version()) return lfs_unavailable();
                       // The checked pattern, not the raw argument, is handed to git-lfs, so
                       // surrounding blanks are already gone.
                       QUARN_TRY(std::string checked, validate_lfs_pattern(pattern));
                       return run_dropping_output(root, untrack_args(checked));
                     });
}

CommandResult git_lfs_pull_command(CommandContext& call) {
  QUARN_TRY(auto remote, read_arg<std::optional<std::string>>(call, "remote"));
  // Remote and credentials may each be absent; they are passed on as they came.
  QUARN_TRY(auto username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(auto password, read_arg<std::optional<std::string>>(call, "password"));
  return lfs_command(call, "Could not download Git LFS objects",
                     [&](const std::string& root) -> WorkResult {
                       if (!git_lfs_version()) return lfs_unavailable();
                       return run_lfs_pull(root, remote, username, password);
                     });
}

CommandResult git_lfs_prune_command(CommandContext& call) {
  return lfs_command(call, "Could not prune Git LFS objects",
                     [](const std::string& root) -> WorkResult {
                       if (!git_lfs_version()) return lfs_unavailable();
                       return run_dropping_output(root, lfs_prune_args());
                     });
}

}  // namespace quarn
