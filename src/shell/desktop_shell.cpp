#include "shell/desktop_shell.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/dispatcher.h"
#include "core/json_read.h"
#include "core/logger.h"
#include "core/shell_handle.h"
#include "core/signal_cleanup.h"
#include "core/worker_pool.h"
#include "desktop/app_config.h"
#include "desktop/capabilities.h"
#include "desktop/desktop_commands.h"
#include "desktop/startup.h"
#include "shell/bridge_script.h"
#include "shell/color_scheme.h"
#include "shell/embedded_assets.h"
#include "shell/generated_config.h"
#include "shell/launcher_badge.h"
#include "shell/single_instance.h"
#include "telemetry/usage_events.h"

namespace quarn {
namespace {

constexpr char page_scheme[] = "quarn";
constexpr char page_origin[] = "quarn://localhost/";
constexpr char close_requested_event[] = "quarn://close-requested";
constexpr char resized_event[] = "quarn://resize";
constexpr char automation_flag[] = "--automation";

// Pages may load and run only what the program itself ships.
constexpr char content_security_policy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

struct PendingEvent {
  std::string name;
  std::optional<std::string> target;
  Json payload;
};

class DesktopShell;

struct ShellWindow {
  DesktopShell* shell = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // Event name -> number of page subscriptions.
  std::map<std::string, int> listeners;
  bool close_requested = false;
  bool first_script_seen = false;
};

std::string envelope_value(std::string_view json_text) {
  std::string text = "{\"value\":";
  text += json_text;
  text += '}';
  return text;
}

std::string envelope_error(std::string_view message) {
  return write_json(Json{{"error", message}});
}

// Time since this process was started by exec, from the kernel's start time
// (clock ticks since boot), for the start-up figures in the log.
long milliseconds_since_exec() {
  FILE* stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return -1;
  char buffer[1024];
  std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, stat);
  std::fclose(stat);
  buffer[size] = '\0';
  // Fields after the command name, which may hold blanks, end with ')'.
  const char* rest = std::strrchr(buffer, ')');
  if (rest == nullptr) return -1;
  unsigned long long start_ticks = 0;
  int field = 2;
  for (const char* at = rest + 1; *at != '\0' && field < 22; ++at) {
    if (*at == ' ') {
      ++field;
      if (field == 22) start_ticks = std::strtoull(at + 1, nullptr, 10);
    }
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  long long started_ms = static_cast<long long>(start_ticks) * 1000 / ticks_per_second;
  long long now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return static_cast<long>(now_ms - started_ms);
}

bool is_local_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && g_str_has_prefix(uri, "quarn:");
}

class DesktopShell final : public ShellHandle {
 public:
  DesktopShell(const ShellStart& start, AppContext context, bool automation)
      : start_(start),
        context_(std::move(context)),
        automation_(automation),
        usage_events_(std::string(context_.config.usage_event_key),
                      std::string(context_.config.usage_event_endpoint),
                      std::string(context_.config.version)),
        dispatcher_(start.state, *this, pool_, start.commands) {}

  int run(int argc, char** argv);

  // ShellHandle
  std::optional<std::string> desktop_unavailable() const override { return std::nullopt; }
  bool has_window(std::string_view label) override {
    std::lock_guard lock(labels_mutex_);
    return labels_.contains(std::string(label));
  }
  std::expected<void, std::string> window_request(std::string_view label,
                                                  WindowOperation operation) override;
  std::expected<void, std::string> set_badge_count(std::optional<std::uint64_t> count) override;
  void emit_event(std::string_view name, const Json& payload) override {
    queue_event(PendingEvent{std::string(name), std::nullopt, payload});
  }

 private:
  struct IpcCall {
    DesktopShell* shell;
    WebKitScriptMessageReply* reply;
    JSCValue* message;
  };

  WebKitWebContext* create_web_context();
  void create_window(const WindowConfig& config);
  ShellWindow* find_window(std::string_view label);
  void window_destroyed(ShellWindow* window);
  void queue_event(PendingEvent event);
  void flush_events();
  void perform(const std::string& label, WindowOperation operation);

