/*
 * Checks how review requests and their comments pass between JSON and structs, and how Azure
 * DevOps pull request URLs are built. One sample object and one fourteen-value array are the base
 * records; tests copy them, change one thing and pass the result to read(), which yields either a
 * record or an error message. Writing is checked on the final text, and one test goes through the
 * command harness to see the same reader at work on a command argument. Error texts are compared
 * whole, so a change of wording in the reader breaks these tests.
 */
#include "integrations/reviews/review_records.h"

#include <gtest/gtest.h>

#include "integrations/services/azure_devops/azure_devops.h"
#include "support/command_harness.h"

namespace quarn {
namespace {

// Mixes a set count, a null count and a nested comment, and leaves out headSha, so a successful
// read also shows that this key may be absent.
Json full_object() {
  return Json::parse(R"({
    "id":"github:https://api.github.com/repos/o/r:7","number":7,"provider":"github",
    "repositoryId":"https://api.github.com/repos/o/r","repositoryName":"o/r","title":"T",
    "description":"D","author":"ann","state":"open","sourceBranch":"f","targetBranch":"main",
    "webUrl":"https://github.com/o/r/pull/7","createdAt":"2026-01-01T00:00:00Z",
    "updatedAt":"2026-01-02T00:00:00Z","collaborators":["bo"],"additions":3,"deletions":null,
    "changedFiles":1,"mergeStatus":"mergeable",
    "comments":[{"id":"1","author":"bo","body":"ok","createdAt":"2026-01-03"}]})");
}

// The positional form: values stand in the order the writer uses, from id to updatedAt. Fourteen
// is the shortest array that reads; the last two empty strings are createdAt and updatedAt.
Json fourteen_values() {
  return Json::array({"gitea:5:2", 2, "gitea", "5", "o/r", "T", "", "ann", "open", "f", "main",
                      "https://g/o/r/pulls/2", "", ""});
}

JsonReadResult<IntegrationReviewRequest> read(const Json& value) {
  return JsonReader<IntegrationReviewRequest>::read(value);
}

TEST(ReviewRecordWriting, AllFieldsInOrderUnknownCountsAsNullAndListsAsArrays) {
  IntegrationReviewRequest request;
  request.id = "gitlab:9:4";
  request.number = 4;
  request.provider = "gitlab";
  request.comments.push_back({"c1", "ann", "hi", "2026"});
  Json written = Json(request);
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // The writer keeps insertion order only if the JSON type does; the text is
  // what reaches the interface, so check the text.
  std::string text = write_json(written);
  std::vector<std::string> order{
      "id",          "number",    "provider",      "repositoryId", "repositoryName", "title",
      "description", "author",    "state",         "sourceBranch", "targetBranch",   "webUrl",
      "createdAt",   "updatedAt", "collaborators", "additions",    "deletions",      "changedFiles",
      "mergeStatus", "comments",  "headSha"};
  // Each search starts where the previous key was found, so a key written too early is not found
  // again and the assertion fails. This proves the order as well as the presence of the keys.
  std::size_t at = 0;
  for (const auto& key : order) {
    auto found = text.find("\"" + key + "\":", at);
    ASSERT_NE(found, std::string::npos) << key << " in " << text;
    at = found;
  }
  EXPECT_NE(
      text.find(R"("collaborators":[],"additions":null,"deletions":null,"changedFiles":null)"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("comments":[{"id":"c1","author":"ann","body":"hi","createdAt":"2026"}])"),
            std::string::npos)
      << text;
  // An unset headSha is still written, as null, after the comments.
  EXPECT_NE(text.find(R"("headSha":null)"), std::string::npos) << text;
}

TEST(ReviewRecordReading, ObjectAndArrayFormsRoundTrip) {
  auto object = read(full_object());
  ASSERT_TRUE(object.has_value()) << object.error().message;
  EXPECT_EQ(object->additions, 3u);
  EXPECT_EQ(object->deletions, std::nullopt);
  EXPECT_EQ(object->comments.at(0).body, "ok");
  // The rewritten object now holds headSha as null where the input had no such key; equality shows
  // that both read alike.
  auto again = read(Json(*object));
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(*again, *object);

  auto array = read(fourteen_values());
  ASSERT_TRUE(array.has_value()) << array.error().message;
  // Fields beyond the fourteenth take defaults: an empty list, no count, and an empty string for
  // the merge status.
  EXPECT_TRUE(array->collaborators.empty());
  EXPECT_EQ(array->changed_files, std::nullopt);
  EXPECT_EQ(array->merge_status, "");
  // The six extras fill collaborators, additions, deletions, changedFiles, mergeStatus and
  // comments, in that order, giving 14 + 6 = 20. The comment is itself positional, so its second
  // value "a" is the author, and the fourth extra, 2, is changedFiles.
  Json twenty = fourteen_values();
  for (Json extra : {Json::array({"x"}), Json(1), Json(nullptr), Json(2), Json("blocked"),
                     Json::array({Json::array({"1", "a", "b", "c"})})})
    twenty.push_back(extra);
  auto full = read(twenty);
  ASSERT_TRUE(full.has_value()) << full.error().message;
  EXPECT_EQ(full->comments.at(0).author, "a");
  EXPECT_EQ(full->changed_files, 2u);
}

TEST(ReviewRecordReading, FaultsNameTheField) {
  // Works on a fresh object each time, so removing one key can't affect another case.
  auto without = [](std::string key) {
    Json value = full_object();
    value.erase(key);
    return value;
  };
  Json optional_missing = full_object();
  for (auto key : {"comments", "collaborators", "mergeStatus", "additions"})
    optional_missing.erase(key);
  Json extra = full_object();
  extra["selected"] = true;
  Json thirteen = fourteen_values();
  thirteen.erase(thirteen.size() - 1);
  // 14 + 7 = 21 values, one more than the array form takes. headSha has no place in that form,
  // although the object form has it.
  Json twenty_one = fourteen_values();
  for (Json value : {Json::array(), Json(nullptr), Json(nullptr), Json(nullptr), Json(""),
                     Json::array(), Json("one too many")})
    twenty_one.push_back(value);
  Json negative = full_object();
  negative["number"] = -1;
  Json bad_count = full_object();
  bad_count["additions"] = "12";
  Json short_comment = full_object();
  short_comment["comments"] = Json::array({Json::array({"1", "a", "b"})});

  struct Case {
    const char* name;
    Json value;
    std::string error;  // empty: read
  };
  // The message for thirteen values names the full count of 20, even though 14 are enough. Unknown
  // keys are ignored in an object, while surplus values in an array are an error.
  std::vector<Case> cases{
      {"no updatedAt", without("updatedAt"), "missing field `updatedAt`"},
      {"no id", without("id"), "missing field `id`"},
      {"optional fields left out", optional_missing, ""},
      {"unknown key", extra, ""},
      {"thirteen values", thirteen,
       "invalid length 13, expected struct IntegrationReviewRequest with 20 elements"},
      {"twenty-one values", twenty_one, "invalid length 21, expected fewer elements in array"},
      {"a string", Json("x"),
       "invalid type: string \"x\", expected struct IntegrationReviewRequest"},
      {"negative number", negative, "invalid value: integer `-1`, expected u64"},
      {"count as text", bad_count, "invalid type: string \"12\", expected u64"},
      {"short comment", short_comment,
       "invalid length 3, expected struct IntegrationReviewComment with 4 elements"},
  };
  for (const auto& c : cases) {
    auto result = read(c.value);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
    } else {
      // Must be an assertion: error() below is only meaningful when the read failed.
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().message, c.error) << c.name;
    }
  }
}

