#include "telemetry/usage_events.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/write_dropping_server.h"

namespace quarn {
namespace {

// A stand-in analytics service on the loopback address.
class AnalyticsServer {
 public:
  // The first `refused` requests are answered 503 and their events not kept.
  explicit AnalyticsServer(std::size_t refused = 0) {
    server_.Post("/api/v0/events",
                 [this, refused](const httplib::Request& request, httplib::Response& response) {
                   {
                     std::lock_guard lock(mutex_);
                     ++requests_;
                     if (requests_ <= refused) {
                       response.status = 503;
                     } else {
                       keys_.push_back(request.get_header_value("App-Key"));
                       bodies_.push_back(Json::parse(request.body));
                       response.status = 200;
                     }
                   }
                   requests_changed_.notify_all();
                 });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would leave listen blocked for good.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~AnalyticsServer() {
    server_.stop();
    thread_.join();
  }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::vector<Json> events() {
    std::lock_guard lock(mutex_);
    std::vector<Json> all;
    for (const Json& body : bodies_)
      for (const Json& event : body) all.push_back(event);
    return all;
  }
  std::vector<std::string> keys() {
    std::lock_guard lock(mutex_);
    return keys_;
  }
  std::size_t requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Whether `count` requests arrive within ten seconds.
  bool wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return requests_changed_.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return requests_ >= count; });
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable requests_changed_;
  std::size_t requests_ = 0;
  std::vector<std::string> keys_;
  std::vector<Json> bodies_;
};

TEST(UsageEvents, WithoutAKeyNothingIsSent) {
  AnalyticsServer server;
  {
    UsageEventClient client("", server.endpoint(), "2026.9.9");
    EXPECT_FALSE(client.enabled());
    client.track("app_started", nullptr);
  }
  EXPECT_TRUE(server.events().empty());
}

TEST(UsageEvents, EventsGoOutWithTheKeyAndTheirProperties) {
  AnalyticsServer server;
  {
    UsageEventClient client("A-EU-0123456789", server.endpoint(), "2026.9.9");
    ASSERT_TRUE(client.enabled());
    client.track("app_started", nullptr);
    client.track("stash_saved", Json{{"changed_files", 3}, {"scoped", 0}});
    client.track("explorer_folders_collapsed", Json::object());
  }  // the client sends what is queued before it stops
  std::vector<Json> events = server.events();
  ASSERT_EQ(events.size(), 3u);
  for (const std::string& key : server.keys()) EXPECT_EQ(key, "A-EU-0123456789");
  EXPECT_EQ(events[0]["eventName"], "app_started");
  EXPECT_FALSE(events[0].contains("props"));
  EXPECT_EQ(events[1]["props"], (Json{{"changed_files", 3}, {"scoped", 0}}));
  EXPECT_FALSE(events[2].contains("props")) << "empty properties are left out";
  EXPECT_EQ(events[0]["systemProps"]["appVersion"], "2026.9.9");
  EXPECT_EQ(events[0]["sessionId"], events[2]["sessionId"]);
}

// A batch the service refuses is dropped, not sent again, and the sending
// goes on with the events after it.
TEST(UsageEvents, ARefusedBatchIsDroppedAndLaterEventsGoOut) {
  AnalyticsServer server(1);
  {
    UsageEventClient client("A-EU-0123456789", server.endpoint(), "2026.9.9");
    client.track("refused", nullptr);
    ASSERT_TRUE(server.wait_for_requests(1)) << "the first event was never sent";
    client.track("accepted", nullptr);
  }
  EXPECT_EQ(server.requests(), 2u);
  std::vector<Json> events = server.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["eventName"], "accepted");
}

// A connection that breaks before the answer (the service gone) is no
// failure either: the client neither stops nor repeats the batch.
TEST(UsageEvents, ABrokenConnectionNeitherStopsNorRepeatsSending) {
  test::WriteDroppingServer server;
  {
    UsageEventClient client("A-EU-0123456789", server.url(), "2026.9.9");
    client.track("first", nullptr);
    ASSERT_TRUE(server.wait_for_writes(1)) << "the first event was never sent";
    client.track("second", nullptr);
    EXPECT_TRUE(server.wait_for_writes(2)) << "sending stopped after the broken connection";
  }
  EXPECT_EQ(server.writes(), 2u);
}

}  // namespace
}  // namespace quarn
