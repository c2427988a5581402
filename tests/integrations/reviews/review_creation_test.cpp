/*
 * Lists branches, creates review requests and works out merge options against an HttpStandIn,
 * first by calling the functions directly and then through the command table and invoke_quarn.
 * Most tests register answers, run a table of cases and compare results, error texts and the
 * number of requests sent. That number tells whether a case was refused locally or by the server,
 * so a new row that reaches the server changes the expected total. GitHub calls are steered to the
 * local server by endpoints or an environment variable, the other providers by their base URL.
 */
#include "integrations/reviews/review_creation.h"

#include <gtest/gtest.h>

#include "integrations/reviews/review_merge_options.h"
#include "support/command_harness.h"
#include "support/http_stand_in.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

// Fills just the two fields the paths are built from: GitLab and Azure DevOps go by id, GitHub and
// Gitea by full name. The other fields keep their defaults.
IntegrationRepository hosted(std::string id, std::string full_name) {
  IntegrationRepository repository;
  repository.id = std::move(id);
  repository.full_name = std::move(full_name);
  return repository;
}

// Adding 1000 keeps the numbers at four digits for indexes up to 8999, so text order equals number
// order: names(0, 100) runs from b1000 to b1099.
Json names(int from, int count, std::string_view prefix = "b") {
  Json page = Json::array();
  for (int i = from; i < from + count; ++i)
    page.push_back(Json{{"name", std::string(prefix) + std::to_string(1000 + i)}});
  return page;
}

// A page of 100 entries may have a successor, so a repository with exactly 100 branches costs one
// extra request, whose empty page ends the loop. The three requests are the repository, page 1 and
// page 2.
TEST(RepositoryBranches, GitHubReadsUntilAShortPage) {
  HttpStandIn server;
  server.answer("GET", "/repos/o/r", {200, R"({"default_branch":"main"})"});
  server.answer("GET", "/repos/o/r/branches?page=1&per_page=100", {200, write_json(names(0, 100))});
  server.answer("GET", "/repos/o/r/branches?page=2&per_page=100", {200, "[]"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  HostedRepositoryArgs args{{"github", "https://github.com", "", "tok"}, hosted("1", "o/r")};
  auto list = load_repository_branches(args, endpoints);
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->branches.size(), 100u);
  EXPECT_EQ(list->default_branch, "main");
  EXPECT_EQ(server.request_count(), 3u);
  EXPECT_EQ(server.requests().at(1).header("Authorization"), "Bearer tok");
}

// Fullness is judged by the raw entries of a page, not by the usable names. Page 1 has 99 names
// and one nameless entry, which makes 100, so page 2 is read. There b1000 is a duplicate and the
// empty name is dropped, leaving 99 + 1 = 100 branches.
TEST(RepositoryBranches, GitLabAndGiteaPagesSortAndDeduplicate) {
  HttpStandIn server;
  // A default branch that is not text is treated as absent and comes back empty instead of failing
  // the list.
  server.answer("GET", "/sub/api/v4/projects/g%2Fp", {200, R"({"default_branch":7})"});
  Json first = names(0, 99);
  first.push_back(Json{{"nameless", true}});
  server.answer("GET", "/sub/api/v4/projects/g%2Fp/repository/branches?page=1&per_page=100",
                {200, write_json(first)});
  server.answer("GET", "/sub/api/v4/projects/g%2Fp/repository/branches?page=2&per_page=100",
                {200, R"([{"name":"b1000"},{"name":"Zeta"},{"name":""}])"});
  // The trailing slash of the base URL must not double up: the registered paths have a single
  // slash after `/sub`.
  HostedRepositoryArgs args{{"gitlab", server.url("/sub/"), "", "tok"}, hosted("g/p", "g/p")};
  auto list = load_repository_branches(args, {});
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->branches.size(), 100u);
  // The sort compares bytes, so an upper-case Z comes before a lower-case b.
  EXPECT_EQ(list->branches.front(), "Zeta");
  EXPECT_EQ(list->default_branch, "");
}

