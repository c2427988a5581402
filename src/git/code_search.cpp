/*
 * Finds the commits that introduced a piece of text: those where a file holds more occurrences of
 * it than it did in any parent. The command reads its arguments and calls search, which tidies the
 * query, bounds the limit and creates the cancel token. find_code_introductions then lets git list
 * candidate commits in reverse log order and counts occurrences in the file texts itself; a diff
 * serves just to pick the line to show. TextReader and ParentReader live for one search and save
 * git processes across its loop. Cancellation is tested between steps and ends the search with an
 * error.
 */
#include "git/code_search.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <unordered_map>

#include "git/cancel_scope.h"
#include "git/cancellable.h"
#include "git/compare.h"
#include "git/file_history.h"
#include "git/git_batch.h"
#include "git/object_name.h"
#include "git/repo.h"
#include "git/runner.h"
#include "git/words.h"
#include "main/app_state.h"
#include "main/text.h"

namespace quarn {
namespace {

constexpr std::uint32_t default_match_limit = 250;
constexpr std::uint32_t max_match_limit = 1000;
// Counted in UTF-8 characters, not bytes; see format_match_line.
constexpr std::size_t max_line_characters = 240;
// Like git, a NUL among the first 8000 bytes marks content as binary.
constexpr std::size_t binary_probe_bytes = 8000;

// Git's -S lists commits that change the number of occurrences, so removals are among them and are
// sorted out later by counting. The query is joined to "-S" in one argument, so a query that
// begins with a dash is not read as an option. The signature switch keeps the output to one hash
// per line.
std::vector<std::string> pickaxe_arguments(const std::string& query, bool case_sensitive) {
  std::vector<std::string> args{"log",          "--all",          "--reverse",
                                "--format=%H",  "--no-textconv",  "--no-show-signature"};
  if (!case_sensitive) args.emplace_back("-i");
  args.push_back("-S" + query);
  return args;
}

// Candidates for a query of several lines: the whole history, with the selection left to the
// counting in find_code_introductions.
std::vector<std::string> all_commits_arguments() { return {"rev-list", "--all", "--reverse"}; }

std::vector<std::string> match_diff_arguments(const std::string& parent, const std::string& commit,
                                              const std::string& path) {
  // An external diff tool or text conversion from the user's configuration
  // must neither start once per match nor reshape the lines read here.
  return {std::string(literal_pathspecs),
          "diff",
          "--no-ext-diff",
          "--no-textconv",
          "--no-color",
          "--unified=0",
          parent,
          commit,
          "--",
          path};
}

// The unit separator (%x1f) stands between the six fields. read_commit_details splits at it and
// expects these fields in this order.
std::vector<std::string> commit_details_arguments(const std::string& commit) {
  return {"show", "-s", "--no-show-signature", "--format=%H%x1f%h%x1f%an%x1f%ae%x1f%aI%x1f%s",
          commit};
}

// Parents of many commits from one run: "--no-walk" lists exactly the
// commits given, each with its parents as git sees them (grafts, replace
// refs and shallow boundaries included).
std::vector<std::string> parents_arguments() {
  return {"rev-list", "--parents", "--no-walk=unsorted", "--stdin"};
}

// Bytes outside A to Z stay as they are, so the length does not change and multi-byte characters
// survive. find_line_in_text depends on that: it cuts the original text at an offset found in the
// folded one.
std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// A file's content as text: absent for binary content.
std::optional<std::string> content_text(std::string_view bytes) {
  if (bytes.substr(0, binary_probe_bytes).find('\0') != std::string_view::npos)
    return std::nullopt;
  // search puts the query through the same normalization, so both sides of the comparison use one
  // form of line ending.
  return normalize_line_endings(to_valid_utf8(bytes));
}

// "<id> <type> <size>" of an object "cat-file --batch" found.
struct ObjectHeader {
  std::string_view type;
  std::size_t size = 0;
};

// Accepts exactly three words: object name, type and decimal size. Collecting stops at a fourth
// word, which is enough to reject the line. "HEAD:my file missing" has three words too, but the
// first is no object name and the last no number. The returned type is a view into the header, so
// that text must outlive it.
std::optional<ObjectHeader> parse_object_header(std::string_view header) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (words.size() < 4) {
    std::size_t space = header.find(' ', start);
    words.push_back(header.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (words.size() != 3 || !is_object_name(words[0]) || words[2].empty()) return std::nullopt;
  std::size_t size = 0;
  for (char c : words[2]) {
    // The bound is tested before the multiplication: a value of at most max / 16, times ten plus a
    // digit, still fits, so an oversized number is rejected instead of wrapping.
    if (c < '0' || c > '9' || size > std::numeric_limits<std::size_t>::max() / 16)
      return std::nullopt;
    size = size * 10 + static_cast<std::size_t>(c - '0');
  }
  return ObjectHeader{words[1], size};
}

// Gives the length of one complete answer, or nothing while part of it is still to come. The
// content is followed by a line feed that the size does not count: with a 40-digit id, the header
// of a 3-byte blob puts the first line feed at 47, so the answer ends at 47 + 1 + 3 + 1 = 52.
std::optional<std::size_t> cat_file_answer_end(std::string_view output) {
  std::size_t newline = output.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  auto header = parse_object_header(output.substr(0, newline));
  // "<name> missing" and the like are one line.
  if (!header) return newline + 1;
  std::size_t total = newline + 1 + header->size + 1;
  if (output.size() < total) return std::nullopt;
  return total;
}

// File texts at revisions through one "cat-file --batch" child.
class TextReader {
 public:
  explicit TextReader(const std::string& root) : root_(root) {}

  std::expected<std::optional<std::string>, std::string> read(const std::string& revision,
                                                              const std::string& path,
                                                              const BatchCheck& check) {
    std::string object_name = revision + ":" + path;
    // A batch request is one line; git also drops a CR before its end.
    if (path.find_first_of("\r\n") != std::string::npos)
      return read_text_at_revision(root_, revision, path);
    // The child starts with the first read that needs it and then serves the later ones.
    if (!process_) {
      auto started = GitBatchProcess::start(root_, {"cat-file", "--batch"});
      if (!started) return std::unexpected(std::move(started.error()));
      process_.emplace(std::move(*started));
    }
    auto answer =
        process_->exchange(object_name + "\n", cat_file_answer_end, check, default_git_context);
    // A failed exchange can leave part of an answer unread, which the next request would take for
    // its own. Dropping the process makes the next read start a new one.
    if (!answer) {
      process_.reset();
      return std::unexpected(std::move(answer.error()));
    }
    std::size_t newline = answer->find('\n');
    auto header = parse_object_header(std::string_view(*answer).substr(0, newline));
    // The path does not exist at this revision, as for a new file looked up in its parent. That is
    // an absent text, not an error.
    if (!header) return std::optional<std::string>();
    // Trees and other objects print differently through "show".
    if (header->type != "blob") return read_text_at_revision(root_, revision, path);
    return content_text(std::string_view(*answer).substr(newline + 1, header->size));
  }

 private:
  // A reference, not a copy: the string must outlive the reader.
  const std::string& root_;
  std::optional<GitBatchProcess> process_;
};

// Parents of the candidate commits, read ahead in growing slices so a search
// that stops early reads few and a long one starts few processes.
class ParentReader {
 public:
  ParentReader(const std::string& root, const std::vector<std::string>& commits)
      : root_(root), commits_(commits) {}

  // Meant for ascending indexes. Reaching the end of the loaded slice replaces it with the next
  // one, starting at the index asked for, so commits skipped by the caller are not loaded late. A
  // commit the loaded slice lacks costs a git run of its own.
  std::expected<std::vector<std::string>, std::string> parents(std::size_t index) {
    const std::string& commit = commits_[index];
    if (index >= loaded_until_) {
      auto loaded = load_from(index);
      if (!loaded) return std::unexpected(std::move(loaded.error()));
    }
    auto found = parents_.find(commit);
    if (found == parents_.end()) return read_commit_parents(root_, commit);
    return found->second;
  }

 private:
  std::expected<void, std::string> load_from(std::size_t index) {
    std::size_t end = std::min(commits_.size(), index + slice_);
    // Slices grow from 64 over 256, 1024 and 4096 to 16384 commits and stay there, which bounds
    // the input and the map of one run.
    slice_ = std::min<std::size_t>(slice_ * 4, 16384);
    std::string input;
    for (std::size_t at = index; at < end; ++at) input += commits_[at] + "\n";
    auto output = run_git_with_input(root_, parents_arguments(), input);
    if (!output) return std::unexpected(std::move(output.error()));
    parents_.clear();
    std::string text = to_valid_utf8(*output);
    std::string_view rest = text;
    while (!rest.empty()) {
      std::size_t newline = rest.find('\n');
      auto words = split_words(rest.substr(0, newline));
      rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
      if (words.empty()) continue;
      // The entry is created before the parents are read, so a root commit is stored with an empty
      // list. Otherwise parents() would miss it and ask git again.
      std::vector<std::string>& parents = parents_[std::string(words[0])];
      for (std::size_t at = 1; at < words.size(); ++at) parents.emplace_back(words[at]);
    }
    // Set after the run succeeded; on an earlier return the old bound stays, and a repeated call
    // loads again.
    loaded_until_ = end;
    return {};
  }

  const std::string& root_;
  const std::vector<std::string>& commits_;
  std::unordered_map<std::string, std::vector<std::string>> parents_;
  std::size_t loaded_until_ = 0;
  std::size_t slice_ = 64;
};

struct CommitDetails {
  std::string hash;
  std::string short_hash;
  std::string author_name;
  std::string author_email;
  std::string date;
  std::string summary;
};

CommitDetails read_commit_details(const std::string& root, const std::string& commit) {
  // Details are for display, so a failed run does not fail the search: the match then shows the
  // hash and its first seven characters, with the other fields empty.
  CommitDetails fallback{commit, commit.substr(0, 7), "", "", "", ""};
  auto output = run_git(root, commit_details_arguments(commit));
  if (!output) return fallback;
  std::string text(trim_end(to_valid_utf8(*output)));
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t separator = text.find('\x1f', start);
    parts.push_back(text.substr(start, separator - start));
    if (separator == std::string::npos) break;
    start = separator + 1;
  }
  // A subject that itself contains the separator gives more than six parts; the fallback is used
  // instead of a cut subject.
  if (parts.size() != 6) return fallback;
  return CommitDetails{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
}

// Keeps git's order, which decides which matches come before the limit and lets ParentReader read
// ahead.
std::vector<std::string> candidate_lines(std::string_view output) {
  std::vector<std::string> commits;
  std::string text = to_valid_utf8(output);
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t newline = rest.find('\n');
    std::string_view line = trim(rest.substr(0, newline));
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    if (!line.empty()) commits.emplace_back(line);
  }
  return commits;
}

std::uint32_t saturating_increment(std::uint32_t value) {
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so value fits in 32 bits before the next multiplication and the
    // 64-bit sum cannot overflow. 4294967295 passes, 4294967296 is absent.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The new-side start of a hunk header "@@ -a,b +c,d @@".
std::optional<std::uint32_t> hunk_new_start(std::string_view header) {
  // In "@@ -3,0 +4,2 @@" the first word with a plus is "+4,2", which gives 4. Git leaves out a
  // count of 1, so "+4" without a comma is read whole. Words of the function name after the second
  // "@@" come too late to be taken.
  for (std::string_view word : split_words(header)) {
    if (!word.starts_with('+')) continue;
    word.remove_prefix(std::min(word.find_first_not_of('+'), word.size()));
    return parse_u32(word.substr(0, word.find(',')));
  }
  return std::nullopt;
}

}  // namespace

void to_json(Json& json, const SearchMatch& match) {
  json = Json::object();
  json["commit_hash"] = match.commit_hash;
  json["short_hash"] = match.short_hash;
  json["summary"] = match.summary;
  json["author_name"] = match.author_name;
  json["author_email"] = match.author_email;
  json["date"] = match.date;
  json["file"] = match.file;
  // Absent values are written as null, so the key is there either way.
  json["old_file"] = match.old_file ? Json(*match.old_file) : Json(nullptr);
  json["line_number"] = match.line_number ? Json(*match.line_number) : Json(nullptr);
  json["line"] = match.line;
  json["matches_added"] = match.matches_added;
}

// Counts without overlap: "aa" occurs twice in "aaaa". An empty query must leave early, because
// the search position advances by the query's length and would stand still.
std::size_t count_occurrences(std::string_view text, std::string_view query, bool case_sensitive) {
  if (query.empty()) return 0;
  // Declared outside the branch because text and query become views into them.
  std::string folded_text;
  std::string folded_query;
  if (!case_sensitive) {
    folded_text = lower_ascii(text);
    folded_query = lower_ascii(query);
    text = folded_text;
    query = folded_query;
  }
  std::size_t count = 0;
  std::size_t at = text.find(query);
  while (at != std::string_view::npos) {
    ++count;
    at = text.find(query, at + query.size());
  }
  return count;
}

// Trims the line and turns a tab into two spaces before measuring. Continuation bytes are not
// counted, so the cut falls before a whole character: 240 characters are returned unchanged, and
// with 241 the last one is replaced by "...".
std::string format_match_line(std::string_view line) {
  std::string text;
  for (char c : trim(line)) {
    if (c == '\t') {
      text += "  ";
    } else {
      text += c;
    }
  }
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (characters == max_line_characters) return text.substr(0, at) + "...";
    ++characters;
  }
  return text;
}

// A diff is searched line by line, so a query of several lines is reduced to its first line that
// is not blank, trimmed: "  foo();\nbar" gives "foo();". A query of blank lines is returned
// unchanged.
std::string search_needle(std::string_view query) {
  std::string_view rest = query;
  while (true) {
    std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!trim(line).empty()) return std::string(trim(line));
    if (newline == std::string_view::npos) break;
    rest.remove_prefix(newline + 1);
  }
  return std::string(query);
}

