#include "http/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace quarn {
namespace {

// The soname of the libcurl ABI the program is built against.
constexpr const char* curl_soname = "libcurl.so.4";

template <typename Function>
bool find_symbol(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  return out != nullptr;
}

std::expected<CurlLibrary, std::string> load_curl() {
  // Kept for the life of the process: handles live in thread-local storage
  // until their threads end.
  void* library = ::dlopen(curl_soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return std::unexpected(std::string("Could not load libcurl: ") +
                           (reason != nullptr ? reason : curl_soname));
  }
  CurlLibrary curl{};
  bool found = find_symbol(library, "curl_global_init", curl.global_init) &&
               find_symbol(library, "curl_easy_init", curl.easy_init) &&
               find_symbol(library, "curl_easy_cleanup", curl.easy_cleanup) &&
               find_symbol(library, "curl_easy_reset", curl.easy_reset) &&
               find_symbol(library, "curl_easy_setopt", curl.easy_setopt) &&
               find_symbol(library, "curl_easy_perform", curl.easy_perform) &&
               find_symbol(library, "curl_easy_getinfo", curl.easy_getinfo) &&
               find_symbol(library, "curl_easy_strerror", curl.easy_strerror) &&
               find_symbol(library, "curl_slist_append", curl.slist_append) &&
               find_symbol(library, "curl_slist_free_all", curl.slist_free_all);
  if (!found) return std::unexpected("Could not load libcurl: a function is missing.");
  CURLcode started = curl.global_init(CURL_GLOBAL_DEFAULT);
  if (started != CURLE_OK) return std::unexpected(std::string(curl.easy_strerror(started)));
  return curl;
}

}  // namespace

std::expected<const CurlLibrary*, std::string> curl_library() {
  static std::once_flag once;
  static std::expected<CurlLibrary, std::string> loaded = std::unexpected(std::string());
  std::call_once(once, [] { loaded = load_curl(); });
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

}  // namespace quarn
