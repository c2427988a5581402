/*
 * Runs git's worktree subcommands on a repository and turns their output into records answered as
 * JSON. The small *_args helpers build argument lists. A changing command reads its own arguments,
 * then worktree_change resolves the root, lets a callback check the input and return git arguments
 * or a refusal, runs git and answers with a new listing. That listing comes from read_worktrees,
 * which parses the porcelain output block by block, marks missing and current folders, and then
 * collects the status of the worktrees side by side. No state is kept between calls.
 */
#include "git/worktrees/worktrees.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "core/concurrency.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/changes/status.h"
#include "git/refs/branch_names.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// With -z git ends attributes with NUL instead of a newline, so a path that contains a newline
// still arrives as one piece. parse_worktree_list depends on this form.
std::vector<std::string> list_args() { return {"worktree", "list", "--porcelain", "-z"}; }

// Untracked files in the "normal" mode: an untracked folder is one entry.
std::vector<std::string> worktree_status_args() {
  return {"status", "--porcelain=v1", "-z", "--untracked-files=normal"};
}

// Options first, then "--", then the folder (and the commit it starts at).
std::vector<std::string> add_args(bool lock, bool detached,
                                  const std::optional<std::string>& new_branch,
                                  const std::string& folder,
                                  const std::optional<std::string>& commit) {
  // For example, lock set, new branch "feat", folder "../wt" and commit "abc" give: worktree add
  // --lock -b feat -- ../wt abc. Without a commit the list ends at the folder and git picks the
  // starting point itself.
  std::vector<std::string> args{"worktree", "add"};
  if (lock) args.emplace_back("--lock");
  if (detached) args.emplace_back("--detach");
  if (new_branch) {
    args.emplace_back("-b");
    args.push_back(*new_branch);
  }
  args.emplace_back("--");
  args.push_back(folder);
  if (commit) args.push_back(*commit);
  return args;
}

std::vector<std::string> remove_args(bool force, const std::string& folder) {
  std::vector<std::string> args{"worktree", "remove"};
  if (force) args.emplace_back("--force");
  args.emplace_back("--");
  args.push_back(folder);
  return args;
}

std::vector<std::string> move_args(const std::string& folder, const std::string& destination) {
  return {"worktree", "move", "--", folder, destination};
}

// The reason is passed as its own argument after --reason, so spaces in it need no quoting.
// Without a reason the option is left out as a whole, because --reason would otherwise take the
// next argument as its text.
std::vector<std::string> lock_args(const std::optional<std::string>& reason,
                                   const std::string& folder) {
  std::vector<std::string> args{"worktree", "lock"};
  if (reason) {
    args.emplace_back("--reason");
    args.push_back(*reason);
  }
  args.emplace_back("--");
  args.push_back(folder);
  return args;
}

std::vector<std::string> unlock_args(const std::string& folder) {
  return {"worktree", "unlock", "--", folder};
}

std::vector<std::string> worktree_prune_args() { return {"worktree", "prune"}; }

std::vector<std::string> repair_args(const std::string& folder) {
  return {"worktree", "repair", "--", folder};
}

// Accumulates the lines of one porcelain block.
struct WorktreeBlock {
  // An empty path means that no "worktree" line has been seen since the last reset; finish_block
  // uses this to tell a real block from a blank separator.
  std::optional<std::string> path;
  std::optional<std::string> head;
  std::optional<std::string> branch;
  std::optional<std::string> lock_reason;
  std::optional<std::string> prune_reason;
  bool bare = false;
  bool detached = false;
  bool locked = false;
  bool prunable = false;
};

// Cuts after count UTF-8 characters, not bytes. Bytes of the form 10xxxxxx continue a character,
// so the inner loop takes them along with their lead byte and a character is not split. A text
// shorter than count comes back whole; a 40-digit hash with count 8 gives its first 8 digits.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

