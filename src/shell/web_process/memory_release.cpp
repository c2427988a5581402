// Loaded by WebKit into the web process (see web_process_extension.h): when
// the shell asks, after a large view has closed, it collects the page's
// whole JavaScript heap at once and hands the freed memory back to the
// system. The engine would otherwise keep the dead objects of the view until
// a full collection of its own, which may come only much later.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "shell/web_process_extension.h"

namespace {

// Both are exported by JavaScriptCore without being in its public headers:
// looked up when first needed, so that an engine without them falls back to
// the public collection hint and the system allocator's trim.
using CollectNow = void (*)(JSContextRef);
using ReleaseFreeMemory = void (*)();

template <typename Function>
Function engine_function(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

void release_memory(WebKitWebPage* page) {
  // The engine's C interface is reached only through these (kept, though
  // marked as old, in this version of the extension interface).
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  static const auto collect_now =
      engine_function<CollectNow>("JSSynchronousGarbageCollectForDebugging");
  static const auto release_free_memory =
      engine_function<ReleaseFreeMemory>("_ZN3WTF27releaseFastMallocFreeMemoryEv");
  if (context != nullptr) {
    if (collect_now != nullptr)
      collect_now(context);
    else
      JSGarbageCollect(context);
  }
  if (release_free_memory != nullptr) release_free_memory();
  malloc_trim(0);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), quarn::release_memory_message) != 0)
    return FALSE;
  release_memory(page);
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(quarn::release_memory_message, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
