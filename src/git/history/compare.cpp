/*
 * Turns a pair of repository states into one record of changed files, line counts and the whole
 * patch, then into JSON text. Each comparison resolves its revisions to ids, fills a DiffSides and
 * hands it to one shared runner. The runner fetches the file listing and the patch at the same
 * time and pairs them by position; when the two disagree on the number of files it runs numstat
 * and pairs by path instead. The command functions at the end read arguments, call one comparison
 * and serialise its result. Nothing is kept between calls, and the first error ends a request.
 */
#include "git/history/compare.h"

#include <span>
#include <unordered_map>
#include <utility>

#include "core/concurrency.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/repository/repo.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Rename detection in every run so the three outputs pair up; a million lines
// of context shows each changed text file whole.
std::vector<std::string> name_status_arguments() {
  // With -z git separates fields by NUL and leaves paths unquoted, so a tab, quote or newline in a
  // name can't break the parsing.
  return git_args(plain_output_config, "diff", plain_output_options, "--name-status", "-M", "-z");
}
std::vector<std::string> numstat_arguments() {
  return git_args(plain_output_config, "diff", plain_output_options, "--numstat", "-M", "-z");
}
std::vector<std::string> patch_arguments() {
  // No -z here: the patch is matched to the listing by position, so no path is ever read out of
  // it.
  return git_args(plain_output_config, "diff", plain_output_options, "-M", "--unified=1000000");
}

// The old side and, unless it is the working tree, the new side.
struct DiffSides {
  // The ids go to git and into the answer; the short forms are only labels, so they may hold words
  // such as "HEAD".
  std::string from_hash;
  std::string from_short;
  std::string to_hash;
  std::string to_short;
  // This flag, not an empty to_hash, decides whether a second revision is passed to git.
  bool to_working_tree = false;
};

// Runs the three diffs, limited to `paths` when given, and joins them.
std::expected<CommitComparison, std::string> run_comparison(
    const std::string& root, const DiffSides& sides,
    const std::optional<std::vector<std::string>>& paths) {
  // Takes the arguments by value because each run appends its own revisions. It is called from two
  // threads at once, so whatever it captures by reference must stay read-only.
  auto run = [&](std::vector<std::string> arguments) -> std::expected<std::string, std::string> {
    arguments.push_back(sides.from_hash);
    if (!sides.to_working_tree) {
      // Two commits: only committed content is read.
      arguments.push_back(sides.to_hash);
      // Put at the front because git takes its configuration settings before the name of the
      // subcommand.
      arguments.insert(arguments.begin(), without_fsmonitor.begin(), without_fsmonitor.end());
    }
    if (paths) return run_git_in_path_chunks(root, arguments, *paths);
    return run_git(root, arguments);
  };
  // The listing runs beside the patch. The counts come from the patch's own
  // lines, which saves git a second diff of every file; numstat runs only
  // when the patch's files don't pair up with the listing.
  auto listing = start_side_work([&] { return run(name_status_arguments()); });
  auto patched = run(patch_arguments());
  // The worker is joined before either result is looked at, since it reads this function's locals
  // by reference and the lines below can return early. The listing's error is reported ahead of
  // the patch's.
  auto listed = join_git_worker("name-status", std::move(listing));
  QUARN_TRY(std::string name_status, std::move(listed));
  QUARN_TRY(std::string patch, std::move(patched));
  QUARN_TRY(std::vector<ChangedFile> changed, parse_name_status(name_status));
  // Equal counts are what allow pairing by position below. A type change is one entry in the
  // listing but two sections in the patch, so 1 against 2 gives no counts and leads to the numstat
  // run.
  std::optional<std::vector<NumstatRecord>> counts = patch_line_counts(patch, changed.size());
  std::vector<FileStat> files;
  if (counts) {
    files.reserve(changed.size());
    for (std::size_t at = 0; at < changed.size(); ++at) {
      ChangedFile& file = changed[at];
      files.push_back(FileStat{std::move(file.path), std::move(file.old_path), file.status,
                               (*counts)[at].additions, (*counts)[at].deletions});
    }
  } else {
    QUARN_TRY(std::string numstat, run(numstat_arguments()));
    // The raw listing is parsed again and matched by path here, so the order and number of numstat
    // records no longer matter.
    QUARN_TRY(files, collect_file_stats(name_status, numstat));
  }
  // A patch of many megabytes is kept, not copied, when it is valid UTF-8.
  if (!is_valid_utf8(patch)) patch = to_valid_utf8(patch);
  return CommitComparison{sides.from_hash, sides.from_short, sides.to_hash,
                          sides.to_short,  std::move(files), std::move(patch)};
}

