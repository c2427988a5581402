/*
 * Keeps a shared set of cancelled request ids and answers whether a running job's id is in it. A
 * cancel command reads an id from its arguments and adds it trimmed; a job holding a token for the
 * same trimmed id finds it through ensure_not_cancelled, and finish_cancellable_request takes it
 * out again. Every access to the set goes through with_cancelled_ids, so the lock and the broken
 * flag are handled in one place.
 */
#include "git/runner/cancellation.h"

#include "core/text.h"

namespace quarn {
namespace {

std::unexpected<std::string> unavailable() {
  return std::unexpected(std::string(cancellation_unavailable_message));
}

// The two commands differ only in `key`, the argument that holds the id. A blank id still answers
// null, since cancel_request counts it as success.
CommandResult cancel_command(CommandContext& call, SearchCancellationState& state,
                             std::string_view key) {
  QUARN_TRY(std::string id, read_arg<std::string>(call, key));
  auto cancelled = cancel_request(state, id);
  if (!cancelled) return std::unexpected(std::move(cancelled.error()));
  return Json(nullptr);
}

}  // namespace

SearchCancellationState::SearchCancellationState() : shared_(std::make_shared<Shared>()) {}

std::expected<void, std::string> SearchCancellationState::with_cancelled_ids(
    const std::function<void(std::set<std::string>&)>& update) const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->broken) return unavailable();
  try {
    update(shared_->cancelled_ids);
  } catch (...) {
    // The update may have stopped halfway, so the set is no longer relied on: this call rethrows,
    // and later calls on any copy get the unavailable message.
    shared_->broken = true;
    throw;
  }
  return {};
}

std::optional<CancelToken> make_cancel_token(const SearchCancellationState& state,
                                             const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  std::string_view trimmed = trim(*id);
  if (trimmed.empty()) return std::nullopt;
  return CancelToken{std::string(trimmed), state};
}

std::expected<void, std::string> cancel_request(const SearchCancellationState& state,
                                                std::string_view id) {
  std::string_view trimmed = trim(id);
  if (trimmed.empty()) return {};
  return mark_request_cancelled(state, trimmed);
}

std::expected<void, std::string> mark_request_cancelled(const SearchCancellationState& state,
                                                        std::string_view id) {
  return state.with_cancelled_ids([&](std::set<std::string>& ids) { ids.emplace(id); });
}

std::expected<void, std::string> ensure_not_cancelled(const std::optional<CancelToken>& token) {
  if (!token) return {};
  bool cancelled = false;
  auto checked = token->cancelled_ids.with_cancelled_ids(
      [&](std::set<std::string>& ids) { cancelled = ids.contains(token->request_id); });
  // On failure the lambda never ran and `cancelled` is still false, so this test has to come
  // before that flag is read.
  if (!checked) return checked;
  if (cancelled) return std::unexpected(std::string(search_cancelled_message));
  return {};
}

std::expected<void, std::string> finish_cancellable_request(const SearchCancellationState& state,
                                                            std::string_view id) {
  return state.with_cancelled_ids([&](std::set<std::string>& ids) {
    auto found = ids.find(std::string(id));
    // A job that was never cancelled has no entry here, and that is still success.
    if (found != ids.end()) ids.erase(found);
  });
}

CommandResult cancel_file_history_command(CommandContext& call, SearchCancellationState& state) {
  return cancel_command(call, state, "requestId");
}

CommandResult cancel_code_search_command(CommandContext& call, SearchCancellationState& state) {
  return cancel_command(call, state, "searchId");
}

}  // namespace quarn
