/*
 * Stages, unstages, discards or untracks selected paths by sorting them into git commands
 * according to their current status. The plan functions run nothing: from status entries and
 * selected paths they build PathRuns, each a base command with its paths, and run_path_runs
 * executes those in order. change_selected_files frames stage, unstage and restore with a status
 * read before, which the plan needs, and one after, which is the answer. Untracking needs no
 * status to plan and goes straight to its run.
 */
#include "git/changes/staging.h"

#include "git/repository/repo.h"
#include "git/runner/long_runs.h"

namespace quarn {
namespace {

std::vector<std::string> add_args() { return {"add"}; }
std::vector<std::string> restore_staged_args() { return {"restore", "--staged"}; }
// --cached leaves the file on disk, and -f lets git drop an entry whose content differs from both
// HEAD and that file.
std::vector<std::string> remove_from_index_args() { return {"rm", "--cached", "-f"}; }
std::vector<std::string> restore_both_args() {
  return {"restore", "--source=HEAD", "--staged", "--worktree"};
}
std::vector<std::string> restore_worktree_args() { return {"restore", "--worktree"}; }
// By default git clean refuses to delete without -f; -d lets it remove untracked directories as
// well.
std::vector<std::string> clean_args() { return {"clean", "-fd"}; }
// -r allows a directory as target, and --ignore-unmatch keeps a path that isn't tracked from
// failing the run.
std::vector<std::string> untrack_args() {
  return {"rm", "-r", "--cached", "--force", "--ignore-unmatch"};
}

// Appends a run for each non-empty list, in the order given.
PathRuns non_empty_runs(std::initializer_list<PathRun> runs) {
  PathRuns result;
  for (const PathRun& run : runs) {
    // A run without paths must not get through: git restore would fail, and git clean would take
    // the whole directory it runs in.
    if (!run.paths.empty()) result.push_back(run);
  }
  return result;
}

// Common course of stage, unstage and restore: root, empty-path check, the
// status the paths are sorted by, the step, and the status after it.
template <typename Step>
CommandResult change_selected_files(const std::string& path,
                                    const std::vector<std::string>& selected, Step step) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (auto done = refuse_empty_paths(selected); !done)
    return std::unexpected(std::move(done.error()));
  // An empty selection runs no change and is answered with the current status.
  if (!selected.empty()) {
    QUARN_TRY(RepoStatus before, read_repository_status(root));
    if (auto done = step(root, before.files); !done)
      return std::unexpected(std::move(done.error()));
  }
  QUARN_TRY(RepoStatus after, read_repository_status(root));
  return Json(after);
}

}  // namespace

// One empty path refuses the whole list before any git command has changed something.
std::expected<void, std::string> refuse_empty_paths(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (path.empty()) return std::unexpected("File list contains an empty path.");
  }
  return {};
}

// Either side of a rename finds the same entry: for a.txt renamed to b.txt both names match. The
// pointer leads into files and is valid only while that vector is unchanged; nullptr means the
// status doesn't list the path.
const StatusFile* matching_status_entry(const std::vector<StatusFile>& files,
                                        const std::string& path) {
  for (const StatusFile& file : files) {
    if (file.path == path || (file.old_path && *file.old_path == path)) return &file;
  }
  return nullptr;
}

PathRuns plan_stage(const std::vector<StatusFile>& files,
                    const std::vector<std::string>& selected) {
  PathRun add{add_args(), {}};
  for (const std::string& path : selected) {
    const StatusFile* entry = matching_status_entry(files, path);
    // Without an old path there is no second side to consider, so the path goes in as selected.
    if (entry == nullptr || !entry->old_path) {
      add.paths.push_back(path);
      continue;
    }
    // The old side of a rename is still in the index only when the rename
    // happened in the working tree; after a staged rename it is gone from
    // both, and naming it would make "add" refuse the whole list.
    if (entry->unstaged == FileStatus::renamed) add.paths.push_back(*entry->old_path);
    // For a working-tree rename of a.txt to b.txt the run gets both names, whichever was selected,
    // so the removal and the new file are staged together. A staged rename gives b.txt alone.
    add.paths.push_back(entry->path);
  }
  // Each selected path adds at least one entry, and change_selected_files skips an empty
  // selection, so this run has paths without the filter.
  return {add};
}

PathRuns plan_unstage(const std::vector<StatusFile>& files,
                      const std::vector<std::string>& selected) {
  PathRun restore_staged{restore_staged_args(), {}};
  PathRun remove_from_index{remove_from_index_args(), {}};
  for (const std::string& path : selected) {
    const StatusFile* entry = matching_status_entry(files, path);
    // A newly added file has no version in HEAD to return to, so its index entry is removed and
    // the file becomes untracked. An entry with an old path goes to restore instead, under the
    // side that was selected.
    bool newly_added = entry != nullptr && entry->staged == FileStatus::added && !entry->old_path;
    (newly_added ? remove_from_index : restore_staged).paths.push_back(path);
  }
  return non_empty_runs({restore_staged, remove_from_index});
}

