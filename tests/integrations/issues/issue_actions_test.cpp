/*
 * Runs the functions that close an issue or set an Azure state against a local HTTP server with
 * prepared answers, then looks at the requests it recorded. GitHub, GitLab and Gitea need a single
 * write, and its answer has to confirm the closed state. Azure takes up to three steps: read the
 * item for its type, state and revision, read the states of that type, then patch the item. Each
 * step uses what the one before returned, so the answers have to be registered before the call.
 */
#include "integrations/issues/issue_actions.h"

#include <gtest/gtest.h>

#include "integrations/services/azure_devops/azure_devops.h"
#include "stand_in_account.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// The last entry is in the Completed category but has no name. It has to be skipped, or "Closed"
// would no longer be the one completed state and closing would be refused.
constexpr const char* bug_states = R"({"value":[
  {"name":"New","category":"Proposed"},{"name":"Active","category":"InProgress"},
  {"name":"Resolved","category":"Resolved"},{"name":"Closed","category":"Completed"},
  {"category":"Completed"}]})";

// Registers the two reads that come before a state change. The item's type, "User Story", is what
// leads to the second address, with its space written as %20. Revision 7 is the value a later
// patch must carry. The patch answer is left to the caller, because the tests differ in it.
void serve_work_item(HttpStandIn& server, const char* state, const char* states = bug_states) {
  server.answer("GET", "/org/My%20P/_apis/wit/workItems/5?api-version=7.1",
                {200, std::string(R"({"id":5,"rev":7,"fields":{"System.WorkItemType":"User Story",)"
                                  R"("System.State":")") +
                          state + "\"}}"});
  server.answer("GET", "/org/My%20P/_apis/wit/workitemtypes/User%20Story/states?api-version=7.1",
                {200, states});
}

// Requests pile up on the one server through this test, so at(0) and at(1) follow the order of the
// calls. A call added between them would shift these positions.
TEST(CloseIssue, HostedWritesAndTheirConfirmation) {
  HttpStandIn server;
  GitHubEndpoints endpoints = test::github_at(server);
  server.answer("PATCH", "/repos/o/r/issues/3", {200, R"({"number":3,"state":"closed"})"});
  EXPECT_EQ(
      close_issue(test::stand_in_account("github", "https://github.com"), "o/r", 3, endpoints),
      "closed");
  EXPECT_EQ(server.requests().at(0).body, R"({"state":"closed"})");

  // GitLab is asked for the event "close", not for a state, and takes the whole project path as
  // one segment, so the slash in "g/app" travels as %2F.
  server.answer("PUT", "/api/v4/projects/g%2Fapp/issues/4", {200, R"({"state":"closed"})"});
  EXPECT_EQ(close_issue(test::stand_in_account("gitlab", server.url()), "g/app", 4), "closed");
  EXPECT_EQ(server.requests().at(1).body, R"({"state_event":"close"})");

  // A 200 status is not enough: the answer still says "open", so the close counts as unconfirmed.
  server.answer("PATCH", "/api/v1/repos/o/r/issues/6", {200, R"({"state":"open"})"});
  EXPECT_EQ(close_issue(test::stand_in_account("gitea", server.url()), "o/r", 6).error(),
            "The provider did not confirm the closed state.");
  // The error is put together from the provider's name, the status with its reason, and the
  // message field of the body.
  server.answer("PATCH", "/api/v1/repos/o/r/issues/7", {403, R"({"message":"Forbidden"})"});
  EXPECT_EQ(close_issue(test::stand_in_account("gitea", server.url()), "o/r", 7).error(),
            "gitea returned 403 Forbidden: Forbidden");
  EXPECT_EQ(close_issue(test::stand_in_account("bitbucket", server.url()), "o/r", 7).error(),
            "Unsupported issue provider.");
  // When no answer arrives the outcome is unknown, so the text speaks of a missing confirmation
  // before it gives the connection error.
  std::string closed = test::unreachable_origin();
  EXPECT_TRUE(close_issue(test::stand_in_account("gitea", closed), "o/r", 1)
                  .error()
                  .starts_with("Closing was not confirmed: Failed to connect"));
}

