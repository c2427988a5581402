// The search for the commits that introduced a text: every (commit, file)
// pair, oldest commit first, in which the file holds more occurrences of the
// text than it held in any of the commit's parents, with the line where it
// appears. One-line texts are narrowed with git's pickaxe first; the walk
// reads commits, file lists and file texts through long-lived git children.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "git/runner/cancellation.h"

namespace quarn {

struct SearchMatch {
  std::string commit_hash;
  std::string short_hash;
  std::string summary;
  std::string author_name;
  std::string author_email;
  std::string date;
  std::string file;
  std::optional<std::string> old_file;
  std::optional<std::uint32_t> line_number;
  std::string line;
  std::uint32_t matches_added = 0;
};

template <>
struct JsonRecord<SearchMatch> {
  static constexpr std::string_view name = "SearchMatch";
  static constexpr auto fields = std::make_tuple(
      json_field("commit_hash", &SearchMatch::commit_hash),
      json_field("short_hash", &SearchMatch::short_hash),
      json_field("summary", &SearchMatch::summary),
      json_field("author_name", &SearchMatch::author_name),
      json_field("author_email", &SearchMatch::author_email),
      json_field("date", &SearchMatch::date), json_field("file", &SearchMatch::file),
      json_field("old_file", &SearchMatch::old_file),
      json_field("line_number", &SearchMatch::line_number), json_field("line", &SearchMatch::line),
      json_field("matches_added", &SearchMatch::matches_added));
};

// Non-overlapping occurrences, left to right; an empty query counts 0. The
// case-insensitive count folds ASCII letters only.
std::size_t count_occurrences(std::string_view text, std::string_view query, bool case_sensitive);
// Trimmed, tabs as two blanks, at most 240 characters and then "...".
std::string format_match_line(std::string_view line);
// The first non-blank line of the query, trimmed; the whole query when every
// line is blank.
std::string search_needle(std::string_view query);

// The first added line of a "diff --unified=0" output that holds the needle:
// its number in the new version (at least 1) and its text without the "+".
// Lines before a file section's first "@@" are headers; after it, a line
// starting with "+++" or "---" is content. `check` runs before every line.
struct DiffLine {
  std::uint32_t number = 0;
  std::string text;
};
std::expected<std::optional<DiffLine>, std::string> find_added_line(
    std::string_view diff, std::string_view needle, bool case_sensitive,
    const std::function<std::expected<void, std::string>()>& check);
// The line of the first occurrence of the query in a text, with its number.
DiffLine find_line_in_text(std::string_view text, std::string_view query, bool case_sensitive);

std::expected<std::vector<SearchMatch>, std::string> find_code_introductions(
    const std::string& root, const std::string& query, bool case_sensitive, std::uint32_t limit,
    const std::optional<CancelToken>& token);

CommandResult search_code_introductions_command(CommandContext& call,
                                                SearchCancellationState& cancellation);

}  // namespace quarn
