// The git editor mode: git starts a copy of the program as the sequence
// editor or the commit editor of an interactive rebase. The copy edits the
// file git names from the hand-off files and exits before any window,
// thread or git run of a normal start exists.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

enum class EditorModeOutcome { handled, not_editor };

// Everything the mode looks at, so it can be tested without a copy.
struct EditorInvocation {
  std::string executable_name;  // file name of the running executable
  std::optional<std::string> target;
  std::optional<std::string> sequence_plan;  // QUARN_SEQUENCE_EDITOR_PLAN
  std::optional<std::string> commit_queue;   // QUARN_COMMIT_EDITOR_QUEUE
};

std::expected<EditorModeOutcome, std::string> run_editor_invocation(
    const EditorInvocation& invocation);
// Reads the running executable, the arguments and the two variables.
std::expected<EditorModeOutcome, std::string> run_git_editor_mode(int argc, char** argv);

// The commit that a step of git's rebase names in the last line of its
// "done" list ("reword <id> <subject>"): the step git is carrying out.
std::optional<std::string> commit_of_current_rebase_step(std::string_view done_list);
// Whether `id` as git wrote it names `commit` (a full id; git may shorten).
bool names_commit(std::string_view id, std::string_view commit);
// The plan's todo list with the "update-ref" lines of git's own list (with
// rebase.updateRefs, one per branch stacked on the rewritten commits), each
// after the plan's step of the commit it followed in git's list.
std::string with_update_refs(std::string_view plan, std::string_view git_todo);

// The message with its subject (the first paragraph that is not a comment)
// replaced by `subject`; the body, trailers and comments stay as they are.
std::string replace_message_subject(std::string_view message, std::string_view subject);

}  // namespace quarn
