/*
 * Sends HTTP requests through libcurl and follows redirects itself. HttpClient::send checks the
 * headers, fixes one deadline for the whole chain and calls send_once for each hop;
 * next_redirect_step decides whether a redirect is followed and which method, body and headers go
 * along. send_once configures the calling thread's reset handle, and the callbacks fill the
 * response through a Transfer on its stack. Handles are per thread, so requests on different
 * threads share no transfer state. The remaining functions check header text, build Basic
 * credentials, name status codes and parse JSON bodies.
 */
#include "http/http_client.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/json_read.h"
#include "core/text.h"
#include "http/curl_library.h"

namespace quarn {
namespace {

// Header names are case-insensitive in HTTP. The length test comes first, so names of different
// length are rejected without being lowered.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// Header lines arrive from libcurl with their line ending, so "\r\n" is stripped along with spaces
// and tabs. The result is a view into text and must be copied if it is to outlive it.
std::string_view trim_header_space(std::string_view text) {
  constexpr std::string_view space = " \t\r\n";
  while (!text.empty() && space.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && space.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// One libcurl handle per thread, reset before each request so nothing of an
// earlier request (headers, body, method) carries over; its connection cache
// stays, so pages of one list reuse the connection.
struct ThreadHandle {
  // Must stay declared before handle, whose initialiser calls through it; members are initialised
  // in declaration order.
  const CurlLibrary& libcurl;
  CURL* handle = libcurl.easy_init();
  ~ThreadHandle() {
    if (handle != nullptr) libcurl.easy_cleanup(handle);
  }
};

// The thread_local is built on a thread's first call and cleaned up when that thread ends. The
// reset clears options but not the connection cache, so send_once has to set every option it needs
// on each request. Returns null if the handle could not be created.
CURL* thread_handle(const CurlLibrary& libcurl) {
  thread_local ThreadHandle local{libcurl};
  if (local.handle != nullptr) libcurl.easy_reset(local.handle);
  return local.handle;
}

// What the two callbacks share with send_once during one transfer. too_large records why on_body
// stopped, since libcurl itself only reports a write error.
struct Transfer {
  HttpResponse* response;
  std::size_t limit;
  bool too_large = false;
};

// Returning fewer bytes than were delivered makes libcurl abort the transfer. The limit is
// inclusive: with a limit of 10 and 8 bytes held, a piece of 2 is stored and a piece of 3 stops
// the transfer. The piece that goes over is not stored.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  if (transfer->response->body.size() + bytes > transfer->limit) {
    transfer->too_large = true;
    return 0;
  }
  transfer->response->body.append(data, bytes);
  return bytes;
}

// libcurl calls this once per complete header line, and the data is not null-terminated, so the
// length must come from size * count. It returns the full length on every path, so an odd header
// is skipped rather than ending the transfer. The blank line after the headers has no colon and
// drops out there.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  // Every status line starts a new set of headers: interim answers (100
  // Continue) and a proxy's CONNECT answer come before the real one.
  if (line.starts_with("HTTP/")) {
    transfer->response->headers.clear();
    return bytes;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  HttpHeader& header = transfer->response->headers.emplace_back(HttpHeader{
      std::string(trim_header_space(line.substr(0, colon))),
      std::string(trim_header_space(line.substr(colon + 1))),
  });
  // A body of known length is read into one allocation rather than grown
  // by doubling, which would hold up to three times its size at once.
  if (equal_ignoring_case(header.name, "Content-Length")) {
    std::size_t length = 0;
    auto [end, error] =
        std::from_chars(header.value.data(), header.value.data() + header.value.size(), length);
    // The whole value has to be a number: "12, 12" parses as 12 but stops before the end and is
    // ignored. A length above the limit reserves nothing, so a server's claim alone can't cause a
    // large allocation; on_body still counts the bytes that really arrive.
    if (error == std::errc() && end == header.value.data() + header.value.size() &&
        length <= transfer->limit)
      transfer->response->body.reserve(length);
  }
  return bytes;
}

// Owns the list that libcurl reads during the transfer, so it has to live until easy_perform
// returns.
struct HeaderList {
  const CurlLibrary& libcurl;
  curl_slist* list = nullptr;
  ~HeaderList() { libcurl.slist_free_all(list); }
  bool add(const std::string& line) {
    // The append copies the line, so temporaries may be passed. On failure it returns null and
    // leaves the old list intact; list is therefore replaced only on success, which keeps the old
    // entries owned and freed.
    curl_slist* grown = libcurl.slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  }
};

// Other 3xx codes are left out: 304, for instance, is an answer about a cached copy and names no
// new place to go.
bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Rejects control characters except tab. This matters most for CR and LF, which would end the
// header and let the rest of the value be read as another one.
bool is_sendable_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    // Without the cast, bytes from 0x80 up are negative where char is signed and would be rejected
    // as below 0x20; UTF-8 text passes this way.
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// Stricter than the value check: a space, a tab or a colon is refused as well, since the colon
// separates name from value, and an empty name is refused.
bool is_sendable_header_name(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == ':';
  });
}

