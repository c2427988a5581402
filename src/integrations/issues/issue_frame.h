// What the issue and board commands share: reading the account. Their bodies
// run under run_blocking_work with no context, so a breakdown (an exception
// rather than an answer) answers its description alone.
#pragma once

#include <string>

#include "core/command.h"
#include "integrations/provider.h"

namespace quarn {

// The four account arguments, read in their order.
std::expected<IntegrationAccount, std::string> read_account_args(const CommandContext& call);
// The Azure DevOps commands' account: no provider is read.
std::expected<IntegrationAccount, std::string> read_azure_account_args(const CommandContext& call);

}  // namespace quarn
