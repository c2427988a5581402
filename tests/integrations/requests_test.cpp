#include "integrations/requests.h"

#include <gtest/gtest.h>

#include <atomic>

#include "integrations/lenient_json.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

HttpClient issue_client() { return *build_issue_http_client(); }

TEST(BuildProviderRequest, HeadersByProvider) {
  struct Case {
    const char* provider;
    const char* username;
    const char* token;
    const char* header;
    std::string value;
  };
  // The token goes out as stored, trailing blank included. For Azure DevOps an empty username is
  // replaced by "quarn", while a single blank is kept. "GitHub" in capitals matches no known
  // identifier and falls back to Basic. The literal for "me" and "pat" checks the encoding itself,
  // which the rows calling basic_authorization cannot do.
  const Case cases[] = {
      {"github", "", "t1 ", "Authorization", "Bearer t1 "},
      {"gitea", "", "t2", "Authorization", "token t2"},
      {"gitlab", "", "t3", "PRIVATE-TOKEN", "t3"},
      {"gitlab-self-hosted", "", "t3", "PRIVATE-TOKEN", "t3"},
      {"azure-devops", "", "pat", "Authorization", basic_authorization("quarn", "pat")},
      {"azure-devops", " ", "pat", "Authorization", basic_authorization(" ", "pat")},
      {"azure-devops", "me", "pat", "Authorization", "Basic bWU6cGF0"},
      {"GitHub", "", "pat", "Authorization", basic_authorization("quarn", "pat")},
  };
  Url url = *parse_url("https://h.example/api");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.provider) + "/" + c.username);
    auto request = build_provider_request("GET", url, c.provider, c.username, c.token);
    ASSERT_TRUE(request.has_value()) << request.error();
    EXPECT_EQ(request->header("User-Agent"), "Quarn");
    EXPECT_EQ(request->header("Accept"), "application/json");
    EXPECT_EQ(request->header(c.header), c.value);
    // Three headers are the two fixed ones plus the credential, so a second credential header
    // would fail here.
    EXPECT_EQ(request->headers.size(), 3u);
  }
  // Blanks matter only to the question whether there is a token: one made of whitespace alone is
  // refused, though "t1 " above is sent untrimmed.
  EXPECT_EQ(build_provider_request("GET", url, "github", "", " \t\n"),
            std::unexpected(std::string("No token stored for this integration.")));
  // The URL parses, so it is the builder that refuses the user name and password inside it.
  EXPECT_EQ(
      build_provider_request("GET", *parse_url("https://me:pw@h.example/api"), "github", "", "t"),
      std::unexpected(std::string("Invalid integration URL.")));
}

TEST(ProviderStatusError, DetailFromMessageOrError) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string expected;
  };
  // The presence of "message" decides, not its type: an object there still hides "error" and
  // leaves no detail. A blank detail is dropped and the text then ends in a full stop; any other
  // detail keeps its line breaks and trailing blanks. The byte FF is not valid UTF-8 and comes out
  // as the replacement character, EF BF BD.
  const Case cases[] = {
      {"message", 404, R"({"message":"Not Found"})", "GitHub returned 404 Not Found: Not Found"},
      {"error_when_no_message", 401, R"({"error":"invalid_token"})",
       "GitHub returned 401 Unauthorized: invalid_token"},
      {"message_not_a_string_hides_error", 401, R"({"message":{"a":1},"error":"x"})",
       "GitHub returned 401 Unauthorized."},
      {"html_body", 500, "<html>oops</html>", "GitHub returned 500 Internal Server Error."},
      {"blank_message", 500, R"({"message":"   "})", "GitHub returned 500 Internal Server Error."},
      {"detail_kept_as_received", 422, R"({"message":"line\nnext  "})",
       "GitHub returned 422 Unprocessable Content: line\nnext  "},
      {"not_an_object", 403, R"(["message"])", "GitHub returned 403 Forbidden."},
      {"unknown_status", 599, R"({"message":"m"})", "GitHub returned 599 <unknown status code>: m"},
      {"invalid_utf8_replaced", 400, "{\"message\":\"a\xFF\"}",
       "GitHub returned 400 Bad Request: a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    HttpResponse response;
    response.status = c.status;
    response.body = c.body;
    EXPECT_EQ(provider_status_error(response, "GitHub"), c.expected) << c.name;
  }
}

