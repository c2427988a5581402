// Commit notes on "refs/notes/commits": read, write and delete the note of a
// commit, push the notes ref to a remote, and fetch a remote's notes into a
// temporary ref that is merged into the local notes. Every run names the
// notes ref, so a configured default notes ref never redirects them.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"

namespace quarn {

inline constexpr std::string_view notes_ref = "refs/notes/commits";
inline constexpr std::string_view notes_sync_ref = "refs/pelvark/notes-sync";
inline constexpr std::size_t max_note_bytes = 262'144;

// The note's text without one final line ending; nothing when the commit
// has none.
std::expected<std::optional<std::string>, std::string> read_commit_note(const std::string& root,
                                                                        const std::string& commit);
std::expected<void, std::string> write_commit_note(const std::string& root,
                                                   const std::string& commit,
                                                   const std::string& note);
std::expected<void, std::string> remove_commit_note(const std::string& root,
                                                    const std::string& commit);
std::expected<void, std::string> fetch_commit_notes_ref(const std::string& root,
                                                        const std::string& remote,
                                                        const std::optional<std::string>& username,
                                                        const std::optional<std::string>& password);
std::expected<void, std::string> push_commit_notes_ref(const std::string& root,
                                                       const std::string& remote,
                                                       const std::optional<std::string>& username,
                                                       const std::optional<std::string>& password);

// Removes one final "\n" and then one "\r" directly before it.
std::string strip_note_line_ending(std::string text);

CommandResult get_commit_note_command(CommandContext& call);
CommandResult set_commit_note_command(CommandContext& call);
CommandResult delete_commit_note_command(CommandContext& call);
CommandResult fetch_commit_notes_command(CommandContext& call);
CommandResult push_commit_notes_command(CommandContext& call);

}  // namespace quarn
