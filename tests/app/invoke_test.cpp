// quarn-invoke as scripts and benchmarks use it: a process, its exit status
// and its two streams.
#include <gtest/gtest.h>

#include <future>

#include "core/process.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

struct Invocation {
  int exit_code;
  std::string out;
  std::string err;
};

Invocation invoke(std::vector<std::string> args, std::string_view input = {}) {
  ProcessSpec spec;
  spec.program = QUARN_INVOKE_PATH;
  spec.args = std::move(args);
  if (!input.empty()) spec.stdin_mode = StdinMode::pipe;
  auto output = run_process(spec, input);
  if (!output) return {-1, "", "could not run quarn-invoke"};
  return {output->status.code.value_or(-1), output->stdout_bytes, output->stderr_bytes};
}

TEST(QuarnInvoke, AnswersValuesOnStdoutAndErrorsOnStderr) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"take_startup_repository"}, 0, "null\n", ""},
      {{"take_startup_clone", R"({"ignored":1})"}, 0, "null\n", ""},
      {{"Take_startup_repository"}, 1, "", "Command Take_startup_repository not found\n"},
      {{"take_startup_repository "}, 1, "", "Command take_startup_repository  not found\n"},
      {{"set_sync_badge", R"({"behind":1})"},
       1,
       "",
       "invalid args `ahead` for command `set_sync_badge`: command set_sync_badge missing "
       "required key ahead\n"},
      {{"set_sync_badge", R"({"ahead":-1,"behind":0,"changes":0})"},
       1,
       "",
       "invalid args `ahead` for command `set_sync_badge`: invalid value: integer `-1`, expected "
       "u32\n"},
      {{"cancel_code_search", R"({"searchId":5})"},
       1,
       "",
       "invalid args `searchId` for command `cancel_code_search`: invalid type: integer `5`, "
       "expected a string\n"},
      {{"cancel_code_search", R"({"searchId":"abc"})"}, 0, "null\n", ""},
      {{"get_status", R"({"path":null})"},
       1,
       "",
       "invalid args `path` for command `get_status`: invalid type: null, expected a string\n"},
  };
  for (const Case& c : cases) {
    Invocation result = invoke(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args[0];
    EXPECT_EQ(result.out, c.out) << c.args[0];
    EXPECT_EQ(result.err, c.err) << c.args[0];
  }
}

TEST(QuarnInvoke, RefusesArgumentsThatAreNotJson) {
  Invocation result = invoke({"take_startup_repository", "{oops"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("not valid JSON"), std::string::npos) << result.err;
  EXPECT_EQ(invoke({}).exit_code, 2);
}

// One state for all lines: a terminal opened by one call is written to and
// closed by the next ones; each answer is one line, events go to stderr.
TEST(QuarnInvoke, StdinRunsCallsAgainstOneState) {
  std::string input =
      "terminal_open {\"id\":\"t\",\"cwd\":\"/\",\"cols\":80,\"rows\":24}\n"
      "terminal_write {\"id\":\"t\",\"data\":\"echo mark''er\\n\"}\n"
      "\n"
      "terminal_write {\"id\":\"other\",\"data\":\"x\"}\n"
      "no_such_command {}\n"
      "take_startup_clone not json\n"
      "take_startup_repository\n";
  Invocation run = invoke({"--stdin"}, input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"command\":\"terminal_open\",\"result\":null}\n"
            "{\"command\":\"terminal_write\",\"result\":null}\n"
            "{\"command\":\"terminal_write\",\"error\":\"This terminal session is no longer "
            "running.\"}\n"
            "{\"command\":\"no_such_command\",\"error\":\"Command no_such_command not found\"}\n"
            "{\"command\":\"take_startup_clone\",\"error\":\"The arguments are not valid JSON: "
            "expected value at line 1 column 2\"}\n"
            "{\"command\":\"take_startup_repository\",\"result\":null}\n");
  // At the end of input the open terminal is closed and says so.
  EXPECT_NE(run.err.find(R"({"event":"terminal:exit","payload":{"id":"t","message":)"),
            std::string::npos)
      << run.err;
}

// Many short runs that each made a request, side by side: every one ends by
// its answer, never by a signal at exit (worker threads still freeing their
// TLS state while the process cleans up). Half the runs speak TLS, to a
// stand-in whose certificate is refused, so each of them set up OpenSSL.
TEST(QuarnInvoke, ShortRunsWithRequestsEndByTheirAnswer) {
  test::HttpStandIn plain;
  test::HttpStandIn tls(test::HttpStandIn::Tls::self_signed);
  plain.answer("GET", "/api/v1/repos/o/r/labels", {200, R"([{"id":1,"name":"bug"}])"});
  auto run = [](const std::string& base) {
    std::string args = R"({"provider":"gitea","baseUrl":")" + base +
                       R"(","username":"","token":"t","repository":"o/r"})";
    return invoke({"list_integration_labels", args});
  };
  constexpr int streams = 12;
#ifdef __SANITIZE_ADDRESS__
  constexpr int runs_per_stream = 2;  // each run is several times slower there
#else
  constexpr int runs_per_stream = 10;
#endif
  std::vector<std::future<std::vector<Invocation>>> running;
  for (int stream = 0; stream < streams; ++stream) {
    running.push_back(std::async(std::launch::async, [&, stream] {
      std::vector<Invocation> done;
      for (int i = 0; i < runs_per_stream; ++i)
        done.push_back(run((stream + i) % 2 == 0 ? plain.url() : tls.url()));
      return done;
    }));
  }
  int plain_runs = 0;
  for (auto& stream : running) {
    for (const Invocation& result : stream.get()) {
      if (result.out.empty()) {
        // The refused certificate, or a handshake that timed out on a busy machine.
        ASSERT_EQ(result.exit_code, 1) << result.err;
      } else {
        ++plain_runs;
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, R"([{"id":"1","name":"bug","color":"","description":""}])"
                              "\n");
      }
    }
  }
  EXPECT_EQ(plain_runs, streams * runs_per_stream / 2);
}

}  // namespace
}  // namespace quarn
