// The records that travel to the export thread and the bounded queue they
// travel in: any number of senders that never wait, one receiver that does.
// A record that does not fit is dropped, so a stalled collector can never
// hold up the thread that sends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quarn {

// The timing of one backend call as the interface measured it.
struct FrontendSpan {
  std::string name;
  std::string trace_id;
  std::string span_id;
  std::uint64_t started_at_ms = 0;
  double duration_ms = 0;
  bool success = false;
};

struct TelemetryLogRecord {
  std::string severity_text;  // "ERROR", "WARN" or "INFO"
  std::uint8_t severity_number = 9;
  std::string message;
  std::optional<std::string> event_name;
};

struct TelemetryMetricsRecord {
  double cpu_share = 0;  // 0 to 1 of all the CPUs the process may use
  std::uint64_t memory_bytes = 0;
};

using TelemetryRecord = std::variant<TelemetryLogRecord, FrontendSpan, TelemetryMetricsRecord>;

inline constexpr std::size_t telemetry_queue_capacity = 256;

namespace detail {
struct TelemetryQueueState {
  explicit TelemetryQueueState(std::size_t capacity_) : capacity(capacity_) {}
  const std::size_t capacity;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<TelemetryRecord> records;
  std::size_t senders = 0;
  bool receiver_open = true;
  bool receiver_busy = false;
  std::atomic<std::uint64_t> dropped{0};
};
}  // namespace detail

class TelemetrySender {
 public:
  TelemetrySender() = default;
  explicit TelemetrySender(std::shared_ptr<detail::TelemetryQueueState> state);
  TelemetrySender(const TelemetrySender& other);
  TelemetrySender& operator=(const TelemetrySender& other);
  TelemetrySender(TelemetrySender&& other) noexcept;
  TelemetrySender& operator=(TelemetrySender&& other) noexcept;
  ~TelemetrySender();

  // Queues without waiting; false when the queue is full or its receiver is
  // gone, and then the record is dropped and counted.
  bool try_send(TelemetryRecord record) const;
  // Records dropped at the send since the queue was made.
  std::uint64_t dropped() const;
  // Waits until the receiver has taken and finished every queued record, or
  // the time is up; false then. For tools that end right after their calls.
  bool wait_until_drained(std::chrono::milliseconds limit) const;

 private:
  void release();
  std::shared_ptr<detail::TelemetryQueueState> state_;
};

class TelemetryReceiver {
 public:
  explicit TelemetryReceiver(std::shared_ptr<detail::TelemetryQueueState> state);
  TelemetryReceiver(TelemetryReceiver&& other) noexcept = default;
  TelemetryReceiver(const TelemetryReceiver&) = delete;
  TelemetryReceiver& operator=(const TelemetryReceiver&) = delete;
  // Closes the queue: every later send is dropped.
  ~TelemetryReceiver();

  // The next record, once the previous one is finished; none when every
  // sender is gone and nothing is left.
  std::optional<TelemetryRecord> receive();
  // The next record if one is waiting, without waiting.
  std::optional<TelemetryRecord> try_receive();

 private:
  std::shared_ptr<detail::TelemetryQueueState> state_;
};

std::pair<TelemetrySender, TelemetryReceiver> make_telemetry_queue(
    std::size_t capacity = telemetry_queue_capacity);

}  // namespace quarn
