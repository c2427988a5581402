#include "git/history/code_search.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <unordered_map>

#include "core/concurrency.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "core/words.h"
#include "git/history/commit_stream.h"
#include "git/history/compare.h"
#include "git/history/file_history.h"
#include "git/repository/repo.h"
#include "git/runner/finish_request.h"
#include "git/runner/long_lived_child.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

constexpr std::uint32_t default_match_limit = 250;
constexpr std::uint32_t max_match_limit = 1000;
constexpr std::size_t max_line_characters = 240;
// Like git, a NUL among the first 8000 bytes marks content as binary.

std::vector<std::string> pickaxe_arguments(const std::string& query, bool case_sensitive) {
  std::vector<std::string> args =
      git_args(without_fsmonitor, plain_output_config, "log", plain_output_options, "--all",
               "--reverse", "--format=%H");
  if (!case_sensitive) args.emplace_back("-i");
  args.push_back("-S" + query);
  return args;
}

std::vector<std::string> all_commits_arguments() {
  return git_args(without_fsmonitor, "rev-list", "--all", "--reverse");
}

std::vector<std::string> match_diff_arguments(const std::string& parent, const std::string& commit,
                                              const std::string& path) {
  // An external diff tool or text conversion from the user's configuration
  // must neither start once per match nor reshape the lines read here.
  return git_args(without_fsmonitor, plain_output_config, literal_pathspecs, "diff",
                  plain_output_options, "--unified=0", parent, commit, "--", path);
}

std::vector<std::string> commit_details_arguments(const std::string& commit) {
  return git_args(without_fsmonitor, plain_output_config, "show", plain_output_options, "-s",
                  "--format=%H%x1f%h%x1f%an%x1f%ae%x1f%aI%x1f%s", commit);
}

// A file's content as text: absent for binary content. Most contents are
// valid UTF-8 with LF endings and are kept as they are.
std::optional<std::string> content_text(std::string bytes) {
  if (has_binary_marker(bytes)) return std::nullopt;
  if (!is_valid_utf8(bytes)) bytes = to_valid_utf8(bytes);
  if (bytes.find('\r') != std::string::npos) bytes = normalize_line_endings(bytes);
  return bytes;
}

// File texts at revisions through one "cat-file --batch" child.
class TextReader {
 public:
  explicit TextReader(const std::string& root) : root_(root) {}

  std::expected<std::optional<std::string>, std::string> read(const std::string& revision,
                                                              const std::string& path,
                                                              const WaitCheck& check) {
    std::string object_name = revision + ":" + path;
    // A batch request is one line; git also drops a CR before its end.
    if (path.find_first_of("\r\n") != std::string::npos)
      return read_text_at_revision(root_, revision, path);
    if (!process_) {
      auto started = LongLivedGitChild::start(root_, {"cat-file", "--batch"});
      if (!started) return std::unexpected(std::move(started.error()));
      process_.emplace(std::move(*started));
    }
    auto answer =
        process_->exchange(object_name + "\n", cat_file_answer_end, check, default_git_context);
    if (!answer) {
      process_.reset();
      return std::unexpected(std::move(answer.error()));
    }
    std::size_t newline = answer->find('\n');
    auto header = parse_object_header(std::string_view(*answer).substr(0, newline));
    if (!header) return std::optional<std::string>();
    // Trees and other objects print differently through "show".
    if (header->type != "blob") return read_text_at_revision(root_, revision, path);
    answer->erase(0, newline + 1);
    answer->resize(header->size);
    return content_text(std::move(*answer));
  }

 private:
  const std::string& root_;
  std::optional<LongLivedGitChild> process_;
};

struct CommitDetails {
  std::string hash;
  std::string short_hash;
  std::string author_name;
  std::string author_email;
  std::string date;
  std::string summary;
};

// The details record "%H %h %an %ae %aI %s" split at 0x1F; nothing unless it
// has exactly six parts.
std::optional<CommitDetails> parse_commit_details(std::string_view record) {
  std::string text(trim_end(to_valid_utf8(record)));
  std::vector<std::string_view> parts = split_every_field(text, '\x1f');
  if (parts.size() != 6) return std::nullopt;
  return CommitDetails{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]),
                       std::string(parts[3]), std::string(parts[4]), std::string(parts[5])};
}