  void handle_ipc(ShellWindow* window, JSCValue* message, WebKitScriptMessageReply* reply);
  void answer(IpcCall* call, const Answer& answer);
  Answer plugin_command(ShellWindow* window, std::string_view command, const Json& args,
                        IpcCall* call, bool& deferred);
  Answer window_command(ShellWindow* window, std::string_view name);
  void open_dialog(ShellWindow* window, const Json& args, IpcCall* call);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer user_data);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer user_data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer user_data);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer user_data);
  static void on_destroy(GtkWidget*, gpointer user_data);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer user_data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer user_data);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer user_data);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer user_data);

  ShellStart start_;
  AppContext context_;
  bool automation_;
  UsageEventClient usage_events_;
  WorkerPool pool_;
  Dispatcher dispatcher_;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  std::mutex labels_mutex_;
  std::set<std::string> labels_;
  std::mutex events_mutex_;
  std::vector<PendingEvent> events_;
  bool flush_scheduled_ = false;
  int next_listener_id_ = 1;
  GMainLoop* loop_ = nullptr;
};

ShellWindow* DesktopShell::find_window(std::string_view label) {
  for (auto& window : windows_)
    if (window->label == label) return window.get();
  return nullptr;
}

// Window requests are carried out by the event loop after the command that
// asked for them has answered.
std::expected<void, std::string> DesktopShell::window_request(std::string_view label,
                                                              WindowOperation operation) {
  if (!has_window(label)) return std::unexpected("window not found: " + std::string(label));
  struct Request {
    DesktopShell* shell;
    std::string label;
    WindowOperation operation;
  };
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* request = static_cast<Request*>(data);
        request->shell->perform(request->label, request->operation);
        return G_SOURCE_REMOVE;
      },
      new Request{this, std::string(label), operation},
      [](gpointer data) { delete static_cast<Request*>(data); });
  return {};
}

void DesktopShell::perform(const std::string& label, WindowOperation operation) {
  ShellWindow* window = find_window(label);
  if (window == nullptr) return;
  GtkWidget* widget = GTK_WIDGET(window->window);
  switch (operation) {
    case WindowOperation::hide:
      gtk_widget_hide(widget);
      break;
    case WindowOperation::destroy:
      gtk_widget_destroy(widget);
      break;
    case WindowOperation::maximize:
      gtk_window_maximize(window->window);
      break;
    case WindowOperation::show:
      gtk_widget_show(widget);
      break;
    case WindowOperation::focus:
      gtk_window_present(window->window);
      break;
  }
}

std::expected<void, std::string> DesktopShell::set_badge_count(std::optional<std::uint64_t> count) {
  std::string desktop_id = std::string(context_.config.package_name) + ".desktop";
  set_launcher_badge(desktop_id, count);
  return {};
}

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

void DesktopShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* shell = static_cast<DesktopShell*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_asset(*shell->context_.assets, path ? path : "");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  guint status = 200;
  GBytes* bytes = nullptr;
  std::string content_type;
  if (served) {
    content_type = std::string(served->content_type);
    if (content_type == "text/html" || content_type == "text/javascript" ||
        content_type == "text/css")
      content_type += "; charset=utf-8";
    bytes = g_bytes_new(served->content.data(), served->content.size());
    if (served->content_type == "text/html")
      soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy);
  } else {
    log_error("quarn::shell", "cannot serve {}: {}", path ? path : "", served.error());
    status = 404;
    content_type = "text/plain; charset=utf-8";
    bytes = g_bytes_new(served.error().data(), served.error().size());
  }
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

WebKitWebContext* DesktopShell::create_web_context() {
  std::string identifier(context_.config.identifier);
  // A persistent data directory keeps the interface's local storage across starts.
  char* data_dir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(context, page_scheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return context;
}

void DesktopShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                         gpointer user_data) {
  auto* shell = static_cast<DesktopShell*>(user_data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(shell->context_.config.product_name).c_str());
  webkit_application_info_set_version(info, 2026, 9, 9);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}

WebKitWebView* DesktopShell::on_automation_create_view(WebKitAutomationSession*,
                                                       gpointer user_data) {
  auto* shell = static_cast<DesktopShell*>(user_data);
  ShellWindow* main = shell->find_window("main");
  return main ? main->view : nullptr;
}

