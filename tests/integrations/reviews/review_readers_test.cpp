/*
 * Feeds hand-written JSON in each service's own shape to the readers that turn it into an
 * IntegrationReviewRequest, without any network. The first four tests take one service each; the
 * later ones cover the merge status tables, small text helpers and the collectors that run over a
 * whole list. Throughout, missing or mistyped optional values are expected as an empty string or
 * an unset optional, while an item that is no pull request gives no record.
 */
#include "integrations/reviews/review_readers.h"

#include <gtest/gtest.h>

#include "git/refs/branch_names.h"
#include "integrations/services/azure_devops/azure_devops.h"
#include "integrations/services/gitea/gitea.h"
#include "integrations/services/github/github.h"
#include "integrations/services/gitlab/gitlab.h"

namespace quarn {
namespace {

// The extra text is pasted in just before the closing brace, so it must start with a comma or the
// JSON will not parse.
Json github_item(std::string extra) {
  return Json::parse(R"({"number":12,"title":"Fix","body":"B","user":{"login":"ann"},
    "repository_url":"https://api.github.com/repos/octo/app","html_url":"https://github.com/octo/app/pull/12",
    "created_at":"c","updated_at":"u")" +
                     extra + "}");
}

TEST(GitHubReviewReader, StatesIdentityAndIssues) {
  struct Case {
    std::string extra;
    std::optional<std::string> state;  // nothing: declined
  };
  // The presence of pull_request decides whether an item is read at all, and even null counts as
  // present. A merged_at value makes it merged, a null one does not, and an unknown state such as
  // "weird" falls back to closed.
  std::vector<Case> cases{
      {R"(,"state":"open")", std::nullopt},  // an issue
      {R"(,"state":"open","pull_request":{})", "open"},
      {R"(,"state":"open","draft":true,"pull_request":{"merged_at":null})", "draft"},
      {R"(,"state":"closed","pull_request":{"merged_at":null})", "closed"},
      {R"(,"state":"closed","pull_request":{"merged_at":"2026-01-01"})", "merged"},
      {R"(,"state":"weird","pull_request":null)", "closed"},
  };
  for (const auto& c : cases) {
    auto record = github_review_request_from_json(github_item(c.extra));
    // Asserts on presence first, so a wrongly declined item stops the test before the record is
    // dereferenced.
    ASSERT_EQ(record.has_value(), c.state.has_value()) << c.extra;
    if (!record) continue;
    EXPECT_EQ(record->state, *c.state) << c.extra;
  }
  auto record =
      *github_review_request_from_json(github_item(R"(,"state":"open","pull_request":{})"));
  // The repository id is the API address from repository_url, which is why the id has a whole
  // address between provider and number.
  EXPECT_EQ(record.id, "github:https://api.github.com/repos/octo/app:12");
  EXPECT_EQ(record.repository_name, "octo/app");
  EXPECT_EQ(record.author, "ann");
  // A search item carries neither branches nor a merge status, so these stay empty, and the file
  // count and head commit stay unset.
  EXPECT_EQ(record.source_branch, "");
  EXPECT_EQ(record.merge_status, "");
  EXPECT_EQ(record.changed_files, std::nullopt);
  EXPECT_EQ(record.head_sha, std::nullopt);
}

TEST(GiteaReviewReader, BranchesIdsAndMergeability) {
  auto read = [](std::string text) { return gitea_review_request_from_json(Json::parse(text)); };
  // The head has an empty ref, so the label "fork:feat" serves as the source branch. A set
  // merged_at turns closed into merged, and mergeable false becomes conflicts.
  auto full = read(R"({"number":3,"state":"closed","repository":{"id":41,"full_name":"o/r"},
    "pull_request":{"merged_at":"m","mergeable":false,"head":{"ref":"","label":"fork:feat","sha":"abc"},
    "base":{"ref":"main"}}})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->id, "gitea:41:3");
  EXPECT_EQ(full->state, "merged");
  EXPECT_EQ(full->source_branch, "fork:feat");
  EXPECT_EQ(full->target_branch, "main");
  EXPECT_EQ(full->merge_status, "conflicts");
  EXPECT_EQ(full->head_sha, "abc");

  auto bare = read(
      R"({"number":4,"state":"open","draft":true,"repository":{"id":"41"},"pull_request":{}})");
  ASSERT_TRUE(bare);
  // The repository id is text here where a number is expected, so it is left empty and the two
  // colons meet.
  EXPECT_EQ(bare->id, "gitea::4");
  EXPECT_EQ(bare->state, "open");  // Gitea requests are never drafts
  EXPECT_EQ(bare->source_branch, "");
  // Without a mergeable member nothing is known and the status is empty; a null one would read as
  // checking.
  EXPECT_EQ(bare->merge_status, "");
  // No pull_request member, so this is an issue and gives no record.
  EXPECT_FALSE(read(R"({"number":5,"state":"open"})"));
}

