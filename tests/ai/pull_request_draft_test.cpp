// The branch range of a draft on real repositories, the prompt in both
// languages, reading the model's draft, and the command.
#include "ai/pull_request_draft.h"

#include <gtest/gtest.h>

#include "fake_ai_transport.h"
#include "git/changes/changes_for_ai.h"
#include "git/runner/runner.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::commit_file;
using test::run_git_in;

// main with one commit, and feature two commits ahead of it, both known as
// remote-tracking branches of "origin".
test::TestRepo make_branch_repo() {
  // The history forks on purpose: main gains a commit after feature has left it, so the merge base
  // is neither tip. A range taken from main's tip instead of the merge base gives a different
  // diff, which the tests below can see.
  auto repo = test::make_repo_with_commit();
  const std::string& path = repo.path();
  run_git_in(path, {"checkout", "-q", "-b", "feature"});
  commit_file(path, "a.txt", "alpha\n", "Add alpha");
  commit_file(path, "b.txt", "beta\n", "Add beta");
  run_git_in(path, {"checkout", "-q", "main"});
  // The text "main only" is the probe for a wrong range: it is on main and not on feature, so a
  // plain diff between the two tips would show it as a removed line.
  commit_file(path, "c.txt", "main only\n", "Main moves on");
  // Writing the tracking refs directly gives the repository an "origin" to look up without a
  // second repository or a fetch.
  run_git_in(path, {"update-ref", "refs/remotes/origin/main", "main"});
  run_git_in(path, {"update-ref", "refs/remotes/origin/feature", "feature"});
  // main~1 is the first commit, which feature also contains. As a source against feature it has
  // nothing of its own, which is the case of an empty range.
  run_git_in(path, {"update-ref", "refs/remotes/origin/start", "main~1"});
  return repo;
}

TEST(PullRequestPrompt, FillsTheLanguageIntoTheFixedTemplate) {
  const std::string english = pull_request_system_prompt("en");
  // Each inserted text is counted once: 4243 - 4 + 7 + 40 = 4286 bytes. An edit to the template
  // that changes its length fails here, so this number has to move together with the text.
  EXPECT_EQ(english.size(), 4243u - 4u + std::string("English").size() +
                                std::string("No test execution results were provided.").size());
  EXPECT_NE(english.find("Markdown description in English."), std::string::npos);
  EXPECT_NE(english.find("write 'No test execution results were provided.' rather"),
            std::string::npos);
  const std::string german = pull_request_system_prompt("de");
  EXPECT_NE(german.find("description in German."), std::string::npos);
  EXPECT_NE(german.find("'Keine Angaben zu ausgef\xC3\xBChrten Tests vorhanden.'"),
            std::string::npos);
  // The language code is compared exactly. Upper case, a region suffix and an empty code all fall
  // back to English instead of failing.
  EXPECT_EQ(pull_request_system_prompt("DE"), english);
  EXPECT_EQ(pull_request_system_prompt("de-DE"), english);
  EXPECT_EQ(pull_request_system_prompt(""), english);
}

TEST(BranchChangesForAi, DescribesTheSourceSinceItsMergeBase) {
  auto repo = make_branch_repo();
  auto changes = branch_changes_for_ai(repo.path(), "origin", "feature", "main");
  ASSERT_TRUE(changes) << changes.error();
  // The subjects run from newest to oldest, so "Add beta" stands before "Add alpha", while the
  // diff starts with a.txt.
  EXPECT_TRUE(
      changes->starts_with("Source: feature\nTarget: main\nCommit summaries:\nAdd beta\n"
                           "Add alpha\n\nChanges:\ndiff --git a/a.txt b/a.txt\n"))
      << *changes;
  EXPECT_NE(changes->find("+beta"), std::string::npos);
  EXPECT_EQ(changes->find("main only"), std::string::npos);

  // The source fully merged into the target.
  EXPECT_EQ(branch_changes_for_ai(repo.path(), "origin", "start", "feature").error(),
            "No changes between the selected branches. Fetch the repository and try again.");
  // A branch that cannot be found must not read as "no changes": the failed lookup has its own
  // message.
  EXPECT_EQ(branch_changes_for_ai(repo.path(), "origin", "gone", "main").error(),
            "Could not find commit: Git command failed: unknown error");
}

