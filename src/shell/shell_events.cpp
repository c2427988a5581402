#include "shell/shell_internal.h"

namespace quarn {

void DesktopShell::queue_event(PendingEvent event) {
  std::lock_guard lock(events_mutex_);
  events_.push_back(std::move(event));
  if (flush_scheduled_) return;
  flush_scheduled_ = true;
  // One delivery per main-loop turn, whatever the number of events.
  g_idle_add(
      [](gpointer data) -> gboolean {
        static_cast<DesktopShell*>(data)->flush_events();
        return G_SOURCE_REMOVE;
      },
      this);
}

void DesktopShell::flush_events() {
  std::vector<PendingEvent> events;
  {
    std::lock_guard lock(events_mutex_);
    events.swap(events_);
    flush_scheduled_ = false;
  }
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
    webkit_web_view_evaluate_javascript(window->view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

}  // namespace quarn
