/*
 * Produces the diff of one file, or the reverse diff that leads a file back to a commit, and
 * applies a selected patch with git apply. A patch to be applied is written to a private temporary
 * file, checked to name only the selected file, and then run through the steps its action maps to.
 * Diff text passes through to_valid_utf8 before it is handed out. The command functions resolve
 * the repository root, and the functions they call take that root as given.
 */
#include "git/changes/patch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/private_files.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/repository/repo.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Plain output, so that user configuration can't change the text that
// `git apply` reads back.
std::vector<std::string> file_diff_args(bool staged) {
  // With --cached the diff runs from HEAD to the index, without it from the index to the working
  // tree. Three context lines are git's default, stated so that a diff.context setting can't
  // change it.
  std::vector<std::string> args = git_args(plain_output_config, "diff", plain_output_options);
  if (staged) args.emplace_back("--cached");
  args.emplace_back("--unified=3");
  return args;
}

// A directory comes back as one entry of mode 040000, which the mode check in
// get_file_restore_patch turns away.
std::vector<std::string> tree_entry_args(const std::string& hash, const std::string& file) {
  return {std::string(literal_pathspecs), "ls-tree", "-z", hash, "--", file};
}

// Diffing a commit against the working tree and swapping the sides with -R gives a patch from the
// present content to the commit's, so it applies forward. With --no-renames the file is never
// paired with another path.
std::vector<std::string> restore_diff_args(const std::string& hash, const std::string& file) {
  return git_args(plain_output_config, literal_pathspecs, "diff", plain_output_options, "-R",
                  "--no-renames", "--unified=3", hash, "--", file);
}

// --recount as in the real applies: the interface drops lines without
// correcting hunk headers, and the count check would refuse those.
std::vector<std::string> numstat_args(const std::string& patch_file) {
  return {"apply", "--numstat", "-z", "--recount", patch_file};
}

// The trial and the real run differ only in --check, so both judge the patch by the same rules.
// The options {"--cached"} with check set give apply --check --cached --recount
// --whitespace=nowarn and the patch file.
std::vector<std::string> apply_args(const std::string& patch_file,
                                    const std::vector<std::string>& options, bool check) {
  std::vector<std::string> args = {"apply"};
  if (check) args.push_back("--check");
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--recount", "--whitespace=nowarn", patch_file});
  return args;
}

constexpr std::string_view not_regular_message =
    "Line restoration requires an existing regular file.";
constexpr std::string_view other_file_message =
    "The selected patch must only modify the selected file.";

