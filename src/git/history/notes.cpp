/*
 * Runs git child processes to keep a text note on a commit and to exchange notes with a remote.
 * The command functions at the end read their arguments first, then resolve the repository root
 * and call the matching root-based function inside run_blocking_work. Reading, writing and
 * removing turn the given commit into an id before git notes sees it. Fetching passes through a
 * temporary sync ref: clear it, fetch into it, merge it into the local notes, clear it again.
 * Failures travel upward as text in std::expected.
 */
#include "git/history/notes.h"

#include <algorithm>
#include <cctype>

#include "core/text.h"
#include "git/changes/status.h"
#include "git/refs/remote_names.h"
#include "git/repository/repo.h"
#include "git/runner/auth.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> note_list_arguments(const std::string& commit) {
  return {"notes", "--ref", std::string(notes_ref), "list", commit};
}

std::vector<std::string> note_add_arguments(const std::string& commit) {
  // "-f" replaces an existing note; "-F -" reads the text from standard input.
  return {"notes", "--ref", std::string(notes_ref), "add", "-f", "-F", "-", "--", commit};
}

// With --ignore-missing, removing a note that does not exist still succeeds, so a repeated delete
// is no error.
std::vector<std::string> note_remove_arguments(const std::string& commit) {
  return {"notes", "--ref", std::string(notes_ref), "remove", "--ignore-missing", "--", commit};
}

// Where both sides changed the same note, its lines are sorted and duplicates dropped: local "b",
// "a" and remote "a", "c" become "a", "b", "c". The line order of such a note is not kept.
std::vector<std::string> notes_merge_arguments() {
  // cat_sort_uniq joins both sides' lines and never stops on a conflict.
  return {"notes", "--ref",         std::string(notes_ref),     "merge",
          "-s",    "cat_sort_uniq", std::string(notes_sync_ref)};
}

// Without a leading "+", git rejects the push when it is not a fast-forward of the remote's notes.
std::string push_refspec() { return std::string(notes_ref) + ":" + std::string(notes_ref); }

// "+" lets the sync ref be overwritten whatever it held.
std::string fetch_refspec() {
  return "+" + std::string(notes_ref) + ":" + std::string(notes_sync_ref);
}

ProcessSpec git_in(const std::string& root, const std::vector<std::string>& args) {
  ProcessSpec spec = git_command_in(root);
  for (const std::string& arg : args) spec.arg(arg);
  return spec;
}

// Credentials count only when both are given and not both empty.
bool has_credentials(const std::optional<std::string>& username,
                     const std::optional<std::string>& password) {
  // run_network_git dereferences both optionals after this test, so it must fail when either is
  // missing. An empty username with a password still counts, as does the reverse.
  return username && password && !(username->empty() && password->empty());
}

std::expected<std::string, std::string> run_network_git(
    const std::string& root, const std::vector<std::string>& args,
    const std::optional<std::string>& username, const std::optional<std::string>& password) {
  if (has_credentials(username, password))
    return run_git_authenticated(root, args, *username, *password);
  ProcessSpec spec = git_in(root, args);
  // The limit has to be set on the spec before the run starts, which is why this path builds its
  // own spec.
  limit_remote_silence(spec);
  QUARN_TRY(GitProcessOutput output, run_git_command(spec));
  // run_git_command also yields a value when git exits with an error, so the exit status needs its
  // own test.
  if (!output.success()) return std::unexpected(git_failure_message(default_git_context, output));
  return std::move(output.stdout_bytes);
}

// The result is dropped, so a sync ref that is absent or cannot be deleted does not change the
// outcome of a fetch.
void delete_sync_ref(const std::string& root) {
  (void)run_git(root, {"update-ref", "-d", std::string(notes_sync_ref)});
}

// Expects the sync ref to hold the notes just fetched. The caller deletes that ref afterwards,
// whether this succeeds or fails.
std::expected<void, std::string> merge_fetched_notes(const std::string& root) {
  auto local_exists = git_ref_exists(root, notes_ref);
  if (!local_exists) return std::unexpected(std::move(local_exists.error()));
  if (*local_exists) {
    auto merged = run_git(root, notes_merge_arguments());
    if (!merged) return std::unexpected(std::move(merged.error()));
    return {};
  }
  // Without local notes the local ref simply starts at the remote's notes.
  auto fetched = run_git(root, {"rev-parse", std::string(notes_sync_ref)});
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  // rev-parse ends the id with a line break, which must go before the id becomes an argument of
  // update-ref.
  std::string id(trim(to_valid_utf8(*fetched)));
  auto updated = run_git(root, {"update-ref", std::string(notes_ref), id});
  if (!updated) return std::unexpected(std::move(updated.error()));
  return {};
}

}  // namespace

