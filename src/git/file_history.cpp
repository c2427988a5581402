/*
 * Answers a request for the commit history of one path. `git log` prints delimited records, a
 * second Git process adds the changed files of each commit, notes are marked, and the first commit
 * is compared with the working tree. The command function reads the arguments and
 * load_file_history runs these steps in order, since each one needs the commits left by the step
 * before. Errors travel as std::expected strings and the first one ends the request, except for a
 * failed worktree compare, which only gives false.
 */
#include "git/file_history.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <span>

#include "git/cancel_scope.h"
#include "git/cancellable.h"
#include "git/repo.h"
#include "git/runner.h"
#include "git/words.h"
#include "main/app_state.h"
#include "main/text.h"

namespace quarn {
namespace {

constexpr std::uint32_t default_history_limit = 100;
constexpr std::uint32_t max_history_limit = 500;
// These two bytes must stay the same as the %x1e and %x1f in the log format, which the parser
// splits on.
constexpr char record_end = '\x1e';
constexpr char field_separator = '\x1f';
// One for each placeholder in the log format, from %H to %s; adding a placeholder means changing
// this number and the indexes used by the parser.
constexpr std::size_t history_field_count = 8;

std::vector<std::string> history_log_arguments(std::uint32_t count) {
  // A configured log.showSignature would put gpg lines into the records.
  return {std::string(literal_pathspecs),
          "log",
          "--no-show-signature",
          "--no-color",
          "--decorate=short",
          "--pretty=format:%H%x1f%h%x1f%an%x1f%ae%x1f%aI%x1f%D%x1f%P%x1f%s%x1e",
          "-n",
          std::to_string(count)};
}

// A file missing from disk can be listed twice, once for each option; that does no harm to a
// caller that stops at the first match.
std::vector<std::string> index_listing_arguments() {
  return {"ls-files", "-z", "--cached", "--deleted"};
}

// Callers append either one commit or --stdin. --root makes a commit without a parent list its
// files as added, and --no-commit-id keeps the id line from being parsed as a status.
std::vector<std::string> commit_files_arguments() {
  return {"diff-tree", "--root", "--no-commit-id", "--name-status", "-r", "-M", "-z"};
}

// The exit status is the whole answer: with --quiet Git exits with 0 when the file equals the
// version in the commit and with 1 when it differs. The two --no options keep configured diff
// helpers out of that decision.
std::vector<std::string> worktree_compare_arguments(const std::string& commit,
                                                    const std::string& file) {
  return {std::string(literal_pathspecs),
          "diff",
          "--quiet",
          "--no-ext-diff",
          "--no-textconv",
          commit,
          "--",
          file};
}

// diff-tree copies a line that is not an object name to its output as is,
// and flushes it: written after a commit id it marks the end of that
// commit's listing. No listed path can start with "/", so the marker at the
// start of a NUL-separated token is unambiguous.
constexpr std::string_view listing_end_marker = "/quarn-end\n";

// Gives the length of a finished answer, marker included, or nothing while more output is due. For
// "M\0a.c\0/quarn-end\n" the marker starts at 6, the byte before it is NUL, and the result is 17.
// A commit with no listed files answers with the marker alone, so position 0 counts too.
std::optional<std::size_t> listing_end(std::string_view output) {
  if (!output.ends_with(listing_end_marker)) return std::nullopt;
  std::size_t at = output.size() - listing_end_marker.size();
  // A path that merely ends in the marker text, such as "x/quarn-end\n", has another byte than NUL
  // in front and must not end the listing.
  if (at != 0 && output[at - 1] != '\0') return std::nullopt;
  return output.size();
}

// No limit gives 100, 0 gives 1 and 2000 gives 500, so Git is always asked for at least one
// commit.
std::uint32_t effective_limit(std::optional<std::uint32_t> limit) {
  if (!limit) return default_history_limit;
  if (*limit == 0) return 1;
  return std::min(*limit, max_history_limit);
}

// The index still lists the files of a folder that was removed from disk.
std::expected<bool, std::string> is_folder_in_index(const std::string& root,
                                                    const std::string& file) {
  auto listing = run_git(root, index_listing_arguments());
  if (!listing) return std::unexpected(std::move(listing.error()));
  // The closing slash makes "src" match "src/a.c" but not "src-old/a.c".
  std::string prefix = normalize_repo_path(file) + "/";
  std::string_view rest = *listing;
  while (!rest.empty()) {
    std::size_t end = rest.find('\0');
    std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (piece.empty()) continue;
    if (normalize_repo_path(to_valid_utf8(piece)).starts_with(prefix)) return true;
  }
  return false;
}

// Asks the disk first, as that is cheaper than listing the index. A path that is absent or cannot
// be read is not an error here; it falls through to the index.
std::expected<bool, std::string> is_folder(const std::string& root, const std::string& file) {
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::path(root) / file, error)) return true;
  return is_folder_in_index(root, file);
}

