/*
 * Builds descriptions of git child processes, runs them and turns their outcome into text. A
 * description starts in git_command, which fixes the environment and search path; git_command_in
 * adds the repository, and run_git_command sets the streams and runs it. run_git reaches that
 * point through run_git_with_input and run_git_output, so a setting made in git_command holds for
 * all of them. Limits on a silent remote must be added to a description before its run.
 */
#include "git/runner/runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/private_files.h"
#include "core/text.h"
#include "git/runner/auth.h"

namespace quarn {
namespace {

// Git may quote a remote URL with its credentials; messages never carry them.
std::string detail_with_fallback(const GitProcessOutput& output, std::string_view fallback) {
  // Checked before the streams: a run ended for silence may have left partial output, which would
  // hide the real reason.
  if (output.ended_inactive) return remote_silence_message();
  std::string detail = decoded_trimmed(output.stderr_bytes);
  if (!detail.empty()) return mask_url_credentials(detail);
  detail = decoded_trimmed(output.stdout_bytes);
  if (!detail.empty()) return mask_url_credentials(detail);
  return std::string(fallback);
}

}  // namespace

ProcessSpec git_command_in(std::string_view root, const std::vector<std::string>& args) {
  ProcessSpec spec = git_command();
  spec.args.reserve(args.size() + 2);
  // "-C" is an option of git itself, so it has to stand before the subcommand; args may begin with
  // more such options, for example "-c" pairs.
  spec.arg("-C").arg(std::string(root));
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  return spec;
}

std::expected<std::string, std::string> installed_executable_path() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(os_error_text(error.value()));
  if (!executable.has_filename()) return std::unexpected(os_error_text(ENOENT));
  std::string name = executable.filename().string();
  // The marker may stand anywhere in the file name; a name with neither marker is taken as the
  // installed program and the variable is not read.
  if (name.find(sequence_editor_marker) == std::string::npos &&
      name.find(commit_editor_marker) == std::string::npos) {
    return executable.string();
  }
  const char* installed = std::getenv(std::string(installed_executable_variable).c_str());
  // Testing the first character refuses an empty value as well as a relative path, which would
  // depend on the current directory.
  if (installed == nullptr || *installed != '/') return std::unexpected(os_error_text(ENOENT));
  return std::string(installed);
}

std::optional<std::string> git_lfs_beside_executable() {
  auto executable_path = installed_executable_path();
  if (!executable_path) return std::nullopt;
  std::filesystem::path directory = std::filesystem::path(*executable_path).parent_path();
  if (directory.empty()) return std::nullopt;
  std::string candidate = (directory / "git-lfs").string();
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts, while a directory named
  // git-lfs does not.
  if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return candidate;
}

ProcessSpec git_command() {
  ProcessSpec spec;
  spec.program = "git";
  // Keeps git's messages untranslated whatever the user's locale is.
  spec.set_env("LC_ALL", "C");
  // No git child may ever wait on a terminal prompt: the program has no
  // terminal the user could answer in.
  spec.set_env("GIT_TERMINAL_PROMPT", "0");
  // A hook or prompt that opens /dev/tty would otherwise wait on (or be
  // stopped by) the terminal the program was started from.
  spec.own_session = true;
  spec.stderr_tail = git_error_output_limit;
  auto lfs = git_lfs_beside_executable();
  // From here on only PATH is at stake: each early return hands back a complete description that
  // leaves PATH as inherited.
  if (!lfs) return spec;
  std::string directory = std::filesystem::path(*lfs).parent_path().string();
  // A directory holding ":" cannot be expressed in PATH; keep the inherited one.
  if (directory.find(':') != std::string::npos) return spec;
  std::string search_path = directory;
  // With git-lfs in /opt/app and an inherited "/usr/bin", the child gets "/opt/app:/usr/bin"; with
  // no PATH set, it gets the directory alone, without a trailing colon.
  if (const char* inherited = std::getenv("PATH"); inherited != nullptr) {
    search_path += ':';
    search_path += inherited;
  }
  spec.set_env("PATH", search_path);
  return spec;
}

GitProcessOutput git_process_output(ProcessOutput&& output) {
  return GitProcessOutput{std::move(output.stdout_bytes), std::move(output.stderr_bytes),
                          output.status, output.ended_inactive};
}

std::chrono::seconds remote_silence_limit() {
  if (const char* text = std::getenv("QUARN_REMOTE_SILENCE_SECONDS"); text != nullptr) {
    char* end = nullptr;
    long seconds = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 86400 (one day). "30" gives 30 seconds, while
    // "30s", "0" and "90000" fall back to 120; a number too large for long is clamped by strtol
    // and falls back too.
    if (end != text && *end == '\0' && seconds > 0 && seconds <= 86400)
      return std::chrono::seconds(seconds);
  }
  return std::chrono::seconds(120);
}

