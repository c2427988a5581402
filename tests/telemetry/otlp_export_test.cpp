#include "telemetry/otlp_export.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/http_stand_in.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;

// The resource object shared by logs, traces and metrics. The architecture comes from the code
// under test so that the bodies match on each machine; its value has a test of its own.
std::string resource() {
  return R"({"attributes":[{"key":"service.name","value":{"stringValue":"quarn-desktop"}},)"
         R"({"key":"service.version","value":{"stringValue":"0.1.0"}},)"
         R"({"key":"deployment.environment.name","value":{"stringValue":"production"}},)"
         R"({"key":"os.type","value":{"stringValue":"linux"}},)"
         R"({"key":"host.arch","value":{"stringValue":")" +
         std::string(otlp_host_arch()) + R"("}}]})";
}

// `attributes` lands right behind the first attribute, so it is either empty or starts with a
// comma. `rest` holds the record's members that follow "attributes"; keys are expected in
// alphabetical order within each object.
std::string logs_body(const std::string& attributes, const std::string& rest) {
  return R"({"resourceLogs":[{"resource":)" + resource() +
         R"(,"scopeLogs":[{"logRecords":[{"attributes":[{"key":"telemetry.sdk.language",)"
         R"("value":{"stringValue":"cpp"}})" +
         attributes + "]," + rest + R"(}],"scope":{"name":"quarn.telemetry"}}]}]})";
}

// `name` is pasted in unescaped, both bare and behind "wobry.", so it must need no JSON escaping.
// `start` and `end` are decimal nanoseconds, written as JSON strings. The two ids are fixed to
// those of the span in TracesBodies.
std::string traces_body(const std::string& name, const std::string& start, const std::string& end,
                        const std::string& status) {
  return R"({"resourceSpans":[{"resource":)" + resource() +
         R"(,"scopeSpans":[{"scope":{"name":"quarn.wobry","version":"0.1.0"},"spans":[{)"
         R"("attributes":[{"key":"rpc.system","value":{"stringValue":"wobry"}},)"
         R"({"key":"rpc.method","value":{"stringValue":")" +
         name + R"("}}],"endTimeUnixNano":")" + end + R"(","kind":1,"name":"wobry.)" + name +
         R"(","spanId":"00000000000000AB","startTimeUnixNano":")" + start + R"(","status":)" +
         status + R"(,"traceId":"0123456789abcdef0123456789ABCDEF"}]}]}]})";
}

TEST(OtlpExport, HostArchitectureIsTheMachines) {
#if defined(__x86_64__)
  EXPECT_EQ(otlp_host_arch(), "x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(otlp_host_arch(), "aarch64");
#endif
}

TEST(OtlpExport, LogsBodies) {
  // The message holds a quote, a line break and a control character, each of which has to be
  // escaped in the body. The single time passed in fills both time members.
  TelemetryLogRecord record{"ERROR", 17, "line \"one\"\n\x01", std::nullopt};
  const std::string rest =
      R"("body":{"stringValue":"line \"one\"\n\u0001"},"observedTimeUnixNano":"1765000000123456789",)"
      R"("severityNumber":17,"severityText":"ERROR","timeUnixNano":"1765000000123456789")";
  EXPECT_EQ(build_otlp_logs_payload(record, "1765000000123456789"), logs_body("", rest));

  // An empty event name is still a name: it gives an attribute with an empty value, while nullopt
  // above gives none.
  record.event_name = "";
  EXPECT_EQ(build_otlp_logs_payload(record, "1765000000123456789"),
            logs_body(R"(,{"key":"event.name","value":{"stringValue":""}})", rest));
}

TEST(OtlpExport, TracesBodies) {
  // Starts at 2 ms and lasts 1.5 ms, so it runs from 2000000 to 3500000 ns. The mixed case of the
  // trace id must be kept.
  FrontendSpan span{"get_status", "0123456789abcdef0123456789ABCDEF", "00000000000000AB", 2, 1.5,
                    true};
  EXPECT_EQ(build_otlp_traces_payload(span),
            traces_body("get_status", "2000000", "3500000", R"({"code":1,"message":""})"));

  span.success = false;
  // A negative duration counts as zero, so the end equals the start.
  span.duration_ms = -7;
  // The largest 64-bit millisecond count; times 1000000 it no longer fits 64 bits, so the
  // nanoseconds need the wider type.
  span.started_at_ms = 18446744073709551615ULL;
  EXPECT_EQ(build_otlp_traces_payload(span),
            traces_body("get_status", "18446744073709551615000000", "18446744073709551615000000",
                        R"({"code":2,"message":"Wobry command failed"})"));

  // Names are cut to 128 bytes, before a character that byte 128 lies in.
  span.name = std::string(200, 'n');
  span.started_at_ms = 0;
  // 0.9 ns, which is cut to 0 and not rounded up to 1.
  span.duration_ms = 0.9e-6;
  span.success = true;
  std::string ascii_cut = std::string(128, 'n');
  EXPECT_EQ(build_otlp_traces_payload(span),
            traces_body(ascii_cut, "0", "0", R"({"code":1,"message":""})"));
  // The two bytes of the accented letter are the 128th and 129th. Cutting after 128 would split
  // it, so the whole letter goes and 127 bytes remain.
  span.name = std::string(127, 'n') + "\xC3\xA9" + "tail";
  EXPECT_EQ(build_otlp_traces_payload(span),
            traces_body(std::string(127, 'n'), "0", "0", R"({"code":1,"message":""})"));
}

