/*
 * Runs an httplib server, plain or TLS, that records what it receives and replies with prepared
 * answers. Before main, a static object also points the process's proxy variables at a closed
 * port. Tests fill the answer table or set a fallback function from their own thread while server
 * threads read them, so one mutex guards the table, its positions, the fallback, the recorded
 * requests and the stop flag. A request is recorded first, then answered from the table, from the
 * fallback or with 404, after any delay the answer asks for.
 */
#include "support/http_stand_in.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <httplib.h>
#pragma GCC diagnostic pop
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/process.h"
#include "core/text.h"
#include "support/git_fixture.h"

namespace quarn::test {
namespace {

// Every test binary sends its requests through a proxy that is not there,
// with the loopback hosts exempt: the stand-ins are reached, anything else
// fails at once. Set before main, so every thread and child sees it.
struct ProxyEnvironment {
  // Runs during static initialisation, so it may rely only on things that need no other static
  // object; closed_loopback_port makes just system calls. Values inherited from the caller's
  // environment are overwritten, and HTTP_PROXY is removed rather than set.
  ProxyEnvironment() {
    std::string proxy = "http://127.0.0.1:" + std::to_string(closed_loopback_port());
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::setenv(name, proxy.c_str(), 1);
    ::unsetenv("HTTP_PROXY");
    for (const char* name : {"no_proxy", "NO_PROXY"})
      ::setenv(name, "127.0.0.1,localhost,::1,[::1]", 1);
  }
};
const ProxyEnvironment proxy_environment;

}  // namespace

// A fresh self-signed certificate for 127.0.0.1, made by the openssl tool.
struct StandInCertificate {
  // Must stay the first member: the initialisers of `cert` and `key` build their paths from it.
  TempDir dir;
  std::string cert = dir.join("cert.pem");
  std::string key = dir.join("key.pem");
  StandInCertificate() {
    ProcessSpec spec;
    spec.program = "openssl";
    // -nodes leaves the key without a passphrase, so the server can load it unattended. The
    // subjectAltName names the IP address because clients match an address against that field;
    // that leaves the missing trust in the issuer as the reason to refuse it.
    spec.args = {"req",     "-x509", "-newkey",       "rsa:2048", "-nodes",
                 "-keyout", key,     "-out",          cert,       "-days",
                 "1",       "-subj", "/CN=127.0.0.1", "-addext",  "subjectAltName=IP:127.0.0.1"};
    spec.stdout_mode = OutputMode::null;
    spec.stderr_mode = OutputMode::null;
    auto made = run_process(spec);
    if (!made || !made->status.success())
      throw std::runtime_error("openssl could not make a test certificate");
  }
};

// Binds to port 0 so that the kernel picks a free port, reads the number back with getsockname and
// closes the socket without ever listening. When a call fails the answer is port 9.
int closed_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 9;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 9;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// A header sent with an empty value and a missing one both give an empty string; has_header tells
// them apart.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_lower(key) == ascii_lower(name)) return value;
  }
  return {};
}

bool RecordedRequest::has_header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_lower(key) == ascii_lower(name)) return true;
  }
  return false;
}

// `port` and `tls` are set before the thread starts and need no lock. The certificate is declared
// before the server so that it is destroyed after it.
struct HttpStandIn::Impl {
  std::unique_ptr<StandInCertificate> certificate;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  bool tls = false;
  mutable std::mutex mutex;
  std::condition_variable stopping_changed;
  bool stopping = false;
  std::map<std::string, std::vector<StandInAnswer>> table;
  std::map<std::string, std::size_t> served;
  std::function<StandInAnswer(const RecordedRequest&)> fallback;
  std::vector<RecordedRequest> requests;

