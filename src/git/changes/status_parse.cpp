// Pure parsing of `git status --porcelain=v1 -b -z` and of the small outputs
// the unstaged-rename pairing reads. No process or file access here.
#include <algorithm>
#include <charconv>
#include <set>

#include "core/text.h"
#include "core/text_lines.h"
#include "git/changes/status.h"

namespace quarn {
namespace {

// git's plain decimal for a count; "+5" is accepted, anything odd counts as 0.
std::uint32_t parse_branch_count(std::string_view text) {
  // The sign goes first because from_chars does not accept a leading plus. A lone "+" leaves
  // nothing behind and counts as 0.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit and still reports success, so the end
  // pointer is compared too: "12x" gives 0, not 12. A number past 32 bits, such as 4294967296,
  // sets the error and also gives 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Turns an empty name into an absent one: a header "## ...origin/main" yields no current branch
// instead of one named by the empty string. The result is a copy, since the header parser passes
// views into its own local buffer.
std::optional<std::string> non_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Used for both columns of an entry. A space means no change on that side and gives an absent
// status, a copy counts as added, and a letter without a case of its own, such as 'T', becomes
// unknown instead of failing the parse.
std::optional<FileStatus> index_letter_status(char letter) {
  switch (letter) {
    case ' ':
      return std::nullopt;
    case 'M':
      return FileStatus::modified;
    case 'A':
    case 'C':
      return FileStatus::added;
    case 'D':
      return FileStatus::deleted;
    case 'R':
      return FileStatus::renamed;
    default:
      return FileStatus::unknown;
  }
}

// Both letters must be tested together, since 'A' or 'D' alone is an ordinary change: "AA" is a
// conflict, while "AM" is added in the index and modified in the working tree.
bool is_conflict_pair(char x, char y) {
  static constexpr std::string_view pairs[] = {"AA", "AU", "DD", "DU", "UA", "UD", "UU"};
  for (std::string_view pair : pairs) {
    if (pair[0] == x && pair[1] == y) return true;
  }
  return false;
}

// Decides whether an entry takes one token or two: renames and copies carry their source path in
// the token that follows.
bool is_rename_letter(char letter) { return letter == 'R' || letter == 'C'; }

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

StatusBranch parse_status_branch_header(std::string_view token) {
  StatusBranch branch;
  std::string decoded = to_valid_utf8(token);
  std::string_view header = trim(decoded);
  if (header.starts_with("## ")) header.remove_prefix(3);
  header = trim(header);

  std::string_view head = header;
  // For "main...origin/main [ahead 2, behind 1]" open is 18 and the 17 characters between the
  // brackets give ahead 2 and behind 1. A word such as "gone" matches neither prefix, so both
  // counts stay 0.
  std::size_t open = header.rfind(" [");
  if (open != std::string_view::npos && header.ends_with(']')) {
    std::string_view tracking = header.substr(open + 2, header.size() - open - 3);
    head = header.substr(0, open);
    std::size_t start = 0;
    // The last piece has no comma after it; comma then becomes the size, start moves one past it
    // and the loop ends.
    while (start <= tracking.size()) {
      std::size_t comma = tracking.find(',', start);
      if (comma == std::string_view::npos) comma = tracking.size();
      std::string_view piece = trim(tracking.substr(start, comma - start));
      if (piece.starts_with("ahead ")) branch.ahead = parse_branch_count(piece.substr(6));
      if (piece.starts_with("behind ")) branch.behind = parse_branch_count(piece.substr(7));
      start = comma + 1;
    }
  }

  // A branch without commits (a new repository, an empty clone) is named
  // after this prefix, with its upstream after "..." as for any other
  // branch: a branch name can never hold "..." itself.
  constexpr std::string_view unborn = "No commits yet on ";
  if (head.starts_with(unborn)) {
    head.remove_prefix(unborn.size());
  } else if (head == "HEAD (no branch)") {
    // Detached: neither branch nor upstream.
    return branch;
  }
  if (std::size_t dots = head.find("..."); dots != std::string_view::npos) {
    branch.current_branch = non_empty(head.substr(0, dots));
    branch.upstream = non_empty(head.substr(dots + 3));
  } else {
    branch.current_branch = non_empty(head);
  }
  return branch;
}

// Walks the tokens by index because entries take one or two of them. Without a header the branch
// keeps its defaults and the first token is read as an entry. One malformed entry fails the whole
// parse, so a caller gets no partial file list.
std::expected<ParsedStatus, std::string> parse_status_porcelain_v1_z(std::string_view output) {
  ParsedStatus parsed;
  std::vector<std::string_view> tokens = split_nul_records(output);
  std::size_t index = 0;
  if (!tokens.empty() && tokens[0].size() >= 3 && tokens[0].starts_with("## ")) {
    parsed.branch = parse_status_branch_header(tokens[0]);
    index = 1;
  }
  while (index < tokens.size()) {
    // Decoding comes before the checks, so the cut at byte 3 works on the same text that was
    // tested. The shortest accepted entry has two letters, a space and one path byte, as in " M
    // a".
    std::string entry = to_valid_utf8(tokens[index]);
    // The path starts at the fourth byte; that byte must begin a character.
    if (entry.size() < 4 || is_continuation_byte(entry[3])) {
      return std::unexpected("Unerwartete Git-Statuszeile: " + entry);
    }
    char x = entry[0];
    char y = entry[1];
    StatusFile file;
    file.path = entry.substr(3);
    if (is_rename_letter(x) || is_rename_letter(y)) {
      if (index + 1 >= tokens.size()) {
        return std::unexpected("Git-Status fuer Rename ohne Ursprungspfad: " + file.path);
      }
      // With -z git writes the new path first and the source path as a separate token. Moving on
      // by one instead of two would parse that source path as an entry of its own.
      file.old_path = to_valid_utf8(tokens[index + 1]);
      index += 2;
    } else {
      index += 1;
    }
    if (x == '?' && y == '?') {
      file.unstaged = FileStatus::untracked;
    } else if (is_conflict_pair(x, y)) {
      file.staged = FileStatus::conflicted;
      file.unstaged = FileStatus::conflicted;
    } else {
      file.staged = index_letter_status(x);
      file.unstaged = index_letter_status(y);
    }
    parsed.files.push_back(std::move(file));
  }
  return parsed;
}

std::vector<std::string> collect_trimmed_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::optional<UnstagedRenameCandidates> unstaged_rename_candidates(
    const std::vector<StatusFile>& files) {
  UnstagedRenameCandidates candidates;
  for (const StatusFile& file : files) {
    if (file.staged) continue;
    if (file.unstaged == FileStatus::deleted) candidates.deleted.push_back(file.path);
    if (file.unstaged == FileStatus::untracked) candidates.untracked.push_back(file.path);
    // Tested inside the loop, so a long listing is given up at the 301st path of either kind;
    // exactly 300 of each still pass.
    if (candidates.deleted.size() > max_unstaged_rename_candidates ||
        candidates.untracked.size() > max_unstaged_rename_candidates)
      return std::nullopt;
  }
  if (candidates.deleted.empty() || candidates.untracked.empty()) return std::nullopt;
  return candidates;
}

// A record with mode 100644, id abc, stage 0 and, after the tab, src/a.txt adds src/a.txt to the
// list of "abc". Cutting at the first tab keeps later tabs in the path. Files of equal content
// share one list, which pair_unstaged_renames treats as ambiguous.
ObjectPaths group_index_object_ids(std::string_view ls_files_output) {
  ObjectPaths groups;
  for (std::string_view record : split_nul_records(ls_files_output)) {
    std::string decoded = to_valid_utf8(record);
    std::size_t tab = decoded.find('\t');
    if (tab == std::string::npos) continue;
    // "<mode> <object id> <stage>\t<path>"
    std::string_view fields = std::string_view(decoded).substr(0, tab);
    std::size_t first_end = fields.find(' ');
    if (first_end == std::string_view::npos) continue;
    std::size_t id_start = fields.find_first_not_of(' ', first_end);
    if (id_start == std::string_view::npos) continue;
    std::size_t id_end = fields.find(' ', id_start);
    if (id_end == std::string_view::npos) id_end = fields.size();
    groups[std::string(fields.substr(id_start, id_end - id_start))].push_back(
        decoded.substr(tab + 1));
  }
  return groups;
}

std::string hash_object_stdin_paths(const std::vector<std::string>& paths) {
  std::string input;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    if (index > 0) input += '\n';
    const std::string& path = paths[index];
    // git reads a line that starts with a quotation mark as a C-quoted path,
    // ends a path at a line feed and drops a carriage return before one.
    bool needs_quoting =
        path.starts_with('"') || path.find('\n') != std::string::npos || path.ends_with('\r');
    // Backslashes need no care in a raw line, as they are special only inside quotes; there they
    // are doubled. A path made of a, a line feed, b, a backslash and c goes out as "a\nb\\c",
    // quotes included.
    if (!needs_quoting) {
      input += path;
      continue;
    }
    input += '"';
    for (char c : path) {
      switch (c) {
        case '"':
          input += "\\\"";
          break;
        case '\\':
          input += "\\\\";
          break;
        case '\n':
          input += "\\n";
          break;
        case '\r':
          input += "\\r";
          break;
        default:
          input += c;
      }
    }
    input += '"';
  }
  return input;
}

void pair_unstaged_renames(std::vector<StatusFile>& files, const ObjectPaths& index_ids,
                           const std::vector<std::string>& untracked,
                           const std::vector<std::string>& worktree_ids) {
  ObjectPaths worktree_groups;
  // Ids and paths belong together by position; the shorter length keeps both accesses in range.
  std::size_t count = std::min(untracked.size(), worktree_ids.size());
  for (std::size_t index = 0; index < count; ++index) {
    worktree_groups[worktree_ids[index]].push_back(untracked[index]);
  }

  std::vector<StatusFile> renames;
  std::set<std::string> paired_deleted;
  std::set<std::string> paired_untracked;
  for (const auto& [id, deleted_paths] : index_ids) {
    // The id must belong to one deleted and one untracked path. With two equal files deleted, or
    // two equal copies untracked, nothing tells which moved where, so those entries stay as they
    // are.
    if (deleted_paths.size() != 1) continue;
    auto match = worktree_groups.find(id);
    if (match == worktree_groups.end() || match->second.size() != 1) continue;
    const std::string& old_path = deleted_paths.front();
    const std::string& new_path = match->second.front();
    // Only a path that really is one of the deleted entries can be taken.
    if (paired_deleted.contains(old_path) || paired_untracked.contains(new_path)) continue;
    auto is_deleted = [&](const StatusFile& file) {
      return file.path == old_path && !file.staged && file.unstaged == FileStatus::deleted;
    };
    if (std::none_of(files.begin(), files.end(), is_deleted)) continue;
    paired_deleted.insert(old_path);
    paired_untracked.insert(new_path);
    renames.push_back(StatusFile{new_path, old_path, std::nullopt, FileStatus::renamed});
  }
  if (renames.empty()) return;

  // Drop the first matching entry of each paired path, once.
  std::set<std::string> drop_deleted = paired_deleted;
  std::set<std::string> drop_untracked = paired_untracked;
  std::vector<StatusFile> kept;
  kept.reserve(files.size());
  for (StatusFile& file : files) {
    // erase returns 1 for the first hit on a path and 0 afterwards, so one entry per paired path
    // is dropped and a later duplicate stays. The remaining entries keep their order.
    if (!file.staged && file.unstaged == FileStatus::deleted && drop_deleted.erase(file.path) > 0)
      continue;
    if (!file.staged && file.unstaged == FileStatus::untracked &&
        drop_untracked.erase(file.path) > 0)
      continue;
    kept.push_back(std::move(file));
  }
  for (StatusFile& rename : renames) kept.push_back(std::move(rename));
  files = std::move(kept);
}

// Compares the whole path, so "sub/.quarn-commit-editor" does not match. The test for an untracked
// entry is made by read_repository_status.
bool is_rebase_editor_copy_path(std::string_view path) {
  return path == ".quarn-commit-editor" || path == ".quarn-sequence-editor";
}

}  // namespace quarn
