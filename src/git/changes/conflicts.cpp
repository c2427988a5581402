/*
 * Reads a conflicted file for display, or finishes it by writing edited text or checking out one
 * side. The three operations behind the commands first resolve the repository root and refuse an
 * empty file name, then pass the name through worktree_file_path before they touch the working
 * tree. Reading joins the working-tree bytes with what the index holds for the conflict. Both ways
 * of finishing end in stage_and_read_status, which stages the file and returns the new status.
 */
#include "git/changes/conflicts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/private_files.h"
#include "core/process.h"
#include "core/text.h"
#include "git/repository/repo.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The object name puts the stage between colons: stage 2 of src/a.txt is ":2:src/a.txt".
std::vector<std::string> show_stage_arguments(int stage, const std::string& file) {
  return git_args(without_fsmonitor, plain_output_config, "show", plain_output_options,
                  ":" + std::to_string(stage) + ":" + file);
}
// cat-file -s prints the size in bytes as decimal text, without loading the content into this
// process.
std::vector<std::string> stage_size_arguments(int stage, const std::string& file) {
  return git_args(without_fsmonitor, "cat-file", "-s", ":" + std::to_string(stage) + ":" + file);
}
std::vector<std::string> add_arguments() { return {"add"}; }
std::vector<std::string> checkout_side_arguments(std::string_view option) {
  return {"checkout", std::string(option)};
}

std::string outside_worktree_message(const std::string& file) {
  return "File path must stay inside the working tree: " + file;
}

// Folds A to Z only, whatever the locale. The second argument must already be lower case, since it
// is compared as it stands.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[at]) return false;
  }
  return true;
}

// A relative path that names something below the root and not in the git
// directory (git itself refuses ".git" in any case spelling).
bool stays_below_root(const fs::path& relative) {
  // Also serves the second use in worktree_file_path, where lexically_relative yields "." for the
  // root itself and an empty path when it finds no relation.
  if (relative.empty() || relative == ".") return false;
  auto first = relative.begin();
  if (first == relative.end() || first->native() == "..") return false;
  // Checking part by part refuses "a/../b", although it would end below the root, and
  // "sub/.git/config", because the git directory is barred at any depth.
  for (const fs::path& part : relative) {
    if (part.native() == "..") return false;
    if (equals_ignoring_ascii_case(part.native(), ".git")) return false;
  }
  return true;
}

// Keeps the temporary names of one process apart, also when several threads resolve files at once;
// the process id in the name separates running processes.
std::atomic<unsigned> resolve_file_counter{0};

// Writes `content` to a new file beside `target` and renames it into place,
// so a failed write never leaves the conflicted file half written. An
// existing file keeps its permission bits.
std::expected<void, SystemError> replace_file(const fs::path& target, std::string_view content) {
  struct stat existing {};
  // False for a missing target or one that is not a regular file; the new file then keeps the mode
  // it was created with.
  bool keep_mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  // The same directory keeps both names on one file system, which an atomic rename needs. In
  // process 42 the first name for a.txt is ".a.txt.quarn-resolve-42-0".
  fs::path temporary =
      target.parent_path() /
      ("." + target.filename().string() + ".quarn-resolve-" + std::to_string(::getpid()) + "-" +
       std::to_string(resolve_file_counter.fetch_add(1)));
  // A working-tree file, so the umask's mode; removed again on every failure
  // and by a signal that ends the program.
  auto file = PrivateFile::create(temporary.string(), 0666);
  if (!file) return std::unexpected(file.error());
  // Starts out as success, so the first step runs; after a failure the remaining steps are skipped
  // and that error is returned. The rename comes last, so the target's name never shows a file
  // with partial content or the wrong mode.
  std::expected<void, SystemError> done;
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  if (keep_mode) done = file->set_mode(existing.st_mode & 07777);
  if (done) done = file->write_all(content);
  if (done) done = file->close(true);
  if (done) done = file->rename_to(target.string());
  return done;
}

// git add replaces the conflict stages of the path with a single normal entry. The status must be
// read after it, or the file would still be listed as conflicted.
std::expected<RepoStatus, std::string> stage_and_read_status(const std::string& root,
                                                             const std::string& file) {
  QUARN_TRY(std::string ignored, run_git_in_path_chunks(root, add_arguments(), {file}));
  return read_repository_status(root);
}

