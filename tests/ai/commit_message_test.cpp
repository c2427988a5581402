// The staged-changes text on real repositories, the commit message prompt,
// and the command against a recording transport.
#include "ai/commit_message.h"

#include <gtest/gtest.h>

#include "fake_ai_transport.h"
#include "git/changes/changes_for_ai.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::commit_file;
using test::make_repo_with_commit;
using test::run_git_in;
using test::write_file;

TEST(CommitMessagePrompt, IsTheFixedTextOfItsSize) {
  // Pins the length in bytes, so any edit to the prompt that changes its size must change this
  // number too.
  EXPECT_EQ(commit_message_system_prompt().size(), 3297u);
  EXPECT_TRUE(commit_message_system_prompt().starts_with("Write a Git commit message that"));
  EXPECT_TRUE(commit_message_system_prompt().ends_with("ready to use with git commit."));
}

TEST(StagedChangesForAi, ListsEveryStagedFileAndLeavesLockFilesOutOfTheDiff) {
  auto repo = make_repo_with_commit();
  const std::string& path = repo.path();
  // The file is committed before it is moved, so git sees an unchanged rename and lists it as R100
  // with both names.
  commit_file(path, "old.txt", "line one\nline two\nline three\n");
  run_git_in(path, {"mv", "old.txt", "renamed.txt"});
  write_file(path, "web/package-lock.json", "{\"lockfileVersion\": 3}\n");
  write_file(path, "go.sum", "example.com/x v1\n");
  write_file(path, "src/a.c", "int a;\n");
  // The name itself starts like pathspec magic. It has to be added below with :(literal), or git
  // would take it as an exclusion.
  write_file(path, ":(exclude)odd", "magic in a name\n");
  run_git_in(path, {"add", "--", "web", "go.sum", "src", ":(literal):(exclude)odd"});
  // Written after the add, so this edit exists only in the working tree and must not show up in
  // the text.
  write_file(path, "README.md", "unstaged edit\n");

  auto staged = staged_changes_for_ai(path);
  ASSERT_TRUE(staged) << staged.error();
  // Entries are ordered by path, a rename by its new name, so renamed.txt stands between go.sum
  // and src/a.c. An empty line parts the list from the diff.
  EXPECT_TRUE(
      staged->starts_with("Staged files:\nA\t:(exclude)odd\nA\tgo.sum\n"
                          "R100\told.txt\trenamed.txt\nA\tsrc/a.c\n"
                          "A\tweb/package-lock.json\n\ndiff --git "))
      << *staged;
  EXPECT_NE(staged->find("+int a;"), std::string::npos);
  EXPECT_NE(staged->find("+magic in a name"), std::string::npos);
  EXPECT_NE(staged->find("rename to renamed.txt"), std::string::npos);
  // Lock files are named in the list, but their contents stay out of the diff, also when they lie
  // in a subdirectory.
  EXPECT_EQ(staged->find("lockfileVersion"), std::string::npos);
  EXPECT_EQ(staged->find("example.com/x"), std::string::npos);
  EXPECT_EQ(staged->find("unstaged edit"), std::string::npos);

  // Exclusions are pathspec magic: a request to read pathspecs literally,
  // inherited from the environment, must not switch them off.
  test::ScopedEnv literal;
  literal.set("GIT_LITERAL_PATHSPECS", "1");
  EXPECT_EQ(staged_changes_for_ai(path), staged);
}

TEST(StagedChangesForAi, AnswersTheBareListForLockFilesAndNothingWhenNothingIsStaged) {
  auto repo = make_repo_with_commit();
  // Nothing staged is an empty text, not an error; refusing it is left to the prompt builder.
  EXPECT_EQ(staged_changes_for_ai(repo.path()), "");
  write_file(repo.path(), "package-lock.json", "{}\n");
  run_git_in(repo.path(), {"add", "package-lock.json"});
  // With only a lock file staged the diff is empty, yet the list and its closing empty line
  // remain, so the text is not blank.
  EXPECT_EQ(staged_changes_for_ai(repo.path()), "Staged files:\nA\tpackage-lock.json\n\n");
}

TEST(StagedChangesForAi, IgnoresConfigurationThatWouldChangeTheText) {
  auto repo = make_repo_with_commit();
  write_file(repo.path(), "README.md", "changed\n");
  run_git_in(repo.path(), {"add", "README.md"});
  // Taken before any setting is written, as the text to compare with.
  auto plain = staged_changes_for_ai(repo.path());
  // Each setting would change what a plain git diff prints: colour codes, paths without a/ and b/,
  // an external program in place of the built-in diff, or a pager's prefix. The settings add up,
  // and the one comparison after the loop covers them together.
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"color.ui", "always"},
                                                        {"diff.noprefix", "true"},
                                                        {"diff.external", "false"},
                                                        {"core.pager", "sed s/^/PAGED/"}}) {
    run_git_in(repo.path(), {"config", key, value});
  }
  EXPECT_EQ(staged_changes_for_ai(repo.path()), plain);
}