// Moves a collected block into the list and clears it for the next one. A block without a path
// adds nothing, so calling this on extra blank pieces or at the end of the output is harmless.
void finish_block(std::vector<GitWorktree>& list, WorktreeBlock& block) {
  if (block.path) {
    GitWorktree record;
    record.path = std::move(*block.path);
    record.head = std::move(block.head);
    // Reads record.head, not block.head, whose text was moved out on the line before.
    if (record.head) record.short_head = first_characters(*record.head, 8);
    record.branch = std::move(block.branch);
    record.bare = block.bare;
    record.detached = block.detached;
    record.locked = block.locked;
    record.lock_reason = std::move(block.lock_reason);
    record.prunable = block.prunable;
    record.prune_reason = std::move(block.prune_reason);
    // Git lists the main worktree first, so the first record added is the main one. This must be
    // evaluated before the push_back below, which makes the list non-empty.
    record.is_main = list.empty();
    list.push_back(std::move(record));
  }
  // Flags appear in the output only when they are set, so without this reset a "locked" or "bare"
  // from one block would carry over to the next.
  block = {};
}

// Turns an empty text into no value, so that a lock or prune line with nothing after its space
// reads the same as one without a reason.
std::optional<std::string> non_empty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Splits a line at its first space only, so "worktree /home/my work" keeps the path "/home/my
// work" whole. A line without a space, such as "detached", is all key and has no value. Unknown
// keys are ignored, which lets git add attributes without breaking the parser.
void apply_line(WorktreeBlock& block, std::string_view piece) {
  std::string line = to_valid_utf8(piece);
  std::size_t space = line.find(' ');
  std::string key = line.substr(0, space);
  std::optional<std::string> value;
  if (space != std::string::npos) value = line.substr(space + 1);
  if (key == "worktree") {
    block.path = std::move(value);
  } else if (key == "HEAD") {
    block.head = std::move(value);
  } else if (key == "branch") {
    // "refs/heads/" is 11 characters long, so "refs/heads/fix/a" becomes "fix/a". A ref outside
    // that prefix is kept in full.
    if (value && value->size() >= 11 && value->starts_with("refs/heads/")) value->erase(0, 11);
    block.branch = std::move(value);
  } else if (key == "bare") {
    block.bare = true;
  } else if (key == "detached") {
    block.detached = true;
  } else if (key == "locked") {
    block.locked = true;
    block.lock_reason = non_empty(std::move(value));
  } else if (key == "prunable") {
    block.prunable = true;
    block.prune_reason = non_empty(std::move(value));
  }
}

// Any failure of stat counts as missing, including a folder that exists but can't be reached.
// Symbolic links are followed, so a dangling link is missing too.
bool path_missing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0;
}

