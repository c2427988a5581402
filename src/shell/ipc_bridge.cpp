#include "core/json_read.h"
#include "core/logger.h"
#include "desktop/capabilities.h"
#include "shell/shell_internal.h"

namespace quarn {

std::string envelope_value(std::string_view json_text) {
  std::string text = "{\"value\":";
  text += json_text;
  text += '}';
  return text;
}

std::string envelope_error(std::string_view message) {
  return write_json(Json{{"error", message}});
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
    Answer result = run_builtin_command(*this, *window, command, args, call, deferred);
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

}  // namespace quarn
