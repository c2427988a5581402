#include "telemetry/telemetry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_harness.h"

namespace quarn {
namespace {

// A switch of its own with a queue whose records the test takes out itself.
struct Rig {
  Rig() {
    auto [sender, receiver_end] = make_telemetry_queue();
    telemetry.install_sender(std::move(sender));
    receiver.emplace(std::move(receiver_end));
  }
  // Everything queued so far.
  std::vector<TelemetryRecord> drain() {
    std::vector<TelemetryRecord> records;
    while (auto record = receiver->try_receive()) records.push_back(std::move(*record));
    return records;
  }
  TelemetrySwitch telemetry;
  std::optional<TelemetryReceiver> receiver;
};

FrontendSpan span_with(std::string trace_id, std::string span_id) {
  return {"get_status", std::move(trace_id), std::move(span_id), 2, 1.5, true};
}

TEST(TelemetryLogRecord, MapsOnlyExactLevelWords) {
  struct Case {
    std::string level;
    std::string text;
    int number;
  } cases[] = {{"error", "ERROR", 17}, {"warn", "WARN", 13}, {"warning", "INFO", 9},
               {"Error", "INFO", 9},   {"ERROR", "INFO", 9}, {"", "INFO", 9},
               {" warn", "INFO", 9},   {"info", "INFO", 9}};
  for (const auto& c : cases) {
    TelemetryLogRecord record = telemetry_log_record({c.level, {"m"}, std::nullopt});
    EXPECT_EQ(record.severity_text, c.text) << c.level;
    EXPECT_EQ(record.severity_number, c.number) << c.level;
  }
}

TEST(TelemetryLogRecord, CutsMessagesAtACharacterBoundary) {
  auto cut = [](const std::string& message) {
    return telemetry_log_record({"info", {message}, std::nullopt}).message;
  };
  EXPECT_EQ(cut(std::string(2048, 'a')).size(), 2048u);
  EXPECT_EQ(cut(std::string(2049, 'a')).size(), 2048u);
  // A four-byte character over bytes 2046 to 2049 goes whole.
  std::string wide = std::string(2046, 'a') + "\xF0\x9F\x98\x80" + "tail";
  EXPECT_EQ(cut(wide), std::string(2046, 'a'));
  // Secrets go before the cut, so a token at the end cannot survive in part.
  EXPECT_EQ(cut(std::string(2030, 'a') + " ghp_0123456789abcdef"),
            std::string(2030, 'a') + " [redacted]");
}

TEST(TelemetrySwitch, QueuesNothingWhileOffAndAnnouncesEverySwitchOn) {
  Rig rig;
  record_frontend_log(rig.telemetry, {"error", {"before"}, std::nullopt});
  record_frontend_span(rig.telemetry, span_with(std::string(32, 'a'), std::string(16, 'b')));
  apply_telemetry_enabled(rig.telemetry, false);
  EXPECT_TRUE(rig.drain().empty());

  apply_telemetry_enabled(rig.telemetry, true);
  apply_telemetry_enabled(rig.telemetry, true);
  auto records = rig.drain();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    const auto& log = std::get<TelemetryLogRecord>(record);
    EXPECT_EQ(log.severity_text, "INFO");
    EXPECT_EQ(log.severity_number, 9);
    EXPECT_EQ(log.message, "Telemetry enabled");
    EXPECT_EQ(log.event_name, "telemetry.enabled");
  }