void DesktopShell::create_window(const WindowConfig& config) {
  auto owned = std::make_unique<ShellWindow>();
  ShellWindow* window = owned.get();
  window->shell = this;
  window->label = std::string(config.label);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ipc",
                   G_CALLBACK(on_script_message), window);
  WebKitUserScript* bridge =
      webkit_user_script_new(page_bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  bool controlled = automation_ && config.label == "main";
  window->view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                   content, "is-controlled-by-automation", controlled ? TRUE : FALSE, nullptr));
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(window->view);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
#ifdef QUARN_DEVTOOLS
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // No native context menu (reload, inspect, ...) in release builds.
  g_signal_connect(window->view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
#endif
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window);
  g_signal_connect(
      window->view, "permission-request",
      G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
        webkit_permission_request_deny(request);
        return TRUE;
      }),
      nullptr);
  g_signal_connect(
      window->view, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        if (uri != nullptr) (void)open_in_browser(uri);
        return nullptr;
      }),
      nullptr);
  g_signal_connect(window->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     auto* owner = static_cast<ShellWindow*>(data);
                     gtk_widget_destroy(GTK_WIDGET(owner->window));
                   }),
                   window);

  window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window->window, std::string(config.title).c_str());
  gtk_window_set_default_size(window->window, config.width, config.height);
  if (config.min_width || config.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = config.min_width.value_or(0);
    geometry.min_height = config.min_height.value_or(0);
    gtk_window_set_geometry_hints(window->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (config.centered) gtk_window_set_position(window->window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window->window, config.decorations);
  gtk_window_set_resizable(window->window, config.resizable);
  gtk_window_set_deletable(window->window, config.closable);
  gtk_window_set_accept_focus(window->window, config.focus);
  gtk_window_set_skip_taskbar_hint(window->window, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(window->window, config.skip_taskbar);
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->view));
  gtk_widget_show(GTK_WIDGET(window->view));

  g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete), window);
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window);
  g_signal_connect(window->window, "configure-event", G_CALLBACK(on_configure), window);

  {
    std::lock_guard lock(labels_mutex_);
    labels_.insert(window->label);
  }
  windows_.push_back(std::move(owned));
  if (config.visible)
    gtk_widget_show(GTK_WIDGET(window->window));
  else
    gtk_widget_realize(GTK_WIDGET(window->window));
}

void DesktopShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer user_data) {
  // A new document starts without subscriptions.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<ShellWindow*>(user_data)->listeners.clear();
}

gboolean DesktopShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (target.starts_with("quarn:") || target == "about:blank")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The views show only the program's own pages; web addresses go to the
  // user's browser, everything else nowhere.
  webkit_policy_decision_ignore(decision);
  if (target.starts_with("http://") || target.starts_with("https://")) {
    auto opened = open_in_browser(target);
    if (!opened) log_warn("quarn::shell", "{}", opened.error());
  } else {
    log_warn("quarn::shell", "refused to load {}", target);
  }
  return TRUE;
}

gboolean DesktopShell::on_delete(GtkWidget*, GdkEvent*, gpointer user_data) {
  auto* window = static_cast<ShellWindow*>(user_data);
  auto found = window->listeners.find(close_requested_event);
  bool page_listens = found != window->listeners.end() && found->second > 0;
  // The page hears of the close first and then destroys the window itself; a
  // second request while it has not done so closes without asking again.
  if (!page_listens || window->close_requested) return FALSE;
  window->close_requested = true;
  window->shell->queue_event(PendingEvent{close_requested_event, window->label, nullptr});
  return TRUE;
}

void DesktopShell::on_destroy(GtkWidget*, gpointer user_data) {
  auto* window = static_cast<ShellWindow*>(user_data);
  window->shell->window_destroyed(window);
}

void DesktopShell::window_destroyed(ShellWindow* window) {
  {
    std::lock_guard lock(labels_mutex_);
    labels_.erase(window->label);
  }
  std::string label = window->label;
  std::erase_if(windows_, [&](const auto& owned) { return owned.get() == window; });
  log_info("quarn::shell", "window {} closed, {} ms after start", label, milliseconds_since_exec());
  if (windows_.empty() && loop_ != nullptr) g_main_loop_quit(loop_);
}

gboolean DesktopShell::on_configure(GtkWidget*, GdkEvent*, gpointer user_data) {
  auto* window = static_cast<ShellWindow*>(user_data);
  auto found = window->listeners.find(resized_event);
  if (found != window->listeners.end() && found->second > 0)
    window->shell->queue_event(PendingEvent{resized_event, window->label, nullptr});
  return FALSE;
}