// lstat looks at the link itself, so a symbolic link fails even when it points to a regular file.
// A missing path fails too.
bool is_regular_file_no_follow(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The root "/" already ends in the separator: "/" and "a.txt" give "/a.txt".
std::string join_root(const std::string& root, const std::string& file) {
  return root.ends_with('/') ? root + file : root + "/" + file;
}

// The patch is the user's content: it lives in a private file for one apply
// only.
std::expected<PrivateFile, std::string> write_patch_file(std::string_view content) {
  auto file = PrivateFile::create_in_temp("pelvark_patch_", ".patch");
  // Each step runs only if the one before it succeeded, and all failures share one message. The
  // file is closed before git reads it, so an error that shows only on closing is still reported.
  std::expected<void, SystemError> written =
      file ? file->write_all(content) : std::unexpected(file.error());
  if (written) written = file->close();
  if (!written) return std::unexpected("Could not write patch file: " + written.error().text());
  return std::move(*file);
}

std::expected<void, std::string> run_git_apply(const std::string& root,
                                               const std::string& patch_file,
                                               const std::vector<std::string>& options,
                                               bool check) {
  QUARN_TRY(std::string ignored, run_git(root, apply_args(patch_file, options, check)));
  return {};
}

// Git itself names the files the patch touches, so the answer follows git's reading of the headers
// and not a second parser here.
std::expected<void, std::string> check_patch_touches_only(const std::string& root,
                                                          const std::string& file,
                                                          const std::string& patch_file) {
  QUARN_TRY(std::string numstat, run_git(root, numstat_args(patch_file)));
  if (!numstat_names_only(numstat, file)) return std::unexpected(std::string(other_file_message));
  return {};
}

// The cheap checks on the disk entry and the patch text come before the one that starts a git
// process.
std::expected<void, std::string> validate_restore_patch(const std::string& root,
                                                        const std::string& file,
                                                        const std::string& patch,
                                                        const std::string& patch_file) {
  if (!is_regular_file_no_follow(join_root(root, file))) {
    return std::unexpected(std::string(not_regular_message));
  }
  if (restore_patch_has_forbidden_line(patch)) {
    return std::unexpected("Only text-line changes can be restored here.");
  }
  return check_patch_touches_only(root, file, patch_file);
}

// One git apply run: the options that pick its target and direction, and whether it is only a
// trial.
struct ApplyStep {
  std::vector<std::string> options;
  bool check;
};

// The steps of each action: every direction is checked before the first
// real apply, so a failing check leaves index and working tree untouched.
std::optional<std::vector<ApplyStep>> action_steps(std::string_view action) {
  // With --cached the patch goes to the index alone; the working tree keeps its content.
  if (action == "stage") return {{{{"--cached"}, true}, {{"--cached"}, false}}};
  if (action == "unstage") {
    return {{{{"--cached", "--reverse"}, true}, {{"--cached", "--reverse"}, false}}};
  }
  // Both trials precede both real runs. If later edits in the working tree no longer fit the
  // patch, the second trial fails while the index is still unchanged.
  if (action == "discard-staged") {
    return {{{{"--cached", "--reverse"}, true},
             {{"--reverse"}, true},
             {{"--cached", "--reverse"}, false},
             {{"--reverse"}, false}}};
  }
  if (action == "discard-unstaged") return {{{{"--reverse"}, true}, {{"--reverse"}, false}}};
  // No --reverse here: get_file_restore_patch has already turned the diff around with -R.
  if (action == "restore-lines") return {{{{}, true}, {{}, false}}};
  return std::nullopt;
}

}  // namespace

std::vector<std::string_view> split_patch_lines(std::string_view text) {
  return split_output_lines(text);
}

// validate_restore_patch refuses a patch that still has mode lines, so they are taken out when the
// patch is made. The result holds views into the caller's text, which must outlive it.
std::vector<std::string_view> drop_mode_change_lines(const std::vector<std::string_view>& lines) {
  std::vector<std::string_view> kept;
  for (std::string_view line : lines) {
    if (line.starts_with("old mode ") || line.starts_with("new mode ")) continue;
    kept.push_back(line);
  }
  return kept;
}

// Only headers can match, since changed lines in a hunk carry a leading mark: an added line "old
// mode x" reads "+old mode x" and passes.
bool restore_patch_has_forbidden_line(std::string_view patch) {
  static constexpr std::string_view prefixes[] = {
      "old mode ",  "new mode ",  "new file mode ", "deleted file mode ", "rename from ",
      "rename to ", "copy from ", "copy to ",       "GIT binary patch",   "Binary files "};
  for (std::string_view line : split_patch_lines(patch)) {
    for (std::string_view prefix : prefixes) {
      if (line.starts_with(prefix)) return true;
    }
  }
  return false;
}

// A record holds the added count, a tab, the deleted count, a tab and the name, and ends in NUL.
// "3\t1\ta.txt\0" gives one piece whose name is a.txt. No record, two records or a different name
// answer false.
bool numstat_names_only(std::string_view numstat_output, std::string_view file) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= numstat_output.size()) {
    std::size_t end = numstat_output.find('\0', start);
    if (end == std::string_view::npos) end = numstat_output.size();
    // The NUL after the last record leaves an empty remainder, which must not count as a second
    // file.
    if (end > start) pieces.push_back(numstat_output.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.size() != 1) return false;
  std::string_view piece = pieces.front();
  std::size_t first_tab = piece.find('\t');
  if (first_tab == std::string_view::npos || first_tab + 1 >= piece.size()) return false;
  std::size_t second_tab = piece.find('\t', first_tab + 1);
  if (second_tab == std::string_view::npos) return false;
  // Everything after the second tab is the name, so a name that holds a tab itself is still
  // compared whole.
  return piece.substr(second_tab + 1) == file;
}

