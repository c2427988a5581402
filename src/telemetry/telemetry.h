// The telemetry switch and the way in for records. Telemetry is off until
// the interface switches it on; while it is off nothing enters the queue.
// The interface's log records and call spans come in through three inline
// commands, the process metrics through the sampler's own sender, and all of
// them leave through the export thread, which the start of the program
// starts once.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "core/command.h"
#include "core/json_read.h"
#include "telemetry/telemetry_queue.h"

namespace quarn {

struct FrontendLog {
  std::string level;
  RawText message;
  std::optional<std::string> event_name;
};

template <>
struct JsonRecord<FrontendLog> {
  static constexpr std::string_view name = "FrontendLog";
  static constexpr auto fields = std::make_tuple(json_field("level", &FrontendLog::level),
                                                 json_field("message", &FrontendLog::message),
                                                 json_field("eventName", &FrontendLog::event_name));
};

template <>
struct JsonRecord<FrontendSpan> {
  static constexpr std::string_view name = "FrontendSpan";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &FrontendSpan::name), json_field("traceId", &FrontendSpan::trace_id),
      json_field("spanId", &FrontendSpan::span_id),
      json_field("startedAtMs", &FrontendSpan::started_at_ms),
      json_field("durationMs", &FrontendSpan::duration_ms),
      json_field("success", &FrontendSpan::success));
};

inline constexpr std::size_t frontend_log_max_bytes = 2048;

// Where each kind of record is posted; a kind without an endpoint is not
// exported at all.
struct OtlpEndpoints {
  std::optional<std::string> logs;
  std::optional<std::string> traces;
  std::optional<std::string> metrics;
};

// The flag and the sender slot. The program has one (process_telemetry());
// tests make their own.
class TelemetrySwitch {
 public:
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  void set_enabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
  const std::atomic<bool>& flag() const { return enabled_; }

  // Fills the slot once; false when it was filled already.
  bool install_sender(TelemetrySender sender);
  // The slot's sender, none while it is empty.
  const TelemetrySender* sender() const;

 private:
  std::atomic<bool> enabled_{false};
  std::atomic<bool> filled_{false};
  std::mutex install_mutex_;
  TelemetrySender sender_;
};

TelemetrySwitch& process_telemetry();

TelemetryLogRecord telemetry_log_record(const FrontendLog& log);

void apply_telemetry_enabled(TelemetrySwitch& telemetry, bool enabled);
void record_frontend_log(TelemetrySwitch& telemetry, const FrontendLog& log);
void record_frontend_span(TelemetrySwitch& telemetry, FrontendSpan span);
void enqueue_telemetry_record(TelemetrySwitch& telemetry, TelemetryRecord record);

// The endpoints from QUARN_OTLP_LOGS_ENDPOINT, QUARN_OTLP_TRACES_ENDPOINT and
// QUARN_OTLP_METRICS_ENDPOINT, each used as it is when set and valid UTF-8.
OtlpEndpoints otlp_endpoints_from_environment();

// Fills the slot of process_telemetry() and starts the sampler and the export
// thread; a second call does nothing. Ends the program when a thread cannot
// be started.
void start_telemetry(std::chrono::milliseconds metrics_interval = std::chrono::seconds(30));

CommandResult set_telemetry_enabled_command(CommandContext& call);
CommandResult emit_frontend_log_command(CommandContext& call);
CommandResult emit_frontend_span_command(CommandContext& call);

}  // namespace quarn