gboolean DesktopShell::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                         WebKitScriptMessageReply* reply, gpointer user_data) {
  auto* window = static_cast<ShellWindow*>(user_data);
  window->shell->handle_ipc(window, message, reply);
  return TRUE;
}

void DesktopShell::answer(IpcCall* call, const Answer& result) {
  std::string text = result ? envelope_value(*result) : envelope_error(result.error());
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(call->message), text.c_str());
  webkit_script_message_reply_return_value(call->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(call->reply);
  g_object_unref(call->message);
  delete call;
}

void DesktopShell::handle_ipc(ShellWindow* window, JSCValue* message,
                              WebKitScriptMessageReply* reply) {
  auto* call =
      new IpcCall{this, webkit_script_message_reply_ref(reply), JSC_VALUE(g_object_ref(message))};
  if (!window->first_script_seen) {
    window->first_script_seen = true;
    log_info("quarn::shell", "page of window {} is running, {} ms after start", window->label,
             milliseconds_since_exec());
  }
  if (!jsc_value_is_string(message)) {
    answer(call, std::unexpected("The IPC message must be JSON text."));
    return;
  }
  char* raw = jsc_value_to_string(message);
  auto parsed = parse_json_text(raw);
  g_free(raw);
  if (!parsed || !parsed->is_object() || !parsed->contains("command") ||
      !(*parsed)["command"].is_string()) {
    answer(call, std::unexpected("The IPC message is not a command call."));
    return;
  }
  std::string command = (*parsed)["command"].get<std::string>();
  Json args = parsed->contains("args") ? (*parsed)["args"] : Json::object();

  if (is_plugin_command(command)) {
    auto allowed = check_plugin_call(window->label, is_local_page(window->view), command);
    if (!allowed) {
      answer(call, std::unexpected(allowed.error()));
      return;
    }
    bool deferred = false;
    Answer result = plugin_command(window, command, args, call, deferred);
    if (!deferred) answer(call, result);
    return;
  }

  Call dispatch{command, std::move(args), false, [this, call](Answer result) {
                  if (g_main_context_is_owner(g_main_context_default())) {
                    answer(call, result);
                    return;
                  }
                  // Task answers come from worker threads; replies go out on the main thread.
                  struct Pending {
                    DesktopShell* shell;
                    IpcCall* call;
                    Answer result;
                  };
                  g_idle_add(
                      [](gpointer data) -> gboolean {
                        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                        pending->shell->answer(pending->call, pending->result);
                        return G_SOURCE_REMOVE;
                      },
                      new Pending{this, call, std::move(result)});
                }};
  if (!dispatcher_.handle_ipc_invoke(std::move(dispatch)))
    answer(call, std::unexpected(command_not_found_message(command)));
}

