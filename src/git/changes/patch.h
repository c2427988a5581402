// Line-level staging and restoring: the unified diff of one file, the
// reverse diff that brings its lines back from a commit, and applying a patch
// the interface cut out of one of those to the index, the working tree or
// both. `git apply` checks every direction before the first real apply.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

// Lines of a diff text: split at "\n" (a "\r" before it dropped), no empty
// last line for a final "\n".
std::vector<std::string_view> split_patch_lines(std::string_view text);
std::vector<std::string_view> drop_mode_change_lines(const std::vector<std::string_view>& lines);
// The first line that would make a restore more than a change of text lines.
bool restore_patch_has_forbidden_line(std::string_view patch);
// Whether `apply --numstat -z` output names exactly one file, `file`.
bool numstat_names_only(std::string_view numstat_output, std::string_view file);

std::expected<std::string, std::string> get_file_patch(const std::string& root,
                                                       const std::string& file, bool staged);
std::expected<std::string, std::string> get_file_restore_patch(const std::string& root,
                                                               const std::string& commit,
                                                               const std::string& file);
std::expected<RepoStatus, std::string> apply_file_patch(const std::string& root,
                                                        const std::string& file,
                                                        const std::string& patch,
                                                        const std::string& action);

CommandResult get_file_patch_command(CommandContext& call);
CommandResult get_file_restore_patch_command(CommandContext& call);
CommandResult apply_file_patch_command(CommandContext& call);

}  // namespace quarn