TEST(OtlpExport, SpanEndsAreHeldAtTheLargestTime) {
  // 1e40 ms is 1e46 ns, beyond the largest 128-bit value of about 3.4e38, so the end stops at that
  // value instead of wrapping.
  FrontendSpan span{"n", "", "", 5, 1e40, true};
  EXPECT_EQ(otlp_decimal(otlp_span_end_nanos(span)), "340282366920938463463374607431768211455");
  span.duration_ms = 3.0e32;  // fits, and the start still adds on top
  // Doubles near 3e38 lie about 3.8e22 apart, so a start of 5000000 ns would vanish if it were
  // added in floating point.
  EXPECT_GT(otlp_span_end_nanos(span), static_cast<unsigned __int128>(3.0e38));
}

TEST(OtlpExport, MetricsBodyGivesBothPointsOneTime) {
  const std::string expected =
      R"({"resourceMetrics":[{"resource":)" + resource() +
      R"(,"scopeMetrics":[{"metrics":[{"description":"Normalized CPU utilization of the Quarn )"
      R"(process","gauge":{"dataPoints":[{"asDouble":0.375,"attributes":[],"timeUnixNano":"42"}]},)"
      R"("name":"process.cpu.utilization","unit":"1"},{"description":"Resident memory used by )"
      R"(the Quarn process","gauge":{"dataPoints":[{"asInt":"18446744073709551615","attributes":[],)"
      R"("timeUnixNano":"42"}]},"name":"process.memory.usage","unit":"By"}],"scope":{"name":)"
      R"("quarn.process","version":"0.1.0"}}]}]})";
  // The memory value is expected as a string, because many JSON readers hold numbers as doubles
  // and would lose its last digits. 0.375 is exact in binary, so its text does not depend on
  // rounding.
  EXPECT_EQ(build_otlp_metrics_payload({0.375, 18446744073709551615ULL}, "42"), expected);
  // A whole number keeps its ".0" and so still reads as a double.
  EXPECT_NE(build_otlp_metrics_payload({1.0, 0}, "42").find(R"("asDouble":1.0,)"),
            std::string::npos);
}

TEST(OtlpExport, TimeIsNanosecondsSinceTheEpoch) {
  std::string now = otlp_time_now();
  // Nanosecond counts have 19 digits from 2001 until 2286, so a value in milliseconds or
  // microseconds would be too short.
  EXPECT_EQ(now.size(), 19u);
  EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos);
  // Zero must still give one digit, not an empty string.
  EXPECT_EQ(otlp_decimal(0), "0");
}

const std::string warning = "[WARN] [quarn::telemetry] ";

// Posts "{}" once and returns what was printed meanwhile. `warned` belongs to the caller: passing
// the same flag again continues one run, a fresh one starts another.
std::string post_capturing_stderr(const std::string& endpoint, bool& warned) {
  auto client = build_otlp_client();
  EXPECT_TRUE(client.has_value());
  ::testing::internal::CaptureStderr();
  post_otlp_payload(*client, endpoint, "{}", warned);
  return ::testing::internal::GetCapturedStderr();
}

TEST(OtlpExport, WarnsOnceForTheFirstProblemOfTheRun) {
  test::HttpStandIn collector;
  collector.answer("POST", "/missing", {.status = 404, .body = "nope"});
  collector.answer("POST", "/teapot", {.status = 418});
  collector.answer("POST", "/html", {.body = "<p>", .content_type = "text/html; charset=utf-8"});
  // The content type is matched with its case, so this answer passes without a warning, unlike the
  // one before.
  collector.answer("POST", "/HTML", {.body = "<p>", .content_type = "TEXT/HTML"});
  collector.answer("POST", "/json", {.body = "{}"});
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/v1/logs";

  struct Case {
    const char* problem;
    std::string endpoint;
    std::string line;  // a prefix when it ends with ": "
  } cases[] = {
      {"status_with_reason", collector.url("/missing"),
       warning + "OTLP export failed with status 404 Not Found\n"},
      {"status_without_reason", collector.url("/teapot"),
       warning + "OTLP export failed with status 418 <unknown status code>\n"},
      {"html_answer", collector.url("/html"),
       warning + "OTLP endpoint returned HTML; configure the collector endpoint with "
                 "QUARN_OTLP_LOGS_ENDPOINT\n"},
      {"upper_case_html_is_fine", collector.url("/HTML"), ""},
      {"json_is_fine", collector.url("/json"), ""},
      {"refused", refused, warning + "OTLP export failed: "},
      {"empty_endpoint", "", warning + "OTLP export failed: "},
  };
  for (const auto& c : cases) {
    // A fresh flag for each case, so that an earlier warning cannot silence this one.
    bool warned = false;
    std::string printed = post_capturing_stderr(c.endpoint, warned);
    // The rest of these messages is the reason for the failed request, so only the start is
    // compared.
    if (c.line.ends_with(": ")) {
      EXPECT_TRUE(printed.starts_with(c.line)) << c.problem << ": " << printed;
      // The first line break is also the last character, so exactly one line was printed.
      EXPECT_EQ(printed.find('\n'), printed.size() - 1) << c.problem;
    } else {
      EXPECT_EQ(printed, c.line) << c.problem;
    }
    // The flag is set exactly when a warning is expected.
    EXPECT_EQ(warned, !c.line.empty()) << c.problem;
  }

  // Three different failures share one flag here, and only the first of them may print.
  bool warned = false;
  std::string printed = post_capturing_stderr(collector.url("/missing"), warned);
  printed += post_capturing_stderr(collector.url("/html"), warned);
  printed += post_capturing_stderr(refused, warned);
  EXPECT_EQ(printed, warning + "OTLP export failed with status 404 Not Found\n");

  for (const auto& request : collector.requests()) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, "{}");
  }
}