// The answer written straight to JSON text: a long patch is escaped once,
// without a copy of it in a JSON value first.
Json comparison_json(const CommitComparison& comparison) {
  std::string text;
  // Only an estimate, to avoid regrowing a large buffer: a sixteenth extra for escapes, 160 bytes
  // a file and 256 for the rest. A patch of 1,600,000 bytes with 10 files reserves 1,701,856.
  text.reserve(comparison.patch.size() + comparison.patch.size() / 16 +
               comparison.files.size() * 160 + 256);
  append_json(text, comparison);
  return prewritten_json(std::move(text));
}

// The repository is resolved first, so a bad `path` is reported ahead of an empty `file`.
std::expected<std::string, std::string> resolved_root_checking_file(const std::string& path,
                                                                    const std::string& file) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (file.empty()) return std::unexpected(std::string("File list contains an empty path."));
  return root;
}

}  // namespace

std::uint32_t parse_count(std::string_view text) {
  std::string_view digits = trim(text);
  // One leading plus is dropped: "+12" gives 12, while "++12" meets a non-digit and gives 0.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the value is below 2^32 before the next multiplication and
    // can't overflow 64 bits. "4294967295" is kept; "4294967296" gives 0.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::vector<NumstatRecord>> patch_line_counts(std::string_view patch,
                                                            std::size_t file_count) {
  std::vector<NumstatRecord> counts;
  counts.reserve(file_count);
  // False between a file's header and its first "@@ " line, which keeps "--- a/x" and "+++ b/x"
  // out of the counts. Once true, a line "--- x" is a deleted "-- x" and counts.
  bool in_hunks = false;
  std::size_t at = 0;
  while (at < patch.size()) {
    std::size_t end = patch.find('\n', at);
    if (end == std::string_view::npos) end = patch.size();
    std::string_view line = patch.substr(at, end - at);
    // For a last line without a newline this steps past the end, which ends the loop.
    at = end + 1;
    // Inside hunks every line starts with its marker, so a line that starts
    // a file's header can only be one.
    if (line.starts_with("diff --git ")) {
      // Each header opens a record even if no hunk follows, so a pure rename, a mode change or a
      // binary file still takes its place, with 0 and 0.
      counts.emplace_back();
      in_hunks = false;
      continue;
    }
    // Tested before the state is looked at, because this line can come after another file's hunks
    // as well as before the first header.
    if (line.starts_with("* Unmerged path ")) return std::nullopt;
    if (counts.empty()) {
      if (!line.empty()) return std::nullopt;
      continue;
    }
    if (!in_hunks) {
      in_hunks = line.starts_with("@@ ");
      continue;
    }
    if (line.starts_with('+')) ++counts.back().additions;
    if (line.starts_with('-')) ++counts.back().deletions;
  }
  if (counts.size() != file_count) return std::nullopt;
  return counts;
}

std::vector<NumstatRecord> parse_numstat_z(std::string_view output) {
  std::vector<std::string> tokens;
  // The tokens own their text and the list is complete before the loop below takes views into it;
  // adding tokens later could leave those views dangling.
  for (std::string_view token : split_nul_records(output)) tokens.push_back(to_valid_utf8(token));
  std::vector<NumstatRecord> records;
  std::size_t at = 0;
  while (at < tokens.size()) {
    std::string_view token = tokens[at];
    std::size_t first_tab = token.find('\t');
    std::string_view added = token.substr(0, first_tab);
    std::string_view rest =
        first_tab == std::string_view::npos ? std::string_view{} : token.substr(first_tab + 1);
    std::size_t second_tab =
        first_tab == std::string_view::npos ? std::string_view::npos : rest.find('\t');
    std::string_view deleted = rest.substr(0, second_tab);
    // Only the first two tabs separate fields, so a path that contains tabs stays whole.
    std::string_view path =
        second_tab == std::string_view::npos ? std::string_view{} : rest.substr(second_tab + 1);
    NumstatRecord record{{}, parse_count(added), parse_count(deleted)};
    // A path in the same token means an ordinary record, such as "3\t1\tb.txt". A rename is
    // "3\t1\t" followed by the tokens "a.txt" and "b.txt", which gives 3 and 1 for b.txt and moves
    // on by three.
    if (!path.empty()) {
      record.path = std::string(path);
      records.push_back(std::move(record));
      at += 1;
      continue;
    }
    // A rename: the counts, then the old path and the new path as tokens.
    if (at + 2 >= tokens.size()) break;
    // Only the new path is kept, as that is the one the listing's entries are looked up by.
    record.path = tokens[at + 2];
    records.push_back(std::move(record));
    at += 3;
  }
  return records;
}

