// The usage-event client: named events with a few properties, sent with the
// application key to the analytics service. The key is a build setting and
// empty by default; without a key nothing is ever sent. Whether the user has
// agreed is the interface's decision: it calls track only after consent.
// Sending happens on a thread of its own and never reports a failure.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/json.h"

namespace quarn {

struct UsageEvent {
  std::string name;
  Json props;  // object or null
};

// The request body for a batch of events, one session per process.
Json usage_events_body(const std::vector<UsageEvent>& events, std::string_view session_id,
                       std::string_view app_version, std::string_view timestamp);

class UsageEventClient {
 public:
  UsageEventClient(std::string key, std::string endpoint, std::string app_version);
  ~UsageEventClient();  // sends what is queued, then stops
  UsageEventClient(const UsageEventClient&) = delete;
  UsageEventClient& operator=(const UsageEventClient&) = delete;

  bool enabled() const { return !key_.empty() && !endpoint_.empty(); }
  void track(std::string name, Json props);

 private:
  void run();
  void send(const std::vector<UsageEvent>& events);

  std::string key_;
  std::string endpoint_;
  std::string app_version_;
  std::string session_id_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<UsageEvent> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace quarn
