// Loaded by WebKit into the web process (see web_process_extension.h): when
// the shell asks, after a large view has closed or a long list has been
// scrolled far, it collects the page's whole JavaScript heap at once, lets
// the engine drop what it drops when the system starts to run short of
// memory, and hands the freed memory back to the system. The engine would
// otherwise keep the dead objects of the view until a full collection of its
// own, and it keeps its caches until the process has used about a third of
// the machine's memory (at most 3 GB).
//
// Where the shell draws without compositing, it also takes the graphics
// driver's pages out of the process (driver_pages.h) once the page has
// loaded and with every release: nothing is drawn with the driver then.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <span>

#include "shell/driver_pages.h"
#include "shell/web_process_extension.h"

namespace {

// These are exported by JavaScriptCore without being in its public headers:
// looked up when first needed, so that an engine without them falls back to
// the public collection hint and the system allocator's trim.
using CollectNow = void (*)(JSContextRef);
using ReleaseFreeMemory = void (*)();
// WTF::MemoryPressureHandler::singleton() and its non-virtual member
// releaseMemory(Critical, Synchronous), both enums over bool: the same call
// the engine makes itself when memory runs short. In WebKit's web process it
// empties the page's caches (fonts and glyph widths, text layout, styles,
// decoded resources, compiled code). The mangled name carries the argument
// types, so an engine where they differ has no such symbol and the call is
// skipped.
using PressureHandler = void* (*)();
using ReleaseUnderPressure = void (*)(void* handler, bool critical, bool synchronous);

template <typename Function>
Function engine_function(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// What the system allocator holds free goes back to the system; the heap,
// the compiled code and the caches stay. Opening a repository leaves
// megabytes of it behind (the memory its first drawing and its large
// replies needed), which the allocator would otherwise keep for later.
void give_back_free_memory() { malloc_trim(0); }

// Set from the shell's word when the extension is loaded.
bool without_compositing = false;

// The shell's parameters are a boolean or nothing.
bool is_true(GVariant* value) {
  return value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(value) != FALSE;
}

// An object whose code the loader patched in place has written pages in
// its read-only segments.
bool text_relocations(const dl_phdr_info& object) {
  for (const ElfW(Phdr) & header : std::span(object.dlpi_phdr, object.dlpi_phnum)) {
    if (header.p_type != PT_DYNAMIC) continue;
    const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + header.p_vaddr);
    for (; entry->d_tag != DT_NULL; ++entry)
      if (entry->d_tag == DT_TEXTREL ||
          (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0))
        return true;
  }
  return false;
}

void release_driver_pages() {
  if (!without_compositing) return;
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void*) -> int {
        if (object->dlpi_name == nullptr || !quarn::graphics_driver_file(object->dlpi_name) ||
            text_relocations(*object))
          return 0;
        auto pages = quarn::unwritten_pages(object->dlpi_addr,
                                            std::span(object->dlpi_phdr, object->dlpi_phnum),
                                            static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
        for (const quarn::PageRange& range : pages)
          madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED);
        return 0;
      },
      nullptr);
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
  static const auto pressure_handler =
      engine_function<PressureHandler>("_ZN3WTF21MemoryPressureHandler9singletonEv");
  static const auto release_under_pressure = engine_function<ReleaseUnderPressure>(
      "_ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE");
  // The lighter of the engine's two kinds. The critical kind would keep
  // about 20 MiB less after long scrolling, but it also throws away the
  // compiled code and the caches that the next scroll makes again (see the
  // README). It comes first, so that the collection below takes in what it
  // lets go.
  if (pressure_handler != nullptr && release_under_pressure != nullptr)
    release_under_pressure(pressure_handler(), false, true);
  if (context != nullptr) {
    if (collect_now != nullptr)
      collect_now(context);
    else
      JSGarbageCollect(context);
  }
  if (release_free_memory != nullptr) release_free_memory();
  give_back_free_memory();
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), quarn::release_memory_message) != 0)
    return FALSE;
  bool light = is_true(webkit_user_message_get_parameters(message));
  if (light)
    give_back_free_memory();
  else
    release_memory(page);
  release_driver_pages();
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(quarn::release_memory_message, nullptr));
  return TRUE;
}

void on_document_loaded(WebKitWebPage*, gpointer) {
  // A moment later, so that the page's first drawing is not held up.
  g_timeout_add_seconds(
      1,
      [](gpointer) -> gboolean {
        release_driver_pages();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
  g_signal_connect(page, "document-loaded", G_CALLBACK(on_document_loaded), nullptr);
}

}  // namespace

// `parameters`: the shell's word on how it draws (web_process_extension.h).
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* parameters) {
  without_compositing = is_true(const_cast<GVariant*>(parameters));
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
