/*
 * Reads and posts issue comments against a local HTTP server, checking both the parsed results and
 * the exact requests. GitHub, GitLab and Gitea share a JSON list form, with page numbers as
 * cursors in the listing tests here, while Azure hands out a continuation token that goes back to
 * it unchanged in meaning. Posting trusts only a usable stored comment in the answer, not the
 * status alone. Checks on page, size and issue number give fixed messages.
 */
#include "integrations/issues/issue_comments.h"

#include <gtest/gtest.h>

#include "stand_in_account.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// Makes a list of `count` notes with ids from 1 up. The `system` flag applies to all of them, so
// one call yields either a page that is filtered out entirely or one that is kept.
std::string notes(std::size_t count, bool system) {
  Json list = Json::array();
  for (std::size_t i = 1; i <= count; ++i)
    list.push_back({{"id", i}, {"body", "n"}, {"system", system}, {"author", {{"username", "u"}}}});
  return list.dump();
}

TEST(ListIssueComments, PagesByNumberWithLinkOrFullPage) {
  HttpStandIn server;
  // GitLab and Gitea get the same query, which names the page size twice, as per_page and as
  // limit.
  const std::string query = "?page=1&per_page=100&limit=100&sort=asc&order_by=created_at";
  // Cursor "0" asks for page 1, as the registered query shows. All 100 notes are system notes and
  // are dropped, yet the next cursor is "2": a full page is judged by the items received, not by
  // those kept. Counting after the filter would end the listing here and hide later comments.
  server.answer("GET", "/api/v4/projects/g%2Fapp/issues/4/notes" + query, {200, notes(100, true)});
  auto gitlab =
      list_issue_comments(test::stand_in_account("gitlab", server.url()), "g/app", 4, "0");
  ASSERT_TRUE(gitlab) << gitlab.error();
  EXPECT_TRUE(gitlab->comments.empty());
  EXPECT_EQ(gitlab->next_cursor, "2");

  // One item is less than a full page and no Link header is sent, so the listing ends. The missing
  // creation time becomes an empty string in the JSON form.
  server.answer("GET", "/api/v1/repos/o/r/issues/2/comments",
                {200, R"([{"id":1,"user":{"login":"a"},"body":"hi"}])"});
  auto gitea =
      list_issue_comments(test::stand_in_account("gitea", server.url()), "o/r", 2, std::nullopt);
  ASSERT_TRUE(gitea) << gitea.error();
  EXPECT_FALSE(gitea->next_cursor);
  EXPECT_EQ(server.requests().back().target, "/api/v1/repos/o/r/issues/2/comments" + query);
  EXPECT_EQ(Json(*gitea).dump(),
            R"({"comments":[{"id":"1","author":"a","body":"hi","createdAt":"","bodyHtml":false}],)"
            R"("nextCursor":null})");

  // The page is full, but a Link header is present and names no next page. The header outweighs
  // the count, so there is no cursor.
  server.answer("GET", "/api/v1/repos/o/full/issues/2/comments",
                {200, notes(100, false), {{"Link", "<x>; rel=\"last\""}}});
  auto linked =
      list_issue_comments(test::stand_in_account("gitea", server.url()), "o/full", 2, "7");
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_FALSE(linked->next_cursor);

  // The last value is 2 to the power of 32, one more than an unsigned 32-bit number can hold.
  // Leading blanks are not trimmed, and an empty cursor is refused, unlike an absent one, which
  // means the first page.
  for (const char* bad : {"", "-1", "abc", " 1", "4294967296"}) {
    EXPECT_EQ(
        list_issue_comments(test::stand_in_account("gitea", server.url()), "o/r", 2, bad).error(),
        "Invalid comment page.")
        << bad;
  }
  // Valid JSON that is an object instead of an array is an error and not an empty list.
  server.answer("GET", "/api/v1/repos/o/obj/issues/2/comments", {200, R"({"a":1})"});
  EXPECT_EQ(
      list_issue_comments(test::stand_in_account("gitea", server.url()), "o/obj", 2, std::nullopt)
          .error(),
      "Invalid comment list.");
}

