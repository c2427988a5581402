#include "shell/shell_internal.h"

namespace quarn {

void DesktopShell::open_dialog(ShellWindow* window, const FileDialogOptions& options,
                               IpcCall* call) {
  bool multiple = options.multiple;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title.empty() ? nullptr : options.title.c_str(), window->window,
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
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