// lstat looks at the link itself and not at its target, so a link gives false, as does a missing
// path.
bool is_regular_file_without_following(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void to_json(Json& json, const FileHistoryEntry& entry) {
  std::string text;
  append_commit_json(text, entry.commit,
                     entry.matches_working_tree ? ",\"matches_working_tree\":true"
                                                : ",\"matches_working_tree\":false");
  json = prewritten_json(text);
}

// Turns "\src\git\" into "src/git". Only the outer slashes are removed, doubled ones inside stay,
// and a path of nothing but slashes becomes empty.
std::string normalize_repo_path(std::string_view path) {
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  std::size_t start = normalized.find_first_not_of('/');
  if (start == std::string::npos) return {};
  std::size_t end = normalized.find_last_not_of('/');
  return normalized.substr(start, end - start + 1);
}

// One record with the wrong number of fields fails the whole parse, so a caller never gets a
// partly read history.
std::expected<std::vector<CommitInfo>, std::string> parse_file_history_records(
    std::string_view output) {
  // rest, record and parts are views into this string, so it must stay unchanged until the loop
  // has ended.
  std::string text = to_valid_utf8(output);
  std::vector<CommitInfo> commits;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find(record_end);
    // Git puts a newline between records; after the split it stands in front of the next hash, and
    // trim removes it.
    std::string_view record = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (record.empty()) continue;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Empty fields are kept, because a commit without refs or parents must still count eight
    // parts. When no separator is left, the huge length passed to substr is cut to the end of the
    // record.
    while (true) {
      std::size_t separator = record.find(field_separator, start);
      parts.push_back(record.substr(start, separator - start));
      if (separator == std::string_view::npos) break;
      start = separator + 1;
    }
    if (parts.size() != history_field_count)
      return std::unexpected("Unexpected Git log entry: " + std::string(record));
    CommitInfo commit;
    commit.hash = parts[0];
    commit.short_hash = parts[1];
    commit.author_name = parts[2];
    commit.author_email = parts[3];
    commit.date = parts[4];
    std::string_view refs = parts[5];
    // "HEAD -> main, tag: v1" becomes the two refs "HEAD -> main" and "tag: v1".
    while (!refs.empty()) {
      std::size_t comma = refs.find(',');
      std::string_view ref = trim(refs.substr(0, comma));
      if (!ref.empty()) commit.refs.emplace_back(ref);
      if (comma == std::string_view::npos) break;
      refs.remove_prefix(comma + 1);
    }
    for (std::string_view parent : split_words(parts[6])) commit.parents.emplace_back(parent);
    commit.summary = parts[7];
    commits.push_back(std::move(commit));
  }
  return commits;
}

// The first call starts a diff-tree process and later calls reuse it, so a long history does not
// need a new process for each commit. The commit must be a single line, since a newline ends a
// request.
std::expected<std::vector<ChangedFile>, std::string> CommitFileLister::list(
    std::string_view commit, const BatchCheck& check) {
  if (!process_) {
    std::vector<std::string> args = commit_files_arguments();
    args.emplace_back("--stdin");
    auto started = GitBatchProcess::start(root_, args);
    if (!started) return std::unexpected(std::move(started.error()));
    process_.emplace(std::move(*started));
  }
  std::string request(commit);
  // The id comes first and the marker second: Git echoes the marker only after it has written the
  // listing, which is how the end is recognised.
  request += '\n';
  request += listing_end_marker;
  auto answer = process_->exchange(request, listing_end, check, default_git_context);
  if (!answer) {
    // A process that failed in mid-answer cannot be used again; dropping it lets the next call
    // start a new one.
    process_.reset();
    return std::unexpected(std::move(answer.error()));
  }
  // listing_end accepted this answer, so it is at least as long as the marker and the subtraction
  // cannot wrap.
  answer->resize(answer->size() - listing_end_marker.size());
  return parse_name_status(*answer);
}

// The variant for a single commit: Git runs once and exits, so no end marker is needed.
std::expected<std::vector<ChangedFile>, std::string> list_commit_files(std::string_view root,
                                                                       std::string_view commit) {
  std::vector<std::string> args = commit_files_arguments();
  args.emplace_back(commit);
  auto output = run_git(root, args);
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_name_status(*output);
}