Answer DesktopShell::window_command(ShellWindow* window, std::string_view name) {
  GtkWindow* gtk = window->window;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk));
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  auto flag = [](bool value) { return Answer(value ? "true" : "false"); };
  if (name == "minimize") {
    gtk_window_iconify(gtk);
  } else if (name == "unminimize") {
    gtk_window_deiconify(gtk);
  } else if (name == "toggle_maximize" || name == "internal_toggle_maximize") {
    if (gtk_window_is_maximized(gtk))
      gtk_window_unmaximize(gtk);
    else
      gtk_window_maximize(gtk);
  } else if (name == "close") {
    gtk_window_close(gtk);
  } else if (name == "destroy") {
    gtk_widget_destroy(GTK_WIDGET(gtk));
  } else if (name == "start_dragging") {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtk));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(gtk, 1, x, y, GDK_CURRENT_TIME);
  } else if (name == "is_maximized") {
    return flag(gtk_window_is_maximized(gtk));
  } else if (name == "is_minimized") {
    return flag(state & GDK_WINDOW_STATE_ICONIFIED);
  } else if (name == "is_fullscreen") {
    return flag(state & GDK_WINDOW_STATE_FULLSCREEN);
  } else if (name == "is_focused") {
    return flag(gtk_window_is_active(gtk));
  } else if (name == "is_visible") {
    return flag(gtk_widget_get_visible(GTK_WIDGET(gtk)));
  } else if (name == "is_decorated") {
    return flag(gtk_window_get_decorated(gtk));
  } else if (name == "is_resizable") {
    return flag(gtk_window_get_resizable(gtk));
  } else if (name == "is_closable") {
    return flag(gtk_window_get_deletable(gtk));
  } else if (name == "is_maximizable" || name == "is_minimizable" || name == "is_enabled") {
    return flag(true);
  } else if (name == "is_always_on_top") {
    return flag(state & GDK_WINDOW_STATE_ABOVE);
  } else if (name == "title") {
    return write_json(Json(gtk_window_get_title(gtk) ? gtk_window_get_title(gtk) : ""));
  } else if (name == "scale_factor") {
    return write_json(Json(gtk_widget_get_scale_factor(GTK_WIDGET(gtk))));
  } else if (name == "inner_size" || name == "outer_size") {
    int width = 0, height = 0;
    gtk_window_get_size(gtk, &width, &height);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(gtk));
    return write_json(Json{{"width", width * scale}, {"height", height * scale}});
  } else if (name == "inner_position" || name == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(gtk, &x, &y);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(gtk));
    return write_json(Json{{"x", x * scale}, {"y", y * scale}});
  } else if (name == "theme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return write_json(Json(dark ? "dark" : "light"));
  } else if (name == "get_all_windows") {
    Json labels = Json::array();
    for (auto& each : windows_) labels.push_back(each->label);
    return write_json(labels);
  } else {
    return std::unexpected("Command plugin:window|" + std::string(name) +
                           " is not available in this shell");
  }
  return "null";
}

Answer DesktopShell::plugin_command(ShellWindow* window, std::string_view command, const Json& args,
                                    IpcCall* call, bool& deferred) {
  std::string_view rest = command.substr(std::string_view("plugin:").size());
  std::string_view area = rest.substr(0, rest.find('|'));
  std::string_view name = rest.substr(rest.find('|') + 1);
  const AppConfig& config = context_.config;
  auto text_arg = [&](const char* key) -> std::optional<std::string> {
    auto found = args.find(key);
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };

  if (area == "window") return window_command(window, name);
  if (area == "event") {
    if (name == "listen") {
      auto event = text_arg("event");
      if (!event) return std::unexpected("invalid args `event` for command `listen`");
      ++window->listeners[*event];
      return std::to_string(next_listener_id_++);
    }
    if (name == "unlisten") {
      auto event = text_arg("event");
      if (event) {
        auto found = window->listeners.find(*event);
        if (found != window->listeners.end() && --found->second <= 0)
          window->listeners.erase(found);
      }
      return "null";
    }
    if (name == "emit" || name == "emit_to") {
      auto event = text_arg("event");
      if (!event) return std::unexpected("invalid args `event` for command `emit`");
      Json payload = args.contains("payload") ? args["payload"] : Json(nullptr);
      queue_event(
          PendingEvent{*event, name == "emit_to" ? text_arg("target") : std::nullopt, payload});
      return "null";
    }
  }
  if (area == "app") {
    if (name == "version") return write_json(Json(config.version));
    if (name == "name") return write_json(Json(config.product_name));
    if (name == "identifier") return write_json(Json(config.identifier));
    if (name == "shell_version")
      return write_json(Json(std::to_string(webkit_get_major_version()) + "." +
                             std::to_string(webkit_get_minor_version()) + "." +
                             std::to_string(webkit_get_micro_version())));
    if (name == "supports_multiple_windows") return "true";
    if (name == "bundle_type") return "null";
  }
  if (area == "webview") {
    if (name == "get_all_webviews") {
      Json labels = Json::array();
      for (auto& each : windows_) labels.push_back(each->label);
      return write_json(labels);
    }
    if (name == "webview_size") {
      GtkAllocation allocation;
      gtk_widget_get_allocation(GTK_WIDGET(window->view), &allocation);
      return write_json(Json{{"width", allocation.width}, {"height", allocation.height}});
    }
    if (name == "webview_position") return write_json(Json{{"x", 0}, {"y", 0}});
  }
  if (area == "dialog" && name == "open") {
    deferred = true;
    open_dialog(window, args, call);
    return "null";
  }
  if (area == "analytics" && name == "track_event") {
    auto event = text_arg("name");
    if (!event) return std::unexpected("invalid args `name` for command `track_event`");
    Json props =
        args.contains("props") && args["props"].is_object() ? args["props"] : Json(nullptr);
    // Without an application key the client sends nothing at all.
    usage_events_.track(*event, std::move(props));
    return "null";
  }
  return std::unexpected("Command " + std::string(command) + " is not available in this shell");
}

