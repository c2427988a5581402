#include "git/refs/tag_actions.h"

#include "core/text.h"
#include "git/changes/status.h"
#include "git/refs/branch_names.h"
#include "git/refs/sync.h"
#include "git/repository/repo.h"
#include "git/runner/network.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// The target is peeled to its commit by git itself: "<revision>^{commit}".
std::vector<std::string> create_lightweight_tag_args(const std::string& name,
                                                     const std::string& commit) {
  return {"tag", "--end-of-options", name, commit};
}
std::vector<std::string> create_annotated_tag_args(const std::string& name,
                                                   const std::string& message,
                                                   const std::string& commit) {
  return {"tag", "-a", "-m", message, "--end-of-options", name, commit};
}
std::vector<std::string> delete_tag_args(const std::string& name) {
  return {"tag", "-d", "--end-of-options", name};
}
// A source-only refspec: the tag goes to the same name on the remote,
// never forced.
std::vector<std::string> push_tag_args(const std::string& remote, const std::string& name) {
  return {"push", "--end-of-options", remote, "refs/tags/" + name};
}

std::expected<std::string, std::string> trimmed_tag_name(std::string_view name) {
  std::string trimmed(trim(name));
  if (trimmed.empty()) return std::unexpected(std::string("Tag name must not be empty."));
  return validate_tag_name(trimmed);
}

}  // namespace

std::expected<std::string, std::string> validate_tag_name(std::string_view name) {
  // git accepts "refs/tags/-x", but such a name would be an option to every
  // later git run that names the tag.
  if (name.starts_with('-'))
    return std::unexpected(std::string("Invalid tag name: a tag name must not start with '-'."));
  // git's check-ref-format refuses such a name silently, hence git's own
  // fallback text for a refusal without words.
  if (!is_valid_ref_name("refs/tags/" + std::string(name)))
    return std::unexpected(std::string("Invalid tag name: Unknown error"));
  return std::string(name);
}

std::expected<std::string, std::string> require_existing_tag(std::string_view root,
                                                             std::string_view name) {
  QUARN_TRY(std::string tag, trimmed_tag_name(name));
  QUARN_TRY(bool exists, git_ref_exists(root, "refs/tags/" + tag));
  if (!exists) return std::unexpected("Tag '" + tag + "' was not found.");
  return tag;
}

// git refuses to create a tag that exists, to tag what is not a commit and
// to delete a tag that is not there, without changing anything. The checks
// that word those refusals run only after such a refusal, in the order the
// interface expects their answers; git's own text stays for the rest.
std::expected<std::vector<GitTag>, std::string> create_tag(
    const std::string& path, const std::string& name, const std::optional<std::string>& target,
    const std::optional<std::string>& message) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string tag, trimmed_tag_name(name));
  std::string_view given = target ? trim(*target) : std::string_view{};
  const std::string revision(given.empty() ? "HEAD" : given);
  const std::string commit = revision + "^{commit}";
  std::string text(message ? trim(*message) : std::string_view{});
  QUARN_TRY(GitProcessOutput output,
            run_git_output(root, text.empty() ? create_lightweight_tag_args(tag, commit)
                                              : create_annotated_tag_args(tag, text, commit)));
  if (!output.success()) {
    QUARN_TRY(bool exists, git_ref_exists(root, "refs/tags/" + tag));
    if (exists) return std::unexpected("Tag '" + tag + "' already exists.");
    QUARN_TRY([[maybe_unused]] std::string hash, resolve_commit(root, revision));
    return std::unexpected(git_failure_message(default_git_context, output));
  }
  return list_tags(root);
}

std::expected<std::vector<GitTag>, std::string> delete_tag(const std::string& path,
                                                           const std::string& name) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string tag, trimmed_tag_name(name));
  QUARN_TRY(GitProcessOutput output, run_git_output(root, delete_tag_args(tag)));
  if (!output.success()) {
    QUARN_TRY([[maybe_unused]] std::string found, require_existing_tag(root, tag));
    return std::unexpected(git_failure_message(default_git_context, output));
  }
  return list_tags(root);
}

std::expected<void, std::string> push_tag(const std::string& path, const std::string& name,
                                          const std::optional<GitCredentials>& credentials) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string tag, require_existing_tag(root, name));
  QUARN_TRY(std::string remote, default_push_remote(root));
  // The network runner: no prompt can hang the push, and a refused login
  // asks the interface for credentials even when none were sent.
  auto usable =
      credentials ? usable_credentials(credentials->username, credentials->password) : std::nullopt;
  QUARN_TRY(std::string ignored, run_remote_git(root, push_tag_args(remote, tag), usable));
  return {};
}

CommandResult create_tag_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto name, read_arg<std::string>(call, "name"));
  QUARN_TRY(auto target, read_arg<std::optional<std::string>>(call, "target"));
  QUARN_TRY(auto message, read_arg<std::optional<std::string>>(call, "message"));
  return run_blocking_work("Could not create tag", [&]() -> CommandResult {
    QUARN_TRY(auto tags, create_tag(path, name, target, message));
    return Json(tags);
  });
}

CommandResult delete_tag_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto name, read_arg<std::string>(call, "name"));
  return run_blocking_work("Could not delete tag", [&]() -> CommandResult {
    QUARN_TRY(auto tags, delete_tag(path, name));
    return Json(tags);
  });
}

CommandResult push_tag_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto name, read_arg<std::string>(call, "name"));
  QUARN_TRY(auto username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(auto password, read_arg<std::optional<std::string>>(call, "password"));
  return run_blocking_work("Could not push tag", [&]() -> CommandResult {
    std::optional<GitCredentials> credentials;
    if (username && password) credentials = GitCredentials{*username, *password};
    auto pushed = push_tag(path, name, credentials);
    if (!pushed) return std::unexpected(std::move(pushed.error()));
    return Json(nullptr);
  });
}

}  // namespace quarn