TEST(OtlpExport, WorkerPostsEachKindToItsOwnEndpointOnly) {
  test::HttpStandIn collector;
  collector.answer("POST", "/v1/logs", {});
  collector.answer("POST", "/v1/traces", {});
  auto [sender, receiver] = make_telemetry_queue();
  sender.try_send(TelemetryLogRecord{"WARN", 13, "m", "e"});
  sender.try_send(FrontendSpan{"s", std::string(32, 'a'), std::string(16, 'b'), 1, 1, true});
  sender.try_send(TelemetryMetricsRecord{0.5, 1});
  // Closes the queue with three records in it. The worker runs on this thread below and would
  // never return while a sender was left.
  sender = TelemetrySender();

  ::testing::internal::CaptureStderr();
  run_telemetry_worker(std::move(receiver),
                       {collector.url("/v1/logs"), collector.url("/v1/traces"), std::nullopt},
                       build_otlp_client());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  auto requests = collector.requests();
  // Two requests for three records, in the order in which they were queued.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/v1/logs");
  EXPECT_NE(requests[0].body.find(R"("severityText":"WARN")"), std::string::npos);
  EXPECT_EQ(requests[1].path, "/v1/traces");
  EXPECT_NE(requests[1].body.find(R"("name":"wobry.s")"), std::string::npos);
}

TEST(OtlpExport, WithoutAClientTheWorkerWarnsAndClosesTheQueue) {
  auto [sender, receiver] = make_telemetry_queue();
  ::testing::internal::CaptureStderr();
  run_telemetry_worker(std::move(receiver), {}, std::unexpected("no TLS library"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            warning + "could not create OTLP client: no TLS library\n");
  // The sender is still alive, but the worker gave up its receiver on returning, so the record is
  // refused.
  EXPECT_FALSE(sender.try_send(TelemetryMetricsRecord{0, 0}));
}

TEST(OtlpExport, StalledCollectorFillsTheQueueAndLaterRecordsAreDropped) {
  test::HttpStandIn collector;
  // Answers under one key are given in turn: the first post is held for 2 s, and the later ones
  // are answered at once by the entry below.
  collector.answer("POST", "/v1/metrics", {.delay = 2s});
  collector.answer("POST", "/v1/metrics", {});
  auto [sender, receiver] = make_telemetry_queue();
  std::thread worker(run_telemetry_worker, std::move(receiver),
                     OtlpEndpoints{std::nullopt, std::nullopt, collector.url("/v1/metrics")},
                     build_otlp_client());

  sender.try_send(TelemetryMetricsRecord{0, 0});
  // Waits up to 5 s (500 times 10 ms) for the first post. Only then has the worker taken that
  // record out of the queue; before that it would fill one of the 256 places.
  for (int wait = 0; wait < 500 && collector.request_count() == 0; ++wait)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(collector.request_count(), 1u);
  // The first record is held up at the collector; 256 more wait behind it.
  for (std::uint64_t i = 1; i <= telemetry_queue_capacity; ++i)
    EXPECT_TRUE(sender.try_send(TelemetryMetricsRecord{0, i})) << i;
  // The queue is full, so the send fails at once instead of waiting, and the drop is counted.
  EXPECT_FALSE(sender.try_send(TelemetryMetricsRecord{0, 999}));
  EXPECT_EQ(sender.dropped(), 1u);

  // With the sender gone, the worker posts what is still queued and then ends, which lets the join
  // return.
  sender = TelemetrySender();
  worker.join();
  auto requests = collector.requests();
  // One held record plus 256 queued ones make 257 posts. The last carries 256, so the refused 999
  // was never sent.
  ASSERT_EQ(requests.size(), telemetry_queue_capacity + 1);
  EXPECT_NE(requests.back().body.find(R"("asInt":"256")"), std::string::npos);
}

}  // namespace
}  // namespace quarn
