#include "http/http_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/http_stand_in.h"
#include "support/write_dropping_server.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::HttpStandIn;
using test::StandInAnswer;

// One recognisable value serves as every credential here, so a leak shows up as a simple substring
// search in headers or error texts. Being a string_view, it has to be wrapped in std::string
// before it can be joined to "Bearer ".
constexpr std::string_view token = "tok-4f1c-secret";

// Throws when the settings are refused, so GoogleTest reports a failed test with the reason
// instead of the code dereferencing an empty result. Each call builds anew, so settings never
// carry over between calls.
HttpClient client(HttpClientSettings settings = {}) {
  auto built = HttpClient::build(settings);
  if (!built) throw std::runtime_error(built.error());
  return *built;
}

HttpRequest request_to(const std::string& method, const std::string& url) {
  HttpRequest request;
  request.method = method;
  request.url = *parse_url(url);
  return request;
}

TEST(HttpClient, SendsMethodTargetHeadersAndBodyAndReadsTheAnswer) {
  HttpStandIn server;
  // The query is part of the key, and a+b must arrive with its plus sign intact: decoding or
  // re-encoding it on the way would change the target.
  server.answer("PATCH", "/items/7?x=a+b",
                {201, R"({"ok":true})", {{"X-Next-Page", "2"}, {"Link", "<a>; rel=\"next\""}}});
  HttpRequest request = request_to("PATCH", server.url("/items/7?x=a+b"));
  request.add_header("User-Agent", "Quarn");
  request.add_header("Accept", "application/json");
  request.add_header("Content-Type", "application/json-patch+json");
  request.body = R"([{"op":"add"}])";
  auto response = client().send(request);
  // The text after << is evaluated only when the assertion fails, so error() is read only when
  // there is no value. ASSERT rather than EXPECT, because the lines below dereference the
  // response.
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  EXPECT_EQ(response->header("x-next-page"), "2") << "header names compare ignoring case";
  EXPECT_EQ(response->header("LINK"), "<a>; rel=\"next\"");
  EXPECT_FALSE(response->header("X-Missing").has_value());

  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "PATCH");
  EXPECT_EQ(seen.target, "/items/7?x=a+b");
  EXPECT_EQ(seen.header("User-Agent"), "Quarn");
  EXPECT_EQ(seen.header("Content-Type"), "application/json-patch+json");
  // libcurl can add Expect: 100-continue to an upload by itself, which may hold the body back
  // while it waits for the server, so its absence is checked.
  EXPECT_FALSE(seen.has_header("Expect"));
  EXPECT_EQ(seen.body, R"([{"op":"add"}])");
}

TEST(HttpClient, MethodsWithAndWithoutBody) {
  HttpStandIn server;
  server.answer("DELETE", "/a", {204});
  server.answer("POST", "/b", {200, "{}"});
  server.answer("GET", "/c", {200, "[]"});
  auto deleted = client().send(request_to("DELETE", server.url("/a")));
  ASSERT_TRUE(deleted.has_value()) << deleted.error();
  EXPECT_EQ(deleted->status, 204);
  HttpRequest post = request_to("POST", server.url("/b"));
  post.body = "{}";
  ASSERT_TRUE(client().send(post).has_value());
  ASSERT_TRUE(client().send(request_to("GET", server.url("/c"))).has_value());
  // Recorded order is sending order: index 0 is the DELETE, 1 the POST, 2 the GET.
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].body, "{}");
  // libcurl labels POST data application/x-www-form-urlencoded by default, so leaving the header
  // out takes a deliberate step in the client.
  EXPECT_FALSE(seen[1].has_header("Content-Type"))
      << "a body is not sent as a form unless the caller says so";
  EXPECT_EQ(seen[2].body, "");
}

