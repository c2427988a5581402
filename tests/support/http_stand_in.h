// A stand-in web service on 127.0.0.1 for tests of the HTTP client and of
// everything built on it (hosting services, AI services, telemetry). It
// records every request (method, raw target, headers, body) and answers
// from a table:
//
//   test::HttpStandIn server;
//   server.answer("GET", "/user/repos?per_page=100&page=1", {200, R"([...])"});
//   server.answer("GET", "/user/repos", {.status = 404});  // any query
//   ... send to server.url("/user/repos") ...
//   EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer t");
//
// A request is matched on method and raw target first, then on method and
// path; several answers under one key are given in turn, the last one
// repeating. Unmatched requests get 404 with {"message":"no stand-in
// answer"}. `answer_with` takes a function for answers that depend on the
// request. With `HttpStandIn::Tls::self_signed` it speaks HTTPS with a fresh
// self-signed certificate, which the client must refuse.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn::test {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // First value of the header, name compared ignoring case; empty when absent.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

struct StandInAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string content_type = "application/json";
  // Waited before answering (cut short when the server stops).
  std::chrono::milliseconds delay{0};
};

class HttpStandIn {
 public:
  enum class Tls { none, self_signed };

  explicit HttpStandIn(Tls tls = Tls::none);
  ~HttpStandIn();
  HttpStandIn(const HttpStandIn&) = delete;
  HttpStandIn& operator=(const HttpStandIn&) = delete;

  // `target` is a raw target with query ("/a?b=1") or a path ("/a").
  void answer(const std::string& method, const std::string& target, StandInAnswer reply);
  // Asked when no table entry matches.
  void answer_with(std::function<StandInAnswer(const RecordedRequest&)> reply);

  int port() const;
  // "http://127.0.0.1:<port>" (or https) followed by `path`.
  std::string url(const std::string& path = "") const;
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A loopback port that refuses connections: where the test binaries' proxy
// variables point, so a request to any host but the loopback ones fails at
// once instead of reaching out.
int closed_loopback_port();

}  // namespace quarn::test
