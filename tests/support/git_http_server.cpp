/*
 * Puts an httplib server on its own thread in front of git http-backend, so tests can talk to a
 * real git remote. One handler serves both GET and POST: it waits out the configured delay,
 * answers redirect paths, then checks credentials and counts the outcome before starting a git
 * process for the request. The delay and the stop flag are shared between the test's thread and
 * the server's threads under one mutex, while the counters are atomics. The constructor binds
 * before it starts the thread, and the destructor wakes waiting handlers before it stops and
 * joins.
 */
#include "support/git_http_server.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <httplib.h>
#pragma GCC diagnostic pop

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/process.h"
#include "http/http_client.h"

namespace quarn::test {
namespace {

// Runs git http-backend for one request and turns its CGI answer into the
// response.
void serve_cgi(const std::string& project_root, const std::string& username,
               const httplib::Request& request, httplib::Response& response) {
  ProcessSpec spec;
  spec.program = "git";
  spec.arg("http-backend");
  // http-backend maps PATH_INFO onto this root. GIT_HTTP_EXPORT_ALL spares each repository a
  // git-daemon-export-ok file, and REMOTE_USER marks the client as authenticated, which
  // http-backend requires by default before it accepts a push.
  spec.set_env("GIT_PROJECT_ROOT", project_root);
  spec.set_env("GIT_HTTP_EXPORT_ALL", "1");
  spec.set_env("REMOTE_USER", username);
  spec.set_env("REMOTE_ADDR", "127.0.0.1");
  spec.set_env("REQUEST_METHOD", request.method);
  spec.set_env("PATH_INFO", request.path);
  std::string query;
  for (const auto& [key, value] : request.params) {
    if (!query.empty()) query += '&';
    query += key + "=" + value;
  }
  spec.set_env("QUERY_STRING", query);
  spec.set_env("CONTENT_TYPE", request.get_header_value("Content-Type"));
  spec.set_env("CONTENT_LENGTH", std::to_string(request.body.size()));
  if (request.has_header("Content-Encoding")) {
    spec.set_env("HTTP_CONTENT_ENCODING", request.get_header_value("Content-Encoding"));
  }
  // Carries the client's protocol request, such as "version=2", to git; without it the backend
  // falls back to the oldest protocol.
  if (request.has_header("Git-Protocol")) {
    spec.set_env("GIT_PROTOCOL", request.get_header_value("Git-Protocol"));
  }
  spec.stdin_mode = StdinMode::pipe;
  spec.stderr_mode = OutputMode::null;
  auto output = run_process(spec, request.body);
  // Only a failed run is caught here. The exit status is not looked at: a git that ends without
  // printing a header block gets its 500 further down.
  if (!output) {
    response.status = 500;
    return;
  }
  const std::string& cgi = output->stdout_bytes;
  // The header block ends at the first blank line, with CRLF or bare LF line ends. The separator
  // length is kept so that the body starts right after it, at header_end + 4 or + 2.
  std::size_t header_end = cgi.find("\r\n\r\n");
  std::size_t separator = 4;
  if (header_end == std::string::npos) {
    header_end = cgi.find("\n\n");
    separator = 2;
  }
  if (header_end == std::string::npos) {
    response.status = 500;
    return;
  }
  // A CGI program leaves out Status on success, so 200 stands unless a Status line replaces it.
  response.status = 200;
  std::string content_type = "application/octet-stream";
  std::string_view headers(cgi.data(), header_end);
  while (!headers.empty()) {
    // The view stops before the last header's line end, so that line has no line feed: find gives
    // npos, substr takes the rest, and the loop breaks after handling it.
    std::size_t end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name(line.substr(0, colon));
      std::string value(line.substr(colon + 1));
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (name == "Status") {
        // stoi stops at the first non-digit, so "404 Not Found" gives 404.
        response.status = std::stoi(value);
      } else if (name == "Content-Type") {
        content_type = value;
      } else {
        response.set_header(name, value);
      }
    }
    if (end == std::string_view::npos) break;
    headers.remove_prefix(end + 1);
  }
  response.set_content(cgi.substr(header_end + separator), content_type);
}

}  // namespace

// The port is written before the thread starts and is then only read, so it needs no lock;
// `stopping` and `delay` do.
struct GitHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::condition_variable stopping_changed;
  bool stopping = false;
  std::chrono::milliseconds delay{0};

  void wait_delay() {
    std::unique_lock lock(mutex);
    // The predicate ends the wait at once when the server is already stopping, and ignores
    // spurious wakeups.
    stopping_changed.wait_for(lock, delay, [this] { return stopping; });
  }
};

GitHttpServer::GitHttpServer(std::string project_root, std::string username, std::string password)
    : impl_(std::make_unique<Impl>()) {
  std::string expected = basic_authorization(username, password);
  auto handler = [this, project_root, username, expected](const httplib::Request& request,
                                                          httplib::Response& response) {
    impl_->wait_delay();
    constexpr std::string_view redirect = "/redirect-to-localhost/";
    if (request.path.starts_with(redirect)) {
      // The prefix's closing slash is cut off with it and put back here:
      // "/redirect-to-localhost/remote.git/info/refs" becomes "/remote.git/info/refs" on
      // localhost. This comes before the credential check, so redirects change no counter.
      std::string target = "http://localhost:" + std::to_string(impl_->port) + "/" +
                           request.path.substr(redirect.size());
      if (request.has_param("service")) target += "?service=" + request.get_param_value("service");
      response.status = 302;
      response.set_header("Location", target);
      return;
    }
    bool large_file = request.path.find("/info/lfs") != std::string::npos;
    // Only right credentials are caught here and they touch neither `accepted_` nor `refused_`; a
    // large-file request with wrong or no credentials falls through to the ordinary refusal.
    if (large_file && refuse_large_files_ &&
        request.get_header_value("Authorization") == expected) {
      ++large_file_credentials_;
      response.status = 401;
      response.set_header("WWW-Authenticate", "Basic realm=\"quarn-test\"");
      return;
    }
    if (request.get_header_value("Authorization") != expected) {
      ++refused_;
      response.status = 401;
      response.set_header("WWW-Authenticate", "Basic realm=\"quarn-test\"");
      return;
    }
    ++accepted_;
    serve_cgi(project_root, username, request, response);
  };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("test HTTP server could not bind");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

GitHttpServer::~GitHttpServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  // Handlers still in their delay must wake first, or the join would last until their delays had
  // run out.
  impl_->stopping_changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int GitHttpServer::port() const { return impl_->port; }

void GitHttpServer::delay_requests(std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  impl_->delay = delay;
}

std::string GitHttpServer::url(const std::string& repository) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/" + repository;
}

}  // namespace quarn::test
