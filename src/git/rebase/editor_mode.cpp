#include "git/rebase/editor_mode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/command.h"
#include "core/process.h"
#include "core/text.h"
#include "git/rebase/hand_off_files.h"
#include "git/rebase/rebase_plan.h"

namespace quarn {
namespace {

std::string missing_target_error() { return "Git did not provide a sequence-editor target path."; }

// A variable that is set but empty gives an empty string, not nullopt, so it still counts as
// present.
std::optional<std::string> environment_value(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Git's todo list takes the plan's bytes (with git's own update-ref lines)
// and its permission bits.
std::expected<void, std::string> copy_plan_over(const std::string& plan,
                                                const std::string& target) {
  struct stat info {};
  if (::stat(plan.c_str(), &info) != 0) return std::unexpected(os_error_text(errno));
  QUARN_TRY(std::string content, read_whole_file(plan));
  // Git's list must be read before it is overwritten, since its update-ref lines exist nowhere
  // else here. If it cannot be read, the plan is used alone.
  if (auto git_todo = read_whole_file(target)) content = with_update_refs(content, *git_todo);
  if (auto written = write_whole_file(target, content); !written) return written;
  // The mask removes the file type: 0100644 becomes 0644. The mode is set after the write, so a
  // read-only plan cannot block it.
  if (::chmod(target.c_str(), info.st_mode & 07777) != 0)
    return std::unexpected(os_error_text(errno));
  return {};
}

std::expected<EditorModeOutcome, std::string> edit_todo_list(const std::string& plan,
                                                             const std::string& target) {
  if (auto copied = copy_plan_over(plan, target); !copied)
    return std::unexpected("Could not write the interactive rebase plan: " + copied.error());
  return EditorModeOutcome::handled;
}

// The rebase state lies beside the queue, which is written into the git
// directory of the rebase.
std::optional<std::string> commit_being_edited(const std::string& queue_path) {
  // A queue at ".git/queue" leads to ".git/rebase-merge/done", where git lists the steps it has
  // begun, the current one last.
  std::filesystem::path done =
      std::filesystem::path(queue_path).parent_path() / "rebase-merge" / "done";
  auto list = read_whole_file(done.string());
  if (!list) return std::nullopt;
  return commit_of_current_rebase_step(*list);
}

// Where there is no queued text for the current commit, this returns handled and leaves the
// message as git wrote it. Only unreadable or malformed files and failed writes are errors.
std::expected<EditorModeOutcome, std::string> edit_commit_message(const std::string& queue_path,
                                                                  const std::string& target) {
  auto queue = read_utf8_file(queue_path);
  if (!queue) return std::unexpected("Could not read the reword queue: " + queue.error());
  if (queue->empty()) return EditorModeOutcome::handled;
  auto message = read_utf8_file(target);
  if (!message) return std::unexpected("Could not read the commit message: " + message.error());
  QUARN_TRY(std::vector<RewordEntry> entries, parse_reword_queue(*queue));

  std::optional<std::string> commit = commit_being_edited(queue_path);
  if (!commit) return EditorModeOutcome::handled;
  auto taken = std::find_if(entries.begin(), entries.end(), [&](const RewordEntry& entry) {
    // The id from the rebase step may be abbreviated, so it goes first; names_commit does not
    // accept a shortened second argument.
    return names_commit(*commit, entry.commit);
  });
  if (taken == entries.end()) return EditorModeOutcome::handled;

  if (auto written = write_whole_file(target, replace_message_subject(*message, taken->message));
      !written) {
    return std::unexpected("Could not update the commit message: " + written.error());
  }
  // The entry is marked only after the message is written, so a failed write does not use it up.
  taken->applied = true;
  if (auto written = write_whole_file(queue_path, write_reword_queue(entries)); !written)
    return std::unexpected("Could not update the reword queue: " + written.error());
  return EditorModeOutcome::handled;
}

// Both views point into the split text, which must outlive the lines.
struct MessageLine {
  std::string_view text;  // without its line end
  std::string_view end;   // "\n", "\r\n" or nothing for the last line
};

// Joining text and end of the lines gives back the input byte for byte. "a\r\nb" gives "a" with
// "\r\n" and "b" with no end; a final line break adds no empty line.
std::vector<MessageLine> split_message_lines(std::string_view message) {
  std::vector<MessageLine> lines;
  while (!message.empty()) {
    std::size_t feed = message.find('\n');
    if (feed == std::string_view::npos) {
      lines.push_back({message, {}});
      break;
    }
    std::size_t text_end = feed > 0 && message[feed - 1] == '\r' ? feed - 1 : feed;
    lines.push_back({message.substr(0, text_end), message.substr(text_end, feed + 1 - text_end)});
    message.remove_prefix(feed + 1);
  }
  return lines;
}

// Blanks are trimmed first, so an indented "#" line also counts as a comment.
bool is_subject_text(std::string_view line) {
  std::string_view text = trim(line);
  return !text.empty() && !text.starts_with('#');
}

// Returns fewer words than asked when the line runs out, so callers check the size before
// indexing.
std::vector<std::string_view> line_words(std::string_view line, std::size_t count) {
  std::vector<std::string_view> words;
  while (words.size() < count) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    std::size_t end = line.find_first_of(" \t");
    words.push_back(line.substr(0, end));
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
  }
  return words;
}

bool is_update_ref(std::string_view word) { return word == "update-ref" || word == "u"; }

}  // namespace

std::string with_update_refs(std::string_view plan, std::string_view git_todo) {
  // Each update-ref line of git's list, with the commits before it, nearest
  // first: its anchor is the nearest one the plan still has.
  struct UpdateRef {
    std::string line;
    std::vector<std::string> before;
  };
  std::vector<UpdateRef> updates;
  std::vector<std::string> commits;
  for (const MessageLine& line : split_message_lines(git_todo)) {
    auto words = line_words(line.text, 2);
    // Blank lines, comments and bare commands such as "break" name no commit or ref.
    if (words.size() < 2 || words[0].starts_with('#')) continue;
    if (is_update_ref(words[0])) {
      // The commits are copied in reverse at this moment, so later ones in git's list are not
      // among them.
      updates.push_back({std::string(trim(line.text)), {commits.rbegin(), commits.rend()}});
    } else if (std::all_of(words[1].begin(), words[1].end(), is_hex_digit)) {
      // Only a second word made of hex digits is kept as a commit; "exec make" adds none.
      commits.emplace_back(words[1]);
    }
  }
  if (updates.empty()) return std::string(plan);

  std::vector<MessageLine> lines = split_message_lines(plan);
  // After line i (or before the first when npos) come these updates.
  std::vector<std::vector<std::string>> after(lines.size());
  std::vector<std::string> first;
  for (UpdateRef& update : updates) {
    std::optional<std::size_t> anchor;
    // If git's list has A, B and then the update-ref, and the plan no longer has B, the anchor
    // becomes A. A plan line counts whatever its command is.
    for (const std::string& commit : update.before) {
      for (std::size_t index = 0; index < lines.size() && !anchor; ++index) {
        auto words = line_words(lines[index].text, 2);
        if (words.size() == 2 && names_commit(commit, words[1])) anchor = index;
      }
      if (anchor) break;
    }
    // None of the earlier commits is left in the plan, so the ref is updated before its first
    // step.
    if (!anchor) {
      first.push_back(std::move(update.line));
      continue;
    }
    // A branch points at the commit its squashes and fixups end in.
    std::size_t at = *anchor;
    // With the lines pick A, fixup B, squash C, pick D and the anchor at 0, this moves to 2. An
    // update-ref placed between them would point at a commit that is then replaced.
    while (at + 1 < lines.size()) {
      auto words = line_words(lines[at + 1].text, 1);
      if (words.empty() || (words[0] != "squash" && words[0] != "fixup")) break;
      ++at;
    }
    after[at].push_back(std::move(update.line));
  }
  std::string merged;
  for (const std::string& update : first) merged.append(update).append("\n");
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // A last line without an end gets one, or an update-ref line after it would be joined to it.
    merged.append(lines[index].text).append(lines[index].end.empty() ? "\n" : lines[index].end);
    for (const std::string& update : after[index]) merged.append(update).append("\n");
  }
  return merged;
}

// Takes the last line that is neither blank nor a comment and returns its first word after the
// command that is not an option: "fixup -C 1a2b3c Fix" gives "1a2b3c". A bare "break" gives
// nullopt. The word is not checked to be an id.
std::optional<std::string> commit_of_current_rebase_step(std::string_view done_list) {
  std::optional<std::string_view> last;
  for (const MessageLine& line : split_message_lines(done_list))
    if (is_subject_text(line.text)) last = trim(line.text);
  if (!last) return std::nullopt;
  std::string_view rest = *last;
  bool command = true;
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Two blanks in a row give an empty word, which must not be taken for the command.
    if (word.empty()) continue;
    if (command) {
      command = false;
      continue;
    }
    if (word.starts_with('-')) continue;
    return std::string(word);
  }
  return std::nullopt;
}