PathRuns plan_discard_index_and_worktree(const std::vector<StatusFile>& files,
                                         const std::vector<std::string>& selected) {
  PathRun restore_both{restore_both_args(), {}};
  PathRun remove_from_index{remove_from_index_args(), {}};
  PathRun clean{clean_args(), {}};
  for (const std::string& path : selected) {
    const StatusFile* entry = matching_status_entry(files, path);
    if (entry == nullptr) {
      restore_both.paths.push_back(path);
    } else if (entry->staged == FileStatus::added) {
      // HEAD doesn't hold this file. Once its index entry is gone it counts as untracked, and
      // clean can delete it.
      remove_from_index.paths.push_back(entry->path);
      clean.paths.push_back(entry->path);
    } else if (entry->staged == FileStatus::renamed && entry->old_path) {
      // For a staged rename of a.txt to b.txt, a.txt comes back from HEAD, and b.txt leaves the
      // index and then the disk.
      restore_both.paths.push_back(*entry->old_path);
      remove_from_index.paths.push_back(entry->path);
      clean.paths.push_back(entry->path);
    } else if (entry->staged == FileStatus::renamed) {
      restore_both.paths.push_back(entry->path);
    } else if (!entry->staged && entry->unstaged == FileStatus::untracked) {
      // An untracked file has no version in HEAD or the index, so discarding it means deleting it.
      clean.paths.push_back(path);
    } else if (!entry->staged) {
      restore_both.paths.push_back(path);
    } else {
      // Other staged states, such as modified or deleted, return to HEAD in both index and working
      // tree.
      restore_both.paths.push_back(entry->path);
    }
  }
  // The order matters: git clean deletes untracked files only, so the index entries must be
  // removed before it. Restoring comes first, so a failure there ends the work before anything is
  // deleted.
  return non_empty_runs({restore_both, remove_from_index, clean});
}

// The working tree goes back to what the index holds, so staged changes survive, unlike in
// plan_discard_index_and_worktree.
PathRuns plan_discard_worktree(const std::vector<StatusFile>& files,
                               const std::vector<std::string>& selected) {
  PathRun restore_worktree{restore_worktree_args(), {}};
  PathRun clean{clean_args(), {}};
  for (const std::string& path : selected) {
    const StatusFile* entry = matching_status_entry(files, path);
    if (entry != nullptr && entry->unstaged == FileStatus::renamed) {
      // The index still holds the old side of a rename made in the working tree, so it can be
      // restored from there.
      if (entry->old_path) restore_worktree.paths.push_back(*entry->old_path);
      clean.paths.push_back(entry->path);
    } else if (entry != nullptr && entry->unstaged == FileStatus::untracked) {
      clean.paths.push_back(path);
    } else {
      restore_worktree.paths.push_back(path);
    }
  }
  return non_empty_runs({restore_worktree, clean});
}

// The first failing run ends the loop. Runs before it are not undone, so the repository may be
// partly changed when an error comes back.
std::expected<void, std::string> run_path_runs(const std::string& root, const PathRuns& runs) {
  for (const PathRun& run : runs) {
    QUARN_TRY(std::string ignored, run_git_in_path_chunks(root, run.base, run.paths));
    (void)ignored;
  }
  return {};
}

std::expected<void, std::string> unstage_paths(const std::string& root,
                                               const std::vector<StatusFile>& files,
                                               const std::vector<std::string>& selected) {
  return run_path_runs(root, plan_unstage(files, selected));
}

std::expected<void, std::string> discard_index_and_worktree_changes(
    const std::string& root, const std::vector<StatusFile>& files,
    const std::vector<std::string>& selected) {
  return run_path_runs(root, plan_discard_index_and_worktree(files, selected));
}

std::expected<void, std::string> discard_worktree_changes(
    const std::string& root, const std::vector<StatusFile>& files,
    const std::vector<std::string>& selected) {
  return run_path_runs(root, plan_discard_worktree(files, selected));
}

// The files stay on disk; only their index entries go. An empty list just answers the status.
std::expected<RepoStatus, std::string> untrack_paths_in_index(
    const std::string& root, const std::vector<std::string>& targets) {
  if (auto done = refuse_empty_paths(targets); !done)
    return std::unexpected(std::move(done.error()));
  if (!targets.empty()) {
    auto done = run_path_runs(root, {{untrack_args(), targets}});
    if (!done) return std::unexpected(std::move(done.error()));
  }
  return read_repository_status(root);
}

CommandResult stage_files_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::vector<std::string> files, read_arg<std::vector<std::string>>(call, "files"));
  return run_blocking_work("Could not stage files", [&] {
    return change_selected_files(path, files, [&](const std::string& root, const auto& entries) {
      return run_path_runs(root, plan_stage(entries, files));
    });
  });
}

CommandResult unstage_files_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::vector<std::string> files, read_arg<std::vector<std::string>>(call, "files"));
  return run_blocking_work("Could not unstage files", [&] {
    return change_selected_files(path, files, [&](const std::string& root, const auto& entries) {
      return unstage_paths(root, entries, files);
    });
  });
}

CommandResult restore_files_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::vector<std::string> files, read_arg<std::vector<std::string>>(call, "files"));
  QUARN_TRY(bool staged, read_arg<bool>(call, "staged"));
  return run_blocking_work("Could not restore files", [&] {
    return change_selected_files(path, files, [&](const std::string& root, const auto& entries) {
      // staged decides how far back the files go: true returns index and working tree to HEAD,
      // false returns only the working tree to the index.
      return staged ? discard_index_and_worktree_changes(root, entries, files)
                    : discard_worktree_changes(root, entries, files);
    });
  });
}

CommandResult untrack_paths_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::vector<std::string> targets, read_arg<std::vector<std::string>>(call, "targets"));
  // The return type is spelled out because the lambda returns both errors and Json, from which no
  // single type can be deduced.
  return run_blocking_work("Could not stop tracking paths", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(RepoStatus status, untrack_paths_in_index(root, targets));
    return Json(status);
  });
}

}  // namespace quarn