// Redirects are followed in our own loop: credential headers stay within the
// first origin, a downgrade to http is handed back, and the chain is bounded.
TEST(HttpClient, RedirectsKeepCredentialsWithinTheFirstOrigin) {
  // Two servers on different ports are two origins. The chain is /start to /same on the first, a
  // relative Location, then an absolute one to the second server, so one request covers both
  // keeping and dropping credentials.
  HttpStandIn first;
  HttpStandIn other;
  first.answer("GET", "/start", {302, "", {{"Location", "/same"}}});
  first.answer("GET", "/same", {301, "", {{"Location", other.url("/elsewhere")}}});
  other.answer("GET", "/elsewhere", {200, "[1]"});

  HttpRequest request = request_to("GET", first.url("/start"));
  request.add_header("Authorization", "Bearer " + std::string(token));
  request.add_header("PRIVATE-TOKEN", std::string(token));
  // Two credentials go in through add_header and this one through add_secret_header; after the
  // change of origin all three must be gone, while the harmless Accept header survives.
  request.add_secret_header("x-api-key", std::string(token));
  request.add_header("Accept", "application/json");
  auto response = client().send(request);
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "[1]");
  // The response carries the address of the last hop, not the one that was asked for.
  EXPECT_EQ(serialize_url(response->url), other.url("/elsewhere"));

  auto same = first.requests().at(1);
  EXPECT_EQ(same.target, "/same");
  EXPECT_EQ(same.header("Authorization"), "Bearer " + std::string(token));
  EXPECT_EQ(same.header("PRIVATE-TOKEN"), token);
  auto elsewhere = other.requests().at(0);
  EXPECT_FALSE(elsewhere.has_header("Authorization"));
  EXPECT_FALSE(elsewhere.has_header("PRIVATE-TOKEN"));
  EXPECT_FALSE(elsewhere.has_header("x-api-key"));
  EXPECT_EQ(elsewhere.header("Accept"), "application/json");
}

TEST(HttpClient, RedirectsNotFollowedOrEndless) {
  HttpStandIn server;
  server.answer("GET", "/loop", {302, "", {{"Location", "/loop"}}});
  // With following switched off, a redirect is an ordinary answer: the caller gets the 302 itself
  // and the server sees a single request.
  HttpClientSettings manual;
  manual.follow_redirects = false;
  auto handed_back = client(manual).send(request_to("GET", server.url("/loop")));
  ASSERT_TRUE(handed_back.has_value());
  EXPECT_EQ(handed_back->status, 302);
  EXPECT_EQ(server.request_count(), 1u);

  auto endless = client().send(request_to("GET", server.url("/loop")));
  EXPECT_EQ(endless, std::unexpected(std::string("too many redirects")));
  // The leading 1 is the request of the manual client above, as the count runs on. The endless
  // chain adds 11, and the redirect answer to the last of those gives the error without a twelfth
  // request.
  EXPECT_EQ(server.request_count(), 1u + 11u) << "the first request and ten redirects";
}

