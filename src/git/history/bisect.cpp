/*
 * Drives git's bisect as separate git runs and turns what they print, plus the repository itself,
 * into one BisectState. Starting and marking both check the session marker first, run their git
 * step and then hand its trimmed output to read_bisect_state, which takes the counts and culprit
 * from it. A plain query takes the same path with empty output, so it has no counts and finds a
 * culprit only in the log. No state is kept between calls; resetting answers with the repository
 * status instead of a bisect state.
 */
#include "git/history/bisect.h"

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <vector>

#include "core/text.h"
#include "core/text_lines.h"
#include "core/words.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> bisect_commit_arguments(const std::string& revision) {
  // "--end-of-options" keeps a revision that begins with "-" from being read as an option. The
  // order of the fields must match the way read_bisect_commit fills CommitSummary.
  return git_args(without_fsmonitor, plain_output_config, "log", plain_output_options, "-1",
                  "--format=%H%x1f%h%x1f%s%x1f%an%x1f%aI", "--end-of-options", revision);
}

// Lines cut at "\n", with a "\r" before it removed.
std::vector<std::string_view> text_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. Empty text gives one empty
  // line, and text ending in "\n" gives an empty last line.
  std::vector<std::string_view> lines;
  while (true) {
    std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return lines;
}

// Words that are not numbers are passed over, so " 5 revisions left" gives 5; text without a
// number gives nothing, not zero.
std::optional<std::uint32_t> first_count(std::string_view text) {
  for (std::string_view word : split_words(text))
    if (auto count = parse_unsigned_word(word)) return count;
  return std::nullopt;
}

BisectState inactive_state(std::string output) {
  BisectState state;
  state.message = std::move(output);
  return state;
}

}  // namespace

std::optional<std::string> find_first_bad_commit(std::string_view text) {
  for (std::string_view line : text_lines(text)) {
    // Matched in pieces so that extra characters around "bad", such as quotes, do not hide the
    // line. The id is its first word.
    if (line.find(" is the first ") != std::string_view::npos &&
        line.find("bad") != std::string_view::npos &&
        line.find(" commit") != std::string_view::npos) {
      auto words = split_words(line);
      if (words.empty()) return std::nullopt;
      return std::string(words.front());
    }
    // The log form puts the id in brackets: "# first bad commit: [abc123] Fix" gives "abc123". A
    // matching line without a full pair of brackets ends the search with nothing.
    if (line.find("first") != std::string_view::npos &&
        line.find("bad") != std::string_view::npos &&
        line.find("commit:") != std::string_view::npos) {
      std::size_t open = line.find('[');
      if (open == std::string_view::npos) return std::nullopt;
      std::size_t close = line.find(']', open + 1);
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(line.substr(open + 1, close - open - 1));
    }
  }
  return std::nullopt;
}

// Only the first line with "Bisecting:" counts. "Bisecting: 5 revisions left to test after this
// (roughly 3 steps)" gives 5 and 3; a part that is missing stays absent.
BisectCounts read_bisect_counts(std::string_view output) {
  constexpr std::string_view bisecting = "Bisecting:";
  constexpr std::string_view roughly = "roughly";
  for (std::string_view line : text_lines(output)) {
    std::size_t at = line.find(bisecting);
    if (at == std::string_view::npos) continue;
    BisectCounts counts;
    std::string_view after = line.substr(at + bisecting.size());
    // Cutting at a second "Bisecting:" keeps a number that follows a repeated prefix from being
    // taken for this count.
    counts.remaining_revisions = first_count(after.substr(0, after.find(bisecting)));
    std::size_t rough = line.find(roughly);
    if (rough != std::string_view::npos)
      counts.remaining_steps = first_count(line.substr(rough + roughly.size()));
    return counts;
  }
  return {};
}

std::expected<bool, std::string> is_bisect_active(const std::string& root) {
  QUARN_TRY(auto git_dir, resolve_git_dir(root));
  struct stat info {};
  std::string marker = (std::filesystem::path(git_dir) / "BISECT_START").string();
  // A marker that cannot be read counts as no session; only failing to find the git directory is
  // an error. The marker must be a regular file, so a directory of that name does not count.
  return ::stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::expected<CommitSummary, std::string> read_bisect_commit(const std::string& root,
                                                             const std::string& revision) {
  QUARN_TRY(auto output, run_git(root, bisect_commit_arguments(revision)));
  std::string text = decoded_trimmed(output);
  std::vector<std::string_view> parts = split_every_field(text, '\x1f');
  // The parts are indexed without further checks below, so the count has to be exact.
  if (parts.size() != 5) return std::unexpected("Git returned an unexpected bisect commit record.");
  return CommitSummary{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]),
                       std::string(parts[3]), std::string(parts[4])};
}