// Catches credentials by name, so they are dropped on a redirect to another origin even if they
// were added without the secret mark.
bool is_credential_header(std::string_view name) {
  return equal_ignoring_case(name, "Authorization") ||
         equal_ignoring_case(name, "Proxy-Authorization") || equal_ignoring_case(name, "Cookie") ||
         equal_ignoring_case(name, "PRIVATE-TOKEN");
}

// Appends without looking for an earlier header of that name, so duplicates are possible;
// remove_header erases all of them, while header returns the first.
void HttpRequest::add_header(std::string name, std::string value) {
  headers.push_back(HttpHeader{std::move(name), std::move(value), false});
}

// The secret mark makes next_redirect_step drop this header when a redirect leaves the first
// origin, whatever its name.
void HttpRequest::add_secret_header(std::string name, std::string value) {
  headers.push_back(HttpHeader{std::move(name), std::move(value), true});
}

void HttpRequest::remove_header(std::string_view name) {
  std::erase_if(headers, [&](const HttpHeader& h) { return equal_ignoring_case(h.name, name); });
}

// The view points into the stored header and is valid only until the headers change.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (equal_ignoring_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (equal_ignoring_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

// The early returns leave the step undecided at its default, and send then gives the redirect
// response itself to the caller instead of an error.
RedirectStep next_redirect_step(const HttpRequest& current, const Url& first_url, int status,
                                std::optional<std::string_view> location) {
  RedirectStep step;
  if (!is_redirect_status(status) || !location) return step;
  // Location may be relative, so it is resolved against the address of this hop, not of the first
  // request.
  auto target = resolve_url_reference(current.url, *location);
  if (!target) return step;
  if (target->scheme != "http" && target->scheme != "https") return step;
  // A downgrade would send the request, and whatever it carries, in the clear.
  if (current.url.scheme == "https" && target->scheme == "http") return step;
  if (has_credentials(*target)) return step;

  step.kind = RedirectStep::Kind::follow;
  step.next = current;
  step.next.url = std::move(*target);
  step.next.url.fragment.reset();
  // A 303 turns any method but HEAD into GET; 301 and 302 do so only for POST. So a PUT answered
  // with 302 is repeated as PUT with its body, and 307 and 308 keep method and body throughout.
  bool to_get = (status == 303 && current.method != "HEAD") ||
                ((status == 301 || status == 302) && current.method == "POST");
  if (to_get) {
    step.next.method = "GET";
    step.next.body.reset();
    // With the body gone, headers that describe it would be wrong for the GET.
    step.next.remove_header("Content-Type");
    step.next.remove_header("Content-Length");
  }
  // Compared with the first address, because the credentials were meant for that origin. The next
  // step is copied from the current one, so once they are removed they stay removed: in a chain
  // from A to B and back to A, the last request goes without them.
  if (!same_origin(step.next.url, first_url)) {
    std::erase_if(step.next.headers,
                  [](const HttpHeader& h) { return h.secret || is_credential_header(h.name); });
  }
  return step;
}

