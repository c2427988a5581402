// A commit message for the staged changes, and the staged-changes text that
// the review and the split plan read too.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "libs/commit_ai/ai_client.h"

namespace quarn {

inline constexpr std::size_t commit_message_budget = 24000;

// The fixed instructions of a commit message request.
std::string_view commit_message_system_prompt();

// "Staged files:\n{list}\n\n{diff}", or the diff alone when nothing is
// listed. Lock files of the common package managers stay out of the diff
// (not out of the list).
std::expected<std::string, std::string> staged_changes_for_ai(const std::string& root);

// The system prompt and the user text (notes, then the staged changes cut to
// the budget), or "No staged changes available for a commit message.".
std::expected<AiPrompt, std::string> build_commit_message_prompt(
    std::string_view staged, const std::optional<std::string>& notes);

std::expected<std::string, std::string> openai_commit_message(
    std::string_view url, std::string_view model, const std::optional<std::string>& api_key,
    std::string_view staged, const std::optional<std::string>& notes, const AiTransport& transport);
std::expected<std::string, std::string> anthropic_commit_message(
    std::string_view url, std::string_view api_key, std::string_view model, std::string_view staged,
    const std::optional<std::string>& notes, const AiTransport& transport);

CommandResult commit_ai_generate_command(CommandContext& call, const AiServices& services);

}  // namespace quarn