CommitDetails read_commit_details(const std::string& root, const std::string& commit) {
  CommitDetails fallback{commit, commit.substr(0, 7), "", "", "", ""};
  auto output = run_git(root, commit_details_arguments(commit));
  if (!output) return fallback;
  return parse_commit_details(*output).value_or(fallback);
}

// Parents and details of the candidate commits, read ahead in growing
// slices by one log run each, so a search that stops early reads few and a
// long one starts few processes. A commit the slice did not answer for is
// read on its own, the way a single commit always can be.
class CandidateReader {
 public:
  CandidateReader(const std::string& root, const std::vector<std::string>& commits)
      : root_(root), commits_(commits) {}

  std::expected<std::vector<std::string>, std::string> parents(std::size_t index) {
    if (index >= loaded_until_) load_from(index);
    auto found = records_.find(commits_[index]);
    if (found == records_.end()) return read_commit_parents(root_, commits_[index]);
    return found->second.parents;
  }

  CommitDetails details(std::size_t index) {
    auto found = records_.find(commits_[index]);
    if (found == records_.end() || !found->second.details)
      return read_commit_details(root_, commits_[index]);
    return *found->second.details;
  }

 private:
  struct Record {
    std::vector<std::string> parents;
    std::optional<CommitDetails> details;
  };

  void load_from(std::size_t index) {
    std::size_t end = std::min(commits_.size(), index + slice_);
    slice_ = std::min<std::size_t>(slice_ * 4, 16384);
    records_.clear();
    loaded_until_ = end;
    std::string input;
    for (std::size_t at = index; at < end; ++at) input += commits_[at] + "\n";
    auto output = run_git_with_input(root_, slice_arguments(), input);
    // A failed slice leaves every commit to its own runs and their messages.
    if (!output) return;
    std::string_view rest = *output;
    auto next_field = [&rest]() {
      std::size_t field_end = rest.find('\0');
      std::string_view field = rest.substr(0, field_end);
      rest = field_end == std::string_view::npos ? std::string_view() : rest.substr(field_end + 1);
      return field;
    };
    while (!rest.empty()) {
      std::string hash(trim(to_valid_utf8(next_field())));
      std::string parents = to_valid_utf8(next_field());
      std::string_view details = next_field();
      if (hash.empty()) continue;
      Record record;
      for (std::string_view parent : split_words(parents)) record.parents.emplace_back(parent);
      record.details = parse_commit_details(details);
      records_[hash] = std::move(record);
    }
  }

  // Fields end in NUL, which neither an id list nor a subject can hold; the
  // details part is the record "show -s" prints for the commit.
  static std::vector<std::string> slice_arguments() {
    return git_args(without_fsmonitor, plain_output_config, "log", plain_output_options,
                    "--no-walk=unsorted", "--stdin",
                    "--format=%H%x00%P%x00%H%x1f%h%x1f%an%x1f%ae%x1f%aI%x1f%s%x00");
  }

  const std::string& root_;
  const std::vector<std::string>& commits_;
  std::unordered_map<std::string, Record> records_;
  std::size_t loaded_until_ = 0;
  std::size_t slice_ = 64;
};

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

// The new-side start of a hunk header "@@ -a,b +c,d @@".
std::optional<std::uint32_t> hunk_new_start(std::string_view header) {
  for (std::string_view word : split_words(header)) {
    if (!word.starts_with('+')) continue;
    word.remove_prefix(std::min(word.find_first_not_of('+'), word.size()));
    return parse_unsigned_word(word.substr(0, word.find(',')));
  }
  return std::nullopt;
}

}  // namespace

