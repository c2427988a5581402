/*
 * Answers the interface's built-in calls for windows, events, app details, dialogs and usage
 * events. run_builtin_command looks the full name up in one table, wraps the call's data in a
 * BuiltinCall and runs the handler, which returns its result as JSON text already written. Most
 * handlers finish at once; the file dialog instead marks the call as deferred and passes the
 * pending IPC call on. Listener counts live in each window, while emitted events go to the shell's
 * queue.
 */
#include <array>
#include <utility>

#include "core/command.h"
#include "shell/shell_internal.h"

namespace quarn {
namespace {

// Bundles what a handler may need. It lives on the stack of run_builtin_command, so work that
// finishes later must hold on to ipc and not to this struct or the context it refers to.
struct BuiltinCall {
  DesktopShell& shell;
  ShellWindow& window;
  // Named by the command's short name ("listen"), as argument errors say.
  const CommandContext& call;
  DesktopShell::IpcCall* ipc;
  // The handler answers later, through `DesktopShell::answer`.
  bool deferred = false;
};

using BuiltinHandler = Answer (*)(BuiltinCall&);

// The name is the full one, such as "plugin:event|listen". The handler is a plain function
// pointer, so a lambda in the table cannot capture anything.
struct BuiltinCommand {
  std::string_view name;
  BuiltinHandler handler;
};

// Answers are JSON text, so a bool becomes the bare word, without quotes.
Answer flag(bool value) { return value ? "true" : "false"; }

// A window that is not realized has no GdkWindow yet. It reports no state bits, so each flag
// tested on the result reads as false.
GdkWindowState window_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// GTK reports sizes and positions in logical units, while the answer is in device pixels: 800 by
// 600 at scale factor 2 gives 1600 and 1200. The names first and second become the fields of the
// answer.
Answer scaled_pair(GtkWindow* window, const char* first, const char* second, bool position) {
  int a = 0, b = 0;
  if (position)
    gtk_window_get_position(window, &a, &b);
  else
    gtk_window_get_size(window, &a, &b);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  return write_json(Json{{first, a * scale}, {second, b * scale}});
}

// Maximizing is a request to the window manager, so the window's state may still be the old one
// when the answer goes out.
Answer toggle_maximize(BuiltinCall& c) {
  if (gtk_window_is_maximized(c.window.window))
    gtk_window_unmaximize(c.window.window);
  else
    gtk_window_maximize(c.window.window);
  return "null";
}

Answer start_dragging(BuiltinCall& c) {
  GtkWindow* window = c.window.window;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  // The drag needs root-window coordinates, and they are read from the pointer because the call
  // arrives without a GDK event. The same lack explains GDK_CURRENT_TIME below; the 1 is the
  // primary mouse button.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
  return "null";
}

Answer listen(BuiltinCall& c) {
  QUARN_TRY(std::string event, read_arg<std::string>(c.call, "event"));
  // A new event name starts from zero and becomes 1. The count belongs to the event name, and the
  // id returned below is not stored with it, so unlisten works by name.
  ++c.window.listeners[event];
  return std::to_string(c.shell.next_listener_id());
}

// Undoes one listen for the named event. After two listens the count is 2; the first unlisten
// leaves 1, the second reaches 0 and erases the entry, so no zero counts remain. A missing name or
// an unknown event changes nothing and still answers null.
Answer unlisten(BuiltinCall& c) {
  QUARN_TRY(std::optional<std::string> event,
            read_arg<std::optional<std::string>>(c.call, "event"));
  if (!event) return "null";
  auto found = c.window.listeners.find(*event);
  if (found != c.window.listeners.end() && --found->second <= 0) c.window.listeners.erase(found);
  return "null";
}

// Queues the event and answers at once, without waiting for delivery. The plain emit command
// passes no target, and emit_to passes the one it read, which may also be empty. A missing payload
// is sent as JSON null.
Answer emit(BuiltinCall& c, std::optional<std::string> target) {
  QUARN_TRY(std::string event, read_arg<std::string>(c.call, "event"));
  auto payload = c.call.args.find("payload");
  c.shell.queue_event(PendingEvent{std::move(event), std::move(target),
                                   payload != c.call.args.end() ? *payload : Json(nullptr)});
  return "null";
}

Answer open_file_dialog(BuiltinCall& c) {
  FileDialogOptions options;
  QUARN_TRY(auto directory, read_arg<std::optional<bool>>(c.call, "directory"));
  QUARN_TRY(auto multiple, read_arg<std::optional<bool>>(c.call, "multiple"));
  QUARN_TRY(auto title, read_arg<std::optional<std::string>>(c.call, "title"));
  QUARN_TRY(auto start, read_arg<std::optional<std::string>>(c.call, "defaultPath"));
  options.directory = directory.value_or(false);
  options.multiple = multiple.value_or(false);
  options.title = title.value_or("");
  options.default_path = start.value_or("");
  // Set only after all arguments were read, so a wrong argument is still answered at once with its
  // error. From here on the real answer comes from the dialog through ipc, and the "null" below is
  // just a placeholder.
  c.deferred = true;
  c.shell.open_dialog(&c.window, options, c.ipc);
  return "null";
}

Answer track_event(BuiltinCall& c) {
  QUARN_TRY(std::string event, read_arg<std::string>(c.call, "name"));
  // Props that are missing or not an object are passed as null; the event itself is still tracked.
  auto props = c.call.args.find("props");
  // Without an application key the client sends nothing at all.
  c.shell.usage_events().track(
      event, props != c.call.args.end() && props->is_object() ? *props : Json(nullptr));
  return "null";
}

// Gives the version of the WebKit library loaded at run time, which can differ from the one the
// program was built against.
Answer shell_version(BuiltinCall&) {
  return write_json(Json(std::to_string(webkit_get_major_version()) + "." +
                         std::to_string(webkit_get_minor_version()) + "." +
                         std::to_string(webkit_get_micro_version())));
}

Answer webview_size(BuiltinCall& c) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(c.window.view), &allocation);
  return write_json(Json{{"width", allocation.width}, {"height", allocation.height}});
}