std::expected<std::vector<FileStat>, std::string> collect_file_stats(
    std::string_view name_status_output, std::string_view numstat_output) {
  QUARN_TRY(std::vector<ChangedFile> changed, parse_name_status(name_status_output));
  std::vector<NumstatRecord> counts = parse_numstat_z(numstat_output);
  // The first record of a path wins; a map keeps large comparisons linear.
  std::unordered_map<std::string_view, const NumstatRecord*> first_record;
  first_record.reserve(counts.size());
  // Keys and pointers refer into `counts`, which must not change while the map is in use. emplace
  // leaves an existing key alone, which is how the first record wins.
  for (const NumstatRecord& record : counts) first_record.emplace(record.path, &record);
  std::vector<FileStat> stats;
  stats.reserve(changed.size());
  for (ChangedFile& file : changed) {
    FileStat stat{std::move(file.path), std::move(file.old_path), file.status, 0, 0};
    // Looked up through stat.path because file.path has just been moved from. An entry without a
    // record keeps its zeros.
    if (auto found = first_record.find(stat.path); found != first_record.end()) {
      stat.additions = found->second->additions;
      stat.deletions = found->second->deletions;
    }
    stats.push_back(std::move(stat));
  }
  return stats;
}

std::string normalize_line_endings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r') {
      out += text[at];
      continue;
    }
    out += '\n';
    // Skips the LF of a CR LF pair, so the pair yields one newline: "a\r\nb\rc" becomes "a\nb\nc".
    // The bounds test covers a CR that ends the text.
    if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
  }
  return out;
}

