// The AI commands: each reads its arguments, reads the changes it describes
// from the repository and hands their text to the AI library with the
// application's services.
#pragma once

#include <expected>
#include <string>

#include "ai/ai_client.h"
#include "core/command.h"

namespace quarn {

// Reads `provider`, `model`, `apiKey` and `baseUrl`, in that order.
std::expected<AiProviderSettings, std::string> read_ai_provider_settings(
    const CommandContext& call);

CommandResult commit_ai_generate_command(CommandContext& call, const AiServices& services);
CommandResult commit_ai_review_command(CommandContext& call, const AiServices& services);
CommandResult commit_ai_split_command(CommandContext& call, const AiServices& services);
CommandResult pull_request_ai_generate_command(CommandContext& call, const AiServices& services);

}  // namespace quarn
