/*
 * Answers questions about a repository by running git in its folder and reading either what it
 * prints or its exit status. Callers turn a path the user picked into a root with
 * resolve_repo_root first, since the other queries take that root as the folder to run in. Some
 * queries report a failed git run as an error, while the yes/no and config lookups fold it into
 * "no" or "nothing". No state is kept between calls, so each answer holds only for the moment git
 * ran.
 */
#include "git/repository/repo.h"

#include <sys/stat.h>

#include "core/command.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::string ref_check_failure(const GitProcessOutput& output) {
  std::string detail = decoded_trimmed(output.stderr_bytes);
  if (detail.empty()) detail = "unknown error";
  return "Could not verify Git ref: " + detail;
}

}  // namespace

std::expected<std::string, std::string> resolve_repo_root(std::string_view path) {
  if (trim(path).empty()) return std::unexpected("Repository path must not be empty.");
  QUARN_TRY(std::string output,
            run_git(path, {"rev-parse", "--show-toplevel"}, "Not a Git repository or unreachable"));
  // A directory name may begin or end with blanks; only the line break that
  // git adds is not part of it.
  if (output.ends_with('\n')) output.pop_back();
  // Trimming here only tests for emptiness; the root goes back with its own blanks, so "/work/app
  // \n" becomes "/work/app ".
  std::string root = to_valid_utf8(output);
  if (trim(root).empty())
    return std::unexpected("Git could not determine the repository root path.");
  return root;
}

std::expected<std::string, std::string> resolve_commit(std::string_view root,
                                                       std::string_view revision) {
  std::string_view trimmed = trim(revision);
  if (trimmed.empty()) return std::unexpected("Commit must not be empty.");
  // "^{commit}" peels an annotated tag to the commit it marks and makes git refuse a tree or blob.
  // "--end-of-options" keeps a revision that starts with "-" from being read as an option.
  auto output = run_git(root, {"rev-parse", "--verify", "--quiet", "--end-of-options",
                               std::string(trimmed) + "^{commit}"});
  if (!output) return std::unexpected("Could not find commit: " + output.error());
  std::string id = decoded_trimmed(*output);
  if (id.empty()) return std::unexpected("Commit could not be found.");
  return id;
}

// Takes the full name, such as "refs/heads/main", because "--verify" does not search for short
// ones. The exit code itself is needed here: 0 is present, 1 is absent, and anything else is an
// error rather than a "no".
std::expected<bool, std::string> git_ref_exists(std::string_view root, std::string_view ref) {
  ProcessSpec spec = git_command_in(root);
  spec.arg("show-ref").arg("--verify").arg("--quiet");
  spec.arg("--end-of-options").arg(std::string(ref));
  QUARN_TRY(GitProcessOutput output, run_git_command(spec));
  if (output.status.code == 0) return true;
  if (output.status.code == 1) return false;
  return std::unexpected(ref_check_failure(output));
}

// The answer at each index belongs to the ref at the same index, and refs git does not list keep
// their default entry.
std::expected<std::vector<RefPresence>, std::string> read_ref_presence(
    std::string_view root, const std::vector<std::string>& refs) {
  // Patterns match whole names and everything below them; only exact
  // names count. Broken refs are skipped, as a ref that is not there.
  std::vector<std::string> args{"for-each-ref", "--format=%(HEAD)%(refname)"};
  args.insert(args.end(), refs.begin(), refs.end());
  QUARN_TRY(GitProcessOutput output, run_git_command(git_command_in(root, args)));
  if (!output.success()) return std::unexpected(ref_check_failure(output));
  std::vector<RefPresence> found(refs.size());
  for (std::string_view line : split_output_lines(output.stdout_bytes)) {
    if (line.empty()) continue;
    // "%(HEAD)" prints "*" for the checked-out branch and a blank otherwise, so one character
    // always precedes the name: "*refs/heads/main" gives head and "refs/heads/main".
    const bool head = line.front() == '*';
    line.remove_prefix(1);
    // No early exit on a match, so a name requested twice is filled in at both places.
    for (std::size_t at = 0; at < refs.size(); ++at) {
      if (refs[at] == line) found[at] = {true, head};
    }
  }
  return found;
}

namespace {

bool git_path_answer_exists(std::string_view root, std::string path) {
  if (path.empty()) return false;
  // Git may answer relative to the folder it ran in: ".git/MERGE_HEAD" under "/work/app" is
  // checked as "/work/app/.git/MERGE_HEAD", not against this process's own working directory.
  if (!path.starts_with('/')) path = std::string(root) + "/" + path;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool git_path_exists(std::string_view root, std::string_view name) {
  auto output = run_git(root, {"rev-parse", "--git-path", std::string(name)});
  if (!output) return false;
  return git_path_answer_exists(root, decoded_trimmed(*output));
}

// Asks for all names in a single git process, with answers in the order of the names; if that run
// fails, every answer is false.
std::vector<bool> git_paths_exist(std::string_view root, std::span<const std::string_view> names) {
  std::vector<std::string> args{"rev-parse"};
  for (std::string_view name : names) {
    args.emplace_back("--git-path");
    args.emplace_back(name);
  }
  std::vector<bool> found(names.size(), false);
  auto output = run_git(root, args);
  if (!output) return found;
  std::vector<std::string_view> lines = split_output_lines(*output);
  // One line per name; a git directory whose path holds a line break makes
  // the lines ambiguous, so then each name is asked on its own.
  if (lines.size() != names.size()) {
    for (std::size_t at = 0; at < names.size(); ++at) found[at] = git_path_exists(root, names[at]);
    return found;
  }
  for (std::size_t at = 0; at < names.size(); ++at) {
    found[at] = git_path_answer_exists(root, decoded_trimmed(lines[at]));
  }
  return found;
}

// An unset key, a blank value and a failed git run all give nothing, so callers cannot tell them
// apart.
std::optional<std::string> git_config_value(std::string_view root, std::string_view key) {
  ProcessSpec spec = git_command_in(root);
  spec.arg("config").arg("--get");
  spec.arg("--end-of-options").arg(std::string(key));
  auto output = run_git_command(spec);
  if (!output || !output->success()) return std::nullopt;
  std::string value = decoded_trimmed(output->stdout_bytes);
  if (value.empty()) return std::nullopt;
  return value;
}

std::expected<std::string, std::string> resolve_git_dir(std::string_view root) {
  QUARN_TRY(std::string output, run_git(root, {"rev-parse", "--absolute-git-dir"}));
  std::string directory = decoded_trimmed(output);
  if (directory.empty()) {
    return std::unexpected("Git could not determine its metadata directory.");
  }
  return directory;
}

// A commit counts as its own ancestor. False also covers a failed run, such as an unknown commit,
// so it does not prove that the two are unrelated.
bool is_ancestor_commit(std::string_view root, std::string_view ancestor,
                        std::string_view descendant) {
  return run_git(root, {"merge-base", "--is-ancestor", "--end-of-options", std::string(ancestor),
                        std::string(descendant)})
      .has_value();
}

// Slashes go first so that a ".git" before them is reached: "host:team/app.git/" ends as
// "host:team/app". The result is a view into the caller's text and must not outlive it.
std::string_view trim_git_url_suffix(std::string_view url) {
  std::string_view text = trim(url);
  while (text.ends_with('/')) text.remove_suffix(1);
  while (text.ends_with(".git")) text.remove_suffix(4);
  return text;
}

}  // namespace quarn
