// The one HTTP client of the program (hosting services, AI services,
// telemetry), over libcurl. Blocking: a command builds an HttpClient with its
// settings on its worker thread and sends requests one after another; the
// client may also be shared by threads, each of which gets its own libcurl
// handle (kept per thread, so connections are reused between requests).
//
//   QUARN_TRY(HttpClient client, HttpClient::build({.total_timeout = 30s}));
//   HttpRequest request{"GET", url};
//   request.add_header("Accept", "application/json");
//   auto response = client.send(request);   // transport failure: error text
//   if (response && response->status == 200) ... response->header("Link") ...
//
// What every request gets, with no switch to turn it off:
// - TLS peer and host verification against the system trust store; only
//   http and https, also for redirects.
// - Redirects are followed here, not by libcurl (whose own following would
//   resend a PRIVATE-TOKEN header to any host): at most `max_redirects`
//   hops, credential headers dropped once the address leaves the first
//   origin, and never from https to http: such a redirect is handed back to
//   the caller as the 3xx answer it is.
// - A write (any method but GET and HEAD) goes out once: on a connection of
//   its own, never a reused one, because libcurl sends a request again on a
//   new connection when a reused one breaks after sending, and a comment,
//   an issue or a merge would be made twice. Its loss is the caller's
//   transport failure.
// - A header name or value that holds a control character (CR, LF and NUL
//   among them: a token "t\r\nX-Other: 1" would add a header of its own)
//   fails the request before anything is sent.
// - No verbose output and no URL in error texts: tokens travel only in
//   headers, and headers are never written anywhere.
// - Proxies from the environment (http_proxy, https_proxy, no_proxy), as
//   libcurl reads them.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "http/url.h"

namespace quarn {

struct HttpClientSettings {
  std::chrono::milliseconds connect_timeout{7000};
  // Connecting, sending and reading the whole answer, redirects included.
  std::chrono::milliseconds total_timeout{15000};
  // Off: a 3xx answer is returned to the caller like any other.
  bool follow_redirects = true;
  int max_redirects = 10;
  // An answer body beyond this fails the request instead of filling memory.
  std::size_t max_body_bytes = 64 * 1024 * 1024;
};

struct HttpHeader {
  std::string name;
  std::string value;
  // Dropped when a redirect leaves the request's origin, like the headers
  // that is_credential_header names (for API-key headers of other names).
  bool secret = false;
};

// Whether a header value can be sent as it stands: no control character but
// the tab, no DEL. Names must also be free of blanks and colons.
bool is_sendable_header_value(std::string_view value);
bool is_sendable_header_name(std::string_view name);
inline constexpr std::string_view unsendable_header_error =
    "a request header holds a line break or another control character";

// Authorization, Proxy-Authorization, Cookie and PRIVATE-TOKEN, in any case.
bool is_credential_header(std::string_view name);

struct HttpRequest {
  std::string method = "GET";
  Url url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;

  void add_header(std::string name, std::string value);
  void add_secret_header(std::string name, std::string value);
  void remove_header(std::string_view name);
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
  int status = 0;
  std::vector<HttpHeader> headers;  // in the order received, values trimmed
  std::string body;
  Url url;  // the address that gave this answer (after redirects)

  // A 2xx status.
  bool succeeded() const { return status >= 200 && status <= 299; }
  // The first value of the header, its name compared ignoring ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
};

// The step after a 3xx answer, as the client takes it; pure, for tests.
struct RedirectStep {
  enum class Kind { follow, hand_back } kind = Kind::hand_back;
  HttpRequest next;  // for `follow`
};
RedirectStep next_redirect_step(const HttpRequest& current, const Url& first_url, int status,
                                std::optional<std::string_view> location);

// "Basic " and the Base64 of "user:password" (RFC 7617).
std::string basic_authorization(std::string_view user, std::string_view password);

// The standard reason phrase ("Not Found"), or empty text for a status
// without one.
std::string_view reason_phrase(int status);
// "404 Not Found", or "599 <unknown status code>".
std::string status_line(int status);

// The decoding error of an answer that is not the JSON it should be.
inline constexpr std::string_view body_decoding_error = "error decoding response body";
// The whole body as one JSON value (white space around it allowed), or
// body_decoding_error.
std::expected<Json, std::string> read_json_body(std::string_view body);

class HttpClient {
 public:
  // Never fails today. libcurl is loaded by the first request, which fails
  // with the reason when it can't be.
  static std::expected<HttpClient, std::string> build(HttpClientSettings settings = {});

  const HttpClientSettings& settings() const { return settings_; }
  // An answer of any status, or the transport failure's text (no
  // connection, time-out, TLS failure, too many redirects, body too large).
  std::expected<HttpResponse, std::string> send(const HttpRequest& request) const;

 private:
  explicit HttpClient(HttpClientSettings settings) : settings_(settings) {}
  std::expected<HttpResponse, std::string> send_once(
      const HttpRequest& request, std::chrono::steady_clock::time_point deadline) const;

  HttpClientSettings settings_;
};

}  // namespace quarn
