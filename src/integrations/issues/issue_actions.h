// Closing an issue, by the service's own closer or one request to the
// issue's address. The closed state is confirmed from the provider's answer.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"

namespace quarn {

std::expected<std::string, std::string> close_issue(const IntegrationAccount& account,
                                                    std::string_view repository,
                                                    std::uint64_t number,
                                                    const GitHubEndpoints& endpoints = {});

CommandResult close_integration_issue_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints);
}  // namespace quarn