void DesktopShell::open_dialog(ShellWindow* window, const Json& args, IpcCall* call) {
  auto boolean = [&](const char* key) {
    auto found = args.find(key);
    return found != args.end() && found->is_boolean() && found->get<bool>();
  };
  auto text = [&](const char* key) -> std::string {
    auto found = args.find(key);
    return found != args.end() && found->is_string() ? found->get<std::string>() : "";
  };
  bool directory = boolean("directory");
  bool multiple = boolean("multiple");
  std::string title = text("title");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), window->window,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
  std::string start = text("defaultPath");
  if (!start.empty()) {
    if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start.c_str());
    else
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), start.c_str());
  }
  struct DialogCall {
    DesktopShell* shell;
    IpcCall* call;
    bool multiple;
  };
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* pending = static_cast<DialogCall*>(data);
        Json result = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
          Json paths = Json::array();
          for (GSList* item = files; item != nullptr; item = item->next)
            paths.push_back(static_cast<char*>(item->data));
          g_slist_free_full(files, g_free);
          if (pending->multiple)
            result = paths;
          else if (!paths.empty())
            result = paths[0];
        }
        pending->shell->answer(pending->call, write_json(result));
        pending->call = nullptr;
        g_object_unref(dialog);
      }),
      new DialogCall{this, call, multiple},
      [](gpointer data, GClosure*) { delete static_cast<DialogCall*>(data); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

int DesktopShell::run(int argc, char** argv) {
  SingleInstance instance;
  std::vector<std::string> argv_list;
  for (int i = 0; i < argc; ++i) argv_list.emplace_back(argv[i]);
  InstanceRole role = instance.claim(
      context_.config.identifier, argv_list, current_directory_or_empty(), !automation_,
      [this](const std::vector<std::string>& later_argv, const std::string& cwd) {
        on_second_instance(*this, start_.startup_repository, start_.startup_clone, later_argv, cwd);
      });
  if (role == InstanceRole::handed_over) {
    log_info("quarn::shell", "handed the start over to the running instance");
    return 0;
  }

  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("error while running wobry application: cannot open the display\n", stderr);
    return 101;
  }
  follow_desktop_color_scheme();
  const AppConfig& config = context_.config;
  if (config.icon_width > 0 &&
      config.icon_rgba.size() ==
          static_cast<std::size_t>(config.icon_width * config.icon_height * 4)) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(config.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               config.icon_width, config.icon_height,
                                               config.icon_width * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  g_set_prgname(std::string(config.short_name).c_str());
  g_set_application_name(std::string(config.product_name).c_str());

  web_context_ = create_web_context();
  for (const WindowConfig& window : config.windows) create_window(window);
  // Visible windows load first: the splash should paint while the hidden
  // main window's page is still starting.
  for (bool visible : {true, false}) {
    for (const WindowConfig& window_config : config.windows) {
      ShellWindow* window = find_window(window_config.label);
      if (window == nullptr || window_config.visible != visible) continue;
      std::string uri = std::string(page_origin) + std::string(window_config.page);
      webkit_web_view_load_uri(window->view, uri.c_str());
    }
  }

  loop_ = g_main_loop_new(nullptr, FALSE);
  if (!windows_.empty()) g_main_loop_run(loop_);
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  g_object_unref(web_context_);
  return 0;
}

}  // namespace

int run_desktop_shell(const ShellStart& start, int argc, char** argv) {
  auto context = create_generated_context(embedded_assets(), build_app_config);
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 101;
  }
  bool automation = false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == automation_flag) automation = true;
  auto shell = std::make_unique<DesktopShell>(start, std::move(*context), automation);
  int status = shell->run(argc, argv);
  // The last window has closed. Commands still running (a git child stalled
  // on the network, say) have no page left to answer, and waiting for them
  // would keep a windowless instance alive that later starts hand over to.
  // Their children and private files go first, as on a terminating signal.
  run_signal_cleanup();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace quarn
