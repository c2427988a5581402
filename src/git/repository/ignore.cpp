/*
 * Turns a path the user picked into one ignore line, writes it to the root's .gitignore and
 * unstages the new files it covers. The command resolves the root and hands over to
 * add_to_gitignore, which sets the order: build the rule, read the status, choose the candidates
 * from it, append the line, unstage, read the status again. A bad target therefore fails before
 * the status is read or the file is touched. The checked target inside the rule, not the raw one,
 * is compared with the status paths.
 */
#include "git/repository/ignore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/file_descriptor.h"
#include "core/files.h"
#include "core/process.h"
#include "core/text.h"
#include "git/changes/staging.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"

namespace quarn {
namespace {

constexpr std::string_view escaped_characters = "\t !#*?[\\]";

std::string with_system_error(std::string_view context, int error_code) {
  return std::string(context) + os_error_text(error_code);
}

// The whole file, or the errno of the failed step; ENOENT means "missing".
std::expected<std::string, int> read_without_following(const std::string& path) {
  // O_NONBLOCK: a FIFO put in place of the file must not hang the command.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  // With O_NOFOLLOW a symbolic link as the last path component fails with an error other than
  // ENOENT, so the caller does not take it for a missing file.
  if (file.get() < 0) return std::unexpected(errno);
  std::string content;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    // Checked after each chunk, so a huge file is given up at most one buffer past the limit; a
    // file of exactly the limit passes.
    if (content.size() > repository_file_limit) return std::unexpected(EFBIG);
  }
  return content;
}

// Compares whole lines after dropping carriage returns at their end, so `/build/` is found in a
// file with CRLF line ends but not inside `/build/out`.
bool has_identical_line(std::string_view content, std::string_view pattern) {
  std::size_t start = 0;
  while (start <= content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (line == pattern) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string escape_gitignore_pattern(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (escaped_characters.find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Looks at the last component alone, so the dot in `v1.2/readme` does not count. `a.tar.gz` gives
// `gz`, while `.env` and `name.` give nothing. The result is a view into `path` and must not
// outlive it.
std::optional<std::string_view> file_extension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_dot_git_name(std::string_view component) {
  if (component.size() != 4 || component[0] != '.') return false;
  constexpr std::string_view git = "git";
  for (std::size_t at = 0; at < 3; ++at) {
    char c = component[at + 1];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != git[at]) return false;
  }
  return true;
}

// Expects `target` as gitignore_rule leaves it: forward slashes, and none at the end, since the
// folder case tests for that slash itself.
bool matches_ignore_target(GitIgnoreKind kind, std::string_view target, const StatusFile& file) {
  if (file.staged != FileStatus::added || file.old_path) return false;
  std::string_view path = file.path;
  switch (kind) {
    case GitIgnoreKind::file:
      return path == target;
    case GitIgnoreKind::extension: {
      // Two files without an extension do not match each other, and case counts: target `b.png`
      // does not cover `a.PNG`.
      auto path_extension = file_extension(path);
      auto target_extension = file_extension(target);
      return path_extension && target_extension && *path_extension == *target_extension;
    }
    case GitIgnoreKind::folder:
      // The slash after the prefix keeps target `src` from covering `src2/a.c`; the size test
      // comes first so that the index is in range.
      return path.size() > target.size() && path.starts_with(target) && path[target.size()] == '/';
  }
  return false;
}

std::expected<GitIgnoreRule, std::string> gitignore_rule(std::string_view target,
                                                         GitIgnoreKind kind) {
  // Trimming serves this test alone; blanks around a name stay in the target.
  if (trim(target).empty()) return std::unexpected(std::string("Ignore target must not be empty."));
  // The length 3 is given because the leading NUL would otherwise end the literal at once. A line
  // break in the target would turn one rule into two lines.
  if (target.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return std::unexpected(std::string("Ignore target contains an unsupported control character."));
  }
  std::string path(target);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.starts_with('/') || (path.size() >= 2 && path[1] == ':')) {
    return std::unexpected(std::string("Ignore target must be relative to the repository."));
  }
  while (path.ends_with('/')) path.pop_back();

  // The pieces are views into `path`, which must not change while they are used. `src//a` yields
  // an empty piece in the middle, which the loop below refuses.
  std::vector<std::string_view> components;
  std::string_view rest = path;
  while (true) {
    std::size_t slash = rest.find('/');
    components.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  for (std::string_view component : components) {
    if (component.empty() || component == "." || component == "..") {
      return std::unexpected(std::string("Ignore target must be a normalized repository path."));
    }
  }
  if (is_dot_git_name(components.front())) {
    return std::unexpected(std::string("The repository metadata directory cannot be ignored."));
  }

  GitIgnoreRule rule{path, {}};
  switch (kind) {
    case GitIgnoreKind::file:
      rule.pattern = "/" + escape_gitignore_pattern(rule.target);
      break;
    case GitIgnoreKind::folder:
      rule.pattern = "/" + escape_gitignore_pattern(rule.target) + "/";
      break;
    case GitIgnoreKind::extension: {
      auto extension = file_extension(rule.target);
      if (!extension) {
        return std::unexpected(std::string("The selected file has no extension to ignore."));
      }
      rule.pattern = "*." + escape_gitignore_pattern(*extension);
      break;
    }
  }
  return rule;
}

std::string gitignore_write_error(int error_code) {
  return with_system_error("Could not update .gitignore: ", error_code);
}

std::expected<bool, std::string> append_gitignore_pattern(std::string_view directory,
                                                          std::string_view pattern,
                                                          bool skip_if_present) {
  const std::string path = std::string(directory) + "/.gitignore";
  struct stat info {};
  // lstat describes a link itself instead of its target, which the symlink branch below depends
  // on. A missing file is no error, since the open for writing creates it.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT)
      return std::unexpected(with_system_error("Could not inspect .gitignore: ", errno));
  } else if (S_ISDIR(info.st_mode)) {
    return std::unexpected(std::string(".gitignore is a directory, not a file."));
  } else if (S_ISLNK(info.st_mode)) {
    return std::unexpected(std::string("Refusing to update a symlinked .gitignore file."));
  }

  std::string content;
  if (auto read = read_without_following(path)) {
    content = std::move(*read);
  } else if (read.error() != ENOENT) {
    return std::unexpected(with_system_error("Could not read .gitignore: ", read.error()));
  }
  if (!is_valid_utf8(content)) {
    return std::unexpected(
        std::string(".gitignore is not valid UTF-8 and cannot be updated safely."));
  }
  if (skip_if_present && has_identical_line(content, pattern)) return false;

  // O_NOFOLLOW: a link swapped in after the checks above is refused, not
  // followed.
  FileDescriptor file(::open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
  if (file.get() < 0)
    return std::unexpected(with_system_error("Could not open .gitignore: ", errno));

  // One write of the whole addition, so a concurrent reader or appender never
  // sees the rule split from its line break.
  std::string addition;
  // Content `*.o` without a final line feed would otherwise run into the new rule; for `/build/`
  // the bytes written are then `\n/build/\n`.
  if (!content.empty() && !content.ends_with('\n')) addition += '\n';
  addition.append(pattern);
  addition += '\n';
  std::size_t written = 0;
  while (written < addition.size()) {
    ssize_t count = ::write(file.get(), addition.data() + written, addition.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(gitignore_write_error(errno));
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

std::expected<RepoStatus, std::string> add_to_gitignore(const std::string& root,
                                                        std::string_view target,
                                                        GitIgnoreKind kind) {
  QUARN_TRY(GitIgnoreRule rule, gitignore_rule(target, kind));
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  // Chosen by the normalised target, from the same status entries that unstage_paths is given
  // later.
  std::vector<std::string> candidates;
  for (const StatusFile& file : status.files) {
    if (matches_ignore_target(kind, rule.target, file)) candidates.push_back(file.path);
  }
  // Whether the line was new does not matter: with the rule already there, newly added files it
  // covers are still unstaged.
  QUARN_TRY([[maybe_unused]] bool appended, append_gitignore_pattern(root, rule.pattern, true));
  // Files only just added would stay tracked despite the rule; they leave
  // the index and stay on disk. Committed files are never candidates.
  if (!candidates.empty()) {
    // On failure here the rule already stands in .gitignore and is not taken back.
    if (auto unstaged = unstage_paths(root, status.files, candidates); !unstaged) {
      return std::unexpected(std::move(unstaged.error()));
    }
  }
  return read_repository_status(root);
}

CommandResult add_to_gitignore_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto target, read_arg<std::string>(call, "target"));
  QUARN_TRY(auto kind, read_arg<GitIgnoreKind>(call, "kind"));
  return run_blocking_work("Could not update .gitignore", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(RepoStatus status, add_to_gitignore(root, target, kind));
    return Json(status);
  });
}

}  // namespace quarn
