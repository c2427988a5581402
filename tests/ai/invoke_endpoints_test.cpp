// quarn-invoke may point the AI services at stand-ins on this machine only.
#include <gtest/gtest.h>

#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

// The provider "nobody" does not exist, so every run fails and the exit code tells how far it got:
// 2 when the address is refused at the start, 1 when the command itself ran.
TEST(InvokeAiEndpoints, RefusesToStartWithAnEndpointOffThisMachine) {
  auto repo = test::make_repo_with_commit();
  const std::string args = R"({"path":")" + repo.path() + R"(","provider":"nobody"})";
  // Each address breaks a different rule; 127.0.0.1.example.com only begins like the loopback
  // address, so comparing prefixes would let it through.
  for (const char* url : {"http://example.com", "https://127.0.0.1:9", "http://user@127.0.0.1:9",
                          "http://127.0.0.1.example.com", "http://127.0.0.1:x", "127.0.0.1:9",
                          "http://127.0.0.1:9/v1"}) {
    auto result =
        test::run_quarn_invoke("commit_ai_review", args, {{"QUARN_INVOKE_ANTHROPIC_URL", url}});
    EXPECT_EQ(result.exit_code, 2) << url;
    EXPECT_EQ(result.err,
              "QUARN_INVOKE_ANTHROPIC_URL must be an http address on 127.0.0.1, ::1 or localhost, "
              "without a path")
        << url;
  }
  // A lone slash, a bracketed IPv6 host and a missing port all pass.
  for (const char* url : {"http://127.0.0.1:9/", "http://[::1]:9", "http://localhost"}) {
    auto result =
        test::run_quarn_invoke("commit_ai_review", args, {{"QUARN_INVOKE_OPENAI_URL", url}});
    EXPECT_EQ(result.exit_code, 1) << url;
    EXPECT_EQ(result.err, "Unknown AI provider: nobody") << url;
  }
}

}  // namespace
}  // namespace quarn
