// A pull-request title and description drafted from the text of a branch's
// changes against its target (see git/changes/changes_for_ai.h).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>

#include "ai/ai_client.h"
#include "core/json_record.h"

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

// The model's reply text, uncleaned.
std::expected<std::string, std::string> generate_pull_request_draft(
    const AiProviderSettings& settings, std::string_view changes, std::string_view language,
    const AiServices& services);

std::expected<PullRequestDraft, std::string> parse_pull_request_draft(std::string_view reply);

// The reply of generate_pull_request_draft read as parse_pull_request_draft
// reads it.
std::expected<PullRequestDraft, std::string> draft_pull_request(const AiProviderSettings& settings,
                                                                std::string_view changes,
                                                                std::string_view language,
                                                                const AiServices& services);

}  // namespace quarn