// Azure DevOps pages by a token in a response header, not by page size: the first page has two
// entries, far fewer than 100, and the loop still goes on because the header is there. It ends at
// the answer without one. The prefix refs/heads/ is cut from the names, and a name that is nothing
// but the prefix is dropped.
TEST(RepositoryBranches, AzureContinuationTokens) {
  HttpStandIn server;
  const std::string repo = "/org/_apis/git/repositories/R-1";
  server.answer("GET", repo + "?api-version=7.1", {200, R"({"defaultBranch":"refs/heads/main"})"});
  server.answer("GET", repo + "/refs?api-version=7.1&filter=heads%2F&%24top=100",
                {200,
                 R"({"value":[{"name":"refs/heads/a/b"},{"name":"refs/heads/"}]})",
                 {{"x-ms-continuationtoken", "t1"}}});
  server.answer("GET",
                repo + "/refs?api-version=7.1&filter=heads%2F&%24top=100&continuationToken=t1",
                {200, R"({"value":[{"name":"refs/heads/c"}]})"});
  HostedRepositoryArgs args{{"azure-devops", server.url("/org"), "", "tok"}, hosted("R-1", "p/r")};
  auto list = load_repository_branches(args, {});
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->branches, (std::vector<std::string>{"a/b", "c"}));
  EXPECT_EQ(list->default_branch, "main");
  // The user name is sent as given, even empty.
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "Basic OnRvaw==");

  HttpStandIn repeating;
  repeating.answer("GET", repo + "?api-version=7.1", {200, "{}"});
  // Registered without a query, this answer serves the first page and the follow-ups alike. The
  // follow-up sent with the token `same` gets `same` back, which would go round forever, so the
  // repetition is an error.
  repeating.answer("GET", repo + "/refs",
                   {200, R"({"value":[]})", {{"x-ms-continuationtoken", "same"}}});
  HostedRepositoryArgs again{{"azure-devops", repeating.url("/org"), "u", "tok"},
                             hosted("R-1", "p/r")};
  auto repeated = load_repository_branches(again, {});
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error(), "The server repeated its branch pagination token.");
}

TEST(RepositoryBranches, PageBoundAndFailures) {
  HttpStandIn server;
  server.answer("GET", "/api/v1/repos/o/full", {200, "{}"});
  // One answer serves all page numbers with the same 100 names, so no page is ever short and the
  // loop runs into its bound. The bound counts pages, not distinct names.
  server.answer("GET", "/api/v1/repos/o/full/branches", {200, write_json(names(0, 100))});
  server.answer("GET", "/api/v1/repos/o/object", {200, "{}"});
  server.answer("GET", "/api/v1/repos/o/object/branches", {200, "{}"});
  server.answer("GET", "/api/v1/repos/o/broken", {200, "{"});
  struct Case {
    std::string provider;
    std::string full_name;
    std::string token;
    std::string error;
  };
  // The provider appears in the 404 text by its lower-case id, as passed in. The name checks
  // refuse a third path part and a `..` part, which would otherwise change the path of the
  // request.
  std::vector<Case> cases{
      {"gitea", "o/full", "t", "The repository has too many branches to load completely."},
      {"gitea", "o/object", "t", "Invalid branch list."},
      {"gitea", "o/broken", "t", "Invalid repository response: error decoding response body"},
      {"gitea", "o/missing", "t", "gitea returned 404 Not Found: no stand-in answer"},
      {"gitea", "o/r/x", "t", "Invalid repository name."},
      {"gitea", "o/..", "t", "Invalid repository name."},
      {"gitea", "o/r", "  ", "No token is stored for this integration."},
      {"bitbucket", "o/r", "t", "Unsupported integration provider."},
  };
  for (const auto& c : cases) {
    HostedRepositoryArgs args{{c.provider, server.url(), "", c.token}, hosted("1", c.full_name)};
    auto list = load_repository_branches(args, {});
    ASSERT_FALSE(list) << c.full_name;
    EXPECT_EQ(list.error(), c.error) << c.full_name;
  }
  // The bound: the repository and 1000 pages.
  EXPECT_EQ(server.request_count(), 1001u + 4u);
}

