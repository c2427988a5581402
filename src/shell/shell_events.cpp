#include "shell/shell_internal.h"

namespace quarn {

namespace {

// How long a page may take to run one batch before the next goes out anyway
// (a page that never answers must not hold every later event back).
constexpr gint64 delivery_wait_limit_us = 500 * 1000;

}  // namespace

void DesktopShell::queue_event(PendingEvent event) {
  std::lock_guard lock(events_mutex_);
  events_.push_back(std::move(event));
  if (flush_scheduled_) return;
  flush_scheduled_ = true;
  // One delivery per main-loop turn, whatever the number of events.
  flush_events_soon();
}

void DesktopShell::flush_events_soon() {
  g_idle_add(
      [](gpointer data) -> gboolean {
        static_cast<DesktopShell*>(data)->flush_events();
        return G_SOURCE_REMOVE;
      },
      this);
}

// The pages run one batch at a time: while a batch is still running, new
// events wait and go out together when it has finished, so a fast producer (a
// terminal printing megabytes) cannot pile scripts up in a page faster than
// the page runs them, and typed keys still reach the page between batches.
void DesktopShell::flush_events() {
  gint64 now = g_get_monotonic_time();
  if (deliveries_in_flight_ > 0 && now - last_delivery_at_ < delivery_wait_limit_us) {
    // The finished batch flushes again; the timer covers a page that never
    // reports back. flush_scheduled_ stays set, so nothing else schedules.
    if (!wait_timer_set_) {
      wait_timer_set_ = true;
      auto wait_ms =
          static_cast<guint>((last_delivery_at_ + delivery_wait_limit_us - now) / 1000 + 1);
      g_timeout_add(
          wait_ms,
          [](gpointer data) -> gboolean {
            auto* shell = static_cast<DesktopShell*>(data);
            shell->wait_timer_set_ = false;
            shell->flush_events();
            return G_SOURCE_REMOVE;
          },
          this);
    }
    return;
  }
  std::vector<PendingEvent> events;
  {
    std::lock_guard lock(events_mutex_);
    events.swap(events_);
    flush_scheduled_ = false;
  }
  if (events.empty()) return;
  for (PendingEvent& event : events)
    if (event.make_payload) event.payload = event.make_payload();
  for (auto& window : windows_) {
    Json batch = Json::array();
    for (const PendingEvent& event : events) {
      if (event.target && *event.target != window->label) continue;
      auto found = window->listeners.find(event.name);
      if (found == window->listeners.end() || found->second <= 0) continue;
      batch.push_back(Json{{"event", event.name},
                           {"target", event.target ? Json(*event.target) : Json(nullptr)},
                           {"payload", event.payload}});
    }
    if (batch.empty()) continue;
    std::string script =
        "window.__QUARN_DELIVER__ && window.__QUARN_DELIVER__(" + write_json(batch) + ");";
    ++deliveries_in_flight_;
    last_delivery_at_ = now;
    webkit_web_view_evaluate_javascript(window->view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, on_delivered, this);
  }
}

void DesktopShell::on_delivered(GObject* view, GAsyncResult* result, gpointer user_data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  auto* shell = static_cast<DesktopShell*>(user_data);
  if (shell->deliveries_in_flight_ > 0) --shell->deliveries_in_flight_;
  if (shell->deliveries_in_flight_ > 0) return;
  bool waiting = false;
  {
    std::lock_guard lock(shell->events_mutex_);
    waiting = !shell->events_.empty();
  }
  if (waiting) shell->flush_events_soon();
}

}  // namespace quarn
