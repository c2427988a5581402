/*
 * Turns queued telemetry records into OTLP JSON bodies and posts them one at a time.
 * run_telemetry_worker takes a record, picks the endpoint by its kind, has the matching builder
 * write the body and hands it to post_otlp_payload. The builders share the resource block and
 * write through SortedJson to fix the key order. A single warned flag, owned by the worker loop,
 * spans all kinds of record, so a failing log export also silences later warnings about traces and
 * metrics.
 */
#include "telemetry/otlp_export.h"

#include <unistd.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "core/text.h"
#include "http/curl_library.h"
#include "http/url.h"

namespace quarn {
namespace {

using u128 = unsigned __int128;

constexpr u128 nanos_per_milli = 1'000'000;
constexpr std::string_view telemetry_warning_prefix = "[WARN] [quarn::telemetry] ";

// nlohmann's plain json keeps object keys in a std::map, that is in
// ascending byte order, which is the order every body is written in.
using SortedJson = nlohmann::json;

SortedJson attribute(std::string_view key, std::string_view value) {
  return SortedJson{{"key", key}, {"value", {{"stringValue", value}}}};
}

// The ordering is done by SortedJson; the conversion only produces the type that write_json takes.
std::string write_sorted(const SortedJson& body) { return write_json(Json(body)); }

// Each attribute is converted on its own so that its inner keys are sorted too, while the array
// keeps the order of the list.
SortedJson resource() {
  SortedJson attributes = SortedJson::array();
  for (const Json& item : otlp_resource_attributes()) attributes.push_back(SortedJson(item));
  return SortedJson{{"attributes", std::move(attributes)}};
}

void write_warning(std::string_view text) {
  std::string line = std::string(telemetry_warning_prefix);
  line += text;
  // The newline joins the text first so that the whole line goes out in one write call.
  line += '\n';
  (void)::write(STDERR_FILENO, line.data(), line.size());
}

// A Content-Type that announces an HTML page: the collector address most
// likely points at a web site rather than an OTLP receiver.
bool is_html_content_type(std::string_view value) {
  for (char c : value) {
    // Bytes above 0x7F are refused whether char is signed or not: they are either negative, and so
    // below 0x20, or above 0x7E. The prefix test after the loop lets parameters follow, as in
    // "text/html; charset=utf-8", but is case-sensitive.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return value.starts_with("text/html");
}

const std::optional<std::string>& endpoint_for(const OtlpEndpoints& endpoints,
                                               const TelemetryRecord& record) {
  // The cases follow the order of the variant's alternatives, so reordering those would send
  // records to the wrong endpoint without a compile error.
  switch (record.index()) {
    case 0:
      return endpoints.logs;
    case 1:
      return endpoints.traces;
    default:
      return endpoints.metrics;
  }
}

// Logs and metrics are stamped with the time the body is built, after any wait in the queue. A
// span carries its own start and duration and needs no clock here.
std::string build_payload(const TelemetryRecord& record) {
  if (const auto* log = std::get_if<TelemetryLogRecord>(&record))
    return build_otlp_logs_payload(*log, otlp_time_now());
  if (const auto* span = std::get_if<FrontendSpan>(&record))
    return build_otlp_traces_payload(*span);
  return build_otlp_metrics_payload(std::get<TelemetryMetricsRecord>(record), otlp_time_now());
}

}  // namespace

// Written by hand because std::to_string has no overload for 128-bit integers. Digits come out
// lowest first and go in at the front: 120 grows as "0", "20", "120". Zero needs its own case,
// since the loop would leave the string empty.
std::string otlp_decimal(u128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

std::string otlp_time_now() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return otlp_decimal(nanos > 0 ? static_cast<u128>(nanos) : 0);
}

// A start of 1000 ms and a duration of 1.5 ms give 1000000000 + 1500000 = 1001500000.
u128 otlp_span_end_nanos(const FrontendSpan& span) {
  constexpr u128 largest = std::numeric_limits<u128>::max();
  u128 start = static_cast<u128>(span.started_at_ms) * nanos_per_milli;
  // A NaN duration fails the comparison and counts as none, like a negative one.
  double nanos = span.duration_ms > 0 ? span.duration_ms * 1e6 : 0.0;
  // 2^128 as a double; anything at or above it is held at the largest value.
  constexpr double limit = 340282366920938463463374607431768211456.0;
  // The bound is tested before the cast because converting a double that does not fit the integer
  // type is undefined behaviour.
  u128 duration = nanos >= limit ? largest : static_cast<u128>(nanos);
  // Compares with the room left above start, as the sum itself could wrap around before it was
  // tested.
  return duration > largest - start ? largest : start + duration;
}

std::string_view otlp_host_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
  return "powerpc64le";
#elif defined(__s390x__)
  return "s390x";
#else
  return "unknown";
#endif
}

Json otlp_resource_attributes() {
  auto item = [](std::string_view key, std::string_view value) {
    return Json{{"key", key}, {"value", {{"stringValue", value}}}};
  };
  return Json::array({item("service.name", "quarn-desktop"), item("service.version", "0.1.0"),
                      item("deployment.environment.name", "production"), item("os.type", "linux"),
                      item("host.arch", otlp_host_arch())});
}

// The given time serves as both the event time and the observed time. The event.name attribute is
// left out entirely when the record has none.
std::string build_otlp_logs_payload(const TelemetryLogRecord& record, std::string_view time) {
  SortedJson attributes = SortedJson::array({attribute("telemetry.sdk.language", "cpp")});
  if (record.event_name) attributes.push_back(attribute("event.name", *record.event_name));
  SortedJson log_record{
      {"attributes", std::move(attributes)},  {"body", {{"stringValue", record.message}}},
      {"observedTimeUnixNano", time},         {"severityNumber", record.severity_number},
      {"severityText", record.severity_text}, {"timeUnixNano", time}};
  SortedJson scope_logs{{"scope", {{"name", "quarn.telemetry"}}},
                        {"logRecords", SortedJson::array({std::move(log_record)})}};
  return write_sorted(SortedJson{
      {"resourceLogs", SortedJson::array({{{"resource", resource()},
                                           {"scopeLogs", SortedJson::array({scope_logs})}}})}});
}

std::string build_otlp_traces_payload(const FrontendSpan& span) {
  // The cut comes before the "wobry." prefix is added, so the span's name can be six bytes longer
  // than the rpc.method attribute, which carries the cut name alone.
  std::string_view name = utf8_prefix(span.name, otlp_span_name_max_bytes);
  // In OTLP, status code 1 means ok and 2 means error.
  SortedJson status = span.success ? SortedJson{{"code", 1}, {"message", ""}}
                                   : SortedJson{{"code", 2}, {"message", "Wobry command failed"}};
  SortedJson item{
      {"traceId", span.trace_id},
      {"spanId", span.span_id},
      {"name", "wobry." + std::string(name)},
      {"kind", 1},
      {"startTimeUnixNano", otlp_decimal(static_cast<u128>(span.started_at_ms) * nanos_per_milli)},
      {"endTimeUnixNano", otlp_decimal(otlp_span_end_nanos(span))},
      {"attributes",
       SortedJson::array({attribute("rpc.system", "wobry"), attribute("rpc.method", name)})},
      {"status", std::move(status)}};
  SortedJson scope_spans{{"scope", {{"name", "quarn.wobry"}, {"version", "0.1.0"}}},
                         {"spans", SortedJson::array({std::move(item)})}};
  return write_sorted(SortedJson{
      {"resourceSpans", SortedJson::array({{{"resource", resource()},
                                            {"scopeSpans", SortedJson::array({scope_spans})}}})}});
}

std::string build_otlp_metrics_payload(const TelemetryMetricsRecord& record,
                                       std::string_view time) {
  // The point arrives with only its value field; the time and an empty attribute list are added
  // here, so both metrics carry the same timestamp.
  auto gauge = [&](std::string_view name, std::string_view description, std::string_view unit,
                   SortedJson point) {
    point["timeUnixNano"] = time;
    point["attributes"] = SortedJson::array();
    return SortedJson{{"name", name},
                      {"description", description},
                      {"unit", unit},
                      {"gauge", {{"dataPoints", SortedJson::array({std::move(point)})}}}};
  };
  // OTLP's JSON form writes 64-bit integers as strings, so 4096 bytes become "4096" under asInt,
  // while the CPU share stays a number under asDouble.
  SortedJson metrics = SortedJson::array(
      {gauge("process.cpu.utilization", "Normalized CPU utilization of the Quarn process", "1",
             SortedJson{{"asDouble", record.cpu_share}}),
       gauge("process.memory.usage", "Resident memory used by the Quarn process", "By",
             SortedJson{{"asInt", std::to_string(record.memory_bytes)}})});
  SortedJson scope_metrics{{"scope", {{"name", "quarn.process"}, {"version", "0.1.0"}}},
                           {"metrics", std::move(metrics)}};
  return write_sorted(SortedJson{
      {"resourceMetrics",
       SortedJson::array(
           {{{"resource", resource()}, {"scopeMetrics", SortedJson::array({scope_metrics})}}})}});
}

void post_otlp_payload(const HttpClient& client, const std::string& endpoint, std::string body,
                       bool& warned) {
  // Every failure below goes through this, which keeps the limit of one warning in one place. It
  // holds warned by reference, so the caller's flag carries over to the next record.
  auto fail = [&warned](std::string_view text) {
    if (warned) return;
    write_warning(text);
    warned = true;
  };
  auto url = parse_url(endpoint);
  if (!url) {
    fail("OTLP export failed: " + url.error());
    return;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(*url);
  request.add_header("Content-Type", "application/json");
  request.body = std::move(body);
  auto response = client.send(request);
  if (!response) {
    fail("OTLP export failed: " + response.error());
    return;
  }
  // Anything outside 200 to 299 counts as a failure, including a redirect status if the client
  // returns one.
  if (response->status < 200 || response->status > 299) {
    fail("OTLP export failed with status " + status_line(response->status));
    return;
  }
  // Checked even after a success status, since a web site may answer a POST with 200 and a page. A
  // response without the header passes.
  auto type = response->header("Content-Type");
  if (type && is_html_content_type(*type)) {
    fail(
        "OTLP endpoint returned HTML; configure the collector endpoint with "
        "QUARN_OTLP_LOGS_ENDPOINT");
  }
}

std::expected<HttpClient, std::string> build_otlp_client(std::chrono::milliseconds timeout) {
  // Checked first so that a libcurl that cannot be used is reported through the same error as a
  // client that cannot be built.
  if (auto libcurl = curl_library(); !libcurl) return std::unexpected(libcurl.error());
  return HttpClient::build({.total_timeout = timeout});
}

void run_telemetry_worker(TelemetryReceiver receiver, OtlpEndpoints endpoints,
                          std::expected<HttpClient, std::string> client) {
  if (!client) {
    write_warning("could not create OTLP client: " + client.error());
    return;
  }
  bool warned = false;
  // An empty result from receive ends the loop. Each post finishes before the next record is
  // taken, so a slow collector holds up the records behind it.
  while (auto record = receiver.receive()) {
    const auto& endpoint = endpoint_for(endpoints, *record);
    // No collector is configured for this kind of record.
    if (!endpoint) continue;
    post_otlp_payload(*client, *endpoint, build_payload(*record), warned);
  }
}

}  // namespace quarn