TEST(GitLabReviewReader, StatesCountsAndReferences) {
  auto read = [](std::string extra) {
    // The reviewers mix good entries with an empty name, an object without a name and a bare
    // string. Those three are skipped without failing the record.
    return gitlab_review_request_from_json(
        "gitlab-self-hosted",
        Json::parse(R"({"iid":8,"project_id":77,"references":{"full":"grp/a!b!8"},"sha":"f00",
          "author":{"name":"Ann"},"reviewers":[{"name":"Bo"},{"name":""},{"x":1},"s",{"name":"Cy"}])" +
                    extra + "}"));
  };
  auto record = read(R"(,"state":"opened","work_in_progress":true,"changes_count":"+7")");
  EXPECT_EQ(record.id, "gitlab-self-hosted:77:8");
  // The reference is cut at its last exclamation mark, so "grp/a!b!8" keeps the one inside the
  // path.
  EXPECT_EQ(record.repository_name, "grp/a!b");
  // The older work_in_progress flag marks a draft just as the draft flag does.
  EXPECT_EQ(record.state, "draft");
  EXPECT_EQ(record.changed_files, 7u);
  EXPECT_EQ(record.collaborators, (std::vector<std::string>{"Bo", "Cy"}));
  EXPECT_EQ(record.head_sha, "f00");
  // A state outside the known ones, here locked, counts as closed.
  EXPECT_EQ(read(R"(,"state":"locked","changes_count":"1000+")").state, "closed");
  EXPECT_EQ(read(R"(,"state":"locked","changes_count":"1000+")").changed_files, std::nullopt);
  EXPECT_EQ(read(R"(,"state":"merged","changes_count":"42")").changed_files, 42u);
  EXPECT_EQ(read(R"(,"state":"opened")").state, "open");
  // A project id may also be text, and the record is made even though iid and all else is missing.
  EXPECT_EQ(gitlab_review_request_from_json("gitlab", Json::parse(R"({"project_id":"g/p"})"))
                .repository_id,
            "g/p");
}

TEST(AzureReviewReader, RepositoryLookupStatesAndAddress) {
  // The address ends in a slash on purpose; the request address built from it below must not
  // contain a double one.
  std::vector<IntegrationRepository> repositories{
      {"R1", "app", "Team/app", "", "", "", "https://dev.azure.com/o/Team/_git/app/", "", true}};
  Json pull_request = Json::parse(R"({"pullRequestId":31,"repository":{"id":"R1"},
    "status":"active","isDraft":true,"sourceRefName":"refs/heads/feat/x","targetRefName":"refs/tags/v1",
    "createdBy":{"displayName":"Ann"},"reviewers":[{"displayName":"Bo"}],"mergeStatus":"rejectedByPolicy",
    "lastMergeSourceCommit":{"commitId":"c0ffee"}})");
  // Finds the repository by the id in the JSON; the name and the web address then come from that
  // entry.
  auto record = azure_review_request_for_repository(pull_request, repositories);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->id, "azure-devops:R1:31");
  EXPECT_EQ(record->repository_name, "Team/app");
  EXPECT_EQ(record->state, "draft");
  EXPECT_EQ(record->source_branch, "feat/x");
  // Only the refs/heads/ prefix is removed, so a tag stays recognisable by its full ref.
  EXPECT_EQ(record->target_branch, "refs/tags/v1");
  EXPECT_EQ(record->web_url, "https://dev.azure.com/o/Team/_git/app/pullrequest/31");
  EXPECT_EQ(record->updated_at, "");
  EXPECT_EQ(record->merge_status, "blocked");
  EXPECT_EQ(record->collaborators, std::vector<std::string>{"Bo"});
  EXPECT_EQ(record->head_sha, "c0ffee");
  pull_request["status"] = "abandoned";
  // isDraft is still true here, so the draft flag counts only while the request is active.
  EXPECT_EQ(azure_review_request_from_json(pull_request, repositories[0]).state, "closed");
  pull_request["repository"]["id"] = "R2";
  // An unknown repository id gives no record, which is how the Azure listing drops requests from
  // elsewhere.
  EXPECT_FALSE(azure_review_request_for_repository(pull_request, repositories));
}