// The order of arguments matters: id may be a prefix of commit, not the reverse. A prefix needs at
// least 4 hex digits, so "1a2b" names "1a2b3c" but "1a2" does not.
bool names_commit(std::string_view id, std::string_view commit) {
  if (id == commit) return true;
  if (id.size() < 4 || !commit.starts_with(id)) return false;
  return std::all_of(id.begin(), id.end(), is_hex_digit);
}

// The subject is the first run of lines up to a blank or comment line. "Old\nmore\n\nBody\n" with
// "New" becomes "New\n\nBody\n", so a wrapped subject is replaced whole.
std::string replace_message_subject(std::string_view message, std::string_view subject) {
  std::vector<MessageLine> lines = split_message_lines(message);
  std::size_t first = 0;
  while (first < lines.size() && !is_subject_text(lines[first].text)) ++first;
  std::string edited;
  // A message with only blanks and comments keeps them below the new subject.
  if (first == lines.size()) {
    edited.append(subject).append("\n").append(message);
    return edited;
  }
  std::size_t after = first;
  while (after < lines.size() && is_subject_text(lines[after].text)) ++after;
  for (std::size_t at = 0; at < first; ++at) edited.append(lines[at].text).append(lines[at].end);
  // The end of the last replaced line is reused, so a "\r\n" message keeps its style. The index is
  // valid because the run has at least one line.
  std::string_view end = lines[after - 1].end;
  edited.append(subject).append(end.empty() ? std::string_view("\n") : end);
  for (std::size_t at = after; at < lines.size(); ++at)
    edited.append(lines[at].text).append(lines[at].end);
  return edited;
}

