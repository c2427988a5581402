/*
 * Looks up the launcher functions on the first badge call and keeps the result for the life of the
 * process, with get_entry standing for all three.
 */
#include "shell/launcher_badge.h"

#include <dlfcn.h>

#include "core/logger.h"

namespace quarn {
namespace {

// libunity is optional on the desktop, so it is looked up at run time.
struct UnityLauncher {
  using GetEntry = void* (*)(const char*);
  using SetCount = void (*)(void*, std::int64_t);
  using SetVisible = void (*)(void*, int);

  GetEntry get_entry = nullptr;
  SetCount set_count = nullptr;
  SetVisible set_count_visible = nullptr;

  UnityLauncher() {
    // The handle stays open because the pointers below lead into the library's code.
    void* library = ::dlopen("libunity.so.9", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return;
    get_entry =
        reinterpret_cast<GetEntry>(::dlsym(library, "unity_launcher_entry_get_for_desktop_id"));
    set_count = reinterpret_cast<SetCount>(::dlsym(library, "unity_launcher_entry_set_count"));
    set_count_visible =
        reinterpret_cast<SetVisible>(::dlsym(library, "unity_launcher_entry_set_count_visible"));
    if (!get_entry || !set_count || !set_count_visible) {
      log_warn("quarn::shell", "the launcher library lacks the badge functions");
      // set_launcher_badge tests only this pointer before it calls through the others.
      get_entry = nullptr;
    }
  }
};

}  // namespace

void set_launcher_badge(const std::string& desktop_id, std::optional<std::uint64_t> count) {
  static UnityLauncher launcher;
  if (launcher.get_entry == nullptr) return;
  void* entry = launcher.get_entry(desktop_id.c_str());
  if (entry == nullptr) return;
  // The number is set before it is made visible, so an old one does not appear; nullopt only hides
  // it, while a count of 0 still shows.
  if (count) launcher.set_count(entry, static_cast<std::int64_t>(*count));
  launcher.set_count_visible(entry, count ? 1 : 0);
}

}  // namespace quarn