// Only one line ending goes: "a\r\n" becomes "a", "a\n\n" becomes "a\n", and "a\r" stays as it is
// because no "\n" follows.
std::string strip_note_line_ending(std::string text) {
  if (text.ends_with('\n')) {
    text.pop_back();
    if (text.ends_with('\r')) text.pop_back();
  }
  return text;
}

// Works in two runs: the first finds the id of the blob that holds the note, the second reads that
// blob's raw bytes. An empty optional means the commit has no note, which callers must keep apart
// from an error.
std::expected<std::optional<std::string>, std::string> read_commit_note(const std::string& root,
                                                                        const std::string& commit) {
  QUARN_TRY(auto id, resolve_commit(root, commit));
  QUARN_TRY(auto listing, run_git_command(git_in(root, note_list_arguments(id))));
  // Exit code 1 is git's way of saying the commit has no note.
  if (listing.status.code == 1) return std::optional<std::string>();
  // This test has to follow the one for exit code 1, or a commit without a note would be reported
  // as a failure.
  if (!listing.success())
    return std::unexpected("Could not inspect commit note: " + git_failure_detail(listing));
  std::string blob(trim(to_valid_utf8(listing.stdout_bytes)));
  if (blob.empty()) return std::optional<std::string>();
  QUARN_TRY(auto bytes, run_git(root, git_args(without_fsmonitor, "cat-file", "blob", blob)));
  // Bytes that are not UTF-8 give an error instead of altered text, so a caller cannot save back a
  // damaged copy of the note.
  if (!is_valid_utf8(bytes)) return std::unexpected(note_not_utf8_error());
  return std::optional<std::string>(strip_note_line_ending(std::move(bytes)));
}

std::expected<void, std::string> write_commit_note(const std::string& root,
                                                   const std::string& commit,
                                                   const std::string& note) {
  QUARN_TRY(auto id, resolve_commit(root, commit));
  // Trimming serves only this test; the note itself is passed on with its blanks. Git by default
  // treats an empty note as a removal, so blank text is turned away here.
  if (trim(note).empty())
    return std::unexpected("Commit note must not be empty. Use Delete to remove it.");
  // The limit counts bytes, not characters: 262144 bytes (256 KiB) still pass, one more does not.
  if (note.size() > max_note_bytes)
    return std::unexpected("Commit note is too large (maximum " +
                           std::to_string(max_note_bytes / 1024) + " KiB).");
  // The text goes through standard input, matching "-F -" in the arguments. Both outputs are
  // captured because the failure message below is built from them.
  ProcessSpec spec = git_in(root, note_add_arguments(id));
  spec.stdin_mode = StdinMode::pipe;
  spec.stdout_mode = OutputMode::capture;
  spec.stderr_mode = OutputMode::capture;
  auto run = run_process(spec, note);
  if (!run) {
    const RunFailure& failure = run.error();
    // A process that never started is told apart first; the stage then separates a failed write of
    // the note from a failed read of git's output.
    if (!failure.started) return std::unexpected(git_spawn_error(failure.failure.error));
    if (failure.failure.stage == ChildFailureStage::write_input)
      return std::unexpected("Could not send input to Git: " + failure.failure.error.text());
    return std::unexpected("Could not read Git output: " + failure.failure.error.text());
  }
  GitProcessOutput output{std::move(run->stdout_bytes), std::move(run->stderr_bytes), run->status};
  if (!output.success()) return std::unexpected(git_failure_message(default_git_context, output));
  return {};
}

// Needs no check for an existing note, since the arguments make git accept a missing one.
std::expected<void, std::string> remove_commit_note(const std::string& root,
                                                    const std::string& commit) {
  QUARN_TRY(auto id, resolve_commit(root, commit));
  auto removed = run_git(root, note_remove_arguments(id));
  if (!removed) return std::unexpected(std::move(removed.error()));
  return {};
}