// Calls the decision function directly, so https and foreign hosts can be covered without a
// network. The same POST is the input of every row, with a body, a Content-Type and a credential
// to keep or lose.
TEST(NextRedirectStep, Table) {
  HttpRequest post = request_to("POST", "https://a.example/x");
  post.body = "{}";
  post.add_header("Content-Type", "application/json");
  post.add_header("Authorization", "Bearer t");
  Url first = post.url;
  using Kind = RedirectStep::Kind;
  // The body column also decides Content-Type, because a type without a body would be false. In
  // hand_back rows the method, body and authorization columns are fillers that are not compared.
  struct Case {
    const char* name;
    int status;
    std::optional<std::string_view> location;
    Kind kind;
    std::string method;
    bool body;
    bool authorization;
  };
  const Case cases[] = {
      {"same_origin_307_keeps_everything", 307, "/y", Kind::follow, "POST", true, true},
      {"303_turns_into_get_without_body", 303, "/y", Kind::follow, "GET", false, true},
      {"302_after_post_turns_into_get", 302, "/y", Kind::follow, "GET", false, true},
      {"other_origin_drops_credentials", 308, "https://b.example/y", Kind::follow, "POST", true,
       false},
      {"other_port_is_another_origin", 307, "https://a.example:8443/y", Kind::follow, "POST", true,
       false},
      {"downgrade_to_http_handed_back", 301, "http://a.example/x", Kind::hand_back, "", false,
       false},
      {"no_location_handed_back", 302, std::nullopt, Kind::hand_back, "", false, false},
      {"other_scheme_handed_back", 302, "file:///etc/passwd", Kind::hand_back, "", false, false},
      {"credentials_in_location_handed_back", 302, "https://u:p@a.example/", Kind::hand_back, "",
       false, false},
      {"not_a_redirect_status", 304, "/y", Kind::hand_back, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto step = next_redirect_step(post, first, c.status, c.location);
    ASSERT_EQ(step.kind, c.kind);
    // A step that is handed back has no next request to inspect.
    if (c.kind != Kind::follow) continue;
    EXPECT_EQ(step.next.method, c.method);
    EXPECT_EQ(step.next.body.has_value(), c.body);
    EXPECT_EQ(step.next.header("Content-Type").has_value(), c.body);
    EXPECT_EQ(step.next.header("authorization").has_value(), c.authorization);
  }
}

TEST(HttpClient, TransportFailuresNameNoSecret) {
  HttpStandIn tls(HttpStandIn::Tls::self_signed);
  HttpStandIn slow;
  // The 5 s here stand against the 300 ms total time-out of the matching case, a gap wide enough
  // that the time-out wins even on a slow machine.
  slow.answer("GET", "/slow", {200, "[]", {}, "application/json", 5s});
  HttpStandIn big;
  // 4096 bytes against the limit of 1024 set in the loop, so this body is four times too large.
  big.answer("GET", "/big", {200, std::string(4096, 'x')});

  // Only the slow case gets a short time-out: a loaded machine may take
  // longer than that for a TLS handshake.
  struct Case {
    const char* name;
    std::string url;
    // A fragment, since the full wording may vary. "onnect" leaves out the first letter so that it
    // matches both "Connect" and "connect".
    std::string expected_part;
    std::chrono::milliseconds total_timeout = 15s;
  };
  const Case cases[] = {
      {"self_signed_certificate_refused", tls.url("/x"), "certificate"},
      {"whole_request_time_out", slow.url("/slow"), "timed out", 300ms},
      {"body_beyond_the_limit", big.url("/big"), "response body too large"},
      {"refused_connection", "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()),
       "onnect"},
      // The test binaries' proxy is a closed port: any other host fails here.
      {"internet_host_never_reached", "https://quarn-stand-in.example/?q=1", "onnect"},
      {"other_scheme_refused", "ftp://127.0.0.1/", "scheme"},
      {"address_with_password_refused", "http://user:" + std::string(token) + "@127.0.0.1/",
       "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = request_to("GET", c.url);
    request.add_header("Authorization", "Bearer " + std::string(token));
    HttpClientSettings settings;
    settings.total_timeout = c.total_timeout;
    settings.max_body_bytes = 1024;
    auto response = client(settings).send(request);
    ASSERT_FALSE(response.has_value()) << response->status;
    EXPECT_NE(response.error().find(c.expected_part), std::string::npos) << response.error();
    // The token is in the Authorization header of every case and, in the last one, in the address
    // as well. Error texts may end up in logs or on screen, so neither source may show in them.
    EXPECT_EQ(response.error().find(token), std::string::npos) << response.error();
  }
  // The certificate is refused during the handshake, before any HTTP is sent, so the Authorization
  // header never left the client.
  EXPECT_EQ(tls.request_count(), 0u);
}

TEST(HttpClient, OneClientSharedByThreads) {
  HttpStandIn server;
  server.answer("GET", "/x", {200, "[]"});
  // A single client is used by all threads at once, without a lock around send. It and the server
  // are captured by reference, so both must outlive the threads.
  HttpClient shared = client();
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        auto response = shared.send(request_to("GET", server.url("/x")));
        if (response && response->status == 200) ++answered;
      }
    });
  }
  // Joining comes before the count is read, and a std::thread destroyed while still joinable would
  // end the process.
  for (auto& thread : threads) thread.join();
  // 4 threads with 5 requests each; a failed or non-200 answer is simply not counted and leaves
  // the sum below 20.
  EXPECT_EQ(answered, 20);
}

