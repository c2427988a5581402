#include "telemetry/usage_events.h"

#include <chrono>
#include <ctime>
#include <random>

#include "core/logger.h"
#include "http/curl_library.h"

namespace quarn {
namespace {

constexpr std::size_t max_queued_events = 500;
constexpr long request_timeout_seconds = 10;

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

std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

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
  auto loaded = curl_library();
  if (!loaded) {
    log_warn("quarn::usage", "usage events were not sent ({})", loaded.error());
    return;
  }
  const CurlLibrary& libcurl = **loaded;
  CURL* curl = libcurl.easy_init();
  if (curl == nullptr) return;
  std::string body =
      write_json(usage_events_body(events, session_id_, app_version_, utc_timestamp()));
  std::string url = endpoint_ + "/api/v0/events";
  std::string key_header = "App-Key: " + key_;
  curl_slist* headers = libcurl.slist_append(nullptr, "Content-Type: application/json");
  headers = libcurl.slist_append(headers, key_header.c_str());
  libcurl.easy_setopt(curl, CURLOPT_URL, url.c_str());
  libcurl.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  libcurl.easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  libcurl.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  libcurl.easy_setopt(curl, CURLOPT_TIMEOUT, request_timeout_seconds);
  libcurl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  libcurl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  libcurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
  CURLcode result = libcurl.easy_perform(curl);
  long status = 0;
  libcurl.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK || status < 200 || status >= 300)
    log_warn("quarn::usage", "usage events were not accepted ({})",
             result != CURLE_OK ? libcurl.easy_strerror(result) : std::to_string(status).c_str());
  libcurl.slist_free_all(headers);
  libcurl.easy_cleanup(curl);
}

}  // namespace quarn
