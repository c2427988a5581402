#include <algorithm>

#include "shell/shell_internal.h"

namespace quarn {

namespace {

// Room left between the chooser and the edges of the monitor's work area.
constexpr int chooser_margin = 48;

// GTK sizes its chooser from the font (about 45 lines) or from the size it
// saved last time, whatever the screen, and asks for that size again as it
// maps: on a small monitor the title and the buttons end up off the
// screen. A largest size, the work area of the parent's monitor less a
// margin, holds against every such request. It stays while the chooser
// lives: lifted once the chooser shows, GTK would carry out its pending
// request after all.
void fit_chooser_to_monitor(GtkWidget* dialog, gpointer parent_window) {
  auto* parent = static_cast<GtkWindow*>(parent_window);
  GdkDisplay* display = gtk_widget_get_display(dialog);
  GdkWindow* parent_surface =
      parent != nullptr ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
  GdkMonitor* monitor = parent_surface != nullptr
                            ? gdk_display_get_monitor_at_window(display, parent_surface)
                            : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return;
  GdkGeometry largest{};
  largest.max_width = std::max(area.width - 2 * chooser_margin, area.width / 2);
  largest.max_height = std::max(area.height - 2 * chooser_margin, area.height / 2);
  gtk_window_set_geometry_hints(GTK_WINDOW(dialog), nullptr, &largest, GDK_HINT_MAX_SIZE);
}

// GtkFileChooserNative keeps the GTK chooser it falls back to (and shows
// where no desktop portal takes over) to itself; it is the file chooser
// dialog among the toplevels that did not exist before the native one.
GtkWidget* fallback_chooser(GList* toplevels_before) {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
        g_list_find(toplevels_before, item->data) == nullptr)
      found = GTK_WIDGET(item->data);
  }
  g_list_free(toplevels);
  return found;
}

}  // namespace

void DesktopShell::open_dialog(ShellWindow* window, const FileDialogOptions& options,
                               IpcCall* call) {
  bool multiple = options.multiple;
  GList* toplevels_before = gtk_window_list_toplevels();
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title.empty() ? nullptr : options.title.c_str(), window->window,
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  if (GtkWidget* fallback = fallback_chooser(toplevels_before)) {
    gtk_window_set_position(GTK_WINDOW(fallback), GTK_WIN_POS_CENTER_ON_PARENT);
    // After GTK's own realize, which applies the saved size, and before the
    // window is sized and mapped.
    g_signal_connect(fallback, "realize", G_CALLBACK(fit_chooser_to_monitor), window->window);
  }
  g_list_free(toplevels_before);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
  const std::string& start = options.default_path;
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

}  // namespace quarn