TEST(SendIntegrationJson, BodiesStatusesAndFailures) {
  HttpStandIn server;
  server.answer("PATCH", "/wi", {200, R"({"id":1})"});
  server.answer("POST", "/labels", {201, R"({"id":2})"});
  // Paired with the next route: a 204 yields JSON null, whereas a 200 with an empty body is a
  // decoding error.
  server.answer("DELETE", "/gone", {204});
  server.answer("DELETE", "/empty", {200, ""});
  server.answer("GET", "/denied", {403, R"({"message":"403 Forbidden"})"});
  // Points at a path answered only for PATCH. A client that followed the redirect would show up as
  // a different error and as an additional request.
  server.answer("GET", "/moved", {302, "", {{"Location", "/wi"}}});
  HttpClient client = issue_client();
  IntegrationRequestContext context{"gitlab", "", "tok", client};
  auto url = [&](const char* path) { return *parse_url(server.url(path)); };

  EXPECT_EQ(send_integration_json(context, "PATCH", url("/wi"), Json::array()),
            Json::parse(R"({"id":1})"));
  EXPECT_EQ(send_integration_json(context, "POST", url("/labels"), Json{{"name", "bug"}}),
            Json::parse(R"({"id":2})"));
  EXPECT_EQ(send_integration_json(context, "DELETE", url("/gone"), std::nullopt), Json(nullptr));
  EXPECT_EQ(send_integration_json(context, "DELETE", url("/empty"), std::nullopt),
            std::unexpected(std::string(body_decoding_error)));
  EXPECT_EQ(send_integration_json(context, "GET", url("/denied"), std::nullopt),
            std::unexpected(std::string("gitlab returned 403 Forbidden: 403 Forbidden")));
  EXPECT_EQ(send_integration_json(context, "GET", url("/moved"), std::nullopt),
            std::unexpected(std::string("gitlab returned 302 Found.")))
      << "the issue-side client hands redirects back";
  IntegrationRequestContext blank{"gitlab", "", "  ", client};
  EXPECT_EQ(send_integration_json(blank, "GET", url("/wi"), std::nullopt),
            std::unexpected(std::string("No token stored for this integration.")));

  // Taken after the blank-token call and before the closed port is tried. The six are one PATCH,
  // one POST, two DELETE and two GET, in the order sent, which is what the indexes below rely on.
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 6u) << "a blank token sends nothing";
  // The content type differs between the two writes: the PATCH goes out as a JSON patch document,
  // the POST as ordinary JSON.
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json-patch+json");
  EXPECT_EQ(seen[0].body, "[]");
  EXPECT_EQ(seen[1].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[1].body, R"({"name":"bug"})");
  EXPECT_EQ(seen[1].header("PRIVATE-TOKEN"), "tok");

  // Nothing listens on this port, so no response arrives at all. Only the start of the message is
  // compared, as the rest describes the connection failure.
  std::string dead = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/x";
  auto failed = send_integration_json(context, "GET", *parse_url(dead), std::nullopt);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("Integration request could not be confirmed: "))
      << failed.error();
}

TEST(ReadProviderJson, StatusThenBody) {
  // The body is still empty here, so the 204 ends in a decoding error, where send_integration_json
  // returns null.
  HttpResponse response;
  response.status = 204;
  EXPECT_EQ(read_provider_json(response, "Azure DevOps"),
            std::unexpected(std::string(body_decoding_error)))
      << "no special case for 204";
  response.status = 200;
  response.body = R"({"value":[]})";
  EXPECT_EQ(read_provider_json(response, "Azure DevOps"), Json::parse(R"({"value":[]})"));
  // The body from the step before is left in place. It is valid JSON, yet the status wins, and
  // having neither "message" nor "error" it adds no detail.
  response.status = 404;
  EXPECT_EQ(read_provider_json(response, "Azure DevOps"),
            std::unexpected(std::string("Azure DevOps returned 404 Not Found.")));
}

// One list, paged: the stand-in answers by raw target.
struct PagingCase {
  const char* name;
  std::string provider;
  std::string list_path;
  // A target with a query answers just that page; a bare "/l" answers whatever page is asked for,
  // which is how one row gets the same page twice.
  std::vector<std::pair<std::string, StandInAnswer>> pages;  // raw target -> answer
  // Looked at only when expected_error is empty.
  std::size_t expected_items;
  std::string expected_error;  // empty: success
  std::size_t expected_requests;
};

// Ids count up from first, so items(3, 100) holds 100, 101 and 102. Pages need different ids,
// because a page equal to an earlier one is refused as repeated.
std::string items(std::size_t count, std::size_t first = 0) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "{\"id\":" + std::to_string(first + i) + "}";
  }
  return text + "]";
}