std::expected<std::optional<DiffLine>, std::string> find_added_line(
    std::string_view diff, std::string_view needle, bool case_sensitive,
    const std::function<std::expected<void, std::string>()>& check) {
  std::uint32_t counter = 0;
  bool in_headers = true;
  std::string_view rest = diff;
  while (!rest.empty()) {
    std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Runs once per line so that a long diff can be cancelled; an empty function skips it.
    if (check) {
      if (auto checked = check(); !checked) return std::unexpected(checked.error());
    }
    if (line.empty()) continue;
    if (line.starts_with("@@")) {
      in_headers = false;
      if (auto start = hunk_new_start(line)) counter = *start;
      continue;
    }
    if (line.size() >= 5 && line.starts_with("diff ")) {
      in_headers = true;
      continue;
    }
    // Only a file section's header has "+++"/"---" lines; inside a hunk they
    // are added or removed lines that begin with "++" or "--".
    if (in_headers && line.size() >= 3 && (line.starts_with("+++") || line.starts_with("---")))
      continue;
    if (line.starts_with(' ')) {
      counter = saturating_increment(counter);
      continue;
    }
    if (line.starts_with('+')) {
      std::string_view added = line.substr(1);
      if (count_occurrences(added, needle, case_sensitive) > 0)
        return DiffLine{counter == 0 ? 1 : counter, std::string(added)};
      counter = saturating_increment(counter);
    }
  }
  return std::optional<DiffLine>();
}