std::string basic_authorization(std::string_view user, std::string_view password) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text = std::string(user) + ":" + std::string(password);
  std::string out = "Basic ";
  // Base64 by hand: three bytes form a 24-bit number that is cut into four 6-bit indexes. "a:b" is
  // 0x613A62, giving 24, 19, 41 and 34, which are "YTpi". A last group of one or two bytes is
  // filled with zero bits and padded with "==" or "=".
  for (std::size_t at = 0; at < text.size(); at += 3) {
    std::size_t left = std::min<std::size_t>(3, text.size() - at);
    unsigned value = static_cast<unsigned char>(text[at]) << 16;
    if (left > 1) value |= static_cast<unsigned char>(text[at + 1]) << 8;
    if (left > 2) value |= static_cast<unsigned char>(text[at + 2]);
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    out += left > 1 ? alphabet[(value >> 6) & 63] : '=';
    out += left > 2 ? alphabet[value & 63] : '=';
  }
  return out;
}

// Returns views of string literals, so they stay valid. An empty view means the code is not in the
// table; status_line relies on that for its substitute text.
std::string_view reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Content";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return {};
  }
}

// For example "404 Not Found", and for a code outside the table "418 <unknown status code>".
std::string status_line(int status) {
  std::string_view phrase = reason_phrase(status);
  return std::to_string(status) + " " +
         (phrase.empty() ? std::string("<unknown status code>") : std::string(phrase));
}

// The parser's own message is replaced by one fixed text, so callers see the same error for every
// malformed body.
std::expected<Json, std::string> read_json_body(std::string_view body) {
  auto parsed = parse_json_text(body);
  if (!parsed) return std::unexpected(std::string(body_decoding_error));
  return parsed;
}

std::expected<HttpClient, std::string> HttpClient::build(HttpClientSettings settings) {
  return HttpClient(settings);
}

std::expected<HttpResponse, std::string> HttpClient::send(const HttpRequest& request) const {
  // Checked once, before anything is sent. Redirects only remove headers, so later hops need no
  // second check.
  for (const auto& h : request.headers) {
    if (!is_sendable_header_name(h.name) || !is_sendable_header_value(h.value))
      return std::unexpected(std::string(unsendable_header_error));
  }
  // One deadline covers all hops, so a long chain can't stretch the total timeout by starting it
  // again.
  auto deadline = std::chrono::steady_clock::now() + settings_.total_timeout;
  HttpRequest current = request;
  for (int hops = 0;; ++hops) {
    auto response = send_once(current, deadline);
    if (!response || !settings_.follow_redirects || !is_redirect_status(response->status))
      return response;
    RedirectStep step =
        next_redirect_step(current, request.url, response->status, response->header("Location"));
    if (step.kind == RedirectStep::Kind::hand_back) return response;
    // hops is the number of redirects already followed. With max_redirects = 2, the redirects met
    // at hops 0 and 1 are followed and a third one that could be followed is an error.
    if (hops >= settings_.max_redirects) return std::unexpected("too many redirects");
    current = std::move(step.next);
  }
}

