// Takes a job's request id out of the cancelled set when the job ends, on
// every path out of it, so a later job with the same id runs normally.
#pragma once

#include <optional>

#include "git/runner/cancellation.h"

namespace quarn {

class FinishRequest {
 public:
  FinishRequest(const SearchCancellationState& state, const std::optional<CancelToken>& token)
      : state_(state), token_(token) {}
  FinishRequest(const FinishRequest&) = delete;
  FinishRequest& operator=(const FinishRequest&) = delete;
  // The job's own result is what counts; a failed removal is ignored.
  ~FinishRequest() {
    if (token_) (void)finish_cancellable_request(state_, token_->request_id);
  }

 private:
  const SearchCancellationState& state_;
  const std::optional<CancelToken>& token_;
};

}  // namespace quarn
