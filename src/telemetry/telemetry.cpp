#include "telemetry/telemetry.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/text.h"
#include "telemetry/otlp_export.h"
#include "telemetry/process_metrics.h"
#include "telemetry/secret_scrub.h"

namespace quarn {

bool TelemetrySwitch::install_sender(TelemetrySender sender) {
  std::lock_guard lock(install_mutex_);
  if (filled_.load(std::memory_order_acquire)) return false;
  sender_ = std::move(sender);
  filled_.store(true, std::memory_order_release);
  return true;
}

const TelemetrySender* TelemetrySwitch::sender() const {
  return filled_.load(std::memory_order_acquire) ? &sender_ : nullptr;
}

TelemetrySwitch& process_telemetry() {
  // Never destroyed: the sampler reads the flag until the very end.
  static TelemetrySwitch* telemetry = new TelemetrySwitch;
  return *telemetry;
}

TelemetryLogRecord telemetry_log_record(const FrontendLog& log) {
  TelemetryLogRecord record;
  if (log.level == "error") {
    record.severity_text = "ERROR";
    record.severity_number = 17;
  } else if (log.level == "warn") {
    record.severity_text = "WARN";
    record.severity_number = 13;
  } else {
    record.severity_text = "INFO";
    record.severity_number = 9;
  }
  // Scrubbed before the cut, so a cut cannot leave a secret's head that no
  // longer looks like one.
  std::string scrubbed = scrub_secrets(log.message.text);
  record.message = std::string(utf8_prefix(scrubbed, frontend_log_max_bytes));
  record.event_name = log.event_name;
  return record;
}

void enqueue_telemetry_record(TelemetrySwitch& telemetry, TelemetryRecord record) {
  if (!telemetry.enabled()) return;
  const TelemetrySender* sender = telemetry.sender();
  if (sender == nullptr) return;
  sender->try_send(std::move(record));
}

void apply_telemetry_enabled(TelemetrySwitch& telemetry, bool enabled) {
  telemetry.set_enabled(enabled);
  if (!enabled) return;
  enqueue_telemetry_record(telemetry,
                           TelemetryLogRecord{"INFO", 9, "Telemetry enabled", "telemetry.enabled"});
}

void record_frontend_log(TelemetrySwitch& telemetry, const FrontendLog& log) {
  // Nothing would be queued; spare the scrubbing of a long message.
  if (!telemetry.enabled()) return;
  enqueue_telemetry_record(telemetry, telemetry_log_record(log));
}

namespace {

bool is_hex_digits(std::string_view text) {
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

void record_frontend_span(TelemetrySwitch& telemetry, FrontendSpan span) {
  if (!telemetry.enabled()) return;
  if (span.trace_id.size() != 32 || span.span_id.size() != 16) return;
  if (!is_hex_digits(span.trace_id) || !is_hex_digits(span.span_id)) return;
  const TelemetrySender* sender = telemetry.sender();
  if (sender == nullptr) return;
  sender->try_send(std::move(span));
}

namespace {

std::optional<std::string> endpoint_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

[[noreturn]] void stop_program(const char* message, const std::system_error& error) {
  std::string line = std::string(message) + ": " + error.what() + "\n";
  (void)::write(STDERR_FILENO, line.data(), line.size());
  std::_Exit(101);
}

}  // namespace

OtlpEndpoints otlp_endpoints_from_environment() {
  return {endpoint_variable("QUARN_OTLP_LOGS_ENDPOINT"),
          endpoint_variable("QUARN_OTLP_TRACES_ENDPOINT"),
          endpoint_variable("QUARN_OTLP_METRICS_ENDPOINT")};
}

void start_telemetry(std::chrono::milliseconds metrics_interval) {
  OtlpEndpoints endpoints = otlp_endpoints_from_environment();
  auto [sender, receiver] = make_telemetry_queue(telemetry_queue_capacity);
  TelemetrySender sampler_sender = sender;
  if (!process_telemetry().install_sender(std::move(sender))) return;
  // Without a collector nothing is ever posted, and libcurl is not loaded.
  bool has_collector = endpoints.logs || endpoints.traces || endpoints.metrics;
  auto client = has_collector ? build_otlp_client() : HttpClient::build({});

  // Linux keeps thread names to 15 bytes.
  try {
    std::thread([sampler_sender = std::move(sampler_sender), metrics_interval]() mutable {
      pthread_setname_np(pthread_self(), "quarn-process-m");
      run_process_metrics_worker(std::move(sampler_sender), process_telemetry().flag(),
                                 metrics_interval);
    }).detach();
  } catch (const std::system_error& error) {
    stop_program("failed to start process metrics worker", error);
  }
  try {
    std::thread([receiver = std::move(receiver), endpoints = std::move(endpoints),
                 client = std::move(client)]() mutable {
      pthread_setname_np(pthread_self(), "quarn-telemetry");
      run_telemetry_worker(std::move(receiver), std::move(endpoints), std::move(client));
    }).detach();
  } catch (const std::system_error& error) {
    stop_program("failed to start telemetry worker", error);
  }
}

CommandResult set_telemetry_enabled_command(CommandContext& call) {
  QUARN_TRY(bool enabled, read_arg<bool>(call, "enabled"));
  apply_telemetry_enabled(process_telemetry(), enabled);
  return Json(nullptr);
}

CommandResult emit_frontend_log_command(CommandContext& call) {
  QUARN_TRY(FrontendLog log, read_arg<FrontendLog>(call, "log"));
  record_frontend_log(process_telemetry(), log);
  return Json(nullptr);
}

CommandResult emit_frontend_span_command(CommandContext& call) {
  QUARN_TRY(FrontendSpan span, read_arg<FrontendSpan>(call, "span"));
  record_frontend_span(process_telemetry(), std::move(span));
  return Json(nullptr);
}

}  // namespace quarn