std::size_t count_occurrences(std::string_view text, std::string_view query, bool case_sensitive) {
  if (query.empty()) return 0;
  std::string folded_text;
  std::string folded_query;
  if (!case_sensitive) {
    folded_text = ascii_lower(text);
    folded_query = ascii_lower(query);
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
  std::size_t at = case_sensitive ? text.find(query) : ascii_lower(text).find(ascii_lower(query));
  if (at == std::string_view::npos || query.empty()) return DiffLine{1, ""};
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

namespace {

// How many per-match diffs may run at once. Starting a git process costs
// far more waiting than work, so a few in flight hide most of it.
constexpr std::size_t diffs_in_flight = 6;

using LineResult = std::expected<std::optional<DiffLine>, std::string>;

// A match whose counts are known; its reported line may still be coming.
struct FoundMatch {
  SearchMatch match;
  std::string text;
  std::optional<std::future<LineResult>> diff_line;
};

LineResult find_line_in_diff(const std::string& root, const std::string& parent,
                             const std::string& commit, const std::string& path,
                             const std::string& needle, bool case_sensitive,
                             const std::optional<CancelToken>& token) {
  if (auto checked = ensure_not_cancelled(token); !checked) return std::unexpected(checked.error());
  auto diff = run_git_cancellable(root, match_diff_arguments(parent, commit, path), token,
                                  "Git diff for search result failed");
  if (!diff) return std::unexpected(std::move(diff.error()));
  return find_added_line(to_valid_utf8(*diff), needle, case_sensitive,
                         [&token]() { return ensure_not_cancelled(token); });
}

// The walk over the candidates: which (commit, file) pairs are matches is
// decided by the counts alone, so the diffs that only place the reported
// line run beside the walk, and the answer keeps the order of the walk.
class IntroductionWalk {
 public:
  IntroductionWalk(const std::string& root, const std::string& query, bool case_sensitive,
                   std::uint32_t limit, const std::optional<CancelToken>& token,
                   const std::vector<std::string>& candidates)
      : root_(root),
        query_(query),
        needle_(search_needle(query)),
        case_sensitive_(case_sensitive),
        limit_(limit),
        token_(token),
        candidates_(candidates),
        texts_(root),
        candidate_reader_(root, candidates) {}

  // An error of the walk itself; the matches found before it stay.
  std::expected<void, std::string> walk() {
    WaitCheck check = [this]() { return ensure_not_cancelled(token_); };
    CommitChangeStream changes(root_, candidates_, check);
    for (std::size_t index = 0; index < candidates_.size(); ++index) {
      const std::string& commit = candidates_[index];
      if (auto checked = check(); !checked) return std::unexpected(checked.error());
      if (found_.size() >= limit_) return {};
      QUARN_TRY(auto files, changes.files(index));
      // A merge commit lists no files in this form.
      if (files.empty()) continue;
      // Only a file that holds the text needs the parents.
      std::optional<std::vector<std::string>> parents;
      std::optional<CommitDetails> details;
      for (std::size_t at = 0; at < files.size(); ++at) {
        const ChangedFile& file = files[at];
        if (auto checked = check(); !checked) return std::unexpected(checked.error());
        if (found_.size() >= limit_) return {};
        if (file.status == FileStatus::deleted) continue;
        std::optional<std::string> text;
        bool streamed = false;
        if (changes.streams(at)) {
          QUARN_TRY(auto content, changes.content(at));
          streamed = content.has_value();
          if (content) text = content_text(std::move(*content));
        }
        // Whatever the stream could not answer is read by name, as always.
        if (!streamed) {
          QUARN_TRY(text, texts_.read(commit, file.path, check));
        }
        if (!text) continue;
        std::size_t count = count_occurrences(*text, query_, case_sensitive_);
        if (count == 0) continue;
        if (!parents) {
          QUARN_TRY(parents, candidate_reader_.parents(index));
        }
        const std::string& parent_path = file.old_path ? *file.old_path : file.path;
        std::size_t most_in_parents = 0;
        for (const std::string& parent : *parents) {
          QUARN_TRY(auto parent_text, texts_.read(parent, parent_path, check));
          if (parent_text)
            most_in_parents =
                std::max(most_in_parents, count_occurrences(*parent_text, query_, case_sensitive_));
        }
        // Removals and moves of the text are not introductions.
        if (count <= most_in_parents) continue;
        if (!details) details = candidate_reader_.details(index);
        add_match(*details, commit, *parents, file, std::move(*text), count - most_in_parents);
      }
    }
    return {};
  }

  // The matches in walk order with their lines, or the first error in that
  // order: a failed diff comes before a failure of the walk after it.
  std::expected<std::vector<SearchMatch>, std::string> finish(
      std::expected<void, std::string> walked) {
    std::vector<SearchMatch> matches;
    matches.reserve(found_.size());
    for (FoundMatch& found : found_) {
      std::optional<DiffLine> line;
      if (found.diff_line) {
        LineResult result = found.diff_line->get();
        if (!result) return std::unexpected(std::move(result.error()));
        line = std::move(*result);
      }
      if (!line) line = find_line_in_text(found.text, query_, case_sensitive_);
      found.match.line_number = line->number;
      found.match.line = format_match_line(line->text);
      matches.push_back(std::move(found.match));
    }
    if (!walked) return std::unexpected(std::move(walked.error()));
    return matches;
  }

 private:
  void add_match(const CommitDetails& details, const std::string& commit,
                 const std::vector<std::string>& parents, const ChangedFile& file, std::string text,
                 std::size_t added) {
    FoundMatch found{
        SearchMatch{details.hash, details.short_hash, details.summary, details.author_name,
                    details.author_email, details.date, file.path, file.old_path, std::nullopt, "",
                    static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(added, std::numeric_limits<std::uint32_t>::max()))},
        std::move(text), std::nullopt};
    if (!parents.empty()) {
      // Keep a bounded number of diffs running: wait for the oldest first.
      while (in_flight_ < found_.size() && found_.size() - in_flight_ >= diffs_in_flight) {
        if (found_[in_flight_].diff_line) found_[in_flight_].diff_line->wait();
        ++in_flight_;
      }
      found.diff_line = start_side_work([this, parent = parents.front(), commit, path = file.path] {
        return find_line_in_diff(root_, parent, commit, path, needle_, case_sensitive_, token_);
      });
    }
    found_.push_back(std::move(found));
  }

  const std::string& root_;
  const std::string& query_;
  std::string needle_;
  bool case_sensitive_;
  std::uint32_t limit_;
  const std::optional<CancelToken>& token_;
  const std::vector<std::string>& candidates_;
  TextReader texts_;
  CandidateReader candidate_reader_;
  std::vector<FoundMatch> found_;
  std::size_t in_flight_ = 0;
};

}  // namespace

std::expected<std::vector<SearchMatch>, std::string> find_code_introductions(
    const std::string& root, const std::string& query, bool case_sensitive, std::uint32_t limit,
    const std::optional<CancelToken>& token) {
  if (auto checked = ensure_not_cancelled(token); !checked) return std::unexpected(checked.error());
  bool multi_line = query.find('\n') != std::string::npos;
  auto listing = run_git_cancellable(
      root, multi_line ? all_commits_arguments() : pickaxe_arguments(query, case_sensitive), token,
      "Git search failed");
  if (!listing) return std::unexpected(std::move(listing.error()));
  std::vector<std::string> candidates = candidate_lines(*listing);
  IntroductionWalk walk(root, query, case_sensitive, limit, token, candidates);
  auto walked = walk.walk();
  return walk.finish(std::move(walked));
}

namespace {

std::expected<std::vector<SearchMatch>, std::string> search(
    SearchCancellationState& cancellation, const std::string& path, const std::string& raw_query,
    std::optional<bool> case_sensitive, std::optional<std::uint32_t> limit,
    const std::optional<std::string>& search_id) {
  QUARN_TRY(auto root, resolve_repo_root(path));
  std::string query = normalize_line_endings(raw_query);
  std::size_t first = query.find_first_not_of('\n');
  query = first == std::string::npos
              ? std::string()
              : query.substr(first, query.find_last_not_of('\n') - first + 1);
  if (trim(query).empty()) return std::unexpected("Search text must not be empty.");
  if (!resolve_commit(root, "HEAD")) return std::vector<SearchMatch>();
  std::uint32_t effective_limit =
      !limit ? default_match_limit : (*limit == 0 ? 1 : std::min(*limit, max_match_limit));
  std::optional<CancelToken> token = make_cancel_token(cancellation, search_id);
  FinishRequest finish{cancellation, token};
  return find_code_introductions(root, query, case_sensitive.value_or(false), effective_limit,
                                 token);
}

}  // namespace

CommandResult search_code_introductions_command(CommandContext& call,
                                                SearchCancellationState& cancellation) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto query, read_arg<std::string>(call, "query"));
  QUARN_TRY(auto case_sensitive, read_arg<std::optional<bool>>(call, "caseSensitive"));
  QUARN_TRY(auto limit, read_arg<std::optional<std::uint32_t>>(call, "limit"));
  QUARN_TRY(auto search_id, read_arg<std::optional<std::string>>(call, "searchId"));
  try {
    QUARN_TRY(auto matches, search(cancellation, path, query, case_sensitive, limit, search_id));
    return Json(matches);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Could not complete search task: ") + error.what());
  }
}

}  // namespace quarn
