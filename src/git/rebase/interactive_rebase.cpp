#include "git/rebase/interactive_rebase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/files.h"
#include "core/process.h"
#include "core/quoting.h"
#include "core/text.h"
#include "git/changes/conflicts.h"
#include "git/rebase/hand_off_files.h"
#include "git/repository/repo.h"

namespace quarn {
namespace {

std::vector<std::string> merges_in_range_arguments(const std::string& range) {
  return {"rev-list", "--merges", range};
}
std::vector<std::string> commits_in_range_arguments(const std::string& range) {
  return {"log", "--reverse", "--format=%H%x1f%h%x1f%s%x1f%an%x1f%aI%x1e", range};
}
// The configuration comes before "rebase" because "-c" is an option of git itself, not of the
// subcommand.
std::vector<std::string> interactive_rebase_arguments(const std::vector<std::string>& config,
                                                      const std::string& base) {
  std::vector<std::string> args = config;
  args.insert(args.end(), {"rebase", "-i", base});
  return args;
}

constexpr std::string_view rebase_markers[] = {"rebase-merge", "rebase-apply"};

// Git log ends each record with a newline after the \x1e, so every record but the first begins
// with "\n" and a blank one follows the last. The result is a view into the argument, and empty if
// nothing but edges is left.
std::string_view trim_record(std::string_view record) {
  constexpr std::string_view edges = "\r\n ";
  std::size_t first = record.find_first_not_of(edges);
  if (first == std::string_view::npos) return {};
  std::size_t last = record.find_last_not_of(edges);
  return record.substr(first, last - first + 1);
}

// The indexes follow the order of rebase_markers; git keeps its state in one directory or the
// other, depending on the rebase backend.
bool rebase_in_progress(const std::string& root) {
  std::vector<bool> found = git_paths_exist(root, rebase_markers);
  return found[0] || found[1];
}

// The result is dropped on purpose: a file that is already gone is an ordinary case here.
void remove_file(const std::string& path) { (void)::unlink(path.c_str()); }

void remove_hand_off_files(const InteractiveRebaseFiles& files) {
  for (const std::string* path :
       {&files.todo, &files.queue, &files.sequence_editor, &files.commit_editor, &files.owner})
    remove_file(*path);
}

// Both the writing and the later comparison go through this function, so the text must stay the
// same byte for byte: "<orig head> <onto>\n".
std::string rebase_owner_text(std::string_view orig_head, std::string_view onto) {
  return std::string(orig_head) + " " + std::string(onto) + "\n";
}

std::string quoted_list(const std::vector<RewordEntry>& entries) {
  std::string list;
  for (const RewordEntry& entry : entries) {
    if (!list.empty()) list += ", ";
    list += '"' + entry.message + '"';
  }
  return list;
}

// The commit editor is a hard link of the sequence editor where the file
// system allows it: one copy of the executable instead of two.
std::expected<void, std::string> create_editor_copies(const std::string& executable,
                                                      const InteractiveRebaseFiles& files) {
  if (auto copied = copy_executable_exclusive(executable, files.sequence_editor); !copied)
    return copied;
  // An error other than an existing file, such as a file system without hard links, falls through
  // to a second full copy.
  if (::link(files.sequence_editor.c_str(), files.commit_editor.c_str()) == 0) return {};
  // An existing commit editor would make the exclusive copy fail as well, so it is reported at
  // once. errno must be read before another call can change it.
  if (errno == EEXIST) return std::unexpected(os_error_text(errno));
  return copy_executable_exclusive(executable, files.commit_editor);
}

ProcessSpec interactive_rebase_command(const std::string& root, const std::string& base,
                                       const std::vector<std::string>& config,
                                       const InteractiveRebaseFiles& files,
                                       const std::string& executable) {
  ProcessSpec spec = git_command_in(root, interactive_rebase_arguments(config, base));
  // Absolute and quoted: git hands an editor command holding special
  // characters to "sh -c", and a relative one would be looked up in the
  // working tree, where a branch can put any file.
  spec.set_env("GIT_SEQUENCE_EDITOR", shell_quoted(files.sequence_editor));
  // The plan's path is passed bare, unlike the editor's: it is the plain value of a variable, not
  // a command for the shell.
  spec.set_env(std::string(sequence_editor_plan_variable), files.todo);
  use_commit_editor_copy(spec, files, executable);
  return spec;
}

// The desktop program links the whole web-view stack, whose loading costs
// hundreds of milliseconds before main runs, and git starts an editor for
// every reword and squash; the program's headless entry, installed beside
// it, serves as the editor at a fraction of that cost.
std::expected<std::string, std::string> editor_executable(
    std::expected<std::string, std::string> installed) {
  if (!installed) return installed;
  std::string headless =
      (std::filesystem::path(*installed).parent_path() / "quarn-invoke").string();
  // For /usr/bin/quarn this tries /usr/bin/quarn-invoke. It must be a regular file this user can
  // execute; otherwise the installed program itself serves as the editor. The first comparison
  // spares the check when the installed program already is the headless one.
  struct stat info {};
  if (headless != *installed && ::stat(headless.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      ::access(headless.c_str(), X_OK) == 0) {
    return headless;
  }
  return installed;
}

}  // namespace

void use_commit_editor_copy(ProcessSpec& spec, const InteractiveRebaseFiles& files,
                            std::string_view installed_executable) {
  spec.set_env("GIT_EDITOR", shell_quoted(files.commit_editor));
  spec.set_env(std::string(commit_editor_queue_variable), files.queue);
  // An empty path means the installed program is not known; the variable is then not set here.
  if (!installed_executable.empty())
    spec.set_env(std::string(installed_executable_variable), std::string(installed_executable));
}

InteractiveRebaseFiles interactive_rebase_files(std::string_view git_dir) {
  std::filesystem::path directory(git_dir);
  // The values are matched to the struct's fields by position alone. As all are strings, two
  // swapped entries would still compile and send git to the wrong file.
  return {(directory / rebase_todo_file_name).string(),
          (directory / reword_queue_file_name).string(),
          (directory / sequence_editor_copy_name).string(),
          (directory / commit_editor_copy_name).string(),
          (directory / rebase_owner_file_name).string()};
}

std::expected<std::vector<CommitSummary>, std::string> parse_rebase_commit_records(
    std::string_view output) {
  std::vector<CommitSummary> commits;
  // Each pass cuts one record off the front of the output. A last record without \x1e is taken
  // whole, since substr accepts npos as "to the end".
  while (!output.empty()) {
    std::size_t end = output.find('\x1e');
    // The decoded text must outlive the views taken from it below; the fields are copied out as
    // strings before the next pass.
    std::string decoded = to_valid_utf8(output.substr(0, end));
    output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
    std::string_view record = trim_record(decoded);
    if (record.empty()) continue;
    std::vector<std::string> fields;
    // Splits at each \x1f and keeps empty fields, so a commit with an empty subject still gives
    // five. The part after the last separator is added before the loop ends.
    for (;;) {
      std::size_t split = record.find('\x1f');
      fields.emplace_back(record.substr(0, split));
      if (split == std::string_view::npos) break;
      record.remove_prefix(split + 1);
    }
    // A subject that itself holds \x1f gives six fields. The whole list is then refused rather
    // than the author and date being shifted by one.
    if (fields.size() != 5)
      return std::unexpected(std::string("Git returned an unexpected interactive rebase record."));
    commits.push_back({std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                       std::move(fields[3]), std::move(fields[4])});
  }
  return commits;
}

std::expected<std::vector<CommitSummary>, std::string> list_rebase_commits(const std::string& root,
                                                                           std::string_view base) {
  QUARN_TRY(std::string hash, resolve_commit(root, base));
  // The range leaves out the base itself, so a base equal to HEAD gives an empty list, not an
  // error.
  std::string range = hash + "..HEAD";
  QUARN_TRY(std::string merges, run_git(root, merges_in_range_arguments(range)));
  if (!trim(to_valid_utf8(merges)).empty()) {
    return std::unexpected(std::string(
        "Interactive rebase currently supports linear commit ranges only. Choose a base after "
        "the last merge commit."));
  }
  QUARN_TRY(std::string output, run_git(root, commits_in_range_arguments(range)));
  return parse_rebase_commit_records(output);
}

// Git also exits with a failure code when it stops on a conflict, so the exit code alone cannot
// tell that stop from a real failure; the conflicted files in the status do. If the status cannot
// be read, that error is returned in place of git's.
std::expected<RepoStatus, std::string> finish_rebase_step(const std::string& root,
                                                          const GitProcessOutput& process,
                                                          std::string_view context) {
  if (process.success()) return read_repository_status(root);
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  if (has_conflicted_file(status)) return status;
  return std::unexpected(std::string(context) + ": " + git_failure_detail(process));
}

// Unlike the stale variant this does not look at the owner record, so it must not run while a
// stopped rebase still needs its queue.
void remove_interactive_rebase_files(const std::string& root) {
  auto git_dir = resolve_git_dir(root);
  if (!git_dir) return;
  remove_hand_off_files(interactive_rebase_files(*git_dir));
}

void remove_stale_interactive_rebase_files(const std::string& root) {
  auto git_dir = resolve_git_dir(root);
  if (!git_dir) return;
  InteractiveRebaseFiles files = interactive_rebase_files(*git_dir);
  auto owner = read_whole_file(files.owner);
  std::string state = *git_dir + "/rebase-merge/";
  auto orig_head = read_whole_file(state + "orig-head");
  auto onto = read_whole_file(state + "onto");
  // Git's orig-head and onto files end in a newline, hence the trimming. A file that cannot be
  // read counts as no match, so with no rebase-merge directory at all the hand-off files go too.
  if (owner && orig_head && onto && *owner == rebase_owner_text(trim(*orig_head), trim(*onto))) {
    return;
  }
  remove_hand_off_files(files);
}

std::vector<std::string> comment_char_arguments(const std::vector<RewordEntry>& entries) {
  // With the subjects "#42 fix" and ";tidy" the first two candidates are taken and "@" is chosen;
  // with no entries it is "#". Only the first character of a message counts.
  for (char candidate : std::string_view("#;@!$%^&|:")) {
    bool taken = std::any_of(entries.begin(), entries.end(), [&](const RewordEntry& entry) {
      return entry.message.starts_with(candidate);
    });
    if (!taken) return {"-c", std::string("core.commentChar=") + candidate};
  }
  // Every candidate begins a subject: git then picks one no line begins with.
  return {"-c", "core.commentChar=auto"};
}

std::expected<RepoStatus, std::string> settle_interactive_rebase_files(
    const std::string& root, const InteractiveRebaseFiles& files,
    std::expected<RepoStatus, std::string> outcome) {
  // An error carries no status, so the state directories are looked up instead: a failed run can
  // still leave the rebase open, and its files are then needed for the next continue.
  bool in_progress = outcome ? outcome->rebase_in_progress : rebase_in_progress(root);
  if (in_progress) return outcome;
  std::vector<RewordEntry> unapplied;
  // The queue has to be read before the removal below. If it cannot be read or parsed the list
  // stays empty and no unapplied message is reported.
  if (auto queue = read_whole_file(files.queue)) {
    if (auto entries = parse_reword_queue(*queue)) unapplied = std::move(*entries);
  }
  std::erase_if(unapplied, [](const RewordEntry& entry) { return entry.applied; });
  remove_hand_off_files(files);
  // A failed outcome keeps its own error, which says more than the list of messages would.
  if (outcome && !unapplied.empty()) {
    return std::unexpected("The rebase finished, but these new commit messages were not applied: " +
                           quoted_list(unapplied) + ".");
  }
  return outcome;
}

std::expected<RepoStatus, std::string> start_interactive_rebase(
    const std::string& path, std::string_view base, const std::vector<RebasePlanItem>& plan,
    const std::expected<std::string, std::string>& executable) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  if (!status.clean) {
    return std::unexpected(
        std::string("Commit or stash working tree changes before starting an interactive rebase."));
  }
  if (status.rebase_in_progress || status.cherry_pick_in_progress) {
    return std::unexpected(
        std::string("Finish the current Git operation before starting an interactive rebase."));
  }
  // The base is resolved once, so the plan check, the owner record and git's own argument all name
  // the same commit even if a branch moves meanwhile.
  QUARN_TRY(std::string base_hash, resolve_commit(root, base));
  QUARN_TRY(std::vector<CommitSummary> commits, list_rebase_commits(root, base_hash));
  // The plan is checked against a fresh list, since HEAD may have moved since the caller last
  // asked for the commits.
  if (auto valid = validate_rebase_plan(commits, plan); !valid)
    return std::unexpected(std::move(valid.error()));
  QUARN_TRY(std::string todo, build_rebase_todo(commits, plan));
  QUARN_TRY(std::string queue, build_reword_queue(commits, plan));
  QUARN_TRY(std::string git_dir, resolve_git_dir(root));
  // Taken before git runs, because this is the commit git will record as orig-head and the owner
  // record is later compared with it.
  QUARN_TRY(std::string head, resolve_commit(root, "HEAD"));
  // The queue is parsed back into entries because the choice of comment character needs the new
  // messages.
  QUARN_TRY(std::vector<RewordEntry> rewords, parse_reword_queue(queue));

