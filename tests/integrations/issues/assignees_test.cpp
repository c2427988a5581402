/*
 * Checks how people who can be assigned are listed, and how assignments are written, for GitHub,
 * GitLab and Azure DevOps. Listing gathers the provider's pages, or for Azure the members of each
 * team, then drops repeats and unusable entries and sorts the rest. Writing builds and checks the
 * request body first, so a bad user is refused before anything is sent, and the people returned
 * come from the provider's answer and not from the request. Azure reviewers need a sequence
 * instead: read, add, remove and read again.
 */
#include "integrations/issues/assignees.h"

#include <gtest/gtest.h>

#include "stand_in_account.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// Joins the ids in the order given, so comparing the result checks the sorting as well as who is
// present.
std::string ids(const std::vector<IntegrationAssignee>& people) {
  std::string out;
  for (const auto& person : people) out += (out.empty() ? "" : ",") + person.id;
  return out;
}

// The display name is filled from the id, which leaves tests free to vary only the id and the
// username.
IntegrationAssignee user(std::string id, std::string username = "") { return {id, username, id}; }

// Page one holds 99 generated logins and bob, exactly 100, so a full page has to lead to a second
// request. Page two adds Alice and repeats bob: 100 + 2 - 1 = 101 people.
TEST(ListAssignableUsers, GitHubOverTwoPagesSorted) {
  HttpStandIn server;
  Json first = Json::array();
  // The logins run from u100 to u198 and sort after both names, which leaves Alice and bob in the
  // first two places.
  for (int i = 0; i < 99; ++i) first.push_back({{"login", "u" + std::to_string(100 + i)}});
  first.push_back({{"login", "bob"}});
  server.answer("GET", "/repos/o/r/assignees?per_page=100&limit=100&page=1", {200, first.dump()});
  server.answer("GET", "/repos/o/r/assignees?per_page=100&limit=100&page=2",
                {200, R"([{"login":"Alice"},{"login":"bob"}])"});
  GitHubEndpoints endpoints = test::github_at(server);
  auto people = list_assignable_users(test::stand_in_account("github", "https://github.com"),
                                      {"o/r", "", 0, "issue"}, endpoints);
  ASSERT_TRUE(people) << people.error();
  ASSERT_EQ(people->size(), 101u);
  EXPECT_EQ((*people)[0].id, "Alice");
  EXPECT_EQ((*people)[1].id, "bob");
}

// Of five entries two remain. User 2 is blocked, user 3 is still awaiting, and the second entry
// for user 1 is a repeat. User 4 has no state at all and is kept, so a missing state does not
// exclude anyone.
TEST(ListAssignableUsers, GitLabMembersWithoutBlockedOnes) {
  HttpStandIn server;
  server.answer("GET", "/api/v4/projects/g%2Fapp/members/all?per_page=100&limit=100&page=1",
                {200, R"([{"id":1,"username":"zed","name":"Zed","state":"active"},
                          {"id":2,"username":"bl","name":"B","state":"blocked"},
                          {"id":3,"username":"aw","name":"A","state":"awaiting"},
                          {"id":4,"username":"ann","name":"ann"},
                          {"id":1,"username":"zed","name":"Zed","state":"active"}])"});
  auto people = list_assignable_users(test::stand_in_account("gitlab", server.url()),
                                      {"g/app", "", 0, "issue"});
  ASSERT_TRUE(people) << people.error();
  EXPECT_EQ(ids(*people), "4,1");
  // A GitHub repository is named by owner and name, so a path without a slash is rejected.
  EXPECT_EQ(list_assignable_users(test::stand_in_account("github", "https://github.com"),
                                  {"app", "", 0, "issue"})
                .error(),
            "Invalid repository name.");
}