// The root is resolved first, so a bad repository path is reported ahead of an empty file name.
std::expected<std::string, std::string> root_checking_file(const std::string& path,
                                                           const std::string& file) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (file.empty()) return std::unexpected(std::string("File list contains an empty path."));
  return root;
}

}  // namespace

// The returned views refer to string literals and stay valid after the call.
std::expected<std::string_view, std::string> conflict_side_option(std::string_view side) {
  if (side == "ours") return "--ours";
  if (side == "theirs") return "--theirs";
  return std::unexpected(std::string("Invalid side. Allowed values are 'ours' or 'theirs'."));
}

bool has_conflicted_file(const RepoStatus& status) {
  for (const StatusFile& file : status.files) {
    if (file.staged == FileStatus::conflicted || file.unstaged == FileStatus::conflicted)
      return true;
  }
  return false;
}

std::expected<std::string, std::string> worktree_file_path(const std::string& root,
                                                           const std::string& file) {
  fs::path relative(file);
  // This judges the text of the path alone; where it leads on disk is checked further down.
  if (relative.is_absolute() || !stays_below_root(relative))
    return std::unexpected(outside_worktree_message(file));
  std::error_code error;
  // Both sides of the final comparison must be canonical. With a root spelled through a symbolic
  // link, files inside the tree would seem to lie outside it.
  fs::path canonical_root = fs::canonical(root, error);
  if (error) canonical_root = fs::path(root).lexically_normal();
  // Follows every symbolic link that exists on the way, so a link that
  // points out of the tree (or into the git directory) is caught here.
  fs::path resolved = fs::weakly_canonical(canonical_root / relative, error);
  // A dangling link is left as it is by weakly_canonical; where it points
  // matters all the same, because reading or writing goes through it.
  for (int hops = 0; !error && fs::is_symlink(resolved); ++hops) {
    // Bounds the walk along a chain of links: once 40 have been followed, a further one gets the
    // path refused.
    if (hops == 40) return std::unexpected(outside_worktree_message(file));
    fs::path target = fs::read_symlink(resolved, error);
    // A relative link counts from the directory that holds it: "../b" in /r/a becomes /r/a/../b,
    // which the next step reduces to /r/b.
    if (target.is_relative()) target = resolved.parent_path() / target;
    if (!error) resolved = fs::weakly_canonical(target, error);
  }
  if (error) return std::unexpected(outside_worktree_message(file));
  // With root /r, /r/src/a.txt becomes "src/a.txt" and passes, while /tmp/x becomes "../tmp/x" and
  // is refused.
  if (!stays_below_root(resolved.lexically_relative(canonical_root)))
    return std::unexpected(outside_worktree_message(file));
  return resolved.string();
}

std::optional<std::string> read_index_stage_bytes(const std::string& root, int stage,
                                                  const std::string& file) {
  auto output = run_git_output(root, show_stage_arguments(stage, file));
  // A stage can be missing for good reason, such as the base of a file that both sides added. An
  // empty blob is different: it comes back as a present, empty string.
  if (!output || !output->success()) return std::nullopt;
  return std::move(output->stdout_bytes);
}

