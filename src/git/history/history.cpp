/*
 * Runs git log for one page of commits, parses the NUL-separated output into CommitInfo records
 * and hands them on as JSON. list_commits_command drives the flow: it resolves the repository
 * root, and read_commit_graph then runs the log while the notes are listed beside it.
 * parse_commit_log, read_record and read_record_files share one TokenReader, and each must leave
 * it exactly where the next one expects to start. Errors travel upwards as strings, and one
 * malformed record fails the whole page rather than being skipped.
 */
#include "git/history/history.h"

#include <algorithm>
#include <array>
#include <future>

#include "core/concurrency.h"
#include "core/text.h"
#include "core/words.h"
#include "git/repository/repo.h"
#include "git/runner/object_name.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Every field of a log record ends in NUL; a record starts with 0x1E so the
// reader can tell it from a status token of the file list before it.
constexpr char record_start = '\x1e';
// The order of the placeholders is the order of the indices in read_record, so the two must change
// together. No NUL follows the 0x1E, which is why it arrives glued to the front of the full hash.
constexpr std::string_view log_format =
    "--pretty=format:%x1e%H%x00%h%x00%aI%x00%P%x00%D%x00%an%x00%ae%x00%s%x00";
// Must equal the number of NUL-ended fields in log_format. A smaller value would let the last
// fields be read as file statuses, a larger one would swallow the start of the file list.
constexpr std::size_t log_field_count = 8;

constexpr std::uint32_t default_page_size = 100;
constexpr std::uint32_t max_page_size = 5000;
constexpr std::uint32_t max_skip = 10'000'000;

// NUL-separated tokens; "a\0" is one token, "a\0\0" is "a" and "".
class TokenReader {
 public:
  explicit TokenReader(std::string_view bytes) : rest_(bytes) {}
  bool at_end() const { return rest_.empty(); }
  std::string_view peek() const { return rest_.substr(0, rest_.find('\0')); }
  // Removes the token together with its NUL. A last token without a NUL is returned whole and ends
  // the reader; at the end the result is empty, so callers that must tell this from an empty token
  // ask at_end() first.
  std::string_view next() {
    std::size_t end = rest_.find('\0');
    std::string_view token = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return token;
  }

 private:
  // The unread remainder. Tokens are views into the caller's bytes, so that buffer has to outlive
  // the reader and every token taken from it.
  std::string_view rest_;
};

// two_paths tells the readers how many path tokens to consume after the status; a wrong value
// would put every later token of the list out of step.
struct StatusCode {
  FileStatus status;
  bool two_paths;
};

// Only the first letter counts, so a status with a similarity score such as "R087" is still a
// rename. Letters not listed, such as "T", give unknown with a single path.
StatusCode classify_status(std::string_view token) {
  switch (token.empty() ? '\0' : token.front()) {
    case 'A':
      return {FileStatus::added, false};
    case 'C':
      // A copy names its source first; the entry is the new file.
      return {FileStatus::added, true};
    case 'D':
      return {FileStatus::deleted, false};
    case 'M':
      return {FileStatus::modified, false};
    case 'U':
      return {FileStatus::conflicted, false};
    case 'R':
      return {FileStatus::renamed, true};
    default:
      return {FileStatus::unknown, false};
  }
}

std::string missing_path_message(std::string_view status_token) {
  return "Git diff entry without path: " + to_valid_utf8(status_token);
}

std::string missing_target_message(std::string_view old_path) {
  return "Git-Rename ohne Zielpfad: " + to_valid_utf8(old_path);
}

// For two paths the second one is the entry's path. "R100", "a", "b" gives path "b" with old_path
// "a"; "C100", "a", "b" gives an added "b" without old_path.
ChangedFile make_changed_file(StatusCode code, std::string_view first, std::string_view second) {
  ChangedFile file;
  file.status = code.status;
  if (!code.two_paths) {
    file.path = to_valid_utf8(first);
    return file;
  }
  file.path = to_valid_utf8(second);
  if (code.status == FileStatus::renamed) file.old_path = to_valid_utf8(first);
  return file;
}