std::expected<HttpResponse, std::string> HttpClient::send_once(
    const HttpRequest& request, std::chrono::steady_clock::time_point deadline) const {
  if (request.url.scheme != "http" && request.url.scheme != "https")
    return std::unexpected("URL scheme is not allowed");
  // libcurl would turn a user name or password in the address into an
  // Authorization header and keep the secret in the address.
  if (has_credentials(request.url))
    return std::unexpected("URL with a user name or password refused");
  auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Must return here at zero as well as below it: libcurl takes a timeout of 0 as no time limit at
  // all.
  if (remaining.count() <= 0) return std::unexpected("operation timed out");

  auto loaded = curl_library();
  if (!loaded) return std::unexpected(loaded.error());
  const CurlLibrary& libcurl = **loaded;
  CURL* curl = thread_handle(libcurl);
  if (curl == nullptr) return std::unexpected("could not start a transfer");

  Url address = request.url;
  // A fragment is not part of an HTTP request. Only the copy loses it; response.url keeps the
  // address as requested.
  address.fragment.reset();
  std::string url_text = serialize_url(address);

  HeaderList headers{libcurl};
  bool has_content_type = false;
  for (const auto& h : request.headers) {
    if (equal_ignoring_case(h.name, "Content-Type")) has_content_type = true;
    // "Name;" is libcurl's way of sending a header with an empty value.
    if (!headers.add(h.value.empty() ? h.name + ";" : h.name + ": " + h.value))
      return std::unexpected("out of memory");
  }
  // No waiting for "100 Continue", no form content type made up for a body
  // that is not a form, and no Accept the caller did not ask for.
  if (!headers.add("Expect:")) return std::unexpected("out of memory");
  // A name with a bare colon tells libcurl to leave out the header it would add by itself.
  if (!request.header("Accept") && !headers.add("Accept:")) return std::unexpected("out of memory");
  if (request.body && !has_content_type && !headers.add("Content-Type:"))
    return std::unexpected("out of memory");

  // The handle is given pointers to transfer and error_text, so these locals must outlive
  // easy_perform.
  HttpResponse response;
  response.url = request.url;
  Transfer transfer{&response, settings_.max_body_bytes};
  char error_text[CURL_ERROR_SIZE] = {};

  libcurl.easy_setopt(curl, CURLOPT_URL, url_text.c_str());
  libcurl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Left to send, so that each hop passes the rules of next_redirect_step before anything goes
  // out.
  libcurl.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  libcurl.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl check that the certificate is for the host in the address; the peer
  // check above covers only its chain of trust.
  libcurl.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  libcurl.easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  // Keeps libcurl from using signals for its timeouts, which does not work reliably with several
  // threads.
  libcurl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  libcurl.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  // Connecting may not take longer than what is left in total: with a 10 s connect limit and 3 s
  // remaining, it gets 3000 ms.
  libcurl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                      static_cast<long>(std::min(settings_.connect_timeout, remaining).count()));
  libcurl.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  libcurl.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  libcurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  libcurl.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  libcurl.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  libcurl.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // libcurl resends a request whose reused connection broke; a write must
  // not be made twice, so it never rides on a reused connection.
  bool write = request.method != "GET" && request.method != "HEAD";
  libcurl.easy_setopt(curl, CURLOPT_FRESH_CONNECT, write ? 1L : 0L);
  // The option before opens a new connection for a write; this one closes it afterwards instead of
  // returning it to the cache.
  libcurl.easy_setopt(curl, CURLOPT_FORBID_REUSE, write ? 1L : 0L);
  if (request.method == "HEAD") {
    // Also tells libcurl not to wait for a body; changing only the method's name to HEAD would
    // leave it expecting one.
    libcurl.easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.body || request.method == "POST") {
    // libcurl keeps a pointer to POSTFIELDS instead of copying, so the bytes must last until the
    // transfer ends. A POST without a body points at this empty string and sends zero bytes.
    static const std::string no_body;
    const std::string& body = request.body ? *request.body : no_body;
    // The explicit size lets a body contain NUL bytes; libcurl would otherwise measure it as a
    // terminated string.
    libcurl.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    libcurl.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    // POSTFIELDS switches the handle to POST, so any other method with a body, such as PUT, needs
    // its name put back.
    if (request.method != "POST")
      libcurl.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    libcurl.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode result = libcurl.easy_perform(curl);
  // Nothing of this request may stay on the thread's handle.
  libcurl.easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  // error_text ends with this call, while the handle lives on and is used again, so the pointer
  // must be taken back.
  libcurl.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  // Tested before result, because stopping in on_body also makes easy_perform fail, with a less
  // telling write error.
  if (transfer.too_large) return std::unexpected("response body too large");
  if (result != CURLE_OK) {
    // libcurl does not fill the buffer for every failure; it starts zeroed, so an empty text falls
    // back to the general message for the code.
    std::string detail = error_text;
    return std::unexpected(detail.empty() ? std::string(libcurl.easy_strerror(result)) : detail);
  }
  // libcurl writes a long through this pointer, so the variable can't be an int. Statuses such as
  // 404 or 500 arrive here as successful transfers; judging them is left to the caller.
  long status = 0;
  libcurl.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return response;
}

}  // namespace quarn
