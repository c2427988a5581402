// Ignore rules: turning a repository path the user picked into one line of
// git's ignore syntax, appending it to the top-level .gitignore (never
// rewriting the file, never through a symbolic link), and taking out of the
// index the newly added files the rule now covers.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/json_read.h"
#include "git/changes/status.h"

namespace quarn {

enum class GitIgnoreKind { file, extension, folder };

template <>
struct JsonEnum<GitIgnoreKind> {
  static constexpr std::string_view name = "GitIgnoreKind";
  static constexpr std::array<std::pair<std::string_view, GitIgnoreKind>, 3> values{{
      {"file", GitIgnoreKind::file},
      {"extension", GitIgnoreKind::extension},
      {"folder", GitIgnoreKind::folder},
  }};
};

// A backslash before TAB, blank, "!", "#", "*", "?", "[", "\" and "]".
std::string escape_gitignore_pattern(std::string_view text);
// The text after the last "." of the last "/" component, when that dot is
// neither the component's first nor its last character.
std::optional<std::string_view> file_extension(std::string_view path);
// ".git" in any mix of ASCII case.
bool is_dot_git_name(std::string_view component);
// A newly added entry (staged "added", no old path) that the rule covers.
bool matches_ignore_target(GitIgnoreKind kind, std::string_view target, const StatusFile& file);

// The checked, normalised target and the ignore line built from it.
struct GitIgnoreRule {
  std::string target;
  std::string pattern;
};
std::expected<GitIgnoreRule, std::string> gitignore_rule(std::string_view target,
                                                         GitIgnoreKind kind);

// Appends `pattern` and a line feed to <directory>/.gitignore; false (and
// nothing written) when `skip_if_present` and an identical line is there.
std::expected<bool, std::string> append_gitignore_pattern(std::string_view directory,
                                                          std::string_view pattern,
                                                          bool skip_if_present);
// "Could not update .gitignore: {}"
std::string gitignore_write_error(int error_code);

std::expected<RepoStatus, std::string> add_to_gitignore(const std::string& root,
                                                        std::string_view target,
                                                        GitIgnoreKind kind);

CommandResult add_to_gitignore_command(CommandContext& call);

}  // namespace quarn