std::expected<BisectState, std::string> read_bisect_state(const std::string& root,
                                                          std::string output) {
  QUARN_TRY(bool active, is_bisect_active(root));
  // Returning here avoids reading HEAD, so a repository without commits can still report that no
  // session runs.
  if (!active) return inactive_state(std::move(output));
  // A log that cannot be read only hides an earlier culprit.
  std::string log;
  if (auto read = run_git(root, {"bisect", "log"})) log = to_valid_utf8(*read);
  // The step's own output is asked first because it is the newest; the log covers a culprit found
  // by an earlier call.
  std::optional<std::string> culprit_id = find_first_bad_commit(output);
  if (!culprit_id) culprit_id = find_first_bad_commit(log);

  BisectState state;
  state.active = true;
  // HEAD is read after the step has run, since a step normally checks out the next commit to test.
  QUARN_TRY(state.current, read_bisect_commit(root, "HEAD"));
  if (culprit_id) {
    QUARN_TRY(state.culprit, read_bisect_commit(root, *culprit_id));
  }
  // Finished means a culprit is known. The session is still active then and stays so until it is
  // reset.
  state.finished = state.culprit.has_value();
  BisectCounts counts = read_bisect_counts(output);
  state.remaining_revisions = counts.remaining_revisions;
  state.remaining_steps = counts.remaining_steps;
  // Moved last, because the culprit and the counts are read from this text above.
  state.message = std::move(output);
  return state;
}

std::expected<BisectState, std::string> start_bisect_task(const std::string& root,
                                                          const std::string& good,
                                                          const std::string& bad) {
  QUARN_TRY(bool active, is_bisect_active(root));
  // Without this check, git would drop the running session's progress and begin anew.
  if (active) return std::unexpected("A Git bisect session is already active.");
  QUARN_TRY(auto status, read_repository_status(root));
  if (!status.files.empty())
    return std::unexpected("Commit or stash working tree changes before starting Git bisect.");
  if (status.rebase_in_progress || status.cherry_pick_in_progress || status.merge_in_progress)
    return std::unexpected("Finish the current Git operation before starting Git bisect.");
  // Both names become ids before they are compared, so two different names for one commit are
  // caught, and the later git runs use the same fixed commits.
  QUARN_TRY(auto good_id, resolve_commit(root, good));
  QUARN_TRY(auto bad_id, resolve_commit(root, bad));
  if (good_id == bad_id) return std::unexpected("Good and bad must reference different commits.");

  ProcessSpec ancestry = git_command_in(root);
  ancestry.arg("merge-base").arg("--is-ancestor").arg(good_id).arg(bad_id);
  // Run through the call that returns the exit status, so git's "no" can be told apart from a git
  // that did not run and gets its own message.
  QUARN_TRY(auto tested, run_git_command(ancestry));
  if (!tested.success())
    return std::unexpected("The good commit must be an ancestor of the bad commit.");

  // git's bisect takes the bad commit first.
  QUARN_TRY(auto output, run_git(root, {"bisect", "start", bad_id, good_id}));
  // The first step can already settle the search: if bad is the direct child of good, git names
  // the culprit at once and the state comes back finished.
  return read_bisect_state(root, decoded_trimmed(output));
}

std::expected<BisectState, std::string> mark_bisect_task(const std::string& root,
                                                         const std::string& verdict) {
  QUARN_TRY(bool active, is_bisect_active(root));
  if (!active) return std::unexpected("No Git bisect session is active.");
  // The verdict becomes a bisect subcommand as it stands, so this list also keeps words such as
  // "reset" or "log" from being run here.
  if (verdict != "good" && verdict != "bad" && verdict != "skip")
    return std::unexpected("Bisect verdict must be good, bad, or skip.");
  QUARN_TRY(auto output, run_git(root, {"bisect", verdict}));
  return read_bisect_state(root, decoded_trimmed(output));
}

namespace {

// Moves the error text on unchanged, so callers see the same message the task gave.
CommandResult state_json(std::expected<BisectState, std::string> state) {
  if (!state) return std::unexpected(std::move(state.error()));
  return Json(*state);
}

}  // namespace

CommandResult get_bisect_state_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not inspect Git bisect", [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(path));
    // No step ran, so the message is empty and both remaining counts are absent.
    return state_json(read_bisect_state(root, ""));
  });
}

CommandResult start_bisect_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto good, read_arg<std::string>(call, "good"));
  QUARN_TRY(auto bad, read_arg<std::string>(call, "bad"));
  return run_blocking_work("Could not start Git bisect", [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(path));
    return state_json(start_bisect_task(root, good, bad));
  });
}

CommandResult mark_bisect_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto verdict, read_arg<std::string>(call, "verdict"));
  return run_blocking_work("Could not continue Git bisect", [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(path));
    return state_json(mark_bisect_task(root, verdict));
  });
}

CommandResult reset_bisect_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not stop Git bisect", [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(path));
    QUARN_TRY(bool active, is_bisect_active(root));
    // Resetting without a session is no error; the caller just gets the current status.
    if (active) {
      auto reset = run_git(root, {"bisect", "reset"});
      if (!reset) return std::unexpected(std::move(reset.error()));
    }
    // Read after the reset, which moves HEAD and the working tree back, so the answer shows where
    // the user ends up.
    QUARN_TRY(auto status, read_repository_status(root));
    return Json(status);
  });
}

}  // namespace quarn