std::optional<std::uint64_t> read_index_stage_size(const std::string& root, int stage,
                                                   const std::string& file) {
  auto output = run_git_output(root, stage_size_arguments(stage, file));
  if (!output || !output->success()) return std::nullopt;
  std::string text = to_valid_utf8(output->stdout_bytes);
  // The line break after the number has to go, because the parse below must consume every
  // character: "120" passes, "12x" does not.
  std::string_view digits = trim(text);
  if (digits.empty()) return std::nullopt;
  std::uint64_t size = 0;
  auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  // A number too large for 64 bits is reported through code and also ends up absent.
  if (code != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return size;
}

std::expected<ConflictFile, std::string> read_conflict(const std::string& path,
                                                       const std::string& file) {
  QUARN_TRY(std::string root, root_checking_file(path, file));
  QUARN_TRY(std::string target, worktree_file_path(root, file));
  // The path was resolved inside the tree above; the read is bounded.
  auto read = read_repository_file(target, repository_file_limit, true);
  if (!read) return std::unexpected("Could not read conflict file: " + read.error());
  // No error and no bytes leaves the cause open, so stat looks again: if it fails, errno gives the
  // reason; otherwise the path exists but is not a regular file.
  if (!*read) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
      return std::unexpected("Could not read conflict file: " + os_error_text(errno));
    return std::unexpected(std::string("Could not read conflict file: not a regular file."));
  }
  std::optional<std::string> bytes = std::move(*read);

  ConflictFile conflict;
  conflict.path = file;
  // Text that is not UTF-8 could only come back with replacement characters
  // and be written back that way; such a file is offered like a binary one,
  // to be finished with one side's version, which keeps its bytes.
  conflict.binary = has_binary_marker(*bytes) || !is_valid_utf8(*bytes);
  if (!conflict.binary) {
    auto base = read_index_stage_bytes(root, 1, file);
    auto ours = read_index_stage_bytes(root, 2, file);
    auto theirs = read_index_stage_bytes(root, 3, file);
    bool stages_are_text = true;
    // An absent stage does not count against the file, as when one side deleted it.
    for (const auto* stage : {&base, &ours, &theirs}) {
      if (*stage && !is_valid_utf8(**stage)) stages_are_text = false;
    }
    // All or nothing: one stage that is not UTF-8 marks the whole file binary, and content and all
    // three versions stay unset.
    if (stages_are_text) {
      conflict.base = std::move(base);
      conflict.ours = std::move(ours);
      conflict.theirs = std::move(theirs);
      conflict.content = std::move(*bytes);
    } else {
      conflict.binary = true;
    }
  }
  // Read for binary files too, where the sizes are all the answer tells about the two sides.
  conflict.ours_size = read_index_stage_size(root, 2, file);
  conflict.theirs_size = read_index_stage_size(root, 3, file);
  return conflict;
}

std::expected<RepoStatus, std::string> resolve_conflict(const std::string& path,
                                                        const std::string& file,
                                                        const std::string& content) {
  QUARN_TRY(std::string root, root_checking_file(path, file));
  QUARN_TRY(std::string target, worktree_file_path(root, file));
  fs::path target_path(target);
  std::error_code error;
  // The folder may have vanished along with the file; an existing one is no error. The path check
  // above must come first, or folders could be created outside the tree.
  fs::create_directories(target_path.parent_path(), error);
  if (error) return std::unexpected("Could not create directory: " + os_error_text(error.value()));
  auto written = replace_file(target_path, content);
  // Returning before the staging leaves the conflict stages in the index, so the file still counts
  // as conflicted and can be tried again.
  if (!written) return std::unexpected("Could not write conflict file: " + written.error().text());
  return stage_and_read_status(root, file);
}

std::expected<RepoStatus, std::string> resolve_conflict_side(const std::string& path,
                                                             const std::string& file,
                                                             const std::string& side) {
  QUARN_TRY(std::string root, root_checking_file(path, file));
  QUARN_TRY(std::string_view option, conflict_side_option(side));
  // Only the verdict is used; git receives the name relative to the root, not the resolved path.
  if (auto checked = worktree_file_path(root, file); !checked)
    return std::unexpected(std::move(checked.error()));
  // Checking out a side writes its version to the working tree but leaves the index unmerged,
  // hence the staging afterwards. If that side has no version, git fails and nothing is staged.
  QUARN_TRY(std::string ignored,
            run_git_in_path_chunks(root, checkout_side_arguments(option), {file}));
  return stage_and_read_status(root, file);
}

CommandResult read_conflict_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto conflict, read_conflict(path, file));
  return Json(conflict);
}

// The arguments are read in order, and the first one that fails ends the call before any file is
// touched.
CommandResult resolve_conflict_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto content, read_arg<RawText>(call, "content"));
  QUARN_TRY(auto status, resolve_conflict(path, file, content.text));
  return Json(status);
}

// The side travels as plain text; resolve_conflict_side refuses other values before it runs the
// checkout.
CommandResult resolve_conflict_side_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto side, read_arg<std::string>(call, "side"));
  QUARN_TRY(auto status, resolve_conflict_side(path, file, side));
  return Json(status);
}

}  // namespace quarn
