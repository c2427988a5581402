// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include <array>

#include "git/bisect.h"
#include "git/blame.h"
#include "git/code_search.h"
#include "git/file_history.h"
#include "git/notes.h"
#include "git/history.h"
#include "git/reflog.h"
#include "git/commit.h"
#include "git/status.h"
#include "main/dispatcher.h"
#include "main/startup.h"

namespace quarn {
namespace {

// A row's mode settles which thread its handler runs on. A handler switched from inline_call to
// task leaves the main thread, so whatever it touches must then be fit for use from a pool thread.
constexpr auto inline_call = CommandMode::inline_call;
constexpr auto task = CommandMode::task;

// The array's length is deduced from the rows, so adding a command means adding one row and
// including the header that declares its handler. Only the two startup commands are inline here;
// the rows that work on a repository are tasks, so a slow one does not hold up the main thread.
constexpr std::array commands{
    CommandEntry{"take_startup_repository", inline_call, take_startup_repository_command},
    CommandEntry{"take_startup_clone", inline_call, take_startup_clone_command},
    CommandEntry{"list_commits", task, list_commits_command},
    CommandEntry{"get_file_blame", task, get_file_blame_command},
    CommandEntry{"list_reflog", task, list_reflog_command},
    CommandEntry{"list_file_history", task, list_file_history_command},
    CommandEntry{"search_code_introductions", task, search_code_introductions_command},
    CommandEntry{"get_commit_note", task, get_commit_note_command},
    CommandEntry{"set_commit_note", task, set_commit_note_command},
    CommandEntry{"delete_commit_note", task, delete_commit_note_command},
    CommandEntry{"fetch_commit_notes", task, fetch_commit_notes_command},
    CommandEntry{"push_commit_notes", task, push_commit_notes_command},
    CommandEntry{"get_bisect_state", task, get_bisect_state_command},
    CommandEntry{"start_bisect", task, start_bisect_command},
    CommandEntry{"mark_bisect", task, mark_bisect_command},
    CommandEntry{"reset_bisect", task, reset_bisect_command},
    CommandEntry{"get_status", task, get_status_command},
    CommandEntry{"commit", task, commit_command},
    CommandEntry{"amend_commit", task, amend_commit_command},
    CommandEntry{"undo_last_commit", task, undo_last_commit_command},
    CommandEntry{"last_commit_message", task, last_commit_message_command},
};

}  // namespace

// Returns a view, not a copy. The array is a constexpr object with static storage, so the span
// stays valid for the whole run and needs no setup before the first call.
std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
