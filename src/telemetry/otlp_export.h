// The export thread: one OTLP/HTTP request with a JSON body per queued
// record, posted to the endpoint of the record's kind. Nothing is retried;
// problems show as one warning line on standard error in the life of the
// process, and never reach the interface.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "core/json.h"
#include "http/http_client.h"
#include "telemetry/telemetry.h"
#include "telemetry/telemetry_queue.h"

namespace quarn {

inline constexpr std::size_t otlp_span_name_max_bytes = 128;
inline constexpr auto otlp_request_timeout = std::chrono::seconds(5);

// Nanoseconds since the Unix epoch in decimal digits; "0" before the epoch.
std::string otlp_time_now();
std::string otlp_decimal(unsigned __int128 value);
// The end of a span in nanoseconds: start plus the duration, a negative
// duration counting as none and the sum held at the largest value.
unsigned __int128 otlp_span_end_nanos(const FrontendSpan& span);

// The architecture of the machine the program was built for, as OTLP names it.
std::string_view otlp_host_arch();
Json otlp_resource_attributes();

// Bodies with their keys in ascending byte order, written compactly.
std::string build_otlp_logs_payload(const TelemetryLogRecord& record, std::string_view time);
std::string build_otlp_traces_payload(const FrontendSpan& span);
std::string build_otlp_metrics_payload(const TelemetryMetricsRecord& record, std::string_view time);

// Posts one body; the first problem of the run is written to standard
// error and sets `warned`, later ones are silent.
void post_otlp_payload(const HttpClient& client, const std::string& endpoint, std::string body,
                       bool& warned);

// The one client of the export thread. It is built, and libcurl loaded and
// set up, before the thread starts: that set-up must not run beside other
// threads, nor while the process is already ending.
std::expected<HttpClient, std::string> build_otlp_client(
    std::chrono::milliseconds timeout = otlp_request_timeout);

// Runs until every sender is gone; without a client it writes the client's
// error as its warning and ends at once, which closes the queue.
void run_telemetry_worker(TelemetryReceiver receiver, OtlpEndpoints endpoints,
                          std::expected<HttpClient, std::string> client);

}  // namespace quarn