DiffLine find_line_in_text(std::string_view text, std::string_view query, bool case_sensitive) {
  std::size_t at = case_sensitive ? text.find(query) : lower_ascii(text).find(lower_ascii(query));
  if (at == std::string_view::npos || query.empty()) return DiffLine{1, ""};
  // A match at offset 0 has no line before it, and at - 1 would wrap around.
  std::size_t previous = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  std::size_t line_start = previous == std::string_view::npos ? 0 : previous + 1;
  std::size_t line_end = text.find('\n', at);
  std::size_t line_length =
      line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start;
  std::uint64_t newlines = static_cast<std::uint64_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  auto number = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(newlines + 1, std::numeric_limits<std::uint32_t>::max()));
  return DiffLine{number, std::string(text.substr(line_start, line_length))};
}

std::expected<std::vector<SearchMatch>, std::string> find_code_introductions(
    const std::string& root, const std::string& query, bool case_sensitive, std::uint32_t limit,
    const std::optional<CancelToken>& token) {
  BatchCheck check = [&token]() { return ensure_not_cancelled(token); };
  if (auto checked = check(); !checked) return std::unexpected(checked.error());
  bool multi_line = query.find('\n') != std::string::npos;
  auto listing = run_git_cancellable(
      root, multi_line ? all_commits_arguments() : pickaxe_arguments(query, case_sensitive), token,
      "Git search failed");
  if (!listing) return std::unexpected(std::move(listing.error()));
  std::vector<std::string> candidates = candidate_lines(*listing);
  std::string needle = search_needle(query);

  CommitFileLister lister(root);
  TextReader texts(root);
  // Holds a reference to candidates, so the list must stay unchanged during the loop.
  ParentReader parent_reader(root, candidates);
  std::vector<SearchMatch> matches;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const std::string& commit = candidates[index];
    if (auto checked = check(); !checked) return std::unexpected(checked.error());
    if (matches.size() >= limit) return matches;
    QUARN_TRY(auto files, lister.list(commit, check));
    // A merge commit lists no files in this form.
    if (files.empty()) continue;
    QUARN_TRY(auto parents, parent_reader.parents(index));
    // Read once per commit, at its first match, so commits without a match cost no extra git run.
    std::optional<CommitDetails> details;
    for (const ChangedFile& file : files) {
      if (auto checked = check(); !checked) return std::unexpected(checked.error());
      if (matches.size() >= limit) return matches;
      if (file.status == FileStatus::deleted) continue;
      QUARN_TRY(auto text, texts.read(commit, file.path, check));
      if (!text) continue;
      std::size_t count = count_occurrences(*text, query, case_sensitive);
      if (count == 0) continue;
      // A renamed file is compared with its old path in the parents; under the new path its whole
      // text would look introduced.
      const std::string& parent_path = file.old_path ? *file.old_path : file.path;
      // The parent with the most occurrences counts: with 3 here and 1 and 2 in the parents, one
      // occurrence is new. Text that came unchanged from some parent gives no match.
      std::size_t most_in_parents = 0;
      for (const std::string& parent : parents) {
        QUARN_TRY(auto parent_text, texts.read(parent, parent_path, check));
        if (parent_text)
          most_in_parents =
              std::max(most_in_parents, count_occurrences(*parent_text, query, case_sensitive));
      }
      // Removals and moves of the text are not introductions.
      if (count <= most_in_parents) continue;

      std::optional<DiffLine> line;
      if (!parents.empty()) {
        if (auto checked = check(); !checked) return std::unexpected(checked.error());
        QUARN_TRY(auto diff,
                  run_git_cancellable(root, match_diff_arguments(parents.front(), commit, file.path),
                                      token, "Git diff for search result failed"));
        QUARN_TRY(line, find_added_line(to_valid_utf8(diff), needle, case_sensitive, check));
      }
      // Used for a commit without parents and when no added line holds the needle; the position
      // then comes from the whole file.
      if (!line) line = find_line_in_text(*text, query, case_sensitive);
      if (!details) details = read_commit_details(root, commit);
      std::uint64_t added = count - most_in_parents;
      matches.push_back(SearchMatch{
          details->hash, details->short_hash, details->summary, details->author_name,
          details->author_email, details->date, file.path, file.old_path, line->number,
          format_match_line(line->text),
          static_cast<std::uint32_t>(
              std::min<std::uint64_t>(added, std::numeric_limits<std::uint32_t>::max()))});
    }
  }
  return matches;
}