TEST(FetchAllPages, PagingRules) {
  const std::string next = "<https://h/x?page=2>; rel=\"next\"";
  // Without a usable Link header the size decides: 100 items ask for another page, fewer end the
  // list. With one, the presence of rel="next" decides, so 30 items can go on and 100 can stop.
  // The address inside the link is not followed; page 2 is still requested from the original path.
  // Azure DevOps counts by $top and $skip instead, added after the query the URL already has.
  const PagingCase cases[] = {
      {"full_page_then_short",
       "gitlab",
       "/l",
       {{"/l?per_page=100&limit=100&page=1", {200, items(100)}},
        {"/l?per_page=100&limit=100&page=2", {200, items(3, 100)}}},
       103,
       "",
       2},
      {"same_page_again_is_refused",
       "github",
       "/l",
       {{"/l", {200, items(100)}}},
       0,
       "The provider repeated a result page.",
       2},
      {"full_page_with_link_without_next_ends",
       "github",
       "/l",
       {{"/l?per_page=100&limit=100&page=1", {200, items(100), {{"Link", "<a>; rel=\"prev\""}}}}},
       100,
       "",
       1},
      {"short_page_with_link_next_goes_on",
       "gitea",
       "/l",
       {{"/l?per_page=100&limit=100&page=1", {200, items(30), {{"Link", next}}}},
        {"/l?per_page=100&limit=100&page=2", {200, items(2, 30)}}},
       32,
       "",
       2},
      {"link_with_non_ascii_byte_counts_as_none",
       "gitea",
       "/l",
       {{"/l?per_page=100&limit=100&page=1",
         {200, items(30), {{"Link", "<https://h/\xC3\xA9>; rel=\"next\""}}}}},
       30,
       "",
       1},
      {"gitea_null_is_an_empty_list", "gitea", "/l", {{"/l", {200, "null"}}}, 0, "", 1},
      {"gitlab_null_is_no_list",
       "gitlab",
       "/l",
       {{"/l", {200, "null"}}},
       0,
       "Invalid entry list.",
       1},
      {"azure_value_list",
       "azure-devops",
       "/l?api-version=7.1",
       {{"/l?api-version=7.1&%24top=100&%24skip=0", {200, R"({"count":2,"value":[1,2]})"}}},
       2,
       "",
       1},
      {"azure_without_value",
       "azure-devops",
       "/l",
       {{"/l", {200, R"({"count":0})"}}},
       0,
       "Invalid entry list.",
       1},
      {"azure_empty_value", "azure-devops", "/l", {{"/l", {200, R"({"value":[]})"}}}, 0, "", 1},
      {"status_error_named_by_identifier",
       "gitea",
       "/l",
       {{"/l", {401, R"({"message":"bad token"})"}}},
       0,
       "gitea returned 401 Unauthorized: bad token",
       1},
      {"body_not_json",
       "github",
       "/l",
       {{"/l", {200, "<html>"}}},
       0,
       std::string(body_decoding_error),
       1},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row keeps its routes and its request count apart from those of the
    // other rows.
    HttpStandIn server;
    for (const auto& [target, answer] : c.pages) server.answer("GET", target, answer);
    HttpClient client = issue_client();
    IntegrationRequestContext context{c.provider, "", "tok", client};
    auto result = fetch_all_pages(context, *parse_url(server.url(c.list_path)));
    if (c.expected_error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->size(), c.expected_items);
    } else {
      EXPECT_EQ(result, std::unexpected(c.expected_error));
    }
    // The count catches what the result cannot show, such as one request too many after the last
    // page.
    EXPECT_EQ(server.request_count(), c.expected_requests);
  }
}

TEST(FetchAllPages, StopsAtTheThousandthPage) {
  HttpStandIn server;
  std::atomic<std::size_t> page{0};
  server.answer_with([&](const test::RecordedRequest&) {
    // Each page carries a new id and a next link, so neither the repeated-page check nor the
    // page's single item ends the loop; only the page limit can.
    return StandInAnswer{200, items(1, ++page), {{"Link", "<x>; rel=\"next\""}}};
  });
  HttpClient client = issue_client();
  IntegrationRequestContext context{"github", "", "tok", client};
  EXPECT_EQ(fetch_all_pages(context, *parse_url(server.url("/l"))),
            std::unexpected(std::string(too_many_pages_message)));
  // The limit takes effect before a 1001st request is sent, and the caller gets an error, not the
  // 1000 items collected so far.
  EXPECT_EQ(server.request_count(), 1000u);
}

TEST(JsonMembers, ReadWithoutFailing) {
  Json value = Json::parse(R"({"user":{"login":"octo","id":7},"nil":null,"n":{"login":5}})");
  // A path that meets null, a number, an array or a string before its end gives an empty string,
  // so callers cannot tell a missing value from an empty one. An empty path reads the value
  // itself.
  EXPECT_EQ(json_string_at_path(value, {"user", "login"}), "octo");
  EXPECT_EQ(json_string_at_path(value, {"nil", "login"}), "");
  EXPECT_EQ(json_string_at_path(value, {"n", "login"}), "");
  EXPECT_EQ(json_string_at_path(value, {"user", "login", "deeper"}), "");
  EXPECT_EQ(json_string_at_path(Json("x"), {}), "x");
  EXPECT_EQ(json_string_at_path(Json::array(), {"a"}), "");

  // Only strings and non-negative integers count as ids. A string keeps its leading zeros, as
  // "0042" does, and the largest unsigned 64-bit number keeps all its digits, which a double could
  // not hold. Everything else, a value that is no object included, gives an empty string.
  const std::pair<const char*, const char*> ids[] = {
      {R"({"id":12345})", "12345"}, {R"({"id":"0042"})", "0042"},
      {R"({"id":-5})", ""},         {R"({"id":1.5})", ""},
      {R"({"id":null})", ""},       {R"({"id":18446744073709551615})", "18446744073709551615"},
      {R"({"other":1})", ""},       {R"([1])", ""},
  };
  for (const auto& [text, expected] : ids)
    EXPECT_EQ(json_id_string(Json::parse(text)), expected) << text;
}

}  // namespace
}  // namespace quarn