  // The next answer under `key`, if the table has one.
  std::optional<StandInAnswer> take(const std::string& key) {
    auto found = table.find(key);
    if (found == table.end() || found->second.empty()) return std::nullopt;
    std::size_t& next = served[key];
    const auto& answers = found->second;
    // With answers A and B, successive calls give A, B, B: the index is held at the last entry.
    // The empty check above keeps size() - 1 from wrapping round.
    StandInAnswer reply = answers[std::min(next, answers.size() - 1)];
    ++next;
    return reply;
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded{request.method, request.target, request.path, {}, request.body};
    for (const auto& [name, value] : request.headers) {
      // httplib adds these for its own bookkeeping; they were never sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT")
        continue;
      recorded.headers.emplace_back(name, value);
    }
    std::optional<StandInAnswer> reply;
    std::function<StandInAnswer(const RecordedRequest&)> ask;
    {
      std::lock_guard lock(mutex);
      requests.push_back(recorded);
      // "GET /a?b=1" is looked up before "GET /a", so an answer for an exact query wins over one
      // for the path.
      reply = take(request.method + " " + request.target);
      if (!reply) reply = take(request.method + " " + request.path);
      if (!reply) ask = fallback;
    }
    if (!reply && ask) reply = ask(recorded);
    if (!reply) reply = StandInAnswer{404, R"({"message":"no stand-in answer"})"};
    if (reply->delay.count() > 0) {
      // Waiting releases the mutex, so other requests are still recorded and answered during the
      // delay, and the destructor can set the flag that ends it.
      std::unique_lock lock(mutex);
      stopping_changed.wait_for(lock, reply->delay, [this] { return stopping; });
    }
    response.status = reply->status;
    for (const auto& [name, value] : reply->headers) response.set_header(name, value);
    response.set_content(reply->body, reply->content_type);
  }
};

HttpStandIn::HttpStandIn(Tls tls) : impl_(std::make_unique<Impl>()) {
  if (tls == Tls::self_signed) {
    impl_->certificate = std::make_unique<StandInCertificate>();
    // The server loads both files while it is constructed, so the certificate has to exist by now.
    impl_->server = std::make_unique<httplib::SSLServer>(impl_->certificate->cert.c_str(),
                                                         impl_->certificate->key.c_str());
    impl_->tls = true;
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    impl_->handle(request, response);
  };
  // One request per connection: a connection kept open by a client would
  // hold the server's stop for its keep-alive time.
  impl_->server->set_keep_alive_max_count(1);
  // httplib also routes HEAD to the GET handlers. A method without a handler here, such as
  // OPTIONS, never reaches handle() and is not recorded.
  impl_->server->Get(".*", handler);
  impl_->server->Post(".*", handler);
  impl_->server->Put(".*", handler);
  impl_->server->Patch(".*", handler);
  impl_->server->Delete(".*", handler);
  // Binding here, not on the thread, makes port() and url() valid as soon as the constructor
  // returns and lets a failure throw to the test.
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("test HTTP stand-in could not bind");
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  // A stop before the listening loop has begun is lost and the loop never
  // ends: a stand-in made and dropped at once would hang its test.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl_->server->is_running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpStandIn::~HttpStandIn() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  // Ends delayed answers early; otherwise the join below would wait for them.
  impl_->stopping_changed.notify_all();
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void HttpStandIn::answer(const std::string& method, const std::string& target,
                         StandInAnswer reply) {
  std::lock_guard lock(impl_->mutex);
  // The key has the same "METHOD target" form that handle() looks up. Repeated calls append, so
  // answers are given in the order they were added.
  impl_->table[method + " " + target].push_back(std::move(reply));
}

void HttpStandIn::answer_with(std::function<StandInAnswer(const RecordedRequest&)> reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->fallback = std::move(reply);
}

int HttpStandIn::port() const { return impl_->port; }

std::string HttpStandIn::url(const std::string& path) const {
  return std::string(impl_->tls ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(impl_->port) + path;
}

// Returns a copy taken under the lock, so the caller can examine it while more requests arrive.
std::vector<RecordedRequest> HttpStandIn::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t HttpStandIn::request_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

}  // namespace quarn::test