// The missing variable is tested before the missing target: without it this is no editor call at
// all, while with it a missing target is an error.
std::expected<EditorModeOutcome, std::string> run_editor_invocation(
    const EditorInvocation& invocation) {
  const std::string& name = invocation.executable_name;
  if (name.find(sequence_editor_marker) != std::string::npos) {
    if (!invocation.sequence_plan) return EditorModeOutcome::not_editor;
    if (!invocation.target) return std::unexpected(missing_target_error());
    return edit_todo_list(*invocation.sequence_plan, *invocation.target);
  }
  if (name.find(commit_editor_marker) != std::string::npos) {
    if (!invocation.commit_queue) return EditorModeOutcome::not_editor;
    if (!invocation.target) return std::unexpected(missing_target_error());
    return edit_commit_message(*invocation.commit_queue, *invocation.target);
  }
  return EditorModeOutcome::not_editor;
}

std::expected<EditorModeOutcome, std::string> run_git_editor_mode(int argc, char** argv) {
  std::error_code error;
  // The link leads to the executable file itself, so the file's own name must contain the marker;
  // a symlink to it with such a name is not enough.
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !executable.has_filename()) return EditorModeOutcome::not_editor;
  EditorInvocation invocation;
  invocation.executable_name = to_valid_utf8(executable.filename().string());
  // Nothing else of the program is started before this test; it must stay
  // cheap for a normal start.
  if (invocation.executable_name.find(sequence_editor_marker) == std::string::npos &&
      invocation.executable_name.find(commit_editor_marker) == std::string::npos) {
    return EditorModeOutcome::not_editor;
  }
  if (argc > 1 && argv[1] != nullptr) invocation.target = argv[1];
  // Both variables are read, but run_editor_invocation uses only the one that belongs to the role
  // in the name.
  invocation.sequence_plan = environment_value(sequence_editor_plan_variable);
  invocation.commit_queue = environment_value(commit_editor_queue_variable);
  return run_editor_invocation(invocation);
}

}  // namespace quarn
