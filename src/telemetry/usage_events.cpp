#include "telemetry/usage_events.h"

#include <chrono>
#include <ctime>
#include <random>

#include "core/logger.h"
#include "http/http_client.h"

namespace quarn {
namespace {

constexpr std::size_t max_queued_events = 500;
constexpr std::chrono::seconds request_timeout{10};

std::string utc_timestamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis));
  return text;
}

std::string new_session_id() {
  std::random_device random;
  std::uint64_t high = (static_cast<std::uint64_t>(random()) << 32) | random();
  return std::to_string(std::time(nullptr)) + std::to_string(high % 100000000ULL);
}

}  // namespace

Json usage_events_body(const std::vector<UsageEvent>& events, std::string_view session_id,
                       std::string_view app_version, std::string_view timestamp) {
  Json body = Json::array();
  for (const UsageEvent& event : events) {
    Json record{{"timestamp", timestamp},
                {"sessionId", session_id},
                {"eventName", event.name},
                {"systemProps",
                 {{"isDebug", false},
                  {"osName", "Linux"},
                  {"locale", ""},
                  {"appVersion", app_version},
                  {"sdkVersion", "quarn"}}}};
    if (event.props.is_object() && !event.props.empty()) record["props"] = event.props;
    body.push_back(std::move(record));
  }
  return body;
}

UsageEventClient::UsageEventClient(std::string key, std::string endpoint, std::string app_version)
    : key_(std::move(key)),
      endpoint_(std::move(endpoint)),
      app_version_(std::move(app_version)),
      session_id_(new_session_id()) {
  while (!endpoint_.empty() && endpoint_.back() == '/') endpoint_.pop_back();
  if (enabled()) worker_ = std::thread([this] { run(); });
}

UsageEventClient::~UsageEventClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void UsageEventClient::track(std::string name, Json props) {
  if (!enabled()) return;
  std::lock_guard lock(mutex_);
  if (queue_.size() >= max_queued_events) return;  // the service is unreachable; drop, never block
  queue_.push_back(UsageEvent{std::move(name), std::move(props)});
  ready_.notify_one();
}

void UsageEventClient::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty() && stopping_) return;
    std::vector<UsageEvent> batch(std::make_move_iterator(queue_.begin()),
                                  std::make_move_iterator(queue_.end()));
    queue_.clear();
    lock.unlock();
    send(batch);
    lock.lock();
  }
}

void UsageEventClient::send(const std::vector<UsageEvent>& events) {
  auto warn = [](std::string_view reason) {
    log_warn("quarn::usage", "usage events were not accepted ({})", reason);
  };
  auto url = parse_url(endpoint_ + "/api/v0/events");
  if (!url) return warn(url.error());
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(*url);
  request.add_header("Content-Type", "application/json");
  request.add_secret_header("App-Key", key_);
  request.body = write_json(usage_events_body(events, session_id_, app_version_, utc_timestamp()));
  auto client = HttpClient::build({.total_timeout = request_timeout});
  auto response = client ? client->send(request) : std::unexpected(client.error());
  if (!response) return warn(response.error());
  if (response->status < 200 || response->status >= 300) warn(std::to_string(response->status));
}

}  // namespace quarn