// Resolves links, "." and ".." through the file system, so it yields nothing for a path that does
// not exist. realpath allocates the result with malloc when given a null buffer, hence the free
// deleter. The view is copied first because realpath needs a terminated string.
std::optional<std::string> real_path(std::string_view path) {
  std::string text(path);
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(text.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// Components as written: repeated and trailing separators do not count, "."
// counts only at the start of a relative path.
std::vector<std::string_view> path_components(std::string_view path) {
  // The views point into the caller's path, which has to outlive them. "./a//b/" gives ".", "a",
  // "b", while "/a/./b" gives "a", "b". A ".." is kept as an ordinary component.
  std::vector<std::string_view> components;
  bool first = true;
  for (std::string_view part : split_every_field(path, '/')) {
    if (part.empty()) continue;
    if (part == "." && !(first && !path.starts_with('/'))) continue;
    components.push_back(part);
    first = false;
  }
  return components;
}

// The folder git means by `path` in a run with "-C root".
std::string worktree_path_in(const std::string& root, const std::string& path) {
  if (path.starts_with('/')) return path;
  return root + "/" + path;
}

// Fills clean and changed_files for one worktree; missing must already be set. A missing folder or
// a failed status run gives clean = false with a count of 0, so a count of 0 alone does not mean
// clean. A bare worktree has no files to compare and keeps the defaults.
void complete_status(GitWorktree& worktree) {
  if (worktree.missing) {
    worktree.clean = false;
    return;
  }
  if (worktree.bare) return;
  auto output = run_git(worktree.path, worktree_status_args());
  if (!output) {
    worktree.clean = false;
    return;
  }
  worktree.changed_files = count_status_entries(*output);
  worktree.clean = worktree.changed_files == 0;
}

std::optional<std::string> trimmed_text(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view trimmed = trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Runs the change first and lists afterwards, so the answer shows its effect. If git fails, its
// error is returned and no listing is read; the output of a successful run is dropped.
CommandResult worktrees_after(const std::string& root, const std::vector<std::string>& args) {
  QUARN_TRY([[maybe_unused]] std::string output, run_git(root, args));
  QUARN_TRY(auto worktrees, read_worktrees(root));
  return Json(worktrees);
}

// The common shape of the maintenance commands: read the arguments, resolve
// the root, build the git arguments (or refuse), run, answer the list.
template <typename Build>
CommandResult worktree_change(CommandContext& call, std::string_view context, Build&& build) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work(context, [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(std::vector<std::string> args, build(root));
    return worktrees_after(root, args);
  });
}

using ArgsResult = std::expected<std::vector<std::string>, std::string>;

}  // namespace

// Pieces are attributes and an empty piece closes a block. The split has to keep empty fields,
// since they are the only separators between worktrees. The last finish_block covers output that
// does not end with a blank piece and does nothing if the block is already empty.
std::vector<GitWorktree> parse_worktree_list(std::string_view output) {
  std::vector<GitWorktree> list;
  WorktreeBlock block;
  for (std::string_view piece : split_every_field(output, '\0')) {
    if (piece.empty()) {
      finish_block(list, block);
    } else {
      apply_line(block, piece);
    }
  }
  finish_block(list, block);
  return list;
}

std::uint32_t count_status_entries(std::string_view output) {
  std::uint32_t count = 0;
  // In -z form a rename is two pieces, "R  new.txt" and then "old.txt". The second has to be
  // skipped blindly: a source named "ab c.txt" has a space in third place and would otherwise
  // count as an entry.
  bool skip_source = false;
  for (std::string_view piece : split_nul_records(output)) {
    if (skip_source) {
      skip_source = false;
      continue;
    }
    // An entry starts with two status letters and a space; other pieces are not counted.
    if (piece.size() < 3 || piece[2] != ' ') continue;
    ++count;
    // Either status column, index or working tree, may carry the rename or copy letter.
    skip_source = piece[0] == 'R' || piece[0] == 'C' || piece[1] == 'R' || piece[1] == 'C';
  }
  return count;
}

bool same_path(std::string_view left, std::string_view right) {
  auto left_real = real_path(left);
  auto right_real = real_path(right);
  if (left_real && right_real) return path_components(*left_real) == path_components(*right_real);
  // path_components drops the leading separator, so "/a" and "a" would compare equal without this
  // check.
  if (left.starts_with('/') != right.starts_with('/')) return false;
  return path_components(left) == path_components(right);
}

std::expected<std::vector<GitWorktree>, std::string> read_worktrees(const std::string& root) {
  QUARN_TRY(std::string output, run_git(root, list_args()));
  std::vector<GitWorktree> worktrees = parse_worktree_list(output);
  // Both marks are set before the status runs start, because complete_status reads missing to
  // avoid running git in a folder that is not there.
  for (GitWorktree& worktree : worktrees) {
    worktree.missing = path_missing(worktree.path);
    worktree.is_current = same_path(worktree.path, root);
  }
  // Each task writes to the record at its own index and the vector does not change size meanwhile,
  // so the tasks need no lock between them.
  run_side_by_side(worktrees.size(), [&](std::size_t index) { complete_status(worktrees[index]); });
  return worktrees;
}

CommandResult list_worktrees_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not load worktrees", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(auto worktrees, read_worktrees(root));
    return Json(worktrees);
  });
}

CommandResult add_worktree_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto worktree_path, read_arg<std::string>(call, "worktreePath"));
  QUARN_TRY(auto branch, read_arg<std::optional<std::string>>(call, "branch"));
  QUARN_TRY(auto new_branch, read_arg<std::optional<std::string>>(call, "newBranch"));
  QUARN_TRY(auto start_point, read_arg<std::optional<std::string>>(call, "startPoint"));
  QUARN_TRY(auto detached, read_arg<std::optional<bool>>(call, "detached"));
  QUARN_TRY(auto lock, read_arg<std::optional<bool>>(call, "lock"));
  return worktree_change(
      call, "Could not add worktree", [&](const std::string& root) -> ArgsResult {
        std::string folder(trim(worktree_path));
        if (folder.empty())
          return std::unexpected(std::string("Choose a folder for the new worktree."));
        // Blank texts become no value here, so an empty form field counts as not given in the
        // choices below.
        auto existing = trimmed_text(branch);
        auto created = trimmed_text(new_branch);
        if (existing && created) {
          return std::unexpected(std::string("Choose either an existing branch or a new branch."));
        }
        auto start = trimmed_text(start_point);
        std::optional<std::string> name;
        std::optional<std::string> commit;
        // A new branch may start at a given commit or be left to git's default. An existing branch
        // takes the place of the commit, and a start point is then not used. With neither branch,
        // the start point alone is resolved. With none of the three, git gets just the folder.
        if (created) {
          QUARN_TRY(name, validate_new_branch_name(root, *created));
          if (start) {
            QUARN_TRY(commit, resolve_commit(root, *start));
          }
        } else if (existing) {
          QUARN_TRY(commit, require_local_branch(root, *existing));
        } else if (start) {
          QUARN_TRY(commit, resolve_commit(root, *start));
        }
        return add_args(lock.value_or(false), detached.value_or(false), name, folder, commit);
      });
}

