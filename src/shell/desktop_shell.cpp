#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/logger.h"
#include "core/signal_cleanup.h"
#include "desktop/desktop_commands.h"
#include "desktop/startup.h"
#include "shell/color_scheme.h"
#include "shell/embedded_assets.h"
#include "shell/generated_config.h"
#include "shell/launcher_badge.h"
#include "shell/page_bridge_script.h"
#include "shell/shell_internal.h"
#include "shell/single_instance.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace quarn {
namespace {

constexpr char automation_flag[] = "--automation";

}  // namespace

bool is_local_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && g_str_has_prefix(uri, "quarn:");
}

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
  if (operation == WindowOperation::show || operation == WindowOperation::focus) {
    window->show_when_painted = false;
    unstage_view(window);
  }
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

Json DesktopShell::window_labels() const {
  Json labels = Json::array();
  for (const auto& each : windows_) labels.push_back(each->label);
  return labels;
}

std::expected<void, std::string> DesktopShell::set_badge_count(std::optional<std::uint64_t> count) {
  std::string desktop_id = std::string(context_.config.package_name) + ".desktop";
  set_launcher_badge(desktop_id, count);
  return {};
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
  // Compositing on software GL costs more than it gives: the splash's
  // animation alone keeps more than two cores busy, the first paint comes
  // later and every view holds more memory. Without a GPU the views draw
  // without it.
  if (!gpu_rendering())
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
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
  // The splash page is dark; until its first paint (seconds on a loaded
  // machine) the window and the view show that colour, not a light square.
  if (config.label == "splashscreen") {
    const GdkRGBA splash_background{5.0 / 255, 7.0 / 255, 18.0 / 255, 1.0};
    webkit_web_view_set_background_color(window->view, &splash_background);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window { background-color: #050712; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window->window)),
                                   GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }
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
  // Every window shows later: a hidden one when asked, a visible one once
  // its page has painted (see run).
  gtk_widget_realize(GTK_WIDGET(window->window));
}

namespace {

// The size a hidden window will show at: maximised, the work area of the
// primary monitor when a window manager can maximise it, else its own size.
std::pair<int, int> shown_size(GtkWindow* window, const WindowConfig& config) {
  int width = config.width;
  int height = config.height;
  if (!config.resizable) return {width, height};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  bool can_maximize = true;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display))
    can_maximize = gdk_x11_screen_supports_net_wm_hint(
        gdk_display_get_default_screen(display),
        gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
#endif
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (can_maximize && monitor != nullptr) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width > 0 && area.height > 0) return {area.width, area.height};
  }
  return {width, height};
}

}  // namespace

// A hidden window's page draws nothing until the window shows: the first
// frame after the hand-over would lay out, measure and paint the whole view
// at once. Staged offscreen, its page runs as a shown one at the size the
// window will have, and the hand-over only moves the painted view over.
void DesktopShell::stage_view(ShellWindow* window, const WindowConfig& config) {
  auto [width, height] = shown_size(window->window, config);
  GtkWidget* stage = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(stage), width, height);
  GtkWidget* view = GTK_WIDGET(window->view);
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(window->window), view);
  gtk_container_add(GTK_CONTAINER(stage), view);
  g_object_unref(view);
  gtk_widget_show(stage);
  window->stage = stage;
}

void DesktopShell::unstage_view(ShellWindow* window) {
  if (window->stage == nullptr) return;
  GtkWidget* view = GTK_WIDGET(window->view);
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(window->stage), view);
  gtk_container_add(GTK_CONTAINER(window->window), view);
  g_object_unref(view);
  gtk_widget_destroy(window->stage);
  window->stage = nullptr;
  // The window's focus child went with the view; without a new one, key
  // events the window passes on reach a widget that is not realized.
  gtk_window_set_focus(window->window, view);
}

void DesktopShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer user_data) {
  auto* window = static_cast<ShellWindow*>(user_data);
  // A new document starts without subscriptions.
  if (event == WEBKIT_LOAD_COMMITTED) window->listeners.clear();
  if (event == WEBKIT_LOAD_FINISHED && window->show_when_painted)
    window->shell->show_once_painted(window);
}

namespace {

struct WindowByLabel {
  DesktopShell* shell;
  std::string label;
};

}  // namespace

// The page has loaded with its images; the stage's next damage is the frame
// that draws it. A page that draws nothing more (a failed load, no
// animation) shows after a short wait all the same. The window may be gone
// by then: the callbacks find it by its label.
void DesktopShell::show_once_painted(ShellWindow* window) {
  constexpr guint longest_wait_ms = 150;
  auto show_later = [](gpointer data) -> gboolean {
    auto* pending = static_cast<WindowByLabel*>(data);
    pending->shell->show_painted(pending->label);
    return G_SOURCE_REMOVE;
  };
  auto forget = [](gpointer data) { delete static_cast<WindowByLabel*>(data); };
  g_timeout_add_full(G_PRIORITY_DEFAULT, longest_wait_ms, show_later,
                     new WindowByLabel{this, window->label}, forget);
  if (window->stage == nullptr) return;
  // The stage goes away in the showing; that waits for an idle moment
  // rather than happening inside its own damage signal.
  g_signal_connect_data(
      window->stage, "damage-event",
      G_CALLBACK(+[](GtkWidget* stage, GdkEvent*, gpointer data) -> gboolean {
        // Disconnecting frees `data`: copy it first.
        auto* pending = new WindowByLabel{*static_cast<WindowByLabel*>(data)};
        g_signal_handlers_disconnect_by_data(stage, data);
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE,
            [](gpointer idle_data) -> gboolean {
              auto* idle = static_cast<WindowByLabel*>(idle_data);
              idle->shell->show_painted(idle->label);
              return G_SOURCE_REMOVE;
            },
            pending, [](gpointer idle_data) { delete static_cast<WindowByLabel*>(idle_data); });
        return FALSE;
      }),
      new WindowByLabel{this, window->label},
      [](gpointer data, GClosure*) { delete static_cast<WindowByLabel*>(data); }, GConnectFlags{});
}

void DesktopShell::show_painted(const std::string& label) {
  ShellWindow* window = find_window(label);
  if (window == nullptr || !window->show_when_painted) return;
  window->show_when_painted = false;
  unstage_view(window);
  gtk_widget_show(GTK_WIDGET(window->window));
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
  if (window->stage != nullptr) gtk_widget_destroy(window->stage);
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

  log_info("quarn::shell", "rendering {}",
           gpu_rendering() ? "with the GPU" : "without compositing");
  web_context_ = create_web_context();
  for (const WindowConfig& window : config.windows) create_window(window);
  bool any_shown = std::ranges::any_of(config.windows, &WindowConfig::visible);
  for (const WindowConfig& window_config : config.windows) {
    ShellWindow* window = find_window(window_config.label);
    if (window_config.visible) {
      window->show_when_painted = true;
      stage_view(window, window_config);
    } else if (any_shown) {
      stage_view(window, window_config);
    }
  }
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
  // The windows' web processes have been started with what the shell set
  // for its own drawing; nothing started from here on inherits it.
  shell_rendering_prepared();

  loop_ = g_main_loop_new(nullptr, FALSE);
  if (!windows_.empty()) g_main_loop_run(loop_);
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  g_object_unref(web_context_);
  return 0;
}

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