TEST(BranchChangesForAi, ListsOnlyTheHundredNewestSubjects) {
  auto repo = make_branch_repo();
  // 101 more commits on feature, written by one git run.
  std::string commits;
  for (int i = 1; i <= 101; ++i) {
    const std::string subject = "step " + std::to_string(i);
    // One fast-import record per commit. The number after "data" is the byte length of the
    // subject, so "step 7" is announced as 6; a wrong length would make git misread the rest of
    // the stream. The commits change no files.
    commits += "commit refs/remotes/origin/feature\ncommitter A <a@example.com> " +
               std::to_string(i) + " +0000\ndata " + std::to_string(subject.size()) + "\n" +
               subject + "\n";
    // Only the first commit names its parent. The later ones continue from the tip that the stream
    // has just given the same ref, which makes one straight line on top of feature.
    if (i == 1) commits += "from refs/heads/feature\n";
  }
  ASSERT_TRUE(run_git_with_input(repo.path(), {"fast-import", "--quiet", "--force"}, commits));
  auto changes = branch_changes_for_ai(repo.path(), "origin", "feature", "main");
  ASSERT_TRUE(changes) << changes.error();
  EXPECT_TRUE(changes->starts_with("Source: feature\nTarget: main\nCommit summaries:\nstep 101\n"));
  // Feature is now 101 + 2 = 103 commits ahead of the merge base. The hundred newest are step 101
  // down to step 2, so step 1, "Add beta" and "Add alpha" drop out of the list.
  EXPECT_NE(changes->find("step 2\n\nChanges:\n"), std::string::npos);
  EXPECT_EQ(changes->find("Add alpha"), std::string::npos);
}

TEST(ParsePullRequestDraft, AcceptsOnlyAWholeValidDraft) {
  // The message in `ok` belongs to replies that read as a draft but carry a value that is not
  // allowed; `unreadable` belongs to replies that are no draft at all.
  const std::string ok = "The AI response contained an invalid title or description.";
  const std::string unreadable = "The AI response did not contain a valid title and description.";
  // The code fence around the object is dropped and both values are trimmed, so " T " becomes "T"
  // and the line feeds around "- d" go.
  auto draft =
      parse_pull_request_draft("```json\n{\"title\":\" T \",\"description\":\"\\n- d\\n\"}\n```");
  ASSERT_TRUE(draft) << draft.error();
  EXPECT_EQ(*draft, (PullRequestDraft{"T", "- d"}));
  // An array is read by position, title first and description second.
  EXPECT_EQ(parse_pull_request_draft(R"(["t","d"])").value_or(PullRequestDraft{}),
            (PullRequestDraft{"t", "d"}));

  // 125 times "a" and a two-byte letter gives 250 characters in 375 bytes. That this title passes
  // and one more "x" is refused shows that the limit counts characters, not bytes.
  std::string title250;
  for (int i = 0; i < 125; ++i) title250 += "a\xC3\xA9";
  EXPECT_TRUE(
      parse_pull_request_draft(write_json(Json{{"title", title250}, {"description", "d"}})));
  struct Refused {
    std::string reply;
    std::string message;
  };
  // The first four replies parse but break a rule: 251 characters, a line feed inside the title, a
  // blank description, a blank title. The others have prose around the object, a missing or
  // repeated field, or no text at all.
  for (const Refused& c : std::vector<Refused>{
           {write_json(Json{{"title", title250 + "x"}, {"description", "d"}}), ok},
           {R"({"title":"a\nb","description":"d"})", ok},
           {R"({"title":"t","description":" \n "})", ok},
           {R"({"title":"  ","description":"d"})", ok},
           {R"(Here: {"title":"t","description":"d"})", unreadable},
           {R"({"title":"t","description":"d"} Thanks)", unreadable},
           {R"({"title":"t"})", unreadable},
           {R"({"title":"t","title":"u","description":"d"})", unreadable},
           {"", unreadable},
       }) {
    auto result = parse_pull_request_draft(c.reply);
    ASSERT_FALSE(result) << c.reply;
    EXPECT_EQ(result.error(), c.message) << c.reply;
  }
}

