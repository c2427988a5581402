#include <malloc.h>

#include "core/json_read.h"
#include "core/logger.h"
#include "desktop/capabilities.h"
#include "shell/shell_internal.h"
#include "shell/web_process_extension.h"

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

std::vector<std::size_t> reply_piece_ends(std::string_view text, std::size_t piece) {
  std::vector<std::size_t> ends;
  std::size_t start = 0;
  while (text.size() - start > piece) {
    std::size_t end = start + piece;
    // Back off continuation bytes (10xxxxxx) to the start of their sequence.
    while (end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    ends.push_back(end);
    start = end;
  }
  ends.push_back(text.size());
  return ends;
}

namespace {

// Long replies kept for pages that are collecting them.
constexpr std::size_t kKeptLongReplies = 8;

}  // namespace

gboolean DesktopShell::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                         WebKitScriptMessageReply* reply, gpointer user_data) {
  auto* window = static_cast<ShellWindow*>(user_data);
  window->shell->handle_ipc(window, message, reply);
  return TRUE;
}

void DesktopShell::answer(IpcCall* call, const Answer& result) {
  std::string text = result ? envelope_value(*result) : envelope_error(result.error());
  if (text.size() > kReplyPiece) {
    std::uint64_t id = next_long_reply_++;
    auto ends = reply_piece_ends(text);
    Json head{{"pieces", ends.size()}, {"reply", id}};
    long_replies_[id] = LongReply{call->window, std::move(text), std::move(ends)};
    while (long_replies_.size() > kKeptLongReplies) long_replies_.erase(long_replies_.begin());
    text = write_json(head);
  }
  reply_text(call, text);
}

// {"reply": id, "index": n}: the n-th piece of a long reply, as plain text;
// the reply is forgotten once its last piece is out. No piece is empty, so
// an empty text tells the page that the reply is gone.
void DesktopShell::answer_piece(IpcCall* call, const Json& args) {
  auto found = args.contains("reply") && args["reply"].is_number_unsigned()
                   ? long_replies_.find(args["reply"].get<std::uint64_t>())
                   : long_replies_.end();
  if (found == long_replies_.end() || found->second.window != call->window ||
      !args.contains("index") || !args["index"].is_number_unsigned() ||
      args["index"].get<std::size_t>() >= found->second.ends.size()) {
    reply_text(call, "");
    return;
  }
  const LongReply& reply = found->second;
  std::size_t index = args["index"].get<std::size_t>();
  std::size_t start = index == 0 ? 0 : reply.ends[index - 1];
  std::string piece = reply.text.substr(start, reply.ends[index] - start);
  if (index + 1 == reply.ends.size()) {
    long_replies_.erase(found);
    // The reply's text and what it was written from (a blame, a long
    // history page) were freed in large blocks, in part on worker threads'
    // heaps that the allocator would keep for later: give them back.
    malloc_trim(0);
  }
  reply_text(call, piece);
}

// {light?} -> whether the page's web process collected its heap and gave the
// freed memory back (this process gives back what its allocator holds free
// either way), or with `light` only gave back what its allocator had
// already freed (false without the web process extension, or for a page
// that is not the program's own).
void DesktopShell::release_memory(ShellWindow* window, IpcCall* call, const Json& args) {
  if (!is_local_page(window->view)) {
    answer(call, "false");
    return;
  }
  // The page asks once things have been quiet for a moment after an opening
  // or a large view: this process's allocator holds what the replies and
  // the git runs behind them needed too, in part on worker threads' heaps.
  malloc_trim(0);
  bool light = args.is_object() && args.contains("light") && args["light"].is_boolean() &&
               args["light"].get<bool>();
  webkit_web_view_send_message_to_page(
      window->view,
      webkit_user_message_new(release_memory_message,
                              light ? g_variant_new_boolean(TRUE) : nullptr),
      nullptr,
      [](GObject* view, GAsyncResult* result, gpointer user_data) {
        auto* released = static_cast<IpcCall*>(user_data);
        GError* error = nullptr;
        WebKitUserMessage* reply =
            webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (reply != nullptr) g_object_unref(reply);
        if (error != nullptr) g_error_free(error);
        released->shell->answer(released, reply != nullptr ? "true" : "false");
      },
      call);
}

void DesktopShell::reply_text(IpcCall* call, const std::string& text) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(call->message), text.c_str());
  webkit_script_message_reply_return_value(call->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(call->reply);
  g_object_unref(call->message);
  delete call;
}

void DesktopShell::handle_ipc(ShellWindow* window, JSCValue* message,
                              WebKitScriptMessageReply* reply) {
  auto* call = new IpcCall{this, webkit_script_message_reply_ref(reply),
                           JSC_VALUE(g_object_ref(message)), window->label};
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

  if (command == "plugin:ipc|piece") {
    answer_piece(call, args);
    return;
  }
  if (command == "plugin:ipc|release_memory") {
    release_memory(window, call, args);
    return;
  }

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
