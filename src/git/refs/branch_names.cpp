/*
 * Decides whether a text may serve as a branch name and whether the local branch it names exists.
 * Most names are judged in memory by the ref rules; the few that need git's own answer go through
 * a git run, which may return a different name. The functions that take a root then look up
 * refs/heads/ plus that normalised name, so existence is tested on the name the caller will go on
 * with.
 */
#include "git/refs/branch_names.h"

#include <optional>

#include "core/command.h"
#include "core/text.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> check_branch_name_args(std::string_view name) {
  return {"check-ref-format", "--branch", std::string(name)};
}

// Takes an unsigned char so that bytes from 0x80 up are not negative and so below 0x20; names with
// UTF-8 letters pass.
bool is_bad_ref_char(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == ' ' || c == ':' || c == '?' || c == '[' || c == '\\' ||
         c == '^' || c == '~' || c == '*';
}

bool is_valid_ref_component(std::string_view part) {
  // The empty test is what refuses a leading, trailing or doubled slash, as each of them leaves a
  // component with no text.
  if (part.empty() || part.front() == '.' || part.ends_with(".lock")) return false;
  char last = '\0';
  for (char c : part) {
    if (is_bad_ref_char(static_cast<unsigned char>(c))) return false;
    // Pairs are found by remembering the previous character: "a..b" and "a@{b" are refused, while
    // single dots, "@" and "{" are allowed.
    if ((c == '.' && last == '.') || (c == '{' && last == '@')) return false;
    last = c;
  }
  return true;
}

// Names git itself must judge: "@{-N}" stands for a branch only the
// repository knows, and git writes control characters and very long names
// differently in its refusal.
bool needs_git_for_branch_name(std::string_view name) {
  if (name.size() > 1000 || name.find("@{") != std::string_view::npos) return true;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

// Inside the repository git also expands "@{-N}" to the branch it names;
// without one the check must not see whatever repository happens to hold
// the program's own directory. Other names are judged here, by the rules
// and with the refusal of `git check-ref-format --branch`, without a run.
std::expected<std::string, std::string> check_branch_name(const std::optional<std::string>& root,
                                                          std::string_view name) {
  if (!needs_git_for_branch_name(name)) {
    // A leading "-" and "HEAD" are legal inside a full ref, so is_valid_ref_name would accept
    // refs/heads/HEAD; as branch names they have to be refused separately.
    if (!name.starts_with('-') && name != "HEAD" &&
        is_valid_ref_name("refs/heads/" + std::string(name))) {
      return std::string(name);
    }
    return std::unexpected("Invalid branch name: fatal: '" + std::string(name) +
                           "' is not a valid branch name");
  }
  QUARN_TRY(GitProcessOutput output,
            root ? run_git_output(*root, check_branch_name_args(name))
                 : run_git_outside_repository(check_branch_name_args(name)));
  // The macro above passes on a run that gave no output object; this handles a run that ended with
  // git refusing the name.
  if (!output.success())
    return std::unexpected("Invalid branch name: " + git_failure_detail(output));
  // git prints the accepted name with a line feed, which trim removes. For "@{-1}" the result is
  // the previously checked out branch. If nothing was printed, the given name is kept.
  std::string normalized(trim(to_valid_utf8(output.stdout_bytes)));
  if (normalized.empty()) return std::string(name);
  return normalized;
}

// Trimmed, not empty and accepted by the rules; existence is the caller's.
std::expected<std::string, std::string> branch_name_form(const std::string& root,
                                                         std::string_view name) {
  std::string trimmed(trim(name));
  if (trimmed.empty()) return std::unexpected(std::string("Branch name must not be empty."));
  return check_branch_name(root, trimmed);
}

std::string local_ref(const std::string& name) { return "refs/heads/" + name; }

std::string missing_branch(const std::string& name) {
  return "Local branch '" + name + "' was not found.";
}
std::string existing_branch(const std::string& name) {
  return "Branch '" + name + "' already exists.";
}

}  // namespace

std::string strip_refs_heads(std::string_view ref, bool repeated) {
  constexpr std::string_view prefix = "refs/heads/";
  // One prefix is removed by default because a branch may itself be called "refs/heads/x": its
  // full ref "refs/heads/refs/heads/x" gives that name back, while repeated reduces it to "x".
  if (ref.starts_with(prefix)) ref.remove_prefix(prefix.size());
  while (repeated && ref.starts_with(prefix)) ref.remove_prefix(prefix.size());
  return std::string(ref);
}

bool is_valid_ref_name(std::string_view ref) {
  if (ref.empty() || ref == "@" || ref.back() == '.') return false;
  for (std::size_t start = 0;;) {
    std::size_t slash = ref.find('/', start);
    // At the last component slash is npos, and substr cuts the huge count down to the rest of the
    // text. For "a/" the second round starts at the end, gets an empty component and refuses the
    // ref.
    if (!is_valid_ref_component(ref.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::expected<std::string, std::string> normalize_branch_name(std::string_view name) {
  return check_branch_name(std::nullopt, name);
}

std::expected<std::string, std::string> validate_new_branch_name(const std::string& root,
                                                                 std::string_view name) {
  QUARN_TRY(std::string normalized, branch_name_form(root, name));
  QUARN_TRY(bool exists, git_ref_exists(root, local_ref(normalized)));
  if (exists) return std::unexpected(existing_branch(normalized));
  return normalized;
}

std::expected<std::string, std::string> require_local_branch(const std::string& root,
                                                             std::string_view name) {
  QUARN_TRY(std::string normalized, branch_name_form(root, name));
  QUARN_TRY(bool exists, git_ref_exists(root, local_ref(normalized)));
  if (!exists) return std::unexpected(missing_branch(normalized));
  return normalized;
}

std::expected<std::string, std::string> require_deletable_branch(const std::string& root,
                                                                 std::string_view name) {
  QUARN_TRY(std::string normalized, branch_name_form(root, name));
  // One lookup answers both questions, existence and whether HEAD is on the branch, and a missing
  // branch is reported first.
  QUARN_TRY(auto found, read_ref_presence(root, {local_ref(normalized)}));
  if (!found[0].exists) return std::unexpected(missing_branch(normalized));
  if (found[0].head) return std::unexpected(std::string("The current branch cannot be deleted."));
  return normalized;
}

std::expected<std::pair<std::string, std::string>, std::string> require_rename_branch_names(
    const std::string& root, std::string_view old_name, std::string_view new_name) {
  QUARN_TRY(std::string from, branch_name_form(root, old_name));
  // The new name's refusal comes only after the old branch was found.
  auto to = branch_name_form(root, new_name);
  // The new name's ref is added only if its form was accepted, so found may hold a single result.
  // The test of to below must therefore stay ahead of found[1].
  std::vector<std::string> refs{local_ref(from)};
  if (to) refs.push_back(local_ref(*to));
  QUARN_TRY(auto found, read_ref_presence(root, refs));
  if (!found[0].exists) return std::unexpected(missing_branch(from));
  if (!to) return std::unexpected(std::move(to.error()));
  if (found[1].exists) return std::unexpected(existing_branch(*to));
  return std::pair{std::move(from), std::move(*to)};
}

}  // namespace quarn
