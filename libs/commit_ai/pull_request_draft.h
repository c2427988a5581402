// A pull-request title and description drafted from the changes between two
// remote-tracking branches. Nothing is fetched: the branches are compared as
// the local repository knows them.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>

#include "core/command.h"
#include "core/json_record.h"
#include "libs/commit_ai/ai_client.h"

namespace quarn {

inline constexpr std::size_t pull_request_budget = 32000;
inline constexpr std::size_t max_pull_request_title_chars = 250;

struct PullRequestDraft {
  std::string title;
  std::string description;
  bool operator==(const PullRequestDraft&) const = default;
};

template <>
struct JsonRecord<PullRequestDraft> {
  static constexpr std::string_view name = "PullRequestDraft";
  static constexpr auto fields =
      std::make_tuple(json_field("title", &PullRequestDraft::title),
                      json_field("description", &PullRequestDraft::description));
};

// The system prompt for `language` ("de": German; anything else: English).
std::string pull_request_system_prompt(std::string_view language);

// "Source: {}\nTarget: {}\nCommit summaries:\n{}\nChanges:\n{}" for the
// changes on the source branch since its merge base with the target.
std::expected<std::string, std::string> branch_changes_for_ai(const std::string& root,
                                                              std::string_view remote,
                                                              std::string_view source_branch,
                                                              std::string_view target_branch);

// The model's reply text, uncleaned.
std::expected<std::string, std::string> generate_pull_request_draft(
    const AiProviderSettings& settings, std::string_view changes, std::string_view language,
    const AiServices& services);

std::expected<PullRequestDraft, std::string> parse_pull_request_draft(std::string_view reply);

CommandResult pull_request_ai_generate_command(CommandContext& call, const AiServices& services);

}  // namespace quarn
