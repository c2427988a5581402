// Long-lived git children with many requests in flight.
#include "git/runner/long_lived_child.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "git/history/commit_stream.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::run_git_in;

// More requests than a socket buffer holds and more answers than a pipe
// holds, to two children at once: neither may stall waiting on the other,
// and every answer comes back in the order asked.
TEST(LongLivedGitChild, KeepsManyRequestsInFlightToSeveralChildren) {
  auto repo = test::make_repo();
  test::commit_file(repo.path(), "a.txt", std::string(3000, 'a'), "a");
  test::commit_file(repo.path(), "b.txt", std::string(2000, 'b'), "b");
  std::string a = run_git_in(repo.path(), {"rev-parse", "HEAD:a.txt"}).substr(0, 40);
  std::string b = run_git_in(repo.path(), {"rev-parse", "HEAD:b.txt"}).substr(0, 40);
  // Packed objects are read without a file opened for each request.
  run_git_in(repo.path(), {"gc", "-q"});

  auto first = LongLivedGitChild::start(repo.path(), {"cat-file", "--batch"});
  auto second = LongLivedGitChild::start(repo.path(), {"cat-file", "--batch"});
  ASSERT_TRUE(first.has_value() && second.has_value());
  constexpr int requests = 4000;
  std::string input;
  for (int at = 0; at < requests; ++at) input += (at % 2 == 0 ? a : b) + "\n";
  first->send(input);
  second->send(input);
  std::vector<LongLivedGitChild*> both{&*first, &*second};
  for (int at = 0; at < requests; ++at) {
    for (LongLivedGitChild* process : both) {
      auto answer = process->receive(cat_file_answer_end, {}, "Git command failed", both);
      ASSERT_TRUE(answer.has_value()) << answer.error();
      std::string expected_header = at % 2 == 0 ? a + " blob 3000\n" : b + " blob 2000\n";
      ASSERT_TRUE(answer->starts_with(expected_header)) << at;
      ASSERT_EQ(answer->size(), expected_header.size() + (at % 2 == 0 ? 3000u : 2000u) + 1);
    }
  }
}

TEST(LongLivedGitChild, ReportsAChildThatEndsWithoutAnAnswer) {
  auto repo = test::make_repo();
  auto process = LongLivedGitChild::start(repo.path(), {"cat-file", "--no-such-option"});
  ASSERT_TRUE(process.has_value());
  auto answer = process->exchange("HEAD\n", cat_file_answer_end, {}, "Git command failed");
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().starts_with("Git command failed: ")) << answer.error();
  EXPECT_NE(answer.error().find("no-such-option"), std::string::npos) << answer.error();
}

}  // namespace
}  // namespace quarn
