// A commit message for the staged changes, from their text (see
// git/changes/changes_for_ai.h) and the developer's notes.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ai/ai_client.h"

namespace quarn {

inline constexpr std::size_t commit_message_budget = 24000;

// The fixed instructions of a commit message request.
std::string_view commit_message_system_prompt();

// The system prompt and the user text (notes, then the staged changes cut to
// the budget), or "No staged changes available for a commit message.".
std::expected<AiPrompt, std::string> build_commit_message_prompt(
    std::string_view staged, const std::optional<std::string>& notes);

// The provider resolved, then the message asked for; a reply that is the
// diff instead of a message is refused.
std::expected<std::string, std::string> generate_commit_message(
    const AiProviderSettings& settings, std::string_view staged,
    const std::optional<std::string>& notes, const AiServices& services);

}  // namespace quarn
