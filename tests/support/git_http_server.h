// A smart-HTTP git remote on 127.0.0.1 for tests: cpp-httplib hands every
// request to `git http-backend` over CGI, behind Basic authentication with
// one user name and password, so refused and accepted credentials are real.
// Paths below "/redirect-to-localhost/" are redirected, unauthenticated, to
// the same path on "localhost" (another host name for git).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace quarn::test {

class GitHttpServer {
 public:
  // Serves the repositories below `project_root` (bare repositories such as
  // "<root>/remote.git" are reached as url("remote.git")).
  GitHttpServer(std::string project_root, std::string username, std::string password);
  ~GitHttpServer();
  GitHttpServer(const GitHttpServer&) = delete;
  GitHttpServer& operator=(const GitHttpServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>/<repository>"
  std::string url(const std::string& repository) const;
  // Requests refused for missing or wrong credentials, and accepted ones.
  int refused_requests() const { return refused_; }
  int accepted_requests() const { return accepted_; }

  // The large-file endpoint ("<repository>/info/lfs/...") refuses even the
  // right credentials, as for a token without that right.
  void refuse_large_files() { refuse_large_files_ = true; }
  // Large-file requests that carried the right credentials (and were
  // refused): how often the password was sent there.
  int large_file_requests_with_credentials() const { return large_file_credentials_; }
  // Every request waits this long (or until the server stops) first.
  void delay_requests(std::chrono::milliseconds delay);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<int> refused_{0};
  std::atomic<int> accepted_{0};
  std::atomic<bool> refuse_large_files_{false};
  std::atomic<int> large_file_credentials_{0};
};

}  // namespace quarn::test