  // The checks on the repository and the plan come first, so a refusal there leaves existing files
  // alone. The removal must precede the copies, as both are created only where no file exists.
  remove_interactive_rebase_files(root);
  InteractiveRebaseFiles files = interactive_rebase_files(git_dir);
  if (auto written = write_whole_file(files.owner, rebase_owner_text(head, base_hash)); !written)
    return std::unexpected("Could not prepare interactive rebase plan: " + written.error());
  if (auto written = write_whole_file(files.todo, todo); !written)
    return std::unexpected("Could not prepare interactive rebase plan: " + written.error());
  if (auto written = write_whole_file(files.queue, queue); !written)
    return std::unexpected("Could not prepare reword messages: " + written.error());
  if (!executable)
    return std::unexpected("Could not locate the Quarn executable: " + executable.error());
  if (auto copied = create_editor_copies(*executable, files); !copied)
    return std::unexpected("Could not prepare interactive rebase helpers: " + copied.error());

  auto process = run_git_command(interactive_rebase_command(
      root, base_hash, comment_char_arguments(rewords), files, *executable));
  if (!process) return std::unexpected(std::move(process.error()));
  auto outcome = finish_rebase_step(root, *process, "Interactive rebase failed");
  remove_file(files.todo);
  remove_file(files.sequence_editor);
  return settle_interactive_rebase_files(root, files, std::move(outcome));
}

CommandResult list_interactive_rebase_commits_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string base, read_arg<std::string>(call, "base"));
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::vector<CommitSummary> commits, list_rebase_commits(root, base));
  return Json(commits);
}

CommandResult start_interactive_rebase_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string base, read_arg<std::string>(call, "base"));
  QUARN_TRY(auto plan, read_arg<std::vector<RebasePlanItem>>(call, "plan"));
  return run_blocking_work("Could not run interactive rebase", [&]() -> CommandResult {
    // A failed search for the executable is passed on as a value, so the checks on the repository
    // and the plan are reported ahead of it.
    QUARN_TRY(
        RepoStatus status,
        start_interactive_rebase(path, base, plan, editor_executable(installed_executable_path())));
    return Json(status);
  });
}

}  // namespace quarn
