// Cancelling long read-only jobs (file history, code search) by request id:
// one process-wide set of cancelled ids, the two inline cancel commands that
// add to it, the check the jobs and the cancellable git runner make at fixed
// points, and the removal of an id when its job ends. Cancellation is
// cooperative; nothing interrupts a job from outside.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/command.h"

namespace quarn {

inline constexpr std::string_view search_cancelled_message = "Search was cancelled.";
inline constexpr std::string_view cancellation_unavailable_message =
    "Search cancellation status is unavailable.";

// A shared handle: copies see the same set and the same lock. When a holder
// fails while it holds the lock, the lock stays broken and every later
// operation answers the unavailable message.
class SearchCancellationState {
 public:
  SearchCancellationState();

  // Runs `update` on the set under the lock. An exception escaping it breaks
  // the lock for good and is passed on.
  std::expected<void, std::string> with_cancelled_ids(
      const std::function<void(std::set<std::string>&)>& update) const;

 private:
  struct Shared {
    std::mutex mutex;
    std::set<std::string> cancelled_ids;
    bool broken = false;
  };
  std::shared_ptr<Shared> shared_;
};

struct CancelToken {
  std::string request_id;  // trimmed, never empty
  SearchCancellationState cancelled_ids;
};

// The token for a job's optional id; none when the id is absent or blank.
std::optional<CancelToken> make_cancel_token(const SearchCancellationState& state,
                                             const std::optional<std::string>& id);

// Trims the id; a blank id changes nothing.
std::expected<void, std::string> cancel_request(const SearchCancellationState& state,
                                                std::string_view id);
std::expected<void, std::string> mark_request_cancelled(const SearchCancellationState& state,
                                                        std::string_view id);
// "Search was cancelled." when the token's id is in the set; an absent
// token is never cancelled.
std::expected<void, std::string> ensure_not_cancelled(const std::optional<CancelToken>& token);
std::expected<void, std::string> finish_cancellable_request(const SearchCancellationState& state,
                                                            std::string_view id);

CommandResult cancel_file_history_command(CommandContext& call, SearchCancellationState& state);
CommandResult cancel_code_search_command(CommandContext& call, SearchCancellationState& state);

}  // namespace quarn