class PullRequestAiGenerate : public ::testing::Test {
 protected:
  PullRequestAiGenerate() {
    // The transport stands in for HTTP, so the two addresses are never contacted. It holds a
    // pointer to `fake`, which therefore has to stay in place for as long as the harness may call
    // it.
    harness.state().ai_services = {AiEndpoints{"http://o.test", "http://a.test"}, fake.transport()};
  }
  Answer call(Json changes) {
    Json args{{"path", repo.path()},    {"remote", "origin"},   {"sourceBranch", "feature"},
              {"targetBranch", "main"}, {"provider", "openai"}, {"model", "m"},
              {"apiKey", "k"},          {"language", "en"}};
    // The changes are laid over a complete set of arguments, so a test names only what it is
    // about. A null overwrites the default too; it does not remove the key.
    for (const auto& [key, value] : changes.items()) args[key] = value;
    return harness.call("pull_request_ai_generate", args);
  }

  test::TestRepo repo = make_branch_repo();
  // Declared before the harness and so destroyed after it: the transport kept in the harness state
  // never outlives the object it points to.
  test::RecordingTransport fake;
  test::CommandHarness harness;
};

TEST_F(PullRequestAiGenerate, ChecksTheModelFirstAndNamesNoUnknownProvider) {
  // The path is wrong as well, so the answer shows that the model name is checked before the
  // repository is opened.
  EXPECT_EQ(call({{"model", " "}, {"path", "/no/such/repository"}}).error(),
            "Model name is missing.");
  EXPECT_EQ(call({{"provider", "OpenAI"}}).error(), "Unknown AI provider.");
  EXPECT_EQ(call({{"provider", "custom"}, {"baseUrl", " "}}).error(), "Endpoint URL is missing.");
  EXPECT_EQ(call({{"sourceBranch", "main"}}).error(),
            "No changes between the selected branches. Fetch the repository and try again.");
  // None of the refusals above may reach the network, not even the one that comes after git has
  // compared the branches.
  EXPECT_TRUE(fake.requests.empty());
  EXPECT_EQ(call({{"language", nullptr}}).error(),
            "invalid args `language` for command `pull_request_ai_generate`: invalid type: null, "
            "expected a string");
}

TEST_F(PullRequestAiGenerate, DraftsFromTheReplyOfEitherProtocol) {
  fake.reply(test::openai_answer(R"({"title":"Add alpha and beta","description":"Two files."})"));
  auto answer = call({{"language", "de"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, R"({"title":"Add alpha and beta","description":"Two files."})");
  Json body = fake.last_body();
  EXPECT_EQ(body["model"], "m");
  // The raw body is searched because the parsed one would hide how the number is written: it must
  // be 0.3 in its short form, as the last member of the object.
  EXPECT_NE(fake.requests.back().body.find("\"temperature\":0.3}"), std::string::npos);
  EXPECT_EQ(body["messages"][0]["content"], pull_request_system_prompt("de"));
  EXPECT_TRUE(body["messages"][1]["content"].get<std::string>().starts_with(
      "Source: feature\nTarget: main\nCommit summaries:\n"));

  // The object split over two text blocks is joined with a line feed.
  fake.reply(test::anthropic_answer({R"({"title":"T",)", nullptr, R"("description":"D"})"}));
  // The middle block has no text and is passed over. Neither half is valid JSON alone, so this
  // also shows that the blocks are joined before the draft is parsed.
  EXPECT_EQ(call({{"provider", "anthropic"}}).value_or(""), R"({"title":"T","description":"D"})");
  EXPECT_EQ(fake.last_body()["max_tokens"], 2400);

  // No choices counts as an empty answer, and the draft parser then refuses it. Choices of the
  // wrong type fail earlier, when the service's own JSON is read; the 5 is the twelfth character
  // of that body, hence column 12.
  fake.reply(R"({"choices":[]})");
  EXPECT_EQ(call({}).error(), "The AI response did not contain a valid title and description.");
  fake.reply("{\"choices\":5}");
  EXPECT_EQ(call({}).error(), "invalid type: integer `5`, expected a sequence at line 1 column 12");
  fake.reply("busy", 503);
  EXPECT_EQ(call({}).error(), "AI API error (503 Service Unavailable): busy");
}

}  // namespace
}  // namespace quarn