TEST(ListIssueComments, AzureContinuationToken) {
  HttpStandIn server;
  // The deleted comment is left out, so one of two remains, and the "html" format sets its flag.
  server.answer("GET", "/org/P/_apis/wit/workItems/5/comments",
                {200, R"({"comments":[{"id":3,"text":"<b>x</b>","format":"html"},
                                      {"id":4,"isDeleted":true}],
                          "continuationToken":"next+1"})"});
  auto page = list_issue_comments(test::stand_in_account("azure-devops", server.url("/org")), "P",
                                  5, "tok/=");
  ASSERT_TRUE(page) << page.error();
  ASSERT_EQ(page->comments.size(), 1u);
  EXPECT_TRUE(page->comments[0].body_html);
  EXPECT_EQ(page->next_cursor, "next+1");
  // The given token is percent-encoded for the query, so "/" and "=" become %2F and %3D, while the
  // token for the next page is returned just as Azure sent it.
  EXPECT_EQ(server.requests().at(0).target,
            "/org/P/_apis/wit/workItems/5/comments?api-version=7.1-preview.4&%24top=100&order=asc"
            "&includeDeleted=false&continuationToken=tok%2F%3D");
}

TEST(AddIssueComment, PostsOnceAndReadsTheStoredComment) {
  HttpStandIn server;
  server.answer("POST", "/repos/o/r/issues/1/comments",
                {201, R"({"id":77,"user":{"login":"me"},"body":" hi ","created_at":"t"})"});
  GitHubEndpoints endpoints = test::github_at(server);
  // The blanks around "hi" are sent as typed; posting does not trim the text.
  auto posted = add_issue_comment(test::stand_in_account("github", "https://github.com"), "o/r", 1,
                                  " hi ", endpoints);
  ASSERT_TRUE(posted) << posted.error();
  EXPECT_EQ(posted->id, "77");
  EXPECT_EQ(Json::parse(server.requests().at(0).body), (Json{{"body", " hi "}}));

  // The status is 200, but a comment already marked deleted does not count as posted.
  server.answer("POST", "/org/P/_apis/wit/workItems/5/comments",
                {200, R"({"id":9,"text":"x","isDeleted":true})"});
  EXPECT_EQ(
      add_issue_comment(test::stand_in_account("azure-devops", server.url("/org")), "P", 5, "x")
          .error(),
      "Invalid posted comment.");
  EXPECT_EQ(server.requests().at(1).target,
            "/org/P/_apis/wit/workItems/5/comments?api-version=7.1-preview.4&format=markdown");
  // Azure takes the text under "text", where GitHub has "body", and the query declares it as
  // markdown.
  EXPECT_EQ(Json::parse(server.requests().at(1).body), (Json{{"text", "x"}}));

  // The connection failed, so the message says that delivery is unconfirmed instead of claiming
  // that nothing was posted.
  std::string closed = test::unreachable_origin();
  auto lost = add_issue_comment(test::stand_in_account("gitea", closed), "o/r", 1, "x");
  EXPECT_TRUE(lost.error().starts_with("Comment delivery not confirmed: Failed to connect"))
      << lost.error();
}

// The limit counts bytes, not characters: 50,001 two-byte characters make 100,002 bytes and are
// refused. A body of blanks only is refused like an empty one.
TEST(AddIssueComment, BodySizeLimits) {
  std::string full(100'000, 'a');
  std::string two_byte;
  for (int i = 0; i < 50'001; ++i) two_byte += "\xc3\xa9";
  const char* message = "Comment must contain between 1 and 100,000 bytes.";
  for (const std::string& body : {full + "a", std::string(" \n\t "), std::string(), two_byte}) {
    EXPECT_EQ(
        add_issue_comment(test::stand_in_account("gitea", "https://h"), "o/r", 1, body).error(),
        message);
  }
  // A body of exactly the limit gets past the check to the next one.
  EXPECT_EQ(add_issue_comment(test::stand_in_account("gitea", "https://h"), "o/r", 0, full).error(),
            "Missing issue repository or number.");
}

}  // namespace
}  // namespace quarn