// Azure is asked for the project's teams and then for each team's members. Only the part of
// "P/repo" before the slash is used, since teams belong to the project.
TEST(ListAssignableUsers, AzureTeamsAndMembers) {
  HttpStandIn server;
  server.answer("GET", "/org/_apis/projects/P/teams",
                {200, R"({"value":[{"id":"t1"},{"id":"t2"}],"count":2})"});
  // The second identity is a container, meaning a group and not a person, so it is left out.
  server.answer("GET", "/org/_apis/projects/P/teams/t1/members",
                {200, R"({"value":[{"identity":{"id":"e1","uniqueName":"b@x","displayName":"Bo"}},
                                   {"identity":{"id":"g1","displayName":"Devs","isContainer":true}}]})"});
  // User e1 is in both teams under different names, and the first one met, "Bo", is kept. The
  // entry without an identity is skipped and does not fail the listing.
  server.answer(
      "GET", "/org/_apis/projects/P/teams/t2/members",
      {200, R"({"value":[{"identity":{"id":"e1","uniqueName":"b@x","displayName":"Other"}},
                                   {"identity":{"id":"e2","uniqueName":"a@x","displayName":"Al"}},
                                   {"noIdentity":true}]})"});
  auto people = list_assignable_users(test::stand_in_account("azure-devops", server.url("/org")),
                                      {"P/repo", "r1", 0, "review"});
  ASSERT_TRUE(people) << people.error();
  EXPECT_EQ(ids(*people), "e2,e1");
  EXPECT_EQ((*people)[1].name, "Bo");
  // The dollar signs of $top and $skip are sent escaped, and paging starts at an offset of 0.
  EXPECT_EQ(server.requests().at(0).target,
            "/org/_apis/projects/P/teams?api-version=7.1&%24top=100&%24skip=0");

  // The team id is a number where text is expected. The listing fails as a whole instead of
  // leaving out that team's members. A separate organisation path keeps this answer apart from the
  // earlier ones.
  server.answer("GET", "/o2/_apis/projects/P/teams", {200, R"({"value":[{"id":5}]})"});
  EXPECT_EQ(list_assignable_users(test::stand_in_account("azure-devops", server.url("/o2")),
                                  {"P", "", 0, "issue"})
                .error(),
            "Azure returned an invalid team.");
  server.answer("GET", "/o3/_apis/projects/P/teams", {200, R"({"value":[]})"});
  // A project without teams is a valid answer with nobody in it, not an error.
  EXPECT_TRUE(list_assignable_users(test::stand_in_account("azure-devops", server.url("/o3")),
                                    {"P", "", 0, "issue"})
                  ->empty());
}

// Tests the body builder without a server. The last argument is the current work item, which only
// the Azure bodies need, for its revision.
TEST(AssignmentRequestBody, BodiesAndRefusals) {
  Json none(nullptr);
  EXPECT_EQ(assignment_request_body("github", "issue", {}, none)->dump(), R"({"assignees":[]})");
  // GitLab clears assignees with the single id 0, while GitHub takes an empty list.
  EXPECT_EQ(assignment_request_body("gitlab", "review", {}, none)->dump(),
            R"({"assignee_ids":[0]})");
  // GitLab ids are kept as text but sent as numbers, so "+7" becomes 7.
  EXPECT_EQ(assignment_request_body("gitlab", "issue", {user("+7"), user("12")}, none)->dump(),
            R"({"assignee_ids":[7,12]})");
  // The first operation tests the revision, so the patch applies only if the work item is still at
  // 3 and a change made in between is not overwritten. This user has no username, so the id is
  // sent.
  EXPECT_EQ(
      assignment_request_body("azure-devops", "issue", {user("e1")}, Json{{"rev", 3}})->dump(),
      R"([{"op":"test","path":"/rev","value":3},)"
      R"({"op":"add","path":"/fields/System.AssignedTo","value":"e1"}])");
  EXPECT_EQ(assignment_request_body("azure-devops", "issue", {}, Json{{"rev", 3}})->at(1)["value"],
            "");
  // Zero has to be refused because GitLab would take it as a request to clear the assignees. The
  // last two show that the text must be a number from start to end.
  for (const char* bad : {"0", "-4", "12a", " 7"}) {
    EXPECT_EQ(assignment_request_body("gitlab", "issue", {user(bad)}, none).error(),
              "Invalid GitLab user ID.")
        << bad;
  }
  EXPECT_EQ(assignment_request_body("github", "issue", {user(" ")}, none).error(),
            "Invalid assigned user.");
  EXPECT_EQ(
      assignment_request_body("azure-devops", "issue", {user("a"), user("b")}, Json{{"rev", 1}})
          .error(),
      "Azure work items support one assignee.");
  EXPECT_EQ(
      assignment_request_body("azure-devops", "issue", {user("a")}, Json{{"rev", -1}}).error(),
      "Azure returned no work item revision.");
}