CommandResult remove_worktree_command(CommandContext& call) {
  QUARN_TRY(auto worktree_path, read_arg<std::string>(call, "worktreePath"));
  QUARN_TRY(auto force, read_arg<std::optional<bool>>(call, "force"));
  return worktree_change(
      call, "Could not remove worktree", [&](const std::string& root) -> ArgsResult {
        // git reads a relative path from the root ("-C root"); every check
        // must look at that same folder, not at the program's own.
        std::string target = worktree_path_in(root, worktree_path);
        // The list is read anew, so the checks below see the current locks and registrations
        // rather than what the caller was last shown.
        QUARN_TRY(auto worktrees, read_worktrees(root));
        auto found = std::find_if(worktrees.begin(), worktrees.end(), [&](const GitWorktree& item) {
          return same_path(item.path, target);
        });
        auto refuse = [](std::string_view text) -> ArgsResult {
          return std::unexpected(std::string(text));
        };
        if (found == worktrees.end()) {
          return refuse("The selected worktree is no longer registered.");
        }
        if (found->is_main) return refuse("The main worktree cannot be removed.");
        if (found->is_current) {
          return refuse("The currently open worktree cannot be removed.");
        }
        // Tested whatever the value of force, so force does not override a lock here.
        if (found->locked) {
          return refuse("Unlock this worktree before removing it.");
        }
        // Passes the same target that the checks compared, so git acts on the folder they looked
        // at.
        return remove_args(force.value_or(false), target);
      });
}

CommandResult move_worktree_command(CommandContext& call) {
  QUARN_TRY(auto worktree_path, read_arg<std::string>(call, "worktreePath"));
  QUARN_TRY(auto destination, read_arg<std::string>(call, "destination"));
  return worktree_change(call, "Could not move worktree", [&](const std::string&) -> ArgsResult {
    // Only the destination is trimmed and checked for being empty; the worktree's own path goes to
    // git as received.
    std::string target(trim(destination));
    if (target.empty()) {
      return std::unexpected(std::string("Choose a new location for the worktree."));
    }
    return move_args(worktree_path, target);
  });
}

CommandResult lock_worktree_command(CommandContext& call) {
  QUARN_TRY(auto worktree_path, read_arg<std::string>(call, "worktreePath"));
  QUARN_TRY(auto reason, read_arg<std::optional<std::string>>(call, "reason"));
  return worktree_change(call, "Could not lock worktree", [&](const std::string&) -> ArgsResult {
    // A blank reason is treated as none, so the worktree is locked without a --reason option.
    return lock_args(trimmed_text(reason), worktree_path);
  });
}

CommandResult unlock_worktree_command(CommandContext& call) {
  QUARN_TRY(auto worktree_path, read_arg<std::string>(call, "worktreePath"));
  return worktree_change(call, "Could not unlock worktree", [&](const std::string&) -> ArgsResult {
    return unlock_args(worktree_path);
  });
}

// Works on the whole repository, so "path" is the only argument, read inside worktree_change.
CommandResult prune_worktrees_command(CommandContext& call) {
  return worktree_change(call, "Could not prune worktrees",
                         [](const std::string&) -> ArgsResult { return worktree_prune_args(); });
}

CommandResult repair_worktree_command(CommandContext& call) {
  QUARN_TRY(auto worktree_path, read_arg<std::string>(call, "worktreePath"));
  return worktree_change(call, "Could not repair worktree", [&](const std::string&) -> ArgsResult {
    return repair_args(worktree_path);
  });
}

}  // namespace quarn
