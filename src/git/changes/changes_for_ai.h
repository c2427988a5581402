// The changes an AI request describes, read from the repository as one text
// each: the staged changes (commit message, review, split plan) and the
// changes of a branch against its target (pull-request draft).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quarn {

// "Staged files:\n{list}\n\n{diff}", or the diff alone when nothing is
// listed. Lock files of the common package managers stay out of the diff
// (not out of the list).
std::expected<std::string, std::string> staged_changes_for_ai(const std::string& root);

// "Source: {}\nTarget: {}\nCommit summaries:\n{}\nChanges:\n{}" for the
// changes on the source branch since its merge base with the target, both
// remote-tracking branches of `remote` as the local repository knows them
// (nothing is fetched).
std::expected<std::string, std::string> branch_changes_for_ai(const std::string& root,
                                                              std::string_view remote,
                                                              std::string_view source_branch,
                                                              std::string_view target_branch);

}  // namespace quarn
