// The desktop shell's own parts, shared by its source files: windows
// (desktop_shell.cpp), the page scheme (asset_scheme.cpp), events
// (shell_events.cpp), the IPC bridge (ipc_bridge.cpp), the built-in commands
// (builtin_commands.cpp) and the file dialog (file_dialog.cpp). GTK and
// WebKit objects are touched on the main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/dispatcher.h"
#include "core/exec_clock.h"
#include "core/json.h"
#include "core/shell_handle.h"
#include "core/worker_pool.h"
#include "desktop/app_config.h"
#include "shell/desktop_shell.h"
#include "telemetry/usage_events.h"

namespace quarn {

inline constexpr char page_scheme[] = "quarn";
inline constexpr char page_origin[] = "quarn://localhost/";
inline constexpr char close_requested_event[] = "quarn://close-requested";
inline constexpr char resized_event[] = "quarn://resize";

// Pages may load and run only what the program itself ships.
inline constexpr char content_security_policy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

struct PendingEvent {
  std::string name;
  std::optional<std::string> target;
  Json payload;
  // Made when the event goes out (emit_event_later).
  std::function<Json()> make_payload = {};
};

class DesktopShell;

struct ShellWindow {
  DesktopShell* shell = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // While the window is hidden behind another one, its view lives in this
  // offscreen window at the size the window will show at, so that its page
  // lays out and paints before it shows. Null once the view is in `window`.
  GtkWidget* stage = nullptr;
  // A window that starts visible waits on the stage too, until its page has
  // painted: mapped earlier, it shows an empty frame for as long as its web
  // process takes to start, seconds on a loaded machine.
  bool show_when_painted = false;
  // Event name -> number of page subscriptions.
  std::map<std::string, int> listeners;
  bool close_requested = false;
  bool first_script_seen = false;
};

struct FileDialogOptions {
  bool directory = false;
  bool multiple = false;
  std::string title;
  std::string default_path;
};

// "{"value":<json>}" and "{"error":"message"}": what the page's bridge reads.
std::string envelope_value(std::string_view json_text);
std::string envelope_error(std::string_view message);

// A reply longer than this goes to the page in pieces of about this size,
// which the page collects one call at a time: handed over as one string it
// would hold the page for hundreds of milliseconds.
inline constexpr std::size_t kReplyPiece = 256 * 1024;
// Where the pieces of `text` end: each about `piece` bytes, never inside a
// UTF-8 sequence. One piece when the text is not longer than `piece`.
std::vector<std::size_t> reply_piece_ends(std::string_view text, std::size_t piece = kReplyPiece);

bool is_local_page(WebKitWebView* view);

// Whether `dri_directory` (normally /dev/dri) holds a GPU render node. Without
// one, WebKit's compositing runs on software GL: the views then draw without
// it (see the README's note on rendering).
bool has_render_node(const std::string& dri_directory);

// Whether this machine has a render node in /dev/dri, looked up once: WebKit
// may then composite with the GPU.
bool gpu_rendering();

// prepare_shell_rendering for a machine with a render node (`gpu`) or
// without one, whatever this machine has.
void prepare_shell_rendering_with(bool gpu);

// Called once the windows' pages have started loading: takes back what
// prepare_shell_rendering set, so that only GTK in this process and in the
// web processes of those pages saw it.
void shell_rendering_prepared();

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
  void emit_event_later(std::string_view name, std::function<Json()> make_payload) override {
    queue_event(PendingEvent{std::string(name), std::nullopt, nullptr, std::move(make_payload)});
  }

  // What the built-in commands reach.
  struct IpcCall {
    DesktopShell* shell;
    WebKitScriptMessageReply* reply;
    JSCValue* message;
    std::string window;
  };
  const AppConfig& config() const { return context_.config; }
  AppState& app_state() { return start_.state; }
  Json window_labels() const;
  int next_listener_id() { return next_listener_id_++; }
  UsageEventClient& usage_events() { return usage_events_; }
  void queue_event(PendingEvent event);
  void open_dialog(ShellWindow* window, const FileDialogOptions& options, IpcCall* call);
  void answer(IpcCall* call, const Answer& answer);

 private:
  WebKitWebContext* create_web_context();
  void create_window(const WindowConfig& config);
  void stage_view(ShellWindow* window, const WindowConfig& config);
  static void unstage_view(ShellWindow* window);
  void show_once_painted(ShellWindow* window);
  void show_painted(const std::string& label);
  ShellWindow* find_window(std::string_view label);
  void window_destroyed(ShellWindow* window);
  void flush_events();
  void flush_events_soon();
  static void on_delivered(GObject* view, GAsyncResult* result, gpointer user_data);
  void perform(const std::string& label, WindowOperation operation);

  void handle_ipc(ShellWindow* window, JSCValue* message, WebKitScriptMessageReply* reply);
  void reply_text(IpcCall* call, const std::string& text);
  void answer_piece(IpcCall* call, const Json& args);
  void release_memory(ShellWindow* window, IpcCall* call, const Json& args);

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
  // Batches handed to pages that have not finished running them yet (main
  // thread only), and when the last one went out.
  int deliveries_in_flight_ = 0;
  gint64 last_delivery_at_ = 0;
  bool wait_timer_set_ = false;
  int next_listener_id_ = 1;
  // Long replies whose pieces the page has not all collected (main thread
  // only); the oldest go when a page stops collecting.
  struct LongReply {
    std::string window;
    std::string text;
    std::vector<std::size_t> ends;
  };
  std::map<std::uint64_t, LongReply> long_replies_;
  std::uint64_t next_long_reply_ = 1;
  GMainLoop* loop_ = nullptr;
};

// Answers a command the shell carries out itself ("plugin:{area}|{name}").
// `deferred` is set when the answer comes later through `DesktopShell::answer`.
Answer run_builtin_command(DesktopShell& shell, ShellWindow& window, std::string_view command,
                           const Json& args, DesktopShell::IpcCall* call, bool& deferred);

}  // namespace quarn