std::string_view strip_leading_line_breaks(std::string_view token) {
  std::size_t start = token.find_first_not_of("\n\r");
  return start == std::string_view::npos ? std::string_view() : token.substr(start);
}

bool is_blank_bytes(std::string_view token) {
  // The explicit length 5 is needed because the set begins with NUL; without it the view would be
  // empty and no non-empty token would count as blank.
  return token.find_first_not_of(std::string_view("\0\t\n\r ", 5)) == std::string_view::npos;
}

// The file list of one log record: git puts a line break before the first
// status token and an empty token after the last path. Path tokens are taken
// as they come (a path may begin with any byte), so only a status position can
// hold the start of the next record.
std::expected<std::vector<ChangedFile>, std::string> read_record_files(TokenReader& tokens) {
  std::vector<ChangedFile> files;
  while (!tokens.at_end()) {
    // Peeks instead of taking the token, so that a record start stays in the reader for
    // parse_commit_log. For "\nM", "a", "R100", "b", "c", "", "\x1e...", the loop yields a
    // modified "a" and a rename from "b" to "c", skips the empty token and stops before the 0x1E.
    std::string_view status = strip_leading_line_breaks(tokens.peek());
    if (status.empty()) {
      tokens.next();
      continue;
    }
    if (status.front() == record_start) break;
    tokens.next();
    StatusCode code = classify_status(status);
    std::string_view first = tokens.at_end() ? std::string_view() : tokens.next();
    if (first.empty()) return std::unexpected(missing_path_message(status));
    std::string_view second;
    if (code.two_paths) {
      second = tokens.at_end() ? std::string_view() : tokens.next();
      if (second.empty()) return std::unexpected(missing_target_message(first));
    }
    files.push_back(make_changed_file(code, first, second));
  }
  return files;
}

// Joins the fields with 0x1F so their borders stay visible in the message. The span may hold only
// the fields read before the output ended.
std::string unexpected_entry_message(std::span<const std::string_view> fields) {
  std::string record;
  for (std::size_t index = 0; index < fields.size(); ++index) {
    if (index > 0) record += '\x1f';
    record += fields[index];
  }
  return "Unexpected Git log entry: " + to_valid_utf8(record);
}

// Copies each word, because callers may pass a temporary string that is gone after the call.
std::vector<std::string> split_word_strings(std::string_view text) {
  std::vector<std::string> words;
  for (std::string_view word : split_words(text)) words.emplace_back(word);
  return words;
}

std::expected<CommitInfo, std::string> read_record(std::string_view first_token,
                                                   TokenReader& tokens) {
  std::array<std::string_view, log_field_count> fields{};
  // The caller has already taken this token and checked that it starts with 0x1E, which is dropped
  // here.
  fields[0] = first_token.substr(1);
  for (std::size_t index = 1; index < log_field_count; ++index) {
    if (tokens.at_end()) return std::unexpected(unexpected_entry_message({fields.data(), index}));
    fields[index] = tokens.next();
  }
  CommitInfo commit;
  commit.hash = to_valid_utf8(trim(fields[0]));
  commit.short_hash = to_valid_utf8(trim(fields[1]));
  commit.date = to_valid_utf8(trim(fields[2]));
  // The parent ids are separated by spaces; a root commit has an empty field and gets an empty
  // list.
  commit.parents = split_word_strings(to_valid_utf8(fields[3]));
  commit.refs = split_decorations(to_valid_utf8(fields[4]));
  commit.author_name = to_valid_utf8(fields[5]);
  commit.author_email = to_valid_utf8(fields[6]);
  commit.summary = to_valid_utf8(fields[7]);
  // Checking the ids also catches fields that are out of step, before any token is read as a file
  // status.
  bool names_valid = is_object_name(commit.hash) &&
                     std::all_of(commit.parents.begin(), commit.parents.end(),
                                 [](const std::string& parent) { return is_object_name(parent); });
  if (!names_valid) return std::unexpected(unexpected_entry_message(fields));

  auto files = read_record_files(tokens);
  if (!files) return std::unexpected(std::move(files.error()));
  commit.files = std::move(*files);
  return commit;
}

}  // namespace

