#include "core/concurrency.h"

#include <memory>
#include <thread>

namespace quarn {

std::string breakdown_message(std::string_view context, std::exception_ptr failure) {
  std::string happened;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    happened = error.what();
  } catch (...) {
    happened = "the worker task stopped unexpectedly";
  }
  if (context.empty()) return happened;
  return std::string(context) + ": " + happened;
}

CommandResult run_blocking_work_within(std::chrono::milliseconds limit,
                                       std::string_view timeout_message, std::string_view context,
                                       std::function<CommandResult()> body) {
  auto outcome = std::make_shared<std::promise<CommandResult>>();
  auto answer = outcome->get_future();
  // The thread owns the context: the caller's may be gone when it ends.
  auto work = [outcome, body = std::move(body), context = std::string(context)]() {
    outcome->set_value(run_blocking_work(context, body));
  };
  try {
    // Detached on purpose: the waiting may give up, the body may not be cut
    // short mid-request, and nobody joins a thread whose answer is unwanted.
    std::thread(std::move(work)).detach();
  } catch (...) {
    return std::unexpected(breakdown_message(context, std::current_exception()));
  }
  if (answer.wait_for(limit) != std::future_status::ready)
    return std::unexpected(std::string(timeout_message));
  return answer.get();
}

}  // namespace quarn