// The local ref is checked before the network run, so having nothing to push gets its own message.
// When git rejects the push because the remote has other notes, a fetch merges them and the push
// can be tried again.
std::expected<void, std::string> push_commit_notes_ref(const std::string& root,
                                                       const std::string& remote,
                                                       const std::optional<std::string>& username,
                                                       const std::optional<std::string>& password) {
  QUARN_TRY(auto name, validate_remote_name(root, remote, true));
  QUARN_TRY(bool exists, git_ref_exists(root, notes_ref));
  if (!exists) return std::unexpected("There are no local commit notes to push.");
  // Not forced: notes the remote has and the local ref lacks are never lost.
  auto pushed = run_network_git(root, {"push", name, push_refspec()}, username, password);
  if (!pushed) return std::unexpected(std::move(pushed.error()));
  return {};
}

std::expected<void, std::string> fetch_commit_notes_ref(
    const std::string& root, const std::string& remote, const std::optional<std::string>& username,
    const std::optional<std::string>& password) {
  QUARN_TRY(auto name, validate_remote_name(root, remote, true));
  // A sync ref left by an interrupted run must not leak into this one.
  delete_sync_ref(root);
  auto fetched = run_network_git(root, {"fetch", name, fetch_refspec()}, username, password);
  if (!fetched) {
    // A failed fetch returns early, so the sync ref has to be cleared here as well.
    delete_sync_ref(root);
    // The error is lowercased so that the match does not depend on git's capitals. It decides only
    // the wording: a remote without notes is still reported as an error.
    if (ascii_lower(fetched.error()).find("couldn't find remote ref") != std::string::npos)
      return std::unexpected("Remote '" + name + "' does not contain commit notes yet.");
    return std::unexpected(std::move(fetched.error()));
  }
  // The result is held back until the sync ref is deleted, so the cleanup also happens after a
  // failed merge.
  auto result = merge_fetched_notes(root);
  delete_sync_ref(root);
  return result;
}

namespace {

// The arguments shared by the commands for a single note, as the caller sent them: the path is not
// yet a repository root, and the commit is not yet resolved.
struct NoteTarget {
  std::string path;
  std::string commit;
};

std::expected<NoteTarget, std::string> read_note_target(const CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  return NoteTarget{std::move(path), std::move(commit)};
}

// Success without a value becomes JSON null, and the error text passes through unchanged.
CommandResult null_or_error(const std::expected<void, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return Json(nullptr);
}

CommandResult notes_sync_command(CommandContext& call, std::string_view context, bool push) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto remote, read_arg<std::string>(call, "remote"));
  QUARN_TRY(auto username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(auto password, read_arg<std::optional<std::string>>(call, "password"));
  // The lambda refers to the locals of this function, so it must finish before this function
  // returns.
  return run_blocking_work(context, [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(path));
    return null_or_error(push ? push_commit_notes_ref(root, remote, username, password)
                              : fetch_commit_notes_ref(root, remote, username, password));
  });
}

}  // namespace

CommandResult get_commit_note_command(CommandContext& call) {
  QUARN_TRY(auto target, read_note_target(call));
  return run_blocking_work("Could not load commit note", [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(target.path));
    QUARN_TRY(auto note, read_commit_note(root, target.commit));
    // A missing note is sent as JSON null, not as an empty string.
    return note ? Json(*note) : Json(nullptr);
  });
}

CommandResult set_commit_note_command(CommandContext& call) {
  QUARN_TRY(auto target, read_note_target(call));
  QUARN_TRY(auto note, read_arg<std::string>(call, "note"));
  return run_blocking_work("Could not save commit note", [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(target.path));
    return null_or_error(write_commit_note(root, target.commit, note));
  });
}

CommandResult delete_commit_note_command(CommandContext& call) {
  QUARN_TRY(auto target, read_note_target(call));
  return run_blocking_work("Could not delete commit note", [&]() -> CommandResult {
    QUARN_TRY(auto root, resolve_repo_root(target.path));
    return null_or_error(remove_commit_note(root, target.commit));
  });
}

CommandResult fetch_commit_notes_command(CommandContext& call) {
  return notes_sync_command(call, "Could not fetch commit notes", false);
}

CommandResult push_commit_notes_command(CommandContext& call) {
  return notes_sync_command(call, "Could not push commit notes", true);
}

}  // namespace quarn
