// How the issue commands run their bodies: on a worker, with the worker's
// breakdown (an exception rather than an answer) turned into a message, and
// for the issue list with an outer limit that stops only the waiting.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "integrations/provider.h"

namespace quarn {

// The four account arguments, read in their order.
std::expected<IntegrationAccount, std::string> read_account_args(const CommandContext& call);
// The Azure DevOps commands' account: no provider is read.
std::expected<IntegrationAccount, std::string> read_azure_account_args(const CommandContext& call);

// What a body that broke down leaves behind.
std::string worker_failure_text(std::exception_ptr failure);

// Runs the body here; a breakdown answers its description alone.
template <typename Body>
CommandResult run_issue_body(Body&& body) {
  try {
    return body();
  } catch (...) {
    return std::unexpected(worker_failure_text(std::current_exception()));
  }
}

// Runs the body on a thread of its own and waits at most `limit`. Past the
// limit the answer is `timeout_message` and the body runs on unseen until its
// client's time-outs end it: it must own everything it uses. A breakdown
// answers "{failure_prefix}{description}".
CommandResult run_issue_body_within(std::function<CommandResult()> body,
                                    std::chrono::milliseconds limit,
                                    std::string_view timeout_message,
                                    std::string_view failure_prefix);

}  // namespace quarn