// A ref name may hold a comma but never a space, so only a comma followed
// by a space separates two items.
std::vector<std::string> split_decorations(std::string_view text) {
  std::vector<std::string> refs;
  while (!text.empty()) {
    std::size_t end = text.find(", ");
    std::string_view item = trim(text.substr(0, end));
    if (!item.empty()) refs.emplace_back(item);
    if (end == std::string_view::npos) break;
    // Skips the comma and the space. "HEAD -> main, tag: v1,v2" gives "HEAD -> main" and "tag:
    // v1,v2", the second comma staying inside its name.
    text.remove_prefix(end + 2);
  }
  return refs;
}

Json commits_to_json(const std::vector<CommitInfo>& commits) {
  // A rough estimate, not a limit: refs, parents and old paths are not counted separately. One
  // commit with a 20-byte summary and one 10-byte path gives 2 + 532 + 58 = 592.
  std::size_t size = 2;
  for (const CommitInfo& commit : commits) {
    size += 512 + commit.summary.size();
    for (const ChangedFile& file : commit.files) size += 48 + file.path.size();
  }
  return streamed_json_list(commits, size);
}

// Expects a bare listing without commit records. Empty tokens are dropped first, then the index
// moves by two or three: "M", "a", "R100", "b", "c" is read at 0 and 2 and ends at 5. A listing
// that stops inside an entry is an error.
std::expected<std::vector<ChangedFile>, std::string> parse_name_status(std::string_view bytes) {
  std::vector<std::string_view> tokens;
  TokenReader reader(bytes);
  while (!reader.at_end()) {
    std::string_view token = reader.next();
    if (!token.empty()) tokens.push_back(token);
  }
  std::vector<ChangedFile> files;
  std::size_t at = 0;
  while (at < tokens.size()) {
    std::string_view status = tokens[at];
    StatusCode code = classify_status(status);
    if (at + 1 >= tokens.size()) return std::unexpected(missing_path_message(status));
    if (!code.two_paths) {
      files.push_back(make_changed_file(code, tokens[at + 1], {}));
      at += 2;
      continue;
    }
    if (at + 2 >= tokens.size()) return std::unexpected(missing_target_message(tokens[at + 1]));
    files.push_back(make_changed_file(code, tokens[at + 1], tokens[at + 2]));
    at += 3;
  }
  return files;
}

// -z keeps paths unquoted and NUL-ended, -M makes git report renames as R entries, and --root
// lists the files of a root commit. Naming HEAD includes commits reachable only from a detached
// HEAD, but makes the log fail when HEAD has no commit yet.
std::vector<std::string> commit_log_arguments(std::uint32_t page_size, std::uint32_t skip) {
  return git_args(without_fsmonitor, plain_output_config, "log", plain_output_options, "--branches",
                  "--remotes", "--tags", "HEAD", "--topo-order", "--decorate=short",
                  "--name-status", "-M", "-z", "--root", log_format, "--skip", std::to_string(skip),
                  "-n", std::to_string(page_size));
}

std::expected<std::vector<CommitInfo>, std::string> parse_commit_log(std::string_view output) {
  std::vector<CommitInfo> commits;
  // At least one 0x1E per record: enough room without moving records around.
  commits.reserve(static_cast<std::size_t>(std::count(output.begin(), output.end(), record_start)));
  TokenReader tokens(output);
  while (!tokens.at_end()) {
    std::string_view token = tokens.next();
    if (is_blank_bytes(token)) continue;
    std::string_view start = strip_leading_line_breaks(token);
    // start cannot be empty here, since the blank check has already skipped tokens made only of
    // line breaks.
    if (start.front() != record_start) {
      std::array fields{token};
      return std::unexpected(unexpected_entry_message(fields));
    }
    auto commit = read_record(start, tokens);
    if (!commit) return std::unexpected(std::move(commit.error()));
    commits.push_back(std::move(*commit));
  }
  return commits;
}