// Staged text of white space alone is refused, and blank notes leave out their heading.
TEST(BuildCommitMessagePrompt, PutsNotesBeforeTheStagedTextCutToItsBudget) {
  EXPECT_EQ(build_commit_message_prompt(" \n", "notes").error(),
            "No staged changes available for a commit message.");
  EXPECT_EQ(build_commit_message_prompt("diff", "   ")->user, "Staged diff:\ndiff");
  EXPECT_EQ(build_commit_message_prompt("diff", std::nullopt)->user, "Staged diff:\ndiff");
  // Notes that are not blank go in untrimmed. Their own final line feed and the two of the
  // separator make three before the "Staged diff:" heading.
  EXPECT_EQ(build_commit_message_prompt("diff", " keep\n as is \n")->user,
            "Developer notes:\n keep\n as is \n\n\nStaged diff:\ndiff");
  auto long_prompt = build_commit_message_prompt(std::string(30000, 'x'), std::nullopt);
  EXPECT_EQ(long_prompt->user,
            "Staged diff:\n" + std::string(24000, 'x') + "\n\n[... diff truncated ...]");
  EXPECT_EQ(long_prompt->system, commit_message_system_prompt());
}

// Runs the command with a transport that records requests and gives back prepared replies, so the
// request can be examined without a network.
class CommitAiGenerate : public ::testing::Test {
 protected:
  CommitAiGenerate() {
    // Both parts are replaced: the origins give recognisable URLs, and the transport keeps any
    // request from leaving the process.
    harness.state().ai_services = {AiEndpoints{"http://openai.test", "http://anthropic.test"},
                                   fake.transport()};
  }
  Answer call(Json args) {
    args["path"] = repo.path();
    return harness.call("commit_ai_generate", args);
  }
  void stage(std::string_view content) {
    write_file(repo.path(), "README.md", content);
    run_git_in(repo.path(), {"add", "README.md"});
  }

  test::TestRepo repo = make_repo_with_commit();
  // Declared before the harness, so it is destroyed after it; the harness holds the transport
  // obtained from this object.
  test::RecordingTransport fake;
  test::CommandHarness harness;
};

// Nothing is staged here, so each error shows which check comes first: the provider's name, then
// its key, and the staged text last. No request may go out in any of these cases.
TEST_F(CommitAiGenerate, ChecksTheProviderBeforeTheEmptyStagedText) {
  EXPECT_EQ(call({{"provider", "other"}}).error(), "Unknown AI provider: other");
  EXPECT_EQ(call({{"provider", "openai"}, {"apiKey", " "}}).error(), "OpenAI API key is missing.");
  EXPECT_EQ(call({{"provider", "openai"}, {"apiKey", "k"}}).error(),
            "No staged changes available for a commit message.");
  EXPECT_TRUE(fake.requests.empty());
  EXPECT_EQ(harness.call("commit_ai_generate", {{"path", repo.path()}}).error(),
            "invalid args `provider` for command `commit_ai_generate`: command commit_ai_generate "
            "missing required key provider");
}

TEST_F(CommitAiGenerate, AsksTheServiceAndAnswersTheCleanedMessage) {
  stage("new text\n");
  fake.reply(test::openai_answer("```text\nfix(readme): say more\n```"));
  auto answer = call({{"provider", "openai"}, {"apiKey", "sk-1"}, {"notes", "why"}});
  ASSERT_TRUE(answer) << answer.error();
  // The fence and its language tag are gone, and the quotes belong to the JSON encoding of the
  // answer.
  EXPECT_EQ(*answer, "\"fix(readme): say more\"");
  ASSERT_EQ(fake.requests.size(), 1u);
  EXPECT_EQ(fake.requests[0].url, "http://openai.test/v1/chat/completions");
  EXPECT_EQ(fake.header("Authorization"), "Bearer sk-1");
  Json body = fake.last_body();
  EXPECT_EQ(body["model"], "gpt-4o-mini");
  EXPECT_NE(fake.requests[0].body.find("\"temperature\":0.3}"), std::string::npos);
  EXPECT_EQ(body["messages"][0]["content"], commit_message_system_prompt());
  // The prompt nests two headings: "Staged diff:" comes from the prompt builder, "Staged files:"
  // from the staged text itself.
  EXPECT_TRUE(body["messages"][1]["content"].get<std::string>().starts_with(
      "Developer notes:\nwhy\n\nStaged diff:\nStaged files:\nM\tREADME.md\n\ndiff --git"));
}

TEST_F(CommitAiGenerate, RefusesADiffOrAnEmptyReply) {
  stage("new text\n");
  // The reply repeats the heading of the prompt's own list, which is enough to count as a diff.
  fake.reply(test::anthropic_answer({"Staged files:\nM README.md"}));
  EXPECT_EQ(call({{"provider", "anthropic"}, {"apiKey", "ak"}}).error(),
            "The model returned the diff instead of a commit message.");
  EXPECT_EQ(fake.header("x-api-key"), "ak");
  EXPECT_EQ(fake.last_body()["max_tokens"], 1500);
  EXPECT_EQ(fake.last_body()["model"], "claude-3-5-haiku-latest");
  fake.reply(test::openai_answer("fix: x\n@@ -1 +1 @@"));
  // The custom provider works without a key and then sends no Authorization header. The slash at
  // the end of the base URL must not be doubled in the request.
  EXPECT_EQ(call({{"provider", "custom"}, {"baseUrl", "http://h/v1/"}, {"model", "local"}}).error(),
            "The model returned the diff instead of a commit message.");
  EXPECT_FALSE(fake.has_header("Authorization"));
  EXPECT_EQ(fake.requests.back().url, "http://h/v1/chat/completions");
  // The content is two quote characters. Cleaning removes them, so a reply that was not empty as
  // sent still counts as no response.
  fake.reply(R"({"choices":[{"message":{"content":"\"\""}}]})");
  EXPECT_EQ(call({{"provider", "openai"}, {"apiKey", "k"}}).error(),
            "The model did not return a response.");
}

}  // namespace
}  // namespace quarn