TEST(CloseIssue, AzureMovesToTheOneCompletedState) {
  HttpStandIn server;
  serve_work_item(server, "Active");
  server.answer("PATCH", "/org/My%20P/_apis/wit/workItems/5?api-version=7.1",
                {200, R"({"id":5,"rev":8,"fields":{"System.State":"Closed"}})"});
  auto azure = test::stand_in_account("azure-devops", server.url("/org"));
  EXPECT_EQ(close_issue(azure, "My P", 5), "Closed");
  // The order is item, states, patch. The patch first tests that the revision is still 7, so Azure
  // turns it down if the item changed after it was read, and only then writes the state.
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/org/My%20P/_apis/wit/workItems/5?api-version=7.1");
  EXPECT_EQ(seen[1].target,
            "/org/My%20P/_apis/wit/workitemtypes/User%20Story/states?api-version=7.1");
  EXPECT_EQ(seen[2].header("Content-Type"), "application/json-patch+json");
  EXPECT_EQ(Json::parse(seen[2].body), Json::parse(R"([{"op":"test","path":"/rev","value":7},
                            {"op":"add","path":"/fields/System.State","value":"Closed"}])"));

  // An item already in its completed state is answered from the two reads alone; the count of 2
  // proves that no patch was sent.
  HttpStandIn done;
  serve_work_item(done, "Closed");
  EXPECT_EQ(close_issue(test::stand_in_account("azure-devops", done.url("/org")), "My P", 5),
            "Closed");
  EXPECT_EQ(done.request_count(), 2u);

  // With both "Done" and "Removed" completed there is no single target, so closing is refused
  // rather than picking one. Listing the states still returns both, which leaves the choice to the
  // user.
  HttpStandIn twice;
  serve_work_item(twice, "Active",
                  R"({"value":[{"name":"Done","category":"Completed"},
                               {"name":"Removed","category":"Completed"}]})");
  auto two = test::stand_in_account("azure-devops", twice.url("/org"));
  EXPECT_EQ(close_issue(two, "My P", 5).error(),
            "No unique completed state is configured for this work item type. Open the issue in "
            "Azure to select its state.");
  EXPECT_EQ(list_azure_states(two, "My P", 5), (std::vector<std::string>{"Done", "Removed"}));
}

TEST(SetAzureState, ConfiguredStatesRevisionAndConfirmation) {
  HttpStandIn server;
  serve_work_item(server, "Active");
  // Any patch in this first part gets the 412, so a call that succeeds below cannot have sent one.
  server.answer("PATCH", "/org/My%20P/_apis/wit/workItems/5?api-version=7.1",
                {412, R"({"message":"TF26071: This work item has been changed by someone else"})"});
  auto azure = test::stand_in_account("azure-devops", server.url("/org"));
  EXPECT_EQ(list_azure_states(azure, "My P", 5),
            (std::vector<std::string>{"New", "Active", "Resolved", "Closed"}));
  // "Active" is the state the item already has, so the call returns it without writing.
  EXPECT_EQ(set_azure_state(azure, "My P", 5, "Active"), "Active");
  // State names are compared with their case: "closed" does not match the configured "Closed".
  EXPECT_EQ(set_azure_state(azure, "My P", 5, "closed").error(),
            "This state is not configured for the work item type.");
  // The nameless entry in the list must not make an empty name a valid state.
  EXPECT_EQ(set_azure_state(azure, "My P", 5, "").error(),
            "This state is not configured for the work item type.");
  EXPECT_EQ(set_azure_state(azure, "My P", 5, "Resolved").error(),
            "azure-devops returned 412 Precondition Failed: TF26071: This work item has been "
            "changed by someone else");
  // Of the four attempts to set a state, only "Resolved" was both configured and new, hence one
  // patch. It also shows that the 412 was not followed by a second try.
  std::size_t patches = 0;
  for (const auto& seen : server.requests()) patches += seen.method == "PATCH";
  EXPECT_EQ(patches, 1u);

  // The patch is accepted, yet the answer reports "Active" where "New" was asked for; the returned
  // state decides, not the status.
  HttpStandIn other;
  serve_work_item(other, "Active");
  other.answer("PATCH", "/org/My%20P/_apis/wit/workItems/5?api-version=7.1",
               {200, R"({"fields":{"System.State":"Active"}})"});
  EXPECT_EQ(
      set_azure_state(test::stand_in_account("azure-devops", other.url("/org")), "My P", 5, "New")
          .error(),
      "Azure did not confirm the requested state.");

  // These addresses are registered without a query and still answer requests that carry one. Item
  // 1 lacks a type, so its states cannot be looked up. Item 2 has a type and a configured "New"
  // but no revision, and without that the guarded patch cannot be built.
  HttpStandIn broken;
  broken.answer("GET", "/org/P/_apis/wit/workItems/1", {200, R"({"fields":{}})"});
  broken.answer("GET", "/org/P/_apis/wit/workItems/2",
                {200, R"({"fields":{"System.WorkItemType":"Bug"}})"});
  broken.answer("GET", "/org/P/_apis/wit/workitemtypes/Bug/states",
                {200, R"({"value":[{"name":"New"}]})"});
  auto bad = test::stand_in_account("azure-devops", broken.url("/org"));
  EXPECT_EQ(list_azure_states(bad, "P", 1).error(), "Azure returned no work item type.");
  EXPECT_EQ(set_azure_state(bad, "P", 2, "New").error(), "Azure returned no revision.");
  EXPECT_EQ(list_azure_states(bad, "P", 0).error(), "Missing issue repository or number.");
}

}  // namespace
}  // namespace quarn
