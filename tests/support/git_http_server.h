// A smart-HTTP git remote on 127.0.0.1 for tests: cpp-httplib hands every
// request to `git http-backend` over CGI, behind Basic authentication with
// one user name and password, so refused and accepted credentials are real.
// Paths below "/redirect-to-localhost/" are redirected, unauthenticated, to
// the same path on "localhost" (another host name for git).
#pragma once

#include <atomic>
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<int> refused_{0};
  std::atomic<int> accepted_{0};
};

}  // namespace quarn::test