TEST(ReviewReaders, MergeStatusTables) {
  struct Case {
    const char* text;
    const char* gitlab;
    const char* azure;
  };
  // Each word is tried against both tables. A word the table does not know means blocked, so
  // "queued" is blocked for GitLab but checking for Azure. Matching is case sensitive, and an
  // empty text stays empty in the list readers.
  std::vector<Case> cases{
      {"checking", "checking", "blocked"},       {"unchecked", "checking", "blocked"},
      {"preparing", "checking", "blocked"},      {"queued", "blocked", "checking"},
      {"notSet", "blocked", "checking"},         {"mergeable", "mergeable", "blocked"},
      {"can_be_merged", "mergeable", "blocked"}, {"succeeded", "blocked", "mergeable"},
      {"conflict", "conflicts", "blocked"},      {"conflicts", "conflicts", "conflicts"},
      {"Conflicts", "blocked", "blocked"},       {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gitlab_list_merge_status(Json{{"detailed_merge_status", c.text}}), c.gitlab)
        << c.text;
    EXPECT_EQ(azure_list_merge_status(Json{{"mergeStatus", c.text}}), c.azure) << c.text;
  }
  // A status that is not text is treated like a missing one, not like an unknown word.
  EXPECT_EQ(gitlab_list_merge_status(Json{{"detailed_merge_status", 3}}), "");
  // The details read a missing status as unknown and so blocked.
  EXPECT_EQ(gitlab_detail_merge_status(""), "blocked");
  EXPECT_EQ(azure_detail_merge_status(""), "blocked");
  // Null means the service has not worked it out yet, which differs from the member being absent.
  EXPECT_EQ(mergeable_flag_status(Json{{"mergeable", nullptr}}), "checking");
  EXPECT_EQ(mergeable_flag_status(Json{{"mergeable", true}}), "mergeable");
}

TEST(ReviewReaders, SmallHelpers) {
  EXPECT_EQ(strip_refs_heads("refs/heads/"), "");
  EXPECT_EQ(strip_refs_heads("refs/heads/a/b"), "a/b");
  EXPECT_EQ(strip_refs_heads("refs/tags/v1"), "refs/tags/v1");
  EXPECT_EQ(strip_refs_heads("main"), "main");
  // One leading plus is allowed, but no minus, space or trailing text. The two long values are the
  // largest 64-bit number and the one after it, which must be refused instead of wrapping to 0.
  for (auto [text, value] : std::vector<std::pair<std::string, std::optional<std::uint64_t>>>{
           {"42", 42},
           {"+7", 7},
           {"1000+", std::nullopt},
           {"", std::nullopt},
           {"+", std::nullopt},
           {"-1", std::nullopt},
           {"18446744073709551615", 18446744073709551615ull},
           {"18446744073709551616", std::nullopt},
           {" 4", std::nullopt}}) {
    EXPECT_EQ(read_decimal_count(text), value) << text;
  }
  // An object where an array is expected gives an empty list instead of an error.
  EXPECT_TRUE(json_array_field_strings(Json{{"r", Json::object()}}, "r", "name").empty());
}

TEST(ReviewCollectors, GiteaKeepsTheStateAskedForGitHubTakesIt) {
  Json gitea = Json::parse(R"([
    {"number":1,"state":"open","pull_request":{}},
    {"number":2,"state":"closed","pull_request":{"merged_at":"m"}},
    {"number":3,"state":"closed","pull_request":{"merged_at":null}},
    {"number":4,"state":"open"}])");
  auto numbers = [](const std::vector<IntegrationReviewRequest>& records) {
    std::vector<std::uint64_t> out;
    for (const auto& record : records) out.push_back(record.number);
    return out;
  };
  // For open, each entry with a pull_request member is kept, even 2 and 3, which say closed: the
  // service is expected to have filtered by state already. Merged and closed are told apart here
  // by merged_at.
  EXPECT_EQ(numbers(collect_gitea_review_requests(gitea, "open")),
            (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(numbers(collect_gitea_review_requests(gitea, "merged")), std::vector<std::uint64_t>{2});
  EXPECT_EQ(numbers(collect_gitea_review_requests(gitea, "closed")), std::vector<std::uint64_t>{3});
  EXPECT_TRUE(collect_gitea_review_requests(gitea, "draft").empty());

  Json items = Json::parse(R"([{"number":5,"state":"closed","pull_request":{"merged_at":"m"}},
    {"number":6,"state":"closed"}])");
  auto closed = collect_github_review_requests(&items, "closed");
  ASSERT_EQ(closed.size(), 1u);
  // Request 5 has a merge time, but the GitHub collector gives it the state asked for and does not
  // filter it out.
  EXPECT_EQ(closed[0].state, "closed");
  Json object = Json::object();
  // A null pointer stands for an answer without items; like items that are not an array, it gives
  // no records.
  EXPECT_TRUE(collect_github_review_requests(nullptr, "open").empty());
  EXPECT_TRUE(collect_github_review_requests(&object, "open").empty());
}

}  // namespace
}  // namespace quarn
