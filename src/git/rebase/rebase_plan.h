// The plan of an interactive rebase as the interface sends it, the checks it
// must pass against the listed commits, and the two texts derived from it:
// the todo list that replaces git's own, and the reword queue from which the
// commit editor takes the new subjects. Also the names of the hand-off files
// and editor copies that tie the rebase and its editor processes together.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_read.h"
#include "git/history/history.h"
#include "git/runner/runner.h"

namespace quarn {

enum class RebaseAction { pick, reword, squash, fixup, drop };

std::string_view rebase_action_text(RebaseAction action);

// A plain text ("pick"), or an object whose only key is that text and whose
// value is null ({"pick": null}).
template <>
struct JsonReader<RebaseAction> {
  static constexpr std::string_view expected = "enum RebaseAction";
  static JsonReadResult<RebaseAction> read(const Json& value);
};

struct RebasePlanItem {
  std::string hash;
  RebaseAction action = RebaseAction::pick;
  std::optional<std::string> message;
};

template <>
struct JsonRecord<RebasePlanItem> {
  static constexpr std::string_view name = "RebasePlanItem";
  static constexpr auto fields = std::make_tuple(json_field("hash", &RebasePlanItem::hash),
                                                 json_field("action", &RebasePlanItem::action),
                                                 json_field("message", &RebasePlanItem::message));
};

// Both hand-off files and both editor copies live in the git directory, where
// nothing a branch checks out can replace or shadow them.
inline constexpr std::string_view rebase_todo_file_name = "quarn-interactive-rebase-todo";
inline constexpr std::string_view reword_queue_file_name = "quarn-interactive-rebase-messages";
// "{original HEAD} {onto}\n" of the rebase the files were made for, as git
// records them in rebase-merge/orig-head and rebase-merge/onto.
inline constexpr std::string_view rebase_owner_file_name = "quarn-interactive-rebase-owner";
inline constexpr std::string_view sequence_editor_copy_name = ".quarn-sequence-editor";
inline constexpr std::string_view commit_editor_copy_name = ".quarn-commit-editor";
inline constexpr std::string_view sequence_editor_plan_variable = "QUARN_SEQUENCE_EDITOR_PLAN";
inline constexpr std::string_view commit_editor_queue_variable = "QUARN_COMMIT_EDITOR_QUEUE";

std::expected<void, std::string> validate_rebase_plan(const std::vector<CommitSummary>& commits,
                                                      const std::vector<RebasePlanItem>& plan);
// One "{action} {hash} {subject}\n" line per step, in plan order.
std::expected<std::string, std::string> build_rebase_todo(const std::vector<CommitSummary>& commits,
                                                          const std::vector<RebasePlanItem>& plan);
// One "{full hash}\x1f{trimmed message}\x1e" entry per reword step, in plan
// order. The entry is keyed by the commit, never by its subject: two commits
// may share a subject, and a subject says nothing about which commit git is
// rewording.
std::expected<std::string, std::string> build_reword_queue(
    const std::vector<CommitSummary>& commits, const std::vector<RebasePlanItem>& plan);
// Every carriage return and line feed becomes one blank; nothing else changes.
std::string single_line_subject(std::string_view text);

// An entry stays in the queue once the commit editor has used it, marked as
// applied ("=" before the commit): git may fail to make the commit after its
// editor has run (a commit-msg hook refusing), and the continue then opens
// the editor again for the same commit. Entries never applied are reported
// when the rebase ends.
struct RewordEntry {
  std::string commit;
  std::string message;
  bool applied = false;
  bool operator==(const RewordEntry&) const = default;
};

// The entries of a queue in order; "The reword queue is malformed." when a
// non-empty piece has no 0x1F.
std::expected<std::vector<RewordEntry>, std::string> parse_reword_queue(std::string_view queue);
std::string write_reword_queue(const std::vector<RewordEntry>& entries);

}  // namespace quarn