// Turns a GTK function that takes only the window into a handler. The function is a template
// argument, so each use has its own plain function that fits the table's pointer type.
template <void (*action)(GtkWindow*)>
Answer on_window(BuiltinCall& c) {
  action(c.window.window);
  return "null";
}

// Names must match exactly, and the first match wins. Some entries give fixed answers, for example
// that the window can be maximized, without asking GTK.
constexpr auto builtin_commands = std::to_array<BuiltinCommand>({
    {"plugin:window|minimize", on_window<gtk_window_iconify>},
    {"plugin:window|unminimize", on_window<gtk_window_deiconify>},
    {"plugin:window|toggle_maximize", toggle_maximize},
    {"plugin:window|internal_toggle_maximize", toggle_maximize},
    {"plugin:window|close", on_window<gtk_window_close>},
    {"plugin:window|destroy",
     [](BuiltinCall& c) -> Answer {
       // Tears the window down directly, whereas the close entry goes through the delete-event
       // signal, whose handlers can refuse it. The handler does not use the window again after
       // this.
       gtk_widget_destroy(GTK_WIDGET(c.window.window));
       return "null";
     }},
    {"plugin:window|start_dragging", start_dragging},
    {"plugin:window|is_maximized",
     [](BuiltinCall& c) { return flag(gtk_window_is_maximized(c.window.window)); }},
    {"plugin:window|is_minimized",
     [](BuiltinCall& c) {
       return flag(window_state(c.window.window) & GDK_WINDOW_STATE_ICONIFIED);
     }},
    {"plugin:window|is_fullscreen",
     [](BuiltinCall& c) {
       return flag(window_state(c.window.window) & GDK_WINDOW_STATE_FULLSCREEN);
     }},
    {"plugin:window|is_focused",
     [](BuiltinCall& c) { return flag(gtk_window_is_active(c.window.window)); }},
    {"plugin:window|is_visible",
     [](BuiltinCall& c) { return flag(gtk_widget_get_visible(GTK_WIDGET(c.window.window))); }},
    {"plugin:window|is_decorated",
     [](BuiltinCall& c) { return flag(gtk_window_get_decorated(c.window.window)); }},
    {"plugin:window|is_resizable",
     [](BuiltinCall& c) { return flag(gtk_window_get_resizable(c.window.window)); }},
    {"plugin:window|is_closable",
     [](BuiltinCall& c) { return flag(gtk_window_get_deletable(c.window.window)); }},
    {"plugin:window|is_maximizable", [](BuiltinCall&) { return flag(true); }},
    {"plugin:window|is_minimizable", [](BuiltinCall&) { return flag(true); }},
    {"plugin:window|is_enabled", [](BuiltinCall&) { return flag(true); }},
    {"plugin:window|is_always_on_top",
     [](BuiltinCall& c) { return flag(window_state(c.window.window) & GDK_WINDOW_STATE_ABOVE); }},
    {"plugin:window|title",
     [](BuiltinCall& c) -> Answer {
       // GTK returns null when no title was set, and that is answered as an empty string.
       const char* title = gtk_window_get_title(c.window.window);
       return write_json(Json(title ? title : ""));
     }},
    {"plugin:window|scale_factor",
     [](BuiltinCall& c) -> Answer {
       return write_json(Json(gtk_widget_get_scale_factor(GTK_WIDGET(c.window.window))));
     }},
    {"plugin:window|inner_size",
     [](BuiltinCall& c) { return scaled_pair(c.window.window, "width", "height", false); }},
    {"plugin:window|outer_size",
     [](BuiltinCall& c) { return scaled_pair(c.window.window, "width", "height", false); }},
    {"plugin:window|inner_position",
     [](BuiltinCall& c) { return scaled_pair(c.window.window, "x", "y", true); }},
    {"plugin:window|outer_position",
     [](BuiltinCall& c) { return scaled_pair(c.window.window, "x", "y", true); }},
    {"plugin:window|theme",
     [](BuiltinCall&) -> Answer {
       // Reports the application's dark theme preference from the GTK settings, and not the
       // colours of the theme in use.
       gboolean dark = FALSE;
       g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                    nullptr);
       return write_json(Json(dark ? "dark" : "light"));
     }},
    {"plugin:window|get_all_windows",
     [](BuiltinCall& c) -> Answer { return write_json(c.shell.window_labels()); }},
    {"plugin:event|listen", listen},
    {"plugin:event|unlisten", unlisten},
    {"plugin:event|emit", [](BuiltinCall& c) { return emit(c, std::nullopt); }},
    {"plugin:event|emit_to",
     [](BuiltinCall& c) -> Answer {
       QUARN_TRY(auto target, read_arg<std::optional<std::string>>(c.call, "target"));
       return emit(c, std::move(target));
     }},
    {"plugin:app|version",
     [](BuiltinCall& c) -> Answer { return write_json(Json(c.shell.config().version)); }},
    {"plugin:app|name",
     [](BuiltinCall& c) -> Answer { return write_json(Json(c.shell.config().product_name)); }},
    {"plugin:app|identifier",
     [](BuiltinCall& c) -> Answer { return write_json(Json(c.shell.config().identifier)); }},
    {"plugin:app|shell_version", shell_version},
    {"plugin:app|supports_multiple_windows", [](BuiltinCall&) -> Answer { return "true"; }},
    {"plugin:app|bundle_type", [](BuiltinCall&) -> Answer { return "null"; }},
    {"plugin:webview|get_all_webviews",
     [](BuiltinCall& c) -> Answer { return write_json(c.shell.window_labels()); }},
    {"plugin:webview|webview_size", webview_size},
    {"plugin:webview|webview_position",
     [](BuiltinCall&) -> Answer {
       return write_json(Json{{"x", 0}, {"y", 0}});
     }},
    {"plugin:dialog|open", open_file_dialog},
    {"plugin:analytics|track_event", track_event},
});

}  // namespace

