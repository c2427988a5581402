// Telemetry as the program runs it: quarn-invoke starts it like the program
// does, the calls come in on standard input, and the collector is a
// stand-in reached through the QUARN_OTLP_*_ENDPOINT variables.
#include <gtest/gtest.h>

#include "core/process.h"
#include "support/http_stand_in.h"
#include "telemetry/otlp_export.h"

namespace quarn {
namespace {

struct InvokeRun {
  std::string out;
  std::string err;
};

InvokeRun invoke_stdin(const std::string& input,
                       std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  ProcessSpec spec;
  spec.program = QUARN_INVOKE_PATH;
  spec.args = {"--stdin"};
  spec.stdin_mode = StdinMode::pipe;
  spec.env = std::move(env);
  auto output = run_process(spec, input);
  if (!output) return {"", "could not run quarn-invoke"};
  EXPECT_EQ(output->status.code, 0);
  return {output->stdout_bytes, output->stderr_bytes};
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

const std::string span_line =
    R"(emit_frontend_span {"span":{"name":"get_status","traceId":"0123456789abcdef0123456789abcdef",)"
    R"("spanId":"0123456789ABCDEF","startedAtMs":1765000000000,"durationMs":12.5,"success":false}})"
    "\n";

TEST(TelemetryInvoke, ExportsOnlyWhatIsSentWhileOnWithSecretsScrubbed) {
  test::HttpStandIn collector;
  collector.answer("POST", "/v1/logs", {.body = "{}"});
  collector.answer("POST", "/v1/traces", {.body = "{}"});
  const std::string input =
      R"(emit_frontend_log {"log":{"level":"error","message":"before"}})"
      "\n" +
      span_line +
      "set_telemetry_enabled {\"enabled\":true}\n"
      R"(emit_frontend_log {"log":["error","push to https://me:pw@example.com/x failed: )"
      R"(Authorization: token ghp_0123456789abcdef","git.push"]})"
      "\n" +
      span_line + "set_telemetry_enabled {\"enabled\":false}\n" + span_line +
      R"(emit_frontend_log {"log":{"level":"warn","message":"after"}})"
      "\n";
  InvokeRun run =
      invoke_stdin(input, {{"QUARN_OTLP_LOGS_ENDPOINT", collector.url("/v1/logs")},
                           {"QUARN_OTLP_TRACES_ENDPOINT", collector.url("/v1/traces")},
                           {"QUARN_OTLP_METRICS_ENDPOINT", collector.url("/v1/metrics")}});
  EXPECT_EQ(count_of(run.out, "\"result\":null"), 8u) << run.out;
  EXPECT_EQ(count_of(run.err, "[quarn::telemetry]"), 0u) << run.err;

  auto requests = collector.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
  }
  auto time_of = [](const std::string& body) {
    return Json::parse(body)["resourceLogs"][0]["scopeLogs"][0]["logRecords"][0]["timeUnixNano"]
        .get<std::string>();
  };
  EXPECT_EQ(requests[0].path, "/v1/logs");
  EXPECT_EQ(requests[0].body,
            build_otlp_logs_payload({"INFO", 9, "Telemetry enabled", "telemetry.enabled"},
                                    time_of(requests[0].body)));
  EXPECT_EQ(requests[1].path, "/v1/logs");
  EXPECT_EQ(
      requests[1].body,
      build_otlp_logs_payload({"ERROR", 17,
                               "push to https://[redacted]@example.com/x failed: Authorization: "
                               "[redacted]",
                               "git.push"},
                              time_of(requests[1].body)));
  EXPECT_EQ(requests[2].path, "/v1/traces");
  EXPECT_EQ(requests[2].body,
            build_otlp_traces_payload({"get_status", "0123456789abcdef0123456789abcdef",
                                       "0123456789ABCDEF", 1765000000000, 12.5, false}));
  EXPECT_NE(requests[2].body.find(R"("endTimeUnixNano":"1765000000012500000")"), std::string::npos);
}

TEST(TelemetryInvoke, WarnsOnceAndNeverFailsACall) {
  test::HttpStandIn collector;
  collector.answer("POST", "/v1/logs", {.status = 404});
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/v1/traces";
  const std::string input = "set_telemetry_enabled {\"enabled\":true}\n" + span_line +
                            R"(emit_frontend_log {"log":{"level":"info","message":"m"}})"
                            "\n";
  InvokeRun run = invoke_stdin(input, {{"QUARN_OTLP_LOGS_ENDPOINT", collector.url("/v1/logs")},
                                       {"QUARN_OTLP_TRACES_ENDPOINT", refused},
                                       {"QUARN_OTLP_METRICS_ENDPOINT", std::nullopt}});
  EXPECT_EQ(count_of(run.out, "\"result\":null"), 3u) << run.out;
  EXPECT_EQ(count_of(run.err, "[WARN] [quarn::telemetry] "), 1u) << run.err;
  EXPECT_NE(run.err.find("[WARN] [quarn::telemetry] OTLP export failed with status 404 Not "
                         "Found\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(collector.request_count(), 2u);
}

TEST(TelemetryInvoke, WithoutEndpointsNothingIsSentOrWarned) {
  InvokeRun run = invoke_stdin("set_telemetry_enabled {\"enabled\":true}\n" + span_line,
                               {{"QUARN_OTLP_LOGS_ENDPOINT", std::nullopt},
                                {"QUARN_OTLP_TRACES_ENDPOINT", std::nullopt},
                                {"QUARN_OTLP_METRICS_ENDPOINT", std::nullopt}});
  EXPECT_EQ(count_of(run.out, "\"result\":null"), 2u) << run.out;
  EXPECT_EQ(count_of(run.err, "[quarn::telemetry]"), 0u) << run.err;
}

}  // namespace
}  // namespace quarn