TEST(ReviewRecordReading, ArgumentCarriesHeadShaAndDuplicateKeysAreRefused) {
  test::CommandHarness harness;
  // The blank-body message can only come back once the request argument has been read, so it shows
  // that a textual headSha is accepted. With a number there, the call ends with an argument error
  // that names `request`.
  Json request = full_object();
  request["headSha"] = "abc123";
  auto answer = harness.call("add_integration_review_comment", {{"provider", "github"},
                                                                {"baseUrl", "https://github.com"},
                                                                {"username", ""},
                                                                {"token", "t"},
                                                                {"request", request},
                                                                {"body", "   "}});
  EXPECT_EQ(answer.error(), "Comment cannot be empty.");
  request["headSha"] = 5;
  answer = harness.call("add_integration_review_comment", {{"provider", "github"},
                                                           {"baseUrl", "x"},
                                                           {"username", ""},
                                                           {"token", "t"},
                                                           {"request", request},
                                                           {"body", "hi"}});
  EXPECT_EQ(answer.error(),
            "invalid args `request` for command `add_integration_review_comment`: invalid type: "
            "integer `5`, expected a string");
}

TEST(AzurePullRequestUrl, ProjectSegmentEncodedAndNameFaults) {
  struct Case {
    std::string base, name;
    std::string expected;  // URL or message
  };
  // The text before the first slash of the name is the project, so "p/a/b" gives "p"; the
  // repository is addressed by its id, R-1, instead. `?` and `#` must be encoded, or they would
  // start a query or fragment. A missing slash or an empty project is refused. A host that doesn't
  // parse gets the parser's reason appended, while mailto: parses but can't serve as a base and
  // gets the plain message.
  std::vector<Case> cases{
      {"https://dev.azure.com/acme", "Team One/repo",
       "https://dev.azure.com/acme/Team%20One/_apis/git/repositories/R-1/pullrequests/"
       "17?api-version=7.1"},
      {"https://dev.azure.com", "p/a/b",
       "https://dev.azure.com/p/_apis/git/repositories/R-1/pullrequests/17?api-version=7.1"},
      {"https://dev.azure.com/acme", "p?x#y/repo",
       "https://dev.azure.com/acme/p%3Fx%23y/_apis/git/repositories/R-1/pullrequests/"
       "17?api-version=7.1"},
      {"https://dev.azure.com/acme", "norepo", "Azure DevOps returned an invalid repository name."},
      {"https://dev.azure.com/acme", "/repo", "Azure DevOps returned an invalid repository name."},
      {"https://exa mple.com", "p/r", "Invalid Azure DevOps URL: invalid host"},
      {"mailto:someone", "p/r", "Invalid Azure DevOps URL."},
  };
  for (const auto& c : cases) {
    auto url = azure_pull_request_url(c.base, c.name, "R-1", 17);
    // Folds URL and error into one string, so a single column can hold either outcome.
    EXPECT_EQ(url ? serialize_url(*url) : url.error(), c.expected) << c.base << " " << c.name;
  }
}

}  // namespace
}  // namespace quarn