std::string short_label(std::string_view id) {
  std::size_t at = 0;
  for (int characters = 0; characters < 7 && at < id.size(); ++characters) {
    // Takes a character's first byte; the loop below takes its UTF-8 continuation bytes
    // (10xxxxxx), so the cut never splits a character. Eight two-byte letters give a label of 14
    // bytes.
    ++at;
    while (at < id.size() && (static_cast<unsigned char>(id[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(id.substr(0, at));
}

std::expected<std::optional<std::string>, std::string> read_text_at_revision(
    std::string_view root, std::string_view revision, std::string_view path) {
  // Git reads "revision:path" as the blob at that path in the revision's tree. --end-of-options
  // below keeps a revision that starts with "-" from being taken for an option.
  std::string object = std::string(revision) + ":" + std::string(path);
  QUARN_TRY(GitProcessOutput output,
            run_git_output(root, git_args(without_fsmonitor, plain_output_config, "show",
                                          plain_output_options, "--end-of-options", object)));
  // A failing exit counts as absence, so a path missing from the revision and an unknown revision
  // look the same to the caller.
  if (!output.success()) return std::optional<std::string>{};
  if (has_binary_marker(output.stdout_bytes)) return std::optional<std::string>{};
  return std::optional<std::string>{normalize_line_endings(to_valid_utf8(output.stdout_bytes))};
}

std::expected<std::vector<std::string>, std::string> read_commit_parents(std::string_view root,
                                                                         std::string_view commit) {
  QUARN_TRY(std::vector<std::string> words, read_commit_and_parents(root, commit));
  // Drops the commit's own id. A root commit and an answer without any words both end up empty;
  // read_commit_and_parents tells them apart.
  if (!words.empty()) words.erase(words.begin());
  return words;
}

std::expected<std::vector<std::string>, std::string> read_commit_and_parents(
    std::string_view root, std::string_view commit) {
  // "-n 1" stops at the commit itself instead of walking its ancestors. For a merge the line is "c
  // a b", split below into {c, a, b}.
  QUARN_TRY(std::string output, run_git(root, git_args(without_fsmonitor, "rev-list", "--parents",
                                                       "-n", "1", "--end-of-options", commit)));
  std::string text = to_valid_utf8(output);
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find_first_not_of(" \t\n\r\f\v", at);
    // Only blanks are left, such as the newline that ends git's line.
    if (start == std::string::npos) break;
    std::size_t end = text.find_first_of(" \t\n\r\f\v", start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::expected<std::string, std::string> empty_tree_id(std::string_view root) {
  // Without -w git only computes the id and writes no object.
  QUARN_TRY(std::string output,
            run_git_with_input(root, {"hash-object", "-t", "tree", "--stdin"}, ""));
  // trim returns a view of a temporary string, so the result has to be copied into `id` within
  // this statement.
  std::string id(trim(to_valid_utf8(output)));
  if (id.empty()) return std::unexpected(std::string("Git could not name the empty tree."));
  return id;
}

std::expected<CommitComparison, std::string> compare_commits(const std::string& path,
                                                             const std::string& from,
                                                             const std::string& to) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  // Names become ids once, before the diffs start, so the listing and the patch describe the same
  // commits even if a branch moves meanwhile.
  QUARN_TRY(std::string from_hash, resolve_commit(root, from));
  QUARN_TRY(std::string to_hash, resolve_commit(root, to));
  DiffSides sides{from_hash, short_label(from_hash), to_hash, short_label(to_hash)};
  return run_comparison(root, sides, std::nullopt);
}

std::expected<CommitComparison, std::string> compare_file_to_head(const std::string& path,
                                                                  const std::string& commit,
                                                                  const std::string& file) {
  QUARN_TRY(std::string root, resolved_root_checking_file(path, file));
  QUARN_TRY(std::string from_hash, resolve_commit(root, commit));
  QUARN_TRY(std::string head_hash, resolve_commit(root, "HEAD"));
  DiffSides sides{from_hash, short_label(from_hash), head_hash, "HEAD"};
  // With a single path git can't see a file's other name, so a rename since `commit` shows as a
  // whole addition or deletion.
  return run_comparison(root, sides, std::vector<std::string>{file});
}

std::expected<CommitComparison, std::string> compare_file_to_parent(
    const std::string& path, const std::string& commit, const std::string& file,
    const std::optional<std::string>& old_file) {
  // Both paths let git pair a rename inside the limited diff.
  std::vector<std::string> paths;
  // A blank or identical old name adds nothing. trim is used only for the test; the name itself is
  // passed on unchanged.
  if (old_file && !trim(*old_file).empty() && *old_file != file) paths.push_back(*old_file);
  paths.push_back(file);
  // The commit and its parents are looked up beside the repository's root,
  // in one git run that names the commit first: git finds the repository
  // from any folder inside it. The root's error wins, then the commit's, in
  // the words of the commit lookup.
  auto reading = start_side_work(
      [&] { return read_commit_and_parents(path, std::string(trim(commit)) + "^{commit}"); });
  auto rooted = resolved_root_checking_file(path, file);
  // Joined before any return below, because the worker reads `path` and `commit` by reference.
  auto read = join_git_worker("rev-list", std::move(reading));
  QUARN_TRY(std::string root, std::move(rooted));
  // The commit is looked up again only for the wording of its error. If that lookup succeeds, the
  // first run's own error is given, or a fixed message when it printed nothing.
  if (!read || read->empty()) {
    if (auto resolved = resolve_commit(root, commit); !resolved)
      return std::unexpected(std::move(resolved.error()));
    if (!read) return std::unexpected(std::move(read.error()));
    return std::unexpected(std::string("Commit could not be found."));
  }
  std::string to_hash = std::move(read->front());
  // A view of the words after the commit's own id, empty for a root commit. It points into `read`,
  // which must stay untouched while it is used.
  std::span<const std::string> parents(read->begin() + 1, read->end());
  DiffSides sides{{}, {}, to_hash, short_label(to_hash)};
  if (parents.empty()) {
    // Asked of git so that SHA-256 repositories get their own empty tree.
    QUARN_TRY(sides.from_hash, empty_tree_id(root));
    sides.from_short = "empty tree";
  } else {
    // A merge is compared with its first parent alone.
    sides.from_hash = parents.front();
    sides.from_short = short_label(sides.from_hash);
  }
  return run_comparison(root, sides, paths);
}

std::expected<CommitComparison, std::string> diff_file_against_working_tree(
    const std::string& path, const std::string& commit, const std::string& file) {
  QUARN_TRY(std::string root, resolved_root_checking_file(path, file));
  QUARN_TRY(std::string from_hash, resolve_commit(root, commit));
  // With the flag set only one revision reaches git, which then compares that commit with the
  // files on disk, staged or not. The answer carries an empty to_hash, and "working tree" as its
  // label.
  DiffSides sides{from_hash, short_label(from_hash), "", "working tree", true};
  return run_comparison(root, sides, std::vector<std::string>{file});
}

CommandResult compare_commits_command(CommandContext& call) {
  // Arguments are read one by one, and the first that fails ends the command before git is
  // started.
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto from, read_arg<std::string>(call, "from"));
  QUARN_TRY(auto to, read_arg<std::string>(call, "to"));
  QUARN_TRY(auto comparison, compare_commits(path, from, to));
  return comparison_json(comparison);
}

CommandResult compare_file_to_head_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto comparison, compare_file_to_head(path, commit, file));
  return comparison_json(comparison);
}

CommandResult compare_file_to_parent_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  // Optional, unlike the other three: without it the diff is limited to `file`.
  QUARN_TRY(auto old_file, read_arg<std::optional<std::string>>(call, "oldFile"));
  QUARN_TRY(auto comparison, compare_file_to_parent(path, commit, file, old_file));
  return comparison_json(comparison);
}

CommandResult diff_file_against_working_tree_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto comparison, diff_file_against_working_tree(path, commit, file));
  return comparison_json(comparison);
}

}  // namespace quarn
