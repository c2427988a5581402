/*
 * Runs a small HTTP/1.1 server on plain sockets: one thread accepts, and each connection gets its
 * own thread that reads requests, records them, then answers or closes. Those threads and the
 * test's accessors share the request list and write count under one mutex, and a condition
 * variable wakes a test waiting for writes. The server threads wait in polls of 100 ms, so the
 * stop flag set by the destructor is noticed soon and they can be joined.
 */
#include "support/write_dropping_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/text.h"

namespace quarn::test {

struct WriteDroppingServer::Impl {
  std::string read_body;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;
  mutable std::condition_variable recorded;
  std::vector<std::thread> connections;
  std::vector<std::string> requests;
  std::size_t writes = 0;

  // Reads until `buffer` holds `size` bytes; false when the peer left or the
  // server stops.
  bool fill(int fd, std::string& buffer, std::size_t size) {
    char chunk[4096];
    while (buffer.size() < size) {
      pollfd watched{fd, POLLIN, 0};
      int ready = ::poll(&watched, 1, 100);
      if (stopping) return false;
      // A timeout or failed poll goes round again; the stop flag was checked just before.
      if (ready <= 0) continue;
      ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }

  void serve(int fd) {
    std::string buffer;
    while (!stopping) {
      std::size_t end = buffer.find("\r\n\r\n");
      while (end == std::string::npos) {
        // Asking for one byte more than is buffered means "wait for whatever comes next", since
        // the length of the head is unknown.
        if (!fill(fd, buffer, buffer.size() + 1)) return (void)::close(fd);
        end = buffer.find("\r\n\r\n");
      }
      std::string head = buffer.substr(0, end);
      std::size_t length = 0;
      std::string lowered = ascii_lower(head);
      // The leading line break keeps the name from matching inside another header. The match is 17
      // characters long, so the number starts there; without the header the length stays 0.
      if (auto at = lowered.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::strtoull(head.c_str() + at + 17, nullptr, 10);
      if (!fill(fd, buffer, end + 4 + length)) return (void)::close(fd);
      // Bytes beyond this request stay in the buffer as the start of the next one.
      buffer.erase(0, end + 4 + length);
      std::string line = head.substr(0, head.find("\r\n"));
      std::string method = line.substr(0, line.find(' '));
      // For "GET /a HTTP/1.1" the method has 3 characters and the last space is at 6, so 6 - 3 - 1
      // = 2 characters, "/a".
      std::string target = line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
      bool read = method == "GET" || method == "HEAD";
      {
        // Recorded before the connection closes, so a client that sees the break finds its write
        // already counted.
        std::lock_guard lock(mutex);
        requests.push_back(method + " " + target);
        if (!read) ++writes;
      }
      recorded.notify_all();
      if (!read) break;
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(read_body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
      // HEAD gets the same Content-Length as GET, but no body.
      if (method == "GET") answer += read_body;
      if (::write(fd, answer.data(), answer.size()) < 0) break;
    }
    ::close(fd);
  }

  void accept_loop() {
    while (!stopping) {
      pollfd watched{listener, POLLIN, 0};
      if (::poll(&watched, 1, 100) <= 0) continue;
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex);
      connections.emplace_back([this, fd] { serve(fd); });
    }
  }
};

WriteDroppingServer::WriteDroppingServer(std::string read_body) : impl_(std::make_unique<Impl>()) {
  impl_->read_body = std::move(read_body);
  impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The address asks for port 0, so the system picks a free one and getsockname reads it back.
  if (impl_->listener < 0 ||
      ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl_->listener, 16) != 0 ||
      ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("write-dropping server could not listen");
  impl_->port = ntohs(address.sin_port);
  impl_->acceptor = std::thread([this] { impl_->accept_loop(); });
}

WriteDroppingServer::~WriteDroppingServer() {
  impl_->stopping = true;
  // Once the acceptor has ended, no connection thread can be added behind the swap below.
  impl_->acceptor.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(impl_->mutex);
    connections.swap(impl_->connections);
  }
  // Joined without the lock, because a connection thread may still need it to record a request.
  for (std::thread& connection : connections) connection.join();
  ::close(impl_->listener);
}

std::string WriteDroppingServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::vector<std::string> WriteDroppingServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t WriteDroppingServer::writes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->writes;
}

bool WriteDroppingServer::wait_for_writes(std::size_t count) const {
  std::unique_lock lock(impl_->mutex);
  // The condition is checked before waiting, so writes that came earlier count too.
  return impl_->recorded.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return impl_->writes >= count; });
}

}  // namespace quarn::test