void drop_command_transports_from_allow_list(ProcessSpec& spec) {
  std::optional<std::string> allowed = spec.env_value("GIT_ALLOW_PROTOCOL");
  if (!allowed) return;
  std::string kept;
  std::size_t start = 0;
  // "ext:https:fd:ssh" becomes "https:ssh". The last name has no colon after it, so end is capped
  // at the size and start then moves one past it, which ends the loop.
  while (start <= allowed->size()) {
    std::size_t end = std::min(allowed->find(':', start), allowed->size());
    std::string_view name = std::string_view(*allowed).substr(start, end - start);
    if (name != "ext" && name != "fd") {
      if (!kept.empty()) kept += ':';
      kept += name;
    }
    start = end + 1;
  }
  // Set even when nothing is kept: a list of just "ext" becomes an empty list, not an absent one,
  // so the protocol settings it outranks do not come back into force.
  spec.set_env("GIT_ALLOW_PROTOCOL", kept);
}

void limit_remote_silence(ProcessSpec& spec) {
  auto limit = remote_silence_limit();
  // Read by git itself and ranked above any configuration.
  spec.set_env("GIT_HTTP_LOW_SPEED_LIMIT", "1");
  // With the default limit git gives up on a slow HTTP transfer after 120 seconds, and the
  // inactivity limit below is 240 seconds.
  spec.set_env("GIT_HTTP_LOW_SPEED_TIME", std::to_string(limit.count()));
  // Longer than git's own limit, so git's message wins where it has one.
  spec.inactivity_limit = std::chrono::duration_cast<std::chrono::milliseconds>(limit * 2);
}

std::string remote_silence_message() {
  // Doubled to match the inactivity limit set in limit_remote_silence; change both together.
  return "The remote did not answer for " + std::to_string(remote_silence_limit().count() * 2) +
         " seconds, so Git stopped waiting.";
}

std::string git_spawn_error(const SystemError& error) {
  return "Could not start Git. Is Git installed? " + error.text();
}

std::string note_not_utf8_error() { return "Commit note is not valid UTF-8 text."; }

std::string git_failure_detail(const GitProcessOutput& output) {
  return detail_with_fallback(output, "Unknown error");
}

std::string git_run_detail(const GitProcessOutput& output) {
  return detail_with_fallback(output, "unknown error");
}

std::string git_failure_message(std::string_view context, const GitProcessOutput& output) {
  std::string message(context);
  message += ": ";
  message += git_run_detail(output);
  return message;
}

std::expected<GitProcessOutput, std::string> run_git_command(const ProcessSpec& spec,
                                                             std::string_view input) {
  // Works on a copy, so the caller's description stays as it was and its stream modes are
  // replaced.
  ProcessSpec captured = spec;
  // Without input git meets end of file at once instead of waiting for data.
  captured.stdin_mode = input.empty() ? StdinMode::null : StdinMode::pipe;
  captured.stdout_mode = OutputMode::capture;
  captured.stderr_mode = OutputMode::capture;
  auto output = run_process(captured, input);
  if (!output) return std::unexpected(git_spawn_error(output.error().failure.error));
  return git_process_output(std::move(*output));
}

std::expected<GitProcessOutput, std::string> run_git_outside_repository(
    const std::vector<std::string>& args) {
  // The folder object has to outlive the run, since git works inside it.
  auto folder = PrivateFolder::create_in_temp("quarn-no-repository-");
  if (!folder)
    return std::unexpected("Could not create a temporary directory: " + folder.error().text());
  std::error_code error;
  std::filesystem::path directory = std::filesystem::canonical(folder->path(), error);
  if (error) directory = folder->path();
  ProcessSpec spec = git_command();
  spec.working_directory = directory.string();
  // The ceiling is the parent: for a folder directly in /tmp it is "/tmp", and git does not search
  // there or higher for a repository.
  spec.set_env("GIT_CEILING_DIRECTORIES", directory.parent_path().string());
  spec.args = args;
  return run_git_command(spec);
}

std::expected<GitProcessOutput, std::string> run_git_output(std::string_view root,
                                                            const std::vector<std::string>& args,
                                                            std::string_view input) {
  return run_git_command(git_command_in(root, args), input);
}

std::expected<std::string, std::string> run_git_with_input(std::string_view root,
                                                           const std::vector<std::string>& args,
                                                           std::string_view input,
                                                           std::string_view context) {
  auto output = run_git_output(root, args, input);
  if (!output) return std::unexpected(std::move(output.error()));
  // A start failure above passes through without the context; only a finished run that failed gets
  // it, as in "Git command failed: fatal: bad revision".
  if (!output->success()) return std::unexpected(git_failure_message(context, *output));
  return std::move(output->stdout_bytes);
}

std::expected<std::string, std::string> run_git(std::string_view root,
                                                const std::vector<std::string>& args,
                                                std::string_view context) {
  // Empty input makes run_git_command choose the null standard input.
  return run_git_with_input(root, args, {}, context);
}

}  // namespace quarn