std::expected<std::vector<CommitInfo>, std::string> parse_file_history_log(
    const std::string& root, std::string_view output) {
  auto commits = parse_file_history_records(output);
  if (!commits) return commits;
  CommitFileLister lister(root);
  for (CommitInfo& commit : *commits) {
    auto files = lister.list(commit.hash);
    if (!files) return std::unexpected(std::move(files.error()));
    commit.files = std::move(*files);
  }
  return commits;
}

// Returns the commits in the order of the log, with files and notes filled in. A HEAD that does
// not resolve gives an empty list.
std::expected<std::vector<CommitInfo>, std::string> read_file_history(
    const std::string& root, const std::string& file, std::optional<std::uint32_t> limit,
    const std::optional<CancelToken>& token) {
  if (auto checked = ensure_not_cancelled(token); !checked) return std::unexpected(checked.error());
  if (file.empty()) return std::unexpected("File list contains an empty path.");
  // No commits yet: there is no history to show, and no error either.
  if (!resolve_commit(root, "HEAD")) return std::vector<CommitInfo>();

  std::vector<std::string> args = history_log_arguments(effective_limit(limit));
  // Must be known before the log runs, because --follow works for a single file only.
  QUARN_TRY(bool folder, is_folder(root, file));
  // A configured log.follow would otherwise follow a folder's single path.
  args.emplace_back(folder ? "--no-follow" : "--follow");
  // Keeps a file named like an option or a branch from being read as one.
  args.emplace_back("--");
  args.push_back(file);
  QUARN_TRY(auto output, run_git_cancellable(root, args, token, "Git file history failed"));
  // Listing the files of each commit takes no token, so this is the last chance to stop before
  // that work.
  if (auto checked = ensure_not_cancelled(token); !checked) return std::unexpected(checked.error());
  QUARN_TRY(auto commits, parse_file_history_log(root, output));
  auto marked = mark_commits_with_notes(root, std::span<CommitInfo>(commits));
  if (!marked) return std::unexpected(std::move(marked.error()));
  return commits;
}

// Only the first commit, the newest in the log, can be marked; older ones get false even if their
// content is the same.
std::expected<std::vector<FileHistoryEntry>, std::string> mark_commits_matching_worktree(
    const std::string& root, const std::string& file, std::vector<CommitInfo> commits,
    const std::optional<CancelToken>& token) {
  // A symbolic link, even to a regular file, is never "the same version".
  bool regular = is_regular_file_without_following((std::filesystem::path(root) / file).string());
  std::vector<FileHistoryEntry> entries;
  entries.reserve(commits.size());
  for (std::size_t index = 0; index < commits.size(); ++index) {
    if (auto checked = ensure_not_cancelled(token); !checked)
      return std::unexpected(checked.error());
    bool matches = false;
    if (index == 0 && regular) {
      // Any failure of the compare just means "not known to match".
      matches = run_git_cancellable(root, worktree_compare_arguments(commits[index].hash, file),
                                    token, "Could not compare current file version")
                    .has_value();
    }
    // A cancelled compare also looks like "no match"; this check turns it into an error instead of
    // a wrong answer.
    if (auto checked = ensure_not_cancelled(token); !checked)
      return std::unexpected(checked.error());
    // Moves the commit out, so its hash has to be used before this point.
    entries.push_back(FileHistoryEntry{std::move(commits[index]), matches});
  }
  return entries;
}

namespace {

std::expected<std::vector<FileHistoryEntry>, std::string> load_file_history(
    AppState& state, const std::string& path, const std::string& file,
    std::optional<std::uint32_t> limit, const std::optional<std::string>& request_id) {
  QUARN_TRY(auto root, resolve_repo_root(path));
  std::optional<CancelToken> token = make_cancel_token(state.search_cancellation, request_id);
  // A local object, so that it is destroyed on every way out, early error returns included.
  FinishRequest finish{state.search_cancellation, token};
  QUARN_TRY(auto commits, read_file_history(root, file, limit, token));
  return mark_commits_matching_worktree(root, file, std::move(commits), token);
}

}  // namespace

CommandResult list_file_history_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto limit, read_arg<std::optional<std::uint32_t>>(call, "limit"));
  QUARN_TRY(auto request_id, read_arg<std::optional<std::string>>(call, "requestId"));
  // Errors returned by the steps pass through unchanged; only exceptions get the prefix added
  // below.
  try {
    QUARN_TRY(auto entries, load_file_history(call.state, path, file, limit, request_id));
    return Json(entries);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Could not load file history: ") + error.what());
  }
}

}  // namespace quarn