// Runs the handler for one built-in name. The handler's error comes back unchanged, and an unknown
// name gives an error of its own.
Answer run_builtin_command(DesktopShell& shell, ShellWindow& window, std::string_view command,
                           const Json& args, DesktopShell::IpcCall* call, bool& deferred) {
  for (const BuiltinCommand& entry : builtin_commands) {
    if (entry.name != command) continue;
    // "plugin:event|listen" becomes "listen". For a name without a bar, find returns npos, adding
    // 1 wraps to 0 and the whole name is kept.
    std::string_view short_name = command.substr(command.find('|') + 1);
    // Stands in when the arguments are not an object, so handlers can look fields up by name in
    // every case. Being static, it outlives the call.
    static const Json no_arguments = Json::object();
    CommandContext context{short_name, args.is_object() ? args : no_arguments, false,
                           shell.app_state(), shell};
    BuiltinCall builtin{shell, window, context, call};
    Answer answer = entry.handler(builtin);
    // Must be read after the handler has run, since the handler sets it. When it is true, the
    // caller must not send the returned answer as the result.
    deferred = builtin.deferred;
    return answer;
  }
  // On this path deferred is left untouched, so the caller has to initialize it.
  return std::unexpected("Command " + std::string(command) + " is not available in this shell");
}

}  // namespace quarn