// Branch names are brought to the short form first: ` refs/heads/feature ` is trimmed and loses
// its prefix, and Azure DevOps then gets refs/heads/ put in front of both branches. The number is
// read from a different key per provider: number, iid or pullRequestId.
TEST(CreateReviewRequest, BodiesAndRecords) {
  HttpStandIn server;
  // The head ref `x` in this answer differs from the branch asked for on purpose of the check
  // below: the created record must carry `feature`, the branch that was sent.
  server.answer(
      "POST", "/repos/o/r/pulls",
      {201, R"({"number":5,"title":"T","state":"open","html_url":"h","head":{"ref":"x"}})"});
  server.answer("POST", "/api/v1/repos/o/r/pulls", {201, R"({"number":6,"title":"T"})"});
  server.answer("POST", "/api/v4/projects/9/merge_requests", {201, R"({"iid":7,"title":"T"})"});
  server.answer("POST", "/org/_apis/git/repositories/R/pullrequests",
                {201, R"({"pullRequestId":8,"title":"T"})"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  struct Case {
    std::string provider;
    std::string base;
    IntegrationRepository repository;
    std::string body;
    std::uint64_t number;
  };
  std::vector<Case> cases{
      {"github", "https://github.com", hosted("1", "o/r"),
       R"({"head":"feature","base":"main","title":"T","body":""})", 5},
      {"gitea", server.url(), hosted("x", "o/r"),
       R"({"head":"feature","base":"main","title":"T","body":""})", 6},
      {"gitlab", server.url(), hosted("9", "g/p"),
       R"({"source_branch":"feature","target_branch":"main","title":"T","description":""})", 7},
      {"azure-devops", server.url("/org"), hosted("R", "p/r"),
       R"({"sourceRefName":"refs/heads/feature","targetRefName":"refs/heads/main","title":"T","description":""})",
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    HostedRepositoryArgs args{{c.provider, c.base, "", "tok"}, c.repository};
    auto created =
        create_review_request(args, {" refs/heads/feature ", "main", "  T ", ""}, endpoints);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->number, c.number);
    EXPECT_EQ(created->source_branch, "feature");
    EXPECT_EQ(created->target_branch, "main");
    // Repository name and branches are filled from the arguments, since three of the four answers
    // hold nothing but a number and a title.
    EXPECT_EQ(created->repository_name, c.repository.full_name);
    auto sent = server.requests().back();
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("Accept"), "application/json");
  }
  // The last row is Azure DevOps, so back() is its request. The branch listing sends another Basic
  // value for the same empty user name and token, so the two calls treat an empty user name
  // differently.
  EXPECT_EQ(server.requests().back().header("Authorization"), "Basic cXVhcm46dG9r");
}

// An answer with a success status that is not JSON still means that the request exists, so the
// message warns against simply trying again. An array is valid JSON but no record, and gets its
// own message.
TEST(CreateReviewRequest, AnswersLostUnreadableAndRefused) {
  HttpStandIn server;
  server.answer("POST", "/api/v1/repos/o/unreadable/pulls", {201, "<html>"});
  server.answer("POST", "/api/v1/repos/o/array/pulls", {201, "[]"});
  server.answer("POST", "/api/v1/repos/o/refused/pulls", {422, R"({"error":"exists"})"});
  struct Case {
    std::string name;
    std::string source;
    std::string target;
    std::string title;
    std::string error;
  };
  // Source and target are compared in their short form, which makes `refs/heads/m` equal to `m`. A
  // title of blanks counts as missing.
  std::vector<Case> cases{
      {"o/unreadable", "f", "m", "T",
       "The request was created, but its response could not be read. Refresh the Review Center "
       "before trying again."},
      {"o/array", "f", "m", "T", "Could not read the created PR."},
      {"o/refused", "f", "m", "T", "gitea returned 422 Unprocessable Content: exists"},
      {"o/r", "refs/heads/m", "m", "T", "Source and target branch must be different."},
      {"o/r", "f", "m", "   ", "Title, source branch and target branch are required."},
  };
  for (const auto& c : cases) {
    HostedRepositoryArgs args{{"gitea", server.url(), "", "tok"}, hosted("1", c.name)};
    auto created = create_review_request(args, {c.source, c.target, c.title, ""}, {});
    ASSERT_FALSE(created) << c.name;
    EXPECT_EQ(created.error(), c.error) << c.name;
  }
  // The first three rows reach the server; equal branches and the blank title are caught before a
  // request.
  EXPECT_EQ(server.request_count(), 3u);
}

// A creation whose answer does not arrive may or may not have taken effect, so the error asks the
// user to check the repository and does not claim that nothing was created. The closed port stands
// for all such transport failures.
TEST(CreateReviewRequest, LostAnswerIsNeverRetried) {
  HostedRepositoryArgs args{
      {"gitea", "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()), "", "tok"},
      hosted("1", "o/r")};
  auto created = create_review_request(args, {"f", "m", "T", ""}, {});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(),
            "The creation response could not be received. Check the original repository before "
            "trying again.");
}

// Turns repository settings into allowed methods and a default without any request. Methods appear
// in a fixed order, and the default is the first one, except where GitLab's default_on picks
// squash although merge is listed first. No allowed method gives an empty list and an empty
// default, not an error.
TEST(MergeOptions, FromRepositorySettings) {
  struct Case {
    std::string provider;
    std::string settings;
    std::string expected;  // methods joined by ",", "|", default
  };
  // A flag counts when it is the JSON value true: the text "yes" does not enable rebase, and a
  // missing flag is off. Gitea's default_merge_style of squash is passed over because squash is
  // not allowed, so merge is the default. Provider ids are matched exactly, which is why `GitHub`
  // is refused.
  std::vector<Case> cases{
      {"github",
       R"({"allow_merge_commit":false,"allow_squash_merge":false,"allow_rebase_merge":false})",
       "|"},
      {"github",
       R"({"allow_merge_commit":true,"allow_squash_merge":true,"allow_rebase_merge":"yes"})",
       "merge,squash|merge"},
      {"gitea",
       R"({"allow_merge_commits":true,"allow_rebase":true,"allow_squash_merge":false,"default_merge_style":"squash"})",
       "merge,rebase|merge"},
      {"gitea", R"({"allow_rebase":true,"allow_fast_forward_only_merge":true})",
       "rebase,fast-forward-only|rebase"},
      {"gitea", "[]", "|"},
      {"gitlab", R"({"squash_option":"default_on"})", "merge,squash|squash"},
      {"gitlab-self-hosted", R"({"squash_option":"never"})", "merge|merge"},
      {"gitlab", R"({"squash_option":"always"})", "squash|squash"},
      {"gitlab", R"({"squash_option":"default_off"})", "merge,squash|merge"},
      {"gitlab", "{}", "default|default"},
      {"azure-devops", "{}", "merge,squash,rebase,rebase-merge|merge"},
      {"GitHub", "{}", "Unsupported integration provider."},
  };
  for (const auto& c : cases) {
    auto options = merge_options_from_settings(c.provider, Json::parse(c.settings));
    // Methods and default are flattened into one string such as `merge,squash|merge`, so that
    // results and errors can share the expected column.
    std::string got;
    if (!options) {
      got = options.error();
    } else {
      for (const auto& method : options->methods) got += (got.empty() ? "" : ",") + method;
      got += "|" + options->default_method;
    }
    EXPECT_EQ(got, c.expected) << c.provider << " " << c.settings;
  }
}

// The arguments after the URL are token, repository id and repository name. GitHub and Gitea use
// the name and GitLab the id, so the unused one can stay empty.
TEST(MergeOptions, CommandReadsTheRepository) {
  HttpStandIn server;
  server.answer("GET", "/repos/o/r", {200, R"({"allow_squash_merge":true})"});
  server.answer("GET", "/api/v4/projects/g%2Fp", {200, "nope"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  auto github = load_merge_options({"github", "https://github.com", "tok", "", "o/r"}, endpoints);
  ASSERT_TRUE(github) << github.error();
  EXPECT_EQ(write_json(Json(*github)), R"({"methods":["squash"],"defaultMethod":"squash"})");
  EXPECT_EQ(server.requests().at(0).header("Accept"), "application/vnd.github+json");
  auto gitlab = load_merge_options({"gitlab", server.url(), "tok", "g/p", ""}, endpoints);
  ASSERT_FALSE(gitlab);
  EXPECT_TRUE(gitlab.error().starts_with("Could not read merge options: ")) << gitlab.error();
  struct Case {
    MergeOptionsArgs args;
    std::string error;
  };
  // The token check also applies to Azure DevOps, although its options need no request. A name
  // without a slash is as invalid as one with two.
  std::vector<Case> cases{
      {{"azure-devops", server.url(), " ", "", ""}, "No token is stored for this integration."},
      {{"gitea", server.url(), "t", "", "o/r/x"}, "Invalid repository name."},
      {{"gitea", server.url(), "t", "", "none"}, "Invalid repository name."},
      {{"gitlab", server.url(), "t", "", ""}, "Invalid project identifier."},
      {{"bitbucket", server.url(), "t", "", "o/r"}, "Unsupported integration provider."},
      {{"gitea", server.url(), "t", "", "o/r"}, "gitea returned 404 Not Found: no stand-in answer"},
  };
  for (const auto& c : cases) {
    auto options = load_merge_options(c.args, endpoints);
    ASSERT_FALSE(options) << c.error;
    EXPECT_EQ(options.error(), c.error);
  }
  // No server is set up at this address, so success shows that the Azure DevOps options do not
  // come from the repository.
  auto azure = load_merge_options({"azure-devops", "http://127.0.0.1:1", "t", "", ""}, endpoints);
  ASSERT_TRUE(azure);
  EXPECT_EQ(azure->default_method, "merge");
}

// The harness hands back the answer as JSON text, so the order of the keys is fixed by these
// checks as well.
TEST(ReviewCreationCommands, AnswerThroughTheTable) {
  HttpStandIn server;
  server.answer("GET", "/api/v1/repos/o/r", {200, R"({"default_branch":"main"})"});
  server.answer("GET", "/api/v1/repos/o/r/branches", {200, R"([{"name":"main"}])"});
  test::CommandHarness harness;
  // The repository is given as an array, with its values in field order: id, name, full name,
  // description, three URLs, update time and the private flag. A change in the order of the fields
  // would break callers that use this form.
  Json repository = Json::array({"1", "r", "o/r", "", "", "", "", "", false});
  auto listed = harness.call("list_integration_repository_branches", {{"provider", "gitea"},
                                                                      {"baseUrl", server.url()},
                                                                      {"username", ""},
                                                                      {"token", "t"},
                                                                      {"repository", repository}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, R"({"branches":["main"],"defaultBranch":"main"})");
  auto options =
      harness.call("get_integration_review_merge_options", {{"provider", "azure-devops"},
                                                            {"baseUrl", "https://dev.azure.com/x"},
                                                            {"token", "t"},
                                                            {"repositoryId", ""},
                                                            {"repositoryName", ""}});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(*options,
            R"({"methods":["merge","squash","rebase","rebase-merge"],"defaultMethod":"merge"})");
  auto created = harness.call("create_integration_review_request", {{"provider", "gitea"},
                                                                    {"baseUrl", server.url()},
                                                                    {"username", ""},
                                                                    {"token", "t"},
                                                                    {"repository", repository},
                                                                    {"sourceBranch", "a"},
                                                                    {"targetBranch", "a"},
                                                                    {"title", "T"},
                                                                    {"description", ""}});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "Source and target branch must be different.");
}

TEST(ReviewCreationCommands, AnswerThroughQuarnInvoke) {
  HttpStandIn server;
  server.answer("GET", "/repos/o/r", {200, R"({"default_branch":"main"})"});
  server.answer("GET", "/repos/o/r/branches", {200, R"([{"name":"main"},{"name":"dev"}])"});
  server.answer("PATCH", "/repos/o/r/pulls/4", {200, "{}"});
  server.answer("PUT", "/repos/o/r/pulls/4/merge",
                {409, R"({"message":"Head branch was modified"})"});
  test::EnvChanges github{{"QUARN_INVOKE_GITHUB_URL", server.url()}};
  Json account{{"provider", "github"},
               {"baseUrl", "https://github.com"},
               {"username", ""},
               {"token", "tok"}};

  Json branches = account;
  branches["repository"] = {{"id", "1"},         {"name", "r"},     {"fullName", "o/r"},
                            {"description", ""}, {"cloneUrl", ""},  {"sshUrl", ""},
                            {"webUrl", ""},      {"updatedAt", ""}, {"private", false}};
  auto listed = test::invoke_quarn("list_integration_repository_branches", branches, github);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(write_json(*listed), R"({"branches":["dev","main"],"defaultBranch":"main"})");

  // One argument object serves both actions: closing needs no expected head, and the merge further
  // down adds it.
  Json action = account;
  action["repositoryId"] = "1";
  action["repositoryName"] = "o/r";
  action["number"] = 4;
  action["action"] = "close";
  auto closed = test::invoke_quarn("run_integration_review_action", action, github);
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_EQ(*closed, nullptr);

  // The expected head travels as `sha`, which lets GitHub refuse the merge if the branch has moved
  // on since it was looked at. The 409 text is passed on behind the name of the failed action.
  action["action"] = "merge";
  action["expectedHeadSha"] = "abc";
  auto refused = test::invoke_quarn("run_integration_review_action", action, github);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      "Could not merge review request: GitHub returned 409 Conflict: Head branch was modified");
  EXPECT_EQ(server.requests().back().body, R"({"sha":"abc"})");
}

}  // namespace
}  // namespace quarn