std::set<std::string> parse_notes_list(std::string_view output) {
  std::set<std::string> noted;
  // rest points into this string, so it must stay a named local for the whole loop.
  std::string text = to_valid_utf8(output);
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::vector<std::string> words = split_word_strings(rest.substr(0, end));
    // Each line holds the id of the note object and then the id of the annotated commit; only the
    // second is kept, and shorter lines are ignored.
    if (words.size() >= 2) noted.insert(std::move(words[1]));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return noted;
}

namespace {

// run_git for a run with a large output: git flushes after every commit when
// it writes into a pipe, which costs a write and a wake-up per commit on both
// sides; GIT_FLUSH=0 lets it fill its buffer.
std::expected<std::string, std::string> run_git_buffered(const std::string& root,
                                                         const std::vector<std::string>& args) {
  ProcessSpec spec = git_command_in(root);
  for (const std::string& arg : args) spec.arg(arg);
  spec.set_env("GIT_FLUSH", "0");
  auto output = run_git_command(spec);
  if (!output) return std::unexpected(std::move(output.error()));
  // A run that finished with a failure status is reported separately from one that gave no result
  // at all, which is handled above.
  if (!output->success()) return std::unexpected(git_failure_message(default_git_context, *output));
  return std::move(output->stdout_bytes);
}

}  // namespace

std::expected<std::optional<std::set<std::string>>, std::string> read_noted_commits(
    const std::string& root) {
  auto exists = git_ref_exists(root, "refs/notes/commits");
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (!*exists) return std::optional<std::set<std::string>>();
  auto listing = run_git(root, {"notes", "--ref", "refs/notes/commits", "list"});
  if (!listing) return std::unexpected(std::move(listing.error()));
  return std::optional<std::set<std::string>>(parse_notes_list(*listing));
}

void apply_noted_commits(std::span<CommitInfo> commits,
                         const std::optional<std::set<std::string>>& noted) {
  // Without a notes ref the flags keep their value, false by default. Otherwise the full hash must
  // match exactly.
  if (!noted) return;
  for (CommitInfo& commit : commits) commit.has_note = noted->contains(commit.hash);
}

std::expected<std::vector<CommitInfo>, std::string> read_commit_graph(
    const std::string& root, std::optional<std::uint32_t> limit,
    std::optional<std::uint32_t> skip) {
  std::uint32_t page_size =
      limit ? std::clamp<std::uint32_t>(*limit, 1, max_page_size) : default_page_size;
  std::uint32_t skipped = std::min(skip.value_or(0), max_skip);
  // An unborn HEAD has no history to show; that is not an error.
  if (!resolve_commit(root, "HEAD")) return std::vector<CommitInfo>();
  // The notes listing runs beside the log.
  auto noted = start_side_work([&] { return read_noted_commits(root); });
  auto output = run_git_buffered(root, commit_log_arguments(page_size, skipped));
  if (!output) return std::unexpected(std::move(output.error()));
  auto commits = parse_commit_log(*output);
  if (!commits) return std::unexpected(std::move(commits.error()));
  if (commits->empty()) return commits;
  // Waits for the notes listing. Its failure fails the page even though the log was read, while a
  // log error or an empty page has already returned above.
  auto noted_commits = noted.get();
  if (!noted_commits) return std::unexpected(std::move(noted_commits.error()));
  apply_noted_commits(std::span<CommitInfo>(*commits), *noted_commits);
  return commits;
}

CommandResult list_commits_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto limit, read_arg<std::optional<std::uint32_t>>(call, "limit"));
  QUARN_TRY(auto skip, read_arg<std::optional<std::uint32_t>>(call, "skip"));
  // Exceptions become an error with a general prefix; errors returned by the calls below pass
  // through unchanged.
  try {
    auto root = resolve_repo_root(path);
    if (!root) return std::unexpected(std::move(root.error()));
    auto commits = read_commit_graph(*root, limit, skip);
    if (!commits) return std::unexpected(std::move(commits.error()));
    return commits_to_json(*commits);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Could not load commit history: ") + error.what());
  }
}

}  // namespace quarn