std::expected<std::string, std::string> get_file_patch(const std::string& root,
                                                       const std::string& file, bool staged) {
  if (file.empty()) return std::unexpected(std::string("File list contains an empty path."));
  QUARN_TRY(std::string output, run_git_in_path_chunks(root, file_diff_args(staged), {file}));
  return to_valid_utf8(output);
}

std::expected<std::string, std::string> get_file_restore_patch(const std::string& root,
                                                               const std::string& commit,
                                                               const std::string& file) {
  if (file.empty()) return std::unexpected(std::string("File list contains an empty path."));
  // The entry check and the diff both use this id, so they look at the same commit even if a
  // branch moves in between.
  QUARN_TRY(std::string hash, resolve_commit(root, commit));
  if (!is_regular_file_no_follow(join_root(root, file))) {
    return std::unexpected(std::string(not_regular_message));
  }
  QUARN_TRY(std::string entry, run_git(root, tree_entry_args(hash, file)));
  // Git stores regular files as 100644 or 100755. Symbolic links (120000), submodules (160000) and
  // a path the commit lacks, which gives empty output, are refused.
  if (entry.size() < 7 || !(entry.starts_with("100644 ") || entry.starts_with("100755 "))) {
    return std::unexpected("This revision does not contain a regular file at this path.");
  }
  QUARN_TRY(std::string diff, run_git(root, restore_diff_args(hash, file)));
  std::string decoded = to_valid_utf8(diff);
  std::string patch;
  // The lines are views into decoded, so it has to stay a named variable through the loop.
  for (std::string_view line : drop_mode_change_lines(split_patch_lines(decoded))) {
    if (!patch.empty()) patch += '\n';
    patch.append(line);
  }
  // An empty diff stays empty and does not become a lone newline.
  if (!patch.empty()) patch += '\n';
  return patch;
}

std::expected<RepoStatus, std::string> apply_file_patch(const std::string& root,
                                                        const std::string& file,
                                                        const std::string& patch,
                                                        const std::string& action) {
  if (file.empty()) return std::unexpected(std::string("File list contains an empty path."));
  // Trimming serves this test only. The patch is written as it came, because leading spaces mark
  // context lines.
  if (trim(patch).empty()) return std::unexpected("No patch selected.");
  // patch_file stays in scope until the last git run that reads its path.
  QUARN_TRY(PrivateFile patch_file, write_patch_file(patch));
  auto steps = action_steps(action);
  if (!steps) return std::unexpected("Invalid patch action.");

  auto confined = action == "restore-lines"
                      ? validate_restore_patch(root, file, patch, patch_file.path())
                      : check_patch_touches_only(root, file, patch_file.path());
  if (!confined) return std::unexpected(std::move(confined.error()));
  // The first failing step ends the loop; steps already applied are not rolled back, which is why
  // action_steps puts the trials first.
  for (const ApplyStep& step : *steps) {
    auto applied = run_git_apply(root, patch_file.path(), step.options, step.check);
    if (!applied) return std::unexpected(std::move(applied.error()));
  }
  return read_repository_status(root);
}

CommandResult get_file_patch_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string file, read_arg<std::string>(call, "file"));
  QUARN_TRY(bool staged, read_arg<bool>(call, "staged"));
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string patch, get_file_patch(root, file, staged));
  return Json(std::move(patch));
}

CommandResult get_file_restore_patch_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(std::string file, read_arg<std::string>(call, "file"));
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string patch, get_file_restore_patch(root, commit, file));
  return Json(std::move(patch));
}

CommandResult apply_file_patch_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string file, read_arg<std::string>(call, "file"));
  QUARN_TRY(RawText patch, read_arg<RawText>(call, "patch"));
  QUARN_TRY(std::string action, read_arg<std::string>(call, "action"));
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(RepoStatus status, apply_file_patch(root, file, patch.text, action));
  return Json(status);
}

}  // namespace quarn
