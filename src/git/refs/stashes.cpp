/*
 * Runs one `git stash list` and turns its output into records, one per non-empty line. The git
 * format puts a NUL between five values, and the parser reads them back by position, so the order
 * in the format and in the parser must change together. The command resolves the repository root
 * first, lists from there and answers the records as JSON.
 */
#include "git/refs/stashes.h"

#include <charconv>

#include "core/text.h"
#include "core/text_lines.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> stash_list_args() {
  return git_args(without_fsmonitor, plain_output_config, "stash", "list", plain_output_options,
                  "--format=%gd%x00%H%x00%cr%x00%ct%x00%gs");
}

// "WIP on <branch>: <short hash> <subject>" (no message given) or
// "On <branch>: <message>".
void read_stash_subject(std::string_view subject, GitStash& stash) {
  constexpr std::string_view wip_prefix = "WIP on ";
  constexpr std::string_view on_prefix = "On ";
  if (subject.starts_with(wip_prefix)) {
    std::string_view rest = subject.substr(wip_prefix.size());
    // The first ": " ends the branch, since git allows no colon in a branch name. "WIP on main:
    // 1a2b3c4 Fix typo" gives the branch "main" and the message "Fix typo".
    std::size_t colon = rest.find(": ");
    if (colon != std::string_view::npos) {
      stash.branch = std::string(rest.substr(0, colon));
      std::string_view after = rest.substr(colon + 2);
      std::size_t space = after.find(' ');
      stash.message = space == std::string_view::npos ? after : after.substr(space + 1);
      return;
    }
  } else if (subject.starts_with(on_prefix)) {
    std::string_view rest = subject.substr(on_prefix.size());
    std::size_t colon = rest.find(": ");
    if (colon != std::string_view::npos) {
      stash.branch = std::string(rest.substr(0, colon));
      stash.message = rest.substr(colon + 2);
      return;
    }
  }
  // Also reached when a known prefix has no ": " after it; the whole subject is then the message
  // and the branch stays unset.
  stash.message = subject;
}

// The whole text must be one number that fits; empty text, trailing characters or an overflow give
// 0.
std::int64_t parse_stash_time(std::string_view text) {
  std::int64_t seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  return error == std::errc() && end == text.data() + text.size() ? seconds : 0;
}

}  // namespace

std::optional<std::uint32_t> parse_stash_selector(std::string_view selector) {
  constexpr std::string_view prefix = "stash@{";
  // Nine is the shortest possible selector: seven characters of prefix, one digit and the brace,
  // as in "stash@{0}".
  if (selector.size() < 9 || !selector.starts_with(prefix) || !selector.ends_with('}')) {
    return std::nullopt;
  }
  std::string_view number = selector.substr(prefix.size(), selector.size() - prefix.size() - 1);
  if (number.starts_with('+')) number.remove_prefix(1);
  // "stash@{+}" passes the length check but has nothing left once its sign is removed.
  if (number.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit value from wrapping: 4294967295 is accepted,
    // 4294967296 is refused.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::vector<GitStash> parse_stash_list(std::string_view output) {
  std::vector<GitStash> stashes;
  const std::string text = to_valid_utf8(output);
  for (std::string_view line : split_output_lines(text)) {
    auto fields = split_fields(line, '\0', 5);
    for (auto& field : fields) field = trim(field);
    if (fields[0].empty()) continue;
    GitStash stash;
    stash.selector = fields[0];
    // A selector without a plain number, such as one showing a date, takes the count of entries
    // kept so far, so the third entry gets 2.
    stash.index =
        parse_stash_selector(fields[0]).value_or(static_cast<std::uint32_t>(stashes.size()));
    stash.hash = fields[1];
    stash.date = fields[2];
    stash.time = parse_stash_time(fields[3]);
    read_stash_subject(fields[4], stash);
    stashes.push_back(std::move(stash));
  }
  return stashes;
}

std::expected<std::vector<GitStash>, std::string> list_stashes(std::string_view root) {
  QUARN_TRY(std::string output, run_git(root, stash_list_args()));
  return parse_stash_list(output);
}

CommandResult list_stashes_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not load stashes", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(auto stashes, list_stashes(root));
    return Json(stashes);
  });
}

}  // namespace quarn
