// A service on 127.0.0.1 that answers reads and drops writes: a GET or HEAD
// gets 200 with `read_body` on a connection kept open for more requests;
// any other request is read whole, recorded, and its connection closed
// without an answer, as when a connection breaks after the request went
// out. A client that sends the write again shows up as a second record.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quarn::test {

class WriteDroppingServer {
 public:
  explicit WriteDroppingServer(std::string read_body = "[]");
  ~WriteDroppingServer();
  WriteDroppingServer(const WriteDroppingServer&) = delete;
  WriteDroppingServer& operator=(const WriteDroppingServer&) = delete;

  std::string url(const std::string& path = "") const;
  // "METHOD target" of every request, in the order they were read.
  std::vector<std::string> requests() const;
  // The dropped writes among them.
  std::size_t writes() const;
  // Whether `count` writes arrive within ten seconds.
  bool wait_for_writes(std::size_t count) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarn::test