namespace {

std::expected<std::vector<SearchMatch>, std::string> search(
    AppState& state, const std::string& path, const std::string& raw_query,
    std::optional<bool> case_sensitive, std::optional<std::uint32_t> limit,
    const std::optional<std::string>& search_id) {
  QUARN_TRY(auto root, resolve_repo_root(path));
  std::string query = normalize_line_endings(raw_query);
  // Strips line feeds at both ends but keeps indentation: "\n\n  foo\n" becomes "  foo". A line
  // feed left over from pasting would otherwise turn a one-line query into one of several lines.
  std::size_t first = query.find_first_not_of('\n');
  query = first == std::string::npos ? std::string()
                                     : query.substr(first, query.find_last_not_of('\n') - first + 1);
  if (trim(query).empty()) return std::unexpected("Search text must not be empty.");
  // A repository whose HEAD names no commit yet gives an empty result, not an error.
  if (!resolve_commit(root, "HEAD")) return std::vector<SearchMatch>();
  // An absent limit becomes 250, 0 becomes 1 and 5000 becomes 1000.
  std::uint32_t effective_limit =
      !limit ? default_match_limit : (*limit == 0 ? 1 : std::min(*limit, max_match_limit));
  std::optional<CancelToken> token = make_cancel_token(state.search_cancellation, search_id);
  FinishRequest finish{state.search_cancellation, token};
  return find_code_introductions(root, query, case_sensitive.value_or(false), effective_limit,
                                 token);
}

}  // namespace

CommandResult search_code_introductions_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto query, read_arg<std::string>(call, "query"));
  QUARN_TRY(auto case_sensitive, read_arg<std::optional<bool>>(call, "caseSensitive"));
  QUARN_TRY(auto limit, read_arg<std::optional<std::uint32_t>>(call, "limit"));
  QUARN_TRY(auto search_id, read_arg<std::optional<std::string>>(call, "searchId"));
  // Errors returned by search pass through as they are; the catch turns exceptions into an error
  // result, including those thrown while the matches are converted to JSON.
  try {
    QUARN_TRY(auto matches, search(call.state, path, query, case_sensitive, limit, search_id));
    return Json(matches);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Could not complete search task: ") + error.what());
  }
}

}  // namespace quarn