  record_frontend_log(rig.telemetry, {"warn", {"x https://u:p@h/ y"}, ""});
  apply_telemetry_enabled(rig.telemetry, false);
  record_frontend_log(rig.telemetry, {"warn", {"after"}, std::nullopt});
  records = rig.drain();
  ASSERT_EQ(records.size(), 1u);
  const auto& log = std::get<TelemetryLogRecord>(records[0]);
  EXPECT_EQ(log.message, "x https://[redacted]@h/ y");
  EXPECT_EQ(log.event_name, "");
}

TEST(TelemetrySwitch, QueuesOnlySpansWithHexadecimalIdsOfTheRightLength) {
  struct Case {
    const char* fault;
    std::string trace_id;
    std::string span_id;
    bool queued;
  } cases[] = {
      {"lower_case", "0123456789abcdef0123456789abcdef", "0123456789abcdef", true},
      {"upper_case_kept", "0123456789ABCDEF0123456789ABCDEF", "ABCDEF0123456789", true},
      {"all_zero", std::string(32, '0'), std::string(16, '0'), true},
      {"trace_31_digits", std::string(31, 'a'), std::string(16, 'a'), false},
      {"trace_33_digits", std::string(33, 'a'), std::string(16, 'a'), false},
      {"span_17_digits", std::string(32, 'a'), std::string(17, 'a'), false},
      {"trace_not_hex", std::string(31, 'a') + "g", std::string(16, 'a'), false},
      {"span_not_hex", std::string(32, 'a'), std::string(15, 'a') + "-", false},
  };
  Rig rig;
  apply_telemetry_enabled(rig.telemetry, true);
  rig.drain();
  for (const auto& c : cases) {
    record_frontend_span(rig.telemetry, span_with(c.trace_id, c.span_id));
    auto records = rig.drain();
    ASSERT_EQ(records.size(), c.queued ? 1u : 0u) << c.fault;
    if (c.queued) {
      EXPECT_EQ(std::get<FrontendSpan>(records[0]).trace_id, c.trace_id) << c.fault;
    }
  }
}

TEST(TelemetrySwitch, DropsRecordsWithoutASender) {
  TelemetrySwitch telemetry;
  apply_telemetry_enabled(telemetry, true);
  record_frontend_span(telemetry, span_with(std::string(32, 'a'), std::string(16, 'a')));
  EXPECT_EQ(telemetry.sender(), nullptr);
  EXPECT_TRUE(telemetry.install_sender(make_telemetry_queue().first));
  EXPECT_FALSE(telemetry.install_sender(make_telemetry_queue().first));
}

TEST(TelemetryQueue, DropsAndCountsWhatDoesNotFitAndAllAfterTheReceiverIsGone) {
  auto [sender, receiver] = make_telemetry_queue();
  for (std::size_t i = 0; i < telemetry_queue_capacity; ++i)
    EXPECT_TRUE(sender.try_send(TelemetryMetricsRecord{0.5, i}));
  EXPECT_FALSE(sender.try_send(TelemetryMetricsRecord{0.5, 999}));
  EXPECT_EQ(sender.dropped(), 1u);
  // The oldest stays first; the one that did not fit is gone.
  EXPECT_EQ(std::get<TelemetryMetricsRecord>(*receiver.receive()).memory_bytes, 0u);
  EXPECT_TRUE(sender.try_send(TelemetryMetricsRecord{0.5, 256}));

  { TelemetryReceiver closing = std::move(receiver); }
  EXPECT_FALSE(sender.try_send(TelemetryMetricsRecord{0.5, 1}));
  EXPECT_EQ(sender.dropped(), 2u);
}

TEST(TelemetryQueue, ReceiverEndsWhenEverySenderIsGone) {
  auto [sender, receiver] = make_telemetry_queue();
  TelemetrySender copy = sender;
  copy.try_send(TelemetryMetricsRecord{0.1, 1});
  sender = TelemetrySender();
  copy = TelemetrySender();
  EXPECT_TRUE(receiver.receive().has_value());
  EXPECT_FALSE(receiver.receive().has_value());
}

TEST(TelemetryCommands, ReadTheirRecordsAndAnswerNull) {
  test::CommandHarness harness;
  const std::string valid_span =
      R"({"name":"n","traceId":"0123456789abcdef0123456789abcdef","spanId":"0123456789abcdef",)"
      R"("startedAtMs":1,"durationMs":2,"success":true})";
  struct Case {
    const char* name;
    std::string command;
    std::string args;
    Answer answer;
  } cases[] = {
      {"switch_on", "set_telemetry_enabled", R"({"enabled":true})", "null"},
      {"switch_off", "set_telemetry_enabled", R"({"enabled":false})", "null"},
      {"switch_not_boolean", "set_telemetry_enabled", R"({"enabled":1})",
       std::unexpected("invalid args `enabled` for command `set_telemetry_enabled`: invalid "
                       "type: integer `1`, expected a boolean")},
      {"log_without_event_name", "emit_frontend_log", R"({"log":{"level":"x","message":"m"}})",
       "null"},
      {"log_null_event_name", "emit_frontend_log",
       R"({"log":{"level":"x","message":"m","eventName":null,"other":5}})", "null"},
      {"log_as_array", "emit_frontend_log", R"({"log":["warn","m",null]})", "null"},
      {"log_array_short", "emit_frontend_log", R"({"log":["warn","m"]})",
       std::unexpected("invalid args `log` for command `emit_frontend_log`: invalid length 2, "
                       "expected struct FrontendLog with 3 elements")},
      {"log_without_level", "emit_frontend_log", R"({"log":{"message":"m"}})",
       std::unexpected(
           "invalid args `log` for command `emit_frontend_log`: missing field `level`")},
      {"log_missing", "emit_frontend_log", "{}",
       std::unexpected("invalid args `log` for command `emit_frontend_log`: command "
                       "emit_frontend_log missing required key log")},
      {"log_not_record", "emit_frontend_log", R"({"log":"text"})",
       std::unexpected("invalid args `log` for command `emit_frontend_log`: invalid type: "
                       "string \"text\", expected struct FrontendLog")},
      {"span_valid", "emit_frontend_span", R"({"span":)" + valid_span + "}", "null"},
      {"span_bad_ids_still_null", "emit_frontend_span", R"({"span":["n","x","y",0,-1.5,false]})",
       "null"},
      {"started_with_fraction", "emit_frontend_span", R"({"span":["n","x","y",1.0,0,false]})",
       std::unexpected("invalid args `span` for command `emit_frontend_span`: invalid type: "
                       "floating point `1.0`, expected u64")},
      {"started_negative", "emit_frontend_span", R"({"span":["n","x","y",-1,0,false]})",
       std::unexpected("invalid args `span` for command `emit_frontend_span`: invalid value: "
                       "integer `-1`, expected u64")},
      {"span_missing_success", "emit_frontend_span",
       R"({"span":{"name":"n","traceId":"x","spanId":"y","startedAtMs":0,"durationMs":0}})",
       std::unexpected(
           "invalid args `span` for command `emit_frontend_span`: missing field `success`")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(harness.call(c.command, Json::parse(c.args)), c.answer) << c.name;
  }
  harness.call("set_telemetry_enabled", Json{{"enabled", false}});
}

}  // namespace
}  // namespace quarn