// A code without a known phrase still yields a line with its number, so messages built from it
// keep the status.
TEST(StatusLine, ReasonPhrases) {
  EXPECT_EQ(status_line(404), "404 Not Found");
  EXPECT_EQ(status_line(500), "500 Internal Server Error");
  EXPECT_EQ(status_line(422), "422 Unprocessable Content");
  EXPECT_EQ(status_line(429), "429 Too Many Requests");
  EXPECT_EQ(status_line(418), "418 <unknown status code>");
  EXPECT_EQ(status_line(299), "299 <unknown status code>");
}

TEST(ReadJsonBody, WholeBodyOrTheDecodingError) {
  // White space around the document is fine, but anything else after it, as in "[1] x", makes the
  // whole body an error rather than a partial result.
  EXPECT_EQ(read_json_body(" [1, 2]\n"), Json::parse("[1,2]"));
  EXPECT_EQ(read_json_body(""), std::unexpected(std::string(body_decoding_error)));
  EXPECT_EQ(read_json_body("[1] x"), std::unexpected(std::string(body_decoding_error)));
  // 70,000 nested arrays are well-formed JSON, so the refusal comes from the depth and not from
  // the syntax. The body must end in an ordinary error, not in an exhausted stack.
  const std::string deep = std::string(70'000, '[') + std::string(70'000, ']');
  EXPECT_EQ(read_json_body(deep), std::unexpected(std::string(body_decoding_error)));
}

// libcurl sends a request again on a new connection when a reused one
// breaks after sending; a write must reach the service once.
TEST(HttpClient, WritesAreNeverSentTwice) {
  test::WriteDroppingServer server;
  for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
    auto read = client().send(request_to("GET", server.url("/list")));
    ASSERT_TRUE(read.has_value()) << read.error();
    HttpRequest write = request_to(method, server.url("/items"));
    write.body = "{}";
    // The counter runs on through the loop, so each round compares with the value taken just
    // before its own write. Exactly one more is expected even though send reports a failure.
    std::size_t before = server.writes();
    auto lost = client().send(write);
    EXPECT_FALSE(lost.has_value()) << method;
    EXPECT_EQ(server.writes(), before + 1) << method;
  }
  // Reads still share a connection.
  std::size_t requests = server.requests().size();
  ASSERT_TRUE(client().send(request_to("GET", server.url("/a"))).has_value());
  ASSERT_TRUE(client().send(request_to("GET", server.url("/b"))).has_value());
  EXPECT_EQ(server.requests().size(), requests + 2);
}

TEST(HttpClient, HeadersWithControlCharactersAreNeverSent) {
  HttpStandIn server;
  // The bad byte sits in the value in some rows and in the name in others. The row with \0 gives
  // its length, 3, because a plain literal would be cut at the NUL.
  const std::vector<HttpHeader> refused{
      {"Authorization", "Bearer tok\r\nX-Injected: yes"},
      {"PRIVATE-TOKEN", "tok\n"},
      {"X-Key", "a\rb"},
      {"X-Key", std::string("a\0b", 3)},
      {"X-Key", "a\x7f"},
      {"X-Injected: yes\r\nX-Key", "v"},
      {"X Key", "v"},
      {"", "v"},
  };
  for (const HttpHeader& header : refused) {
    HttpRequest request = request_to("GET", server.url("/a"));
    // Pushed straight into the list instead of going through add_header, so the refusal has to
    // come from send itself, whichever way a header got in.
    request.headers.push_back(header);
    EXPECT_EQ(client().send(request), std::unexpected(std::string(unsendable_header_error)))
        << header.name;
  }
  EXPECT_EQ(server.request_count(), 0u);
  // A tab is the one control character allowed inside a header value. No answer is registered for
  // /a, so only the completed exchange is checked, not its status.
  HttpRequest tab = request_to("GET", server.url("/a"));
  tab.add_header("X-Key", "a\tb");
  EXPECT_TRUE(client().send(tab).has_value());
}

}  // namespace
}  // namespace quarn
