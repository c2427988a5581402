#include "telemetry/telemetry_queue.h"

namespace quarn {

TelemetrySender::TelemetrySender(std::shared_ptr<detail::TelemetryQueueState> state)
    : state_(std::move(state)) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

TelemetrySender::TelemetrySender(const TelemetrySender& other) : TelemetrySender(other.state_) {}

TelemetrySender& TelemetrySender::operator=(const TelemetrySender& other) {
  if (this != &other) *this = TelemetrySender(other);
  return *this;
}

TelemetrySender::TelemetrySender(TelemetrySender&& other) noexcept
    : state_(std::move(other.state_)) {}

TelemetrySender& TelemetrySender::operator=(TelemetrySender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

TelemetrySender::~TelemetrySender() { release(); }

void TelemetrySender::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    --state_->senders;
  }
  state_->changed.notify_all();
  state_.reset();
}

bool TelemetrySender::try_send(TelemetryRecord record) const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_open && state_->records.size() < state_->capacity) {
      state_->records.push_back(std::move(record));
      state_->changed.notify_all();
      return true;
    }
  }
  state_->dropped.fetch_add(1, std::memory_order_relaxed);
  return false;
}

std::uint64_t TelemetrySender::dropped() const {
  return state_ ? state_->dropped.load(std::memory_order_relaxed) : 0;
}

bool TelemetrySender::wait_until_drained(std::chrono::milliseconds limit) const {
  if (!state_) return true;
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [this] {
    return !state_->receiver_open || (state_->records.empty() && !state_->receiver_busy);
  });
}

TelemetryReceiver::TelemetryReceiver(std::shared_ptr<detail::TelemetryQueueState> state)
    : state_(std::move(state)) {}

TelemetryReceiver::~TelemetryReceiver() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_open = false;
    state_->receiver_busy = false;
    state_->records.clear();
  }
  state_->changed.notify_all();
}

std::optional<TelemetryRecord> TelemetryReceiver::receive() {
  std::unique_lock lock(state_->mutex);
  state_->receiver_busy = false;
  state_->changed.notify_all();
  state_->changed.wait(lock, [this] { return !state_->records.empty() || state_->senders == 0; });
  if (state_->records.empty()) return std::nullopt;
  TelemetryRecord record = std::move(state_->records.front());
  state_->records.pop_front();
  state_->receiver_busy = true;
  return record;
}

std::optional<TelemetryRecord> TelemetryReceiver::try_receive() {
  std::lock_guard lock(state_->mutex);
  if (state_->records.empty()) return std::nullopt;
  TelemetryRecord record = std::move(state_->records.front());
  state_->records.pop_front();
  return record;
}

std::pair<TelemetrySender, TelemetryReceiver> make_telemetry_queue(std::size_t capacity) {
  auto state = std::make_shared<detail::TelemetryQueueState>(capacity);
  return {TelemetrySender(state), TelemetryReceiver(state)};
}

}  // namespace quarn
