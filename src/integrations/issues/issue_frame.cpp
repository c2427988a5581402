#include "integrations/issues/issue_frame.h"

#include <future>
#include <memory>
#include <thread>

#include "integrations/provider.h"

namespace quarn {

std::string worker_failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "the worker task stopped unexpectedly";
  }
}

std::expected<IntegrationAccount, std::string> read_account_args(const CommandContext& call) {
  QUARN_TRY(auto provider, read_arg<std::string>(call, "provider"));
  QUARN_TRY(auto base_url, read_arg<std::string>(call, "baseUrl"));
  QUARN_TRY(auto username, read_arg<std::string>(call, "username"));
  QUARN_TRY(auto token, read_arg<std::string>(call, "token"));
  return IntegrationAccount{std::move(provider), std::move(base_url), std::move(username),
                            std::move(token)};
}

std::expected<IntegrationAccount, std::string> read_azure_account_args(const CommandContext& call) {
  QUARN_TRY(auto base_url, read_arg<std::string>(call, "baseUrl"));
  QUARN_TRY(auto username, read_arg<std::string>(call, "username"));
  QUARN_TRY(auto token, read_arg<std::string>(call, "token"));
  return IntegrationAccount{std::string(provider_id::azure_devops), std::move(base_url),
                            std::move(username), std::move(token)};
}

CommandResult run_issue_body_within(std::function<CommandResult()> body,
                                    std::chrono::milliseconds limit,
                                    std::string_view timeout_message,
                                    std::string_view failure_prefix) {
  auto outcome = std::make_shared<std::promise<CommandResult>>();
  auto answer = outcome->get_future();
  try {
    // Detached on purpose: the waiting may give up, the body may not be cut
    // short mid-request, and nobody joins a thread whose answer is unwanted.
    std::thread([outcome, work = std::move(body)]() {
      try {
        outcome->set_value(work());
      } catch (...) {
        outcome->set_exception(std::current_exception());
      }
    }).detach();
  } catch (...) {
    return std::unexpected(std::string(failure_prefix) +
                           worker_failure_text(std::current_exception()));
  }
  if (answer.wait_for(limit) != std::future_status::ready)
    return std::unexpected(std::string(timeout_message));
  try {
    return answer.get();
  } catch (...) {
    return std::unexpected(std::string(failure_prefix) +
                           worker_failure_text(std::current_exception()));
  }
}

}  // namespace quarn
