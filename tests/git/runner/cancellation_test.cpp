/*
 * Follows cancelled ids through one shared set: the cancel commands and cancel_request put an id
 * in, ensure_not_cancelled looks up the id of a token, and finish_cancellable_request takes it
 * out. A token carries no verdict of its own, so the same token can change its answer as ids come
 * and go. Most checks run against the state inside a CommandHarness, so a command's effect is read
 * directly from the set; argument errors are checked by exit code and output through quarn_invoke.
 */
#include "git/runner/cancellation.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/command_harness.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

// Counts inside the state's own accessor; its result is checked too, so an unreadable set fails
// the test instead of passing as a count of 0.
std::size_t cancelled_count(const SearchCancellationState& state) {
  std::size_t count = 0;
  EXPECT_TRUE(state.with_cancelled_ids([&](std::set<std::string>& ids) { count = ids.size(); }));
  return count;
}

TEST(CancelCommands, EitherCommandCancelsATrimmedIdOfAnyJob) {
  test::CommandHarness harness;
  auto& state = harness.state().search_cancellation;
  auto history = make_cancel_token(state, std::string("job-1"));
  ASSERT_TRUE(history.has_value());
  EXPECT_TRUE(ensure_not_cancelled(history).has_value());

  // The token was made for "job-1", so it only turns cancelled if the command trims the padded id
  // before storing it.
  EXPECT_EQ(harness.call("cancel_code_search", {{"searchId", "  job-1  "}}).value(), "null");
  EXPECT_EQ(ensure_not_cancelled(history).error(), "Search was cancelled.");
  EXPECT_EQ(harness.call("cancel_file_history", {{"requestId", "job-1"}}).value(), "null");
  // Both commands stored the same trimmed id, and a set keeps it once: 1, not 2.
  EXPECT_EQ(cancelled_count(state), 1U);

  // The job's end removes the id; a new job with it runs normally.
  EXPECT_TRUE(finish_cancellable_request(state, "job-1").has_value());
  EXPECT_TRUE(ensure_not_cancelled(make_cancel_token(state, std::string(" job-1 "))));
}

TEST(CancelCommands, BlankIdsChangeNothing) {
  test::CommandHarness harness;
  for (const char* id : {"", "   "}) {
    EXPECT_EQ(harness.call("cancel_file_history", {{"requestId", id}}).value(), "null");
  }
  EXPECT_EQ(cancelled_count(harness.state().search_cancellation), 0U);
  // A tab counts as blank too, and a blank id gives no token, just like an absent one.
  EXPECT_FALSE(make_cancel_token(harness.state().search_cancellation, std::string(" \t")));
  EXPECT_FALSE(make_cancel_token(harness.state().search_cancellation, std::nullopt));
  // An absent token is never cancelled.
  EXPECT_TRUE(ensure_not_cancelled(std::nullopt).has_value());
}

TEST(CancelCommands, CancelBeforeTheJobStartsAndCaseSensitiveIds) {
  SearchCancellationState state;
  ASSERT_TRUE(cancel_request(state, "Job"));
  // "Job" was cancelled before any token existed; "job" differs in case and stays unaffected.
  EXPECT_TRUE(ensure_not_cancelled(make_cancel_token(state, std::string("job"))));
  auto token = make_cancel_token(state, std::string("Job"));
  EXPECT_EQ(ensure_not_cancelled(token).error(), "Search was cancelled.");
  // Copies of the state share one set.
  SearchCancellationState copy = state;
  // Finishing through the copy must also clear the token that was made from the original state.
  EXPECT_TRUE(finish_cancellable_request(copy, "Job"));
  EXPECT_TRUE(ensure_not_cancelled(token));
}

TEST(CancelCommands, ABrokenLockIsReportedEverywhere) {
  test::CommandHarness harness;
  auto& state = harness.state().search_cancellation;
  auto token = make_cancel_token(state, std::string("job"));
  // An exception that leaves the callback reaches the caller and also marks the lock as broken, so
  // every later access in this test gets an error instead of a possibly half-changed set.
  EXPECT_THROW((void)state.with_cancelled_ids(
                   [](std::set<std::string>&) { throw std::runtime_error("holder failed"); }),
               std::runtime_error);
  const std::string unavailable = "Search cancellation status is unavailable.";
  EXPECT_EQ(harness.call("cancel_code_search", {{"searchId", "job"}}).error(), unavailable);
  EXPECT_EQ(ensure_not_cancelled(token).error(), unavailable);
  EXPECT_EQ(finish_cancellable_request(state, "job").error(), unavailable);
  // A blank id never touches the lock.
  EXPECT_EQ(harness.call("cancel_file_history", {{"requestId", " "}}).value(), "null");
}

TEST(CancelCommands, ArgumentErrorsThroughQuarnInvoke) {
  struct Case {
    const char* command;
    const char* args;
    const char* message;
  };
  // The cases are a missing key, a value of the wrong type, and the key that belongs to the other
  // command, which counts as missing here.
  const Case cases[] = {
      {"cancel_file_history", "{}",
       "invalid args `requestId` for command `cancel_file_history`: command "
       "cancel_file_history missing required key requestId"},
      {"cancel_code_search", R"({"searchId":5})",
       "invalid args `searchId` for command `cancel_code_search`: invalid type: integer `5`, "
       "expected a string"},
      {"cancel_code_search", R"({"requestId":"x"})",
       "invalid args `searchId` for command `cancel_code_search`: command cancel_code_search "
       "missing required key searchId"},
  };
  for (const auto& c : cases) {
    auto result = test::run_quarn_invoke(c.command, c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message);
  }
  auto ok = test::run_quarn_invoke("cancel_file_history", R"({"requestId":"x"})");
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "null");
}

}  // namespace
}  // namespace quarn
