/*
 * Answers four commands that ask an AI model about a repository's changes, and keeps nothing
 * between calls. Arguments are read first, so a bad one ends the call before git runs or a
 * provider is asked; from then on the first step that fails ends the call with its error. The
 * repository root comes from the given path, the text of the changes from that root, and the
 * answer from the AI library, returned as JSON. Three commands do all this inside
 * run_blocking_work; the pull request command does only its git reading there and asks the model
 * afterwards.
 */
#include "app/ai_commands.h"

#include <optional>
#include <vector>

#include "ai/commit_message.h"
#include "ai/commit_plan.h"
#include "ai/pull_request_draft.h"
#include "ai/review.h"
#include "core/concurrency.h"
#include "core/text.h"
#include "git/changes/changes_for_ai.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"

namespace quarn {

// Only the provider is read as a plain string; the other three are optional and may stay unset for
// the AI library to deal with. The order decides which error a call with several bad arguments
// gets: with both provider and model wrong, the provider's is reported.
std::expected<AiProviderSettings, std::string> read_ai_provider_settings(
    const CommandContext& call) {
  AiProviderSettings settings;
  QUARN_TRY(settings.provider, read_arg<std::string>(call, "provider"));
  QUARN_TRY(settings.model, read_arg<std::optional<std::string>>(call, "model"));
  QUARN_TRY(settings.api_key, read_arg<std::optional<std::string>>(call, "apiKey"));
  QUARN_TRY(settings.base_url, read_arg<std::optional<std::string>>(call, "baseUrl"));
  return settings;
}

CommandResult commit_ai_generate_command(CommandContext& call, const AiServices& services) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto notes, read_arg<std::optional<std::string>>(call, "notes"));
  QUARN_TRY(AiProviderSettings settings, read_ai_provider_settings(call));
  // The lambda borrows path, notes and settings from this frame, so it must have finished by the
  // time the function returns; its result is the command's own result.
  return run_blocking_work("Could not generate a commit message", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(std::string staged, staged_changes_for_ai(root));
    QUARN_TRY(std::string text, generate_commit_message(settings, staged, notes, services));
    // The answer is a bare JSON string, where the other commands here return a record with named
    // fields.
    return Json(std::move(text));
  });
}

CommandResult commit_ai_review_command(CommandContext& call, const AiServices& services) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(AiProviderSettings settings, read_ai_provider_settings(call));
  return run_blocking_work("Could not review the staged changes", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    // Empty text needs no test of its own here: build_review_prompt is the one to report that
    // nothing is staged.
    QUARN_TRY(std::string staged, staged_changes_for_ai(root));
    QUARN_TRY(AiReviewResult result, review_staged_changes(settings, staged, services));
    // Written through JsonRecord<AiReviewResult>, so the interface gets the normalised findings
    // under the keys summary, risk and findings, not the model's raw answer.
    return Json(result);
  });
}

CommandResult commit_ai_split_command(CommandContext& call, const AiServices& services) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(AiProviderSettings settings, read_ai_provider_settings(call));
  return run_blocking_work("Could not plan the commits", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    // The status comes first because both refusals below depend on it alone; a refused call
    // gathers no diff and sends no request.
    QUARN_TRY(RepoStatus status, read_repository_status(root));
    std::vector<std::string> staged_paths;
    bool mixed = false;
    // A file can count for both tests: one with staged and unstaged changes adds its path and also
    // sets mixed. A file with only unstaged changes does neither, so it never blocks a plan.
    for (const StatusFile& file : status.files) {
      if (file.staged) staged_paths.push_back(file.path);
      if (file.staged && file.unstaged) mixed = true;
    }
    // Tested before mixed, so a single staged file that also has unstaged changes gets this
    // message. With a second file staged, the list holds two paths and the call goes on to the
    // mixed error.
    if (staged_paths.size() < 2) {
      return std::unexpected("Stage at least two files before creating a split plan.");
    }
    // The plan is given whole paths, which cannot tell the staged part of a file from the rest of
    // it.
    if (mixed) {
      return std::unexpected(
          "Files with both staged and unstaged changes cannot be split safely. Stage or discard "
          "the remaining changes first.");
    }
    QUARN_TRY(std::string staged, staged_changes_for_ai(root));
    // The staged paths go along with the diff text, in the order the status listed them.
    QUARN_TRY(AiCommitPlan plan, plan_commits(settings, staged, staged_paths, services));
    return Json(plan);
  });
}

// Unlike the commit commands, this one demands a model, so it reads the settings itself instead of
// calling read_ai_provider_settings; a new settings field must be added in both places.
CommandResult pull_request_ai_generate_command(CommandContext& call, const AiServices& services) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto remote, read_arg<std::string>(call, "remote"));
  QUARN_TRY(auto source_branch, read_arg<std::string>(call, "sourceBranch"));
  QUARN_TRY(auto target_branch, read_arg<std::string>(call, "targetBranch"));
  AiProviderSettings settings;
  QUARN_TRY(settings.provider, read_arg<std::string>(call, "provider"));
  QUARN_TRY(std::string model, read_arg<std::string>(call, "model"));
  settings.model = model;
  QUARN_TRY(settings.api_key, read_arg<std::optional<std::string>>(call, "apiKey"));
  QUARN_TRY(settings.base_url, read_arg<std::optional<std::string>>(call, "baseUrl"));
  QUARN_TRY(auto language, read_arg<std::string>(call, "language"));
  // Tested after every argument is read, so a blank model together with a missing language reports
  // the language. The trimming serves only this test: settings keeps the model name as it was
  // given.
  if (trim(model).empty()) return std::unexpected("Model name is missing.");
  // run_blocking_work hands back a CommandResult, so the text of the changes travels out of it as
  // a JSON string and is unwrapped below.
  QUARN_TRY(Json changes,
            run_blocking_work("Could not read pull request changes", [&]() -> CommandResult {
              QUARN_TRY(std::string root, resolve_repo_root(path));
              return branch_changes_for_ai(root, remote, source_branch, target_branch);
            }));
  // The text is borrowed from changes, not copied, so changes must stay alive and hold a string
  // for the whole call.
  QUARN_TRY(
      PullRequestDraft draft,
      draft_pull_request(settings, changes.get_ref<const std::string&>(), language, services));
  return Json(draft);
}

}  // namespace quarn
