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
#include <vector>

#include "core/command.h"
#include "core/json.h"
#include "git/changes/file_status.h"

namespace quarn {

struct ChangedFile {
  std::string path;
  std::optional<std::string> old_path;  // set for renames only
  FileStatus status = FileStatus::unknown;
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

struct CommitSummary {
  std::string hash;
  std::string short_hash;
  std::string summary;
  std::string author_name;
  std::string date;
};

void append_changed_file_json(std::string& out, const ChangedFile& file);
// `extra_fields` (",\"key\":value...") go after the commit's own fields.
void append_commit_json(std::string& out, const CommitInfo& commit,
                        std::string_view extra_fields = {});
void to_json(Json& json, const ChangedFile& file);
void to_json(Json& json, const CommitInfo& commit);
void to_json(Json& json, const CommitSummary& commit);
// The JSON list of a page.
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
