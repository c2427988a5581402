// The readers that turn provider JSON into the issue side's records, and
// the records' argument forms, as tables.
#include <gtest/gtest.h>

#include "core/json_read.h"
#include "integrations/issues/assignee_records.h"
#include "integrations/issues/issue_comments.h"
#include "integrations/issues/issue_records.h"
#include "integrations/issues/labels.h"
#include "integrations/services/azure_devops/azure_devops.h"

namespace quarn {
namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(IntegrationIssueFromJson, SkipsAndFillsAsEachProviderWrites) {
  struct Case {
    const char* item;
    const char* provider;
    // Empty when the item is to be skipped instead of becoming an issue.
    std::optional<std::pair<std::uint64_t, std::string>> number_and_repository;
  };
  // A non-null pull_request marks an item to skip, and the number must be a positive integer.
  // GitLab's number comes from "iid", so an item with just "number" is skipped. Its repository is
  // the full reference cut at the last "#", making "a#b#42" into "a#b"; without a reference,
  // project_id is used, or "0". For Gitea, an empty full_name falls back to the last two segments
  // of repository_url, giving acme/tool.
  const Case cases[] = {
      {R"({"number":3,"pull_request":{}})", "github", std::nullopt},
      {R"({"number":3,"pull_request":null,"repository":{"full_name":"a/b"}})", "github",
       std::pair{3u, "a/b"}},
      {R"({"number":0})", "github", std::nullopt},
      {R"({"number":"4"})", "gitea", std::nullopt},
      {R"({"number":-4})", "gitea", std::nullopt},
      {R"({"number":2.5})", "gitea", std::nullopt},
      {R"({"number":9,"repository":{"full_name":""},"repository_url":"https://x/repos/acme/tool/"})",
       "gitea", std::pair{9u, "acme/tool"}},
      {R"({"number":5,"references":{"full":"g/s/app#42"}})", "gitlab", std::nullopt},
      {R"({"iid":5,"number":0,"references":{"full":"g/s/app#42"}})", "gitlab",
       std::pair{5u, "g/s/app"}},
      {R"({"iid":5,"references":{"full":"a#b#42"}})", "gitlab", std::pair{5u, "a#b"}},
      {R"({"iid":5,"references":{"full":"#42"}})", "gitlab-self-hosted", std::pair{5u, ""}},
      {R"({"iid":5,"project_id":17})", "gitlab", std::pair{5u, "17"}},
      {R"({"iid":5})", "gitlab", std::pair{5u, "0"}},
  };
  for (const auto& c : cases) {
    auto issue = integration_issue_from_json(parse(c.item), c.provider);
    // ASSERT leaves the test at once, so the lines below are not reached with a missing issue
    // where a number was expected.
    ASSERT_EQ(issue.has_value(), c.number_and_repository.has_value()) << c.item;
    if (!issue) continue;
    EXPECT_EQ(issue->number, c.number_and_repository->first) << c.item;
    EXPECT_EQ(issue->repository_name, c.number_and_repository->second) << c.item;
  }
}

TEST(IntegrationIssueFromJson, ReadsEveryFieldAndWritesAllTwelve) {
  // The lists mix good and bad entries on purpose. A label may be a string or an object with a
  // name; the number 7 and the nameless object are dropped, but the empty string is kept.
  // Assignees are stricter: an empty login is dropped as well as a missing one.
  auto issue = integration_issue_from_json(parse(R"({
    "id": 901, "number": 7, "title": "Crash", "body": "**bold**", "state": "opened",
    "user": {"login": "ann"}, "html_url": "https://h/i/7", "updated_at": "2026-01-02T00:00:00Z",
    "labels": ["api", {"name": "ui"}, 7, {"color": "fff"}, ""],
    "assignees": [{"login": "ann"}, {"login": ""}, {"id": 3}]})"),
                                           "gitea");
  ASSERT_TRUE(issue);
  // The provider is put in front, since the same number can occur at two services.
  EXPECT_EQ(issue->id, "gitea:901");
  EXPECT_EQ(issue->state, "open");
  EXPECT_EQ(issue->labels, (std::vector<std::string>{"api", "ui", ""}));
  EXPECT_EQ(issue->assignees, std::vector<std::string>{"ann"});
  // Compares the text and not the parsed value, so the key names and their order are fixed too,
  // and members without a source, such as repositoryName, are still written as empty strings.
  EXPECT_EQ(Json(*issue).dump(),
            R"({"id":"gitea:901","number":7,"title":"Crash","description":"**bold**",)"
            R"("descriptionHtml":false,"repositoryName":"","author":"ann","state":"open",)"
            R"("labels":["api","ui",""],"assignees":["ann"],"webUrl":"https://h/i/7",)"
            R"("updatedAt":"2026-01-02T00:00:00Z"})");
  // A missing id becomes 0 rather than a refusal; the iid alone is enough to keep the item.
  auto without_id = integration_issue_from_json(parse(R"({"iid":1})"), "gitlab-self-hosted");
  EXPECT_EQ(without_id->id, "gitlab-self-hosted:0");
}

TEST(IntegrationIssueFromWorkItem, ReadsTagsAssigneeAndAddress) {
  // Tags come as one string split at semicolons. Pieces are trimmed and blank ones dropped, so "a;
  // b ;; c" gives three labels.
  auto issue = integration_issue_from_work_item(parse(R"({"id": 31, "fields": {
    "System.Title": "T", "System.TeamProject": "Shop", "System.State": "Doing",
    "System.Tags": "a; b ;; c", "System.CreatedBy": {"displayName": "Ann"},
    "System.AssignedTo": {"displayName": "Bo"}, "System.ChangedDate": "d"}})"),
                                                "https://dev.azure.com/org");
  EXPECT_EQ(issue.id, "azure-devops:31");
  EXPECT_TRUE(issue.description_html);
  EXPECT_EQ(issue.labels, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(issue.assignees, std::vector<std::string>{"Bo"});
  // Built from the organisation address and the work item ID, as the item itself carries no page
  // address here.
  EXPECT_EQ(issue.web_url, "https://dev.azure.com/org/_workitems/edit/31");
  // Unlike the reader above, this one returns an issue even without an ID or fields, with 0 for
  // the missing ID and no assignee.
  auto bare = integration_issue_from_work_item(parse(R"({"fields": {}})"), "https://o");
  EXPECT_TRUE(bare.assignees.empty());
  EXPECT_EQ(bare.id, "azure-devops:0");
}

TEST(IntegrationLabelFromJson, NamesIdsAndColours) {
  struct Case {
    const char* value;
    const char* provider;
    std::string expected;  // "id|name|color|description" or the message
  };
  // A colour is kept if six hex digits remain after leading "#" signs, and is written with a
  // single one: "##ff00aa" becomes "#ff00aa" with its letter case unchanged. Three digits, seven
  // digits or a "g" give an empty colour, not a refusal. A blank name is refused, yet " docs "
  // keeps its spaces. Gitea needs an ID, as a number or as text, while GitHub's numeric 5 is
  // ignored and the name serves as the ID.
  const Case cases[] = {
      {R"("ui")", "gitlab", "ui|ui||"},
      {R"({"id":5,"name":"docs","color":"f29513","description":null})", "github",
       "docs|docs|#f29513|"},
      {R"({"name":"x","color":"#FF00aa"})", "github", "x|x|#FF00aa|"},
      {R"({"name":"x","color":"##ff00aa"})", "github", "x|x|#ff00aa|"},
      {R"({"name":"x","color":"fff"})", "github", "x|x||"},
      {R"({"name":"x","color":"ff00aa0"})", "github", "x|x||"},
      {R"({"name":"x","color":"gg0000"})", "github", "x|x||"},
      {R"({"name":"   "})", "github", "The provider returned an invalid label name."},
      {R"({"name":" docs "})", "gitlab", " docs | docs ||"},
      {R"({"id":12,"name":"a"})", "gitea", "12|a||"},
      {R"({"id":"12","name":"a"})", "gitea", "12|a||"},
      {R"({"id":-1,"name":"a"})", "gitea", "Gitea returned no label ID."},
      {R"({"id":1.5,"name":"a"})", "gitea", "Gitea returned no label ID."},
      {R"({"id":true,"name":"a"})", "gitea", "Gitea returned no label ID."},
  };
  for (const auto& c : cases) {
    auto label = integration_label_from_json(parse(c.value), c.provider);
    std::string got =
        label ? label->id + "|" + label->name + "|" + label->color + "|" + label->description
              : label.error();
    EXPECT_EQ(got, c.expected) << c.value;
  }
}

TEST(LabelLists, ListAndIssueShapes) {
  // Null means no labels for Gitea but is an error for GitHub.
  EXPECT_TRUE(labels_from_json_list(Json(nullptr), "gitea")->empty());
  EXPECT_EQ(labels_from_json_list(Json(nullptr), "github").error(),
            "The provider returned no label list.");
  // One bad entry refuses the whole list, even though "a" before it was valid.
  EXPECT_EQ(labels_from_json_list(parse(R"([{"name":"a"},{}])"), "github").error(),
            "The provider returned an invalid label name.");
  // A missing list is kept apart from an empty one; otherwise an issue whose labels could not be
  // read would look unlabelled.
  EXPECT_EQ(issue_labels_from_json(parse(R"({"title":"x"})"), "github").error(),
            "The provider returned no issue labels.");
  auto tags =
      issue_labels_from_json(parse(R"({"fields":{"System.Tags":"a; b ;;c"}})"), "azure-devops");
  ASSERT_TRUE(tags);
  ASSERT_EQ(tags->size(), 3u);
  // Azure tags have no ID of their own here, so the name fills both members.
  EXPECT_EQ((*tags)[1], (IntegrationLabel{"b", "b", "", ""}));
  // Null tags mean an untagged item, while a value of another type, such as 5, is refused.
  EXPECT_TRUE(
      issue_labels_from_json(parse(R"({"fields":{"System.Tags":null}})"), "azure-devops")->empty());
  EXPECT_EQ(
      issue_labels_from_json(parse(R"({"fields":{"System.Tags":5}})"), "azure-devops").error(),
      "Azure returned an invalid tag list.");
  EXPECT_EQ(issue_labels_from_json(parse(R"({"id":1})"), "azure-devops").error(),
            "Azure returned no work item fields.");
}

TEST(IntegrationLabelArgument, BothFormsAndTheirRefusals) {
  // Flattens the label or the reader's message to one string, leaving out the description.
  auto read = [](const char* text) -> std::string {
    auto label = JsonReader<IntegrationLabel>::read(Json::parse(text));
    return label ? label->id + "|" + label->name + "|" + label->color : label.error().message;
  };
  // In the array form position decides the member: ID, then name. The last two may be left off and
  // become empty.
  EXPECT_EQ(read(R"(["5","docs"])"), "5|docs|");
  // The unknown key "url" is ignored, so a caller may pass extra members.
  EXPECT_EQ(read(R"({"id":"a","name":"a","url":"u","color":"#000000"})"), "a|a|#000000");
  // One element leaves the name unset, and the message counts the four members of the full form.
  EXPECT_EQ(read(R"(["5"])"), "invalid length 1, expected struct IntegrationLabel with 4 elements");
  EXPECT_EQ(read(R"(["1","2","3","4","5"])"), "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(read(R"({"id":"a"})"), "missing field `name`");
  // Null is not treated as leaving the colour out; a member that is present has to be a string.
  EXPECT_EQ(read(R"({"id":"a","name":"a","color":null})"), "invalid type: null, expected a string");
}

TEST(IntegrationAssigneeFromJson, KeysByProvider) {
  struct Case {
    const char* provider;
    const char* user;
    std::string expected;  // "id|username|name", or "none"
  };
  // The ID is the login for GitHub and Gitea, a non-negative integer for GitLab and the "id" text
  // for Azure. An empty display name falls back to the username, so bo with "" reads as bo, and
  // Gitea prefers full_name to name. Azure may lack a username, which leaves the middle part
  // empty.
  const Case cases[] = {
      {"github", R"({"login":"ann"})", "ann|ann|ann"},
      {"github", R"({"login":"ann","name":"Ann A"})", "ann|ann|Ann A"},
      {"gitlab", R"({"id":42,"username":"bo","name":""})", "42|bo|bo"},
      {"gitlab", R"({"id":-1,"username":"bo"})", "none"},
      {"gitlab", R"({"id":1.5,"username":"bo"})", "none"},
      {"gitlab-self-hosted", R"({"username":"bo"})", "none"},
      {"gitea", R"({"login":"cy","full_name":"Cy F","name":"other"})", "cy|cy|Cy F"},
      {"azure-devops", R"({"id":"e1","displayName":"Di"})", "e1||Di"},
      {"azure-devops", R"({"id":"e1","uniqueName":"di@x","displayName":""})", "e1|di@x|di@x"},
  };
  for (const auto& c : cases) {
    auto person = integration_assignee_from_json(c.provider, parse(c.user));
    std::string got = person ? person->id + "|" + person->username + "|" + person->name : "none";
    EXPECT_EQ(got, c.expected) << c.provider << " " << c.user;
  }
}

TEST(AssigneesFromResponse, ListMembersByProviderAndKind) {
  struct Case {
    const char* response;
    const char* provider;
    const char* kind;
    std::string expected;  // ids joined by ",", or the message
  };
  // Gitea falls back to the single "assignee" when the list is null; both null means nobody, but
  // neither key present is an error. An Azure issue has one identity under its fields, where a
  // missing or empty value means nobody and an object without an ID is refused. An Azure review
  // lists people under "value". One invalid user refuses the whole list, and the provider's order
  // is kept, as "3,1" shows.
  const Case cases[] = {
      {R"({"assignees":null,"assignee":null})", "gitea", "issue", ""},
      {R"({"assignees":null,"assignee":{"login":"a"}})", "gitea", "issue", "a"},
      {R"({"assignee":{"id":1}})", "gitea", "issue", "Gitea returned an invalid assigned user."},
      {R"({"title":"x"})", "gitea", "issue", "The provider returned no assignment list."},
      {R"({"fields":{}})", "azure-devops", "issue", ""},
      {R"({"fields":{"System.AssignedTo":""}})", "azure-devops", "issue", ""},
      {R"({"fields":{"System.AssignedTo":{"id":"e1"}}})", "azure-devops", "issue", "e1"},
      {R"({"fields":{"System.AssignedTo":{"displayName":"x"}}})", "azure-devops", "issue",
       "Azure returned an invalid assigned identity."},
      {R"({"value":[{"id":"r1"},{"id":"r2"}]})", "azure-devops", "review", "r1,r2"},
      {R"({"assignees":{}})", "github", "issue", "The provider returned no assignment list."},
      {R"({"assignees":"ann"})", "github", "issue", "The provider returned no assignment list."},
      {R"({"assignees":[{"login":"b"},{"id":2}]})", "github", "review",
       "The provider returned an invalid assigned user."},
      {R"({"assignees":[{"id":3,"username":"c"},{"id":1,"username":"a"}]})", "gitlab", "review",
       "3,1"},
  };
  for (const auto& c : cases) {
    auto people = assignees_from_response(parse(c.response), c.provider, c.kind);
    std::string got;
    if (!people) {
      got = people.error();
    } else {
      // The right-hand side is evaluated before the append, so got is still empty for the first
      // person and no leading comma is written.
      for (const auto& person : *people) got += (got.empty() ? "" : ",") + person.id;
    }
    EXPECT_EQ(got, c.expected) << c.response;
  }
}

TEST(AssignmentTargetArgument, BothFormsAndTheirRefusals) {
  // Reads through the same JsonReader mechanism as the label argument, and shows the members in
  // their array order.
  auto read = [](const char* text) -> std::string {
    auto target = JsonReader<AssignmentTarget>::read(Json::parse(text));
    return target ? target->repository + "|" + target->repository_id + "|" +
                        std::to_string(target->number) + "|" + target->kind
                  : target.error().message;
  };
  // The ID may be left out and becomes empty, hence the two bars in a row. Its JSON key is
  // repositoryId, and as the null case below shows, null is refused where absence is not.
  EXPECT_EQ(read(R"({"repository":"o/a","number":4,"kind":"issue"})"), "o/a||4|issue");
  EXPECT_EQ(read(R"(["P/app","r-1",9,"review"])"), "P/app|r-1|9|review");
  EXPECT_EQ(read(R"({"repository":"o/a","repositoryId":null,"number":4,"kind":"issue"})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(read(R"(["a","",1,"issue","x"])"),
            "invalid length 5, expected fewer elements in array");
  // A bare string is neither form, so the message names the struct and quotes the value received.
  EXPECT_EQ(read(R"("o/a")"), "invalid type: string \"o/a\", expected struct AssignmentTarget");
}

TEST(IssueCommentFromJson, MembersByProviderAndHiddenComments) {
  struct Case {
    const char* comment;
    const char* provider;
    std::string expected;  // "id|author|body|createdAt|html", or "none"
  };
  // GitLab notes flagged "system" and Azure comments flagged "isDeleted" give no comment at all.
  // For Azure a null id falls back to commentId, which may be text such as "c9". The body counts
  // as HTML if the format is "html" or the integer 1; 1.0 is a floating-point value in JSON terms
  // here and doesn't match. Missing members become empty strings, so a bare id still yields a
  // comment.
  const Case cases[] = {
      {R"({"id":5,"user":{"login":"a"},"body":"b","created_at":"t"})", "github", "5|a|b|t|0"},
      {R"({"id":6,"author":{"username":"g"},"body":"n","system":true})", "gitlab", "none"},
      {R"({"id":6,"author":{"username":"g"},"body":"n","system":false})", "gitlab", "6|g|n||0"},
      {R"({"commentId":17,"createdBy":{"displayName":"D"},"text":"<p>x</p>","format":"html"})",
       "azure-devops", "17|D|<p>x</p>||1"},
      {R"({"id":null,"commentId":"c9","format":"markdown"})", "azure-devops", "c9||||0"},
      // The service counts its formats Markdown 0, Html 1.
      {R"({"id":2,"format":1})", "azure-devops", "2||||1"},
      {R"({"id":2,"format":0})", "azure-devops", "2||||0"},
      {R"({"id":2,"format":1.0})", "azure-devops", "2||||0"},
      {R"({"id":2,"isDeleted":true})", "azure-devops", "none"},
  };
  for (const auto& c : cases) {
    auto comment = issue_comment_from_json(parse(c.comment), c.provider);
    // The HTML flag is written as 1 or 0 at the end, so a body read correctly but marked wrongly
    // still fails its row.
    std::string got = comment ? comment->id + "|" + comment->author + "|" + comment->body + "|" +
                                    comment->created_at + "|" + (comment->body_html ? "1" : "0")
                              : "none";
    EXPECT_EQ(got, c.expected) << c.comment;
  }
}

}  // namespace
}  // namespace quarn
