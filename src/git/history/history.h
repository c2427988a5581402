// The commit list of the history view: one page of commits with their
// decorations, parents and changed files, in git's topological order. The
// interface lays out the graph lanes itself from the parent ids.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "git/changes/file_status.h"

namespace quarn {

struct ChangedFile {
  std::string path;
  std::optional<std::string> old_path;  // set for renames only
  FileStatus status = FileStatus::unknown;
};

template <>
struct JsonRecord<ChangedFile> {
  static constexpr std::string_view name = "ChangedFile";
  static constexpr auto fields = std::make_tuple(json_field("path", &ChangedFile::path),
                                                 json_field("old_path", &ChangedFile::old_path),
                                                 json_field("status", &ChangedFile::status));
};

struct CommitInfo {
  std::string hash;
  std::string short_hash;
  std::string summary;
  std::string author_name;
  std::string author_email;
  std::string date;
  std::vector<std::string> refs;
  std::vector<std::string> parents;
  std::vector<ChangedFile> files;
  bool has_note = false;
};

template <>
struct JsonRecord<CommitInfo> {
  static constexpr std::string_view name = "CommitInfo";
  static constexpr auto fields = std::make_tuple(
      json_field("hash", &CommitInfo::hash), json_field("short_hash", &CommitInfo::short_hash),
      json_field("summary", &CommitInfo::summary),
      json_field("author_name", &CommitInfo::author_name),
      json_field("author_email", &CommitInfo::author_email), json_field("date", &CommitInfo::date),
      json_field("refs", &CommitInfo::refs), json_field("parents", &CommitInfo::parents),
      json_field("files", &CommitInfo::files), json_field("has_note", &CommitInfo::has_note));
};

struct CommitSummary {
  std::string hash;
  std::string short_hash;
  std::string summary;
  std::string author_name;
  std::string date;
};

template <>
struct JsonRecord<CommitSummary> {
  static constexpr std::string_view name = "CommitSummary";
  static constexpr auto fields =
      std::make_tuple(json_field("hash", &CommitSummary::hash),
                      json_field("short_hash", &CommitSummary::short_hash),
                      json_field("summary", &CommitSummary::summary),
                      json_field("author_name", &CommitSummary::author_name),
                      json_field("date", &CommitSummary::date));
};

// The JSON list of a page, written straight to text: the root commit of a
// large repository lists every one of its files.
Json commits_to_json(const std::vector<CommitInfo>& commits);

// The ref names of a log's "%D" decorations ("HEAD -> main, tag: v1,v2"), in
// git's order.
std::vector<std::string> split_decorations(std::string_view text);

// Reads git's NUL-separated name-status listing ("--name-status -z").
std::expected<std::vector<ChangedFile>, std::string> parse_name_status(std::string_view bytes);

// The log run of one page and the reader of its output. Fixed-shape fields
// come first and every field ends in NUL, which no name, address or subject
// can contain, so free text never shifts a field or cuts a record.
std::vector<std::string> commit_log_arguments(std::uint32_t page_size, std::uint32_t skip);
std::expected<std::vector<CommitInfo>, std::string> parse_commit_log(std::string_view output);

// Ids of the annotated commits in the output of "git notes list".
std::set<std::string> parse_notes_list(std::string_view output);

// The commits that carry a note on refs/notes/commits; nothing when that ref
// does not exist (then the notes listing is not run).
std::expected<std::optional<std::set<std::string>>, std::string> read_noted_commits(
    const std::string& root);

// Sets `has_note` of every commit from one notes listing (nothing when
// there are no notes).
void apply_noted_commits(std::span<CommitInfo> commits,
                         const std::optional<std::set<std::string>>& noted);

// One page of the history of every branch, remote-tracking branch, tag and
// HEAD. `limit` defaults to 100 (0 counts as 1, at most 5000); `skip` is
// capped at 10,000,000. A repository without commits gives an empty list.
std::expected<std::vector<CommitInfo>, std::string> read_commit_graph(
    const std::string& root, std::optional<std::uint32_t> limit, std::optional<std::uint32_t> skip);

CommandResult list_commits_command(CommandContext& call);

}  // namespace quarn