// One answer serves both PATCH calls. It confirms only Ann, so the first request passes, as the
// two spellings of ann are one person, and the second fails because bo is missing.
TEST(SetAssignees, GitHubConfirmationIgnoresCaseAndRepeats) {
  HttpStandIn server;
  GitHubEndpoints endpoints = test::github_at(server);
  server.answer("PATCH", "/repos/o/r/issues/2", {200, R"({"assignees":[{"login":"Ann"}]})"});
  auto github = test::stand_in_account("github", "https://github.com");
  auto set = set_assignees(github, {"o/r", "", 2, "issue"}, {user("ann"), user("ann")}, endpoints);
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(ids(*set), "Ann");
  // Repeats are ignored when the answer is compared, not removed from the body that is sent.
  EXPECT_EQ(server.requests().at(0).body, R"({"assignees":["ann","ann"]})");
  EXPECT_EQ(
      set_assignees(github, {"o/r", "", 2, "issue"}, {user("ann"), user("bo")}, endpoints).error(),
      "The provider did not confirm all assignments. Reload and check your permissions or "
      "the provider's assignee limit.");
  EXPECT_EQ(set_assignees(github, {"o/r", "", 2, "issue"}, {user(" ")}, endpoints).error(),
            "Invalid assigned user.");
  // Only the two PATCH calls were made, so the blank login was refused before a third could go
  // out.
  EXPECT_EQ(server.request_count(), 2u);
}

// A review on GitLab is a merge request, so the kind decides the path. Clearing succeeds when the
// answer lists nobody.
TEST(SetAssignees, GitLabMergeRequestPut) {
  HttpStandIn server;
  server.answer("PUT", "/api/v4/projects/g%2Fapp/merge_requests/5", {200, R"({"assignees":[]})"});
  auto cleared =
      set_assignees(test::stand_in_account("gitlab", server.url()), {"g/app", "", 5, "review"}, {});
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_TRUE(cleared->empty());
  EXPECT_EQ(server.requests().at(0).body, R"({"assignee_ids":[0]})");
}

TEST(SetAssignees, AzureWorkItemPatchAndReviewerSequence) {
  HttpStandIn server;
  // The work item is read first to learn its revision, 4, which the patch then has to quote.
  server.answer("GET", "/org/P/_apis/wit/workitems/9", {200, R"({"id":9,"rev":4,"fields":{}})"});
  server.answer(
      "PATCH", "/org/P/_apis/wit/workitems/9",
      {200, R"({"id":9,"rev":5,"fields":{"System.AssignedTo":{"id":"e1","uniqueName":"a@x"}}})"});
  auto azure = test::stand_in_account("azure-devops", server.url("/org"));
  auto item = set_assignees(azure, {"P", "", 9, "issue"}, {user("e1", "a@x")});
  ASSERT_TRUE(item) << item.error();
  auto patch = server.requests().at(1);
  EXPECT_EQ(patch.header("Content-Type"), "application/json-patch+json");
  // When a username is known it is sent in preference to the id.
  EXPECT_EQ(Json::parse(patch.body)[1]["value"], "a@x");

  const std::string reviewers = "/org/P/_apis/git/repositories/r1/pullrequests/3/reviewers";
  // Two answers for the same address are served in turn: the first is the state before the change,
  // the second the state afterwards.
  server.answer("GET", reviewers, {200, R"({"value":[{"id":"A"},{"id":"B"}]})"});
  server.answer("GET", reviewers, {200, R"({"value":[{"id":"B"},{"id":"C"}]})"});
  server.answer("PUT", reviewers + "/C", {200, R"({"id":"C"})"});
  server.answer("DELETE", reviewers + "/A", {204, ""});
  // Going from A and B to B and C adds C and removes A. B is on both sides, so no request touches
  // it.
  auto review = set_assignees(azure, {"P/app", "r1", 3, "review"}, {user("B"), user("C")});
  ASSERT_TRUE(review) << review.error();
  // The result comes from the second read, so it shows what the provider now holds.
  EXPECT_EQ(ids(*review), "B,C");
  auto seen = server.requests();
  // Two requests belong to the work item above and four to the review: GET, PUT, DELETE, GET. The
  // addition goes before the removal.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[3].method + " " + seen[3].target, "PUT " + reviewers + "/C?api-version=7.1");
  EXPECT_EQ(Json::parse(seen[3].body), (Json{{"id", "C"}, {"vote", 0}}));
  EXPECT_EQ(seen[4].method + " " + seen[4].path, "DELETE " + reviewers + "/A");
  EXPECT_EQ(seen[5].method, "GET");
}

}  // namespace
}  // namespace quarn
