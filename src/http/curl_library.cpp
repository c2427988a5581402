#include "http/curl_library.h"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

namespace quarn {
namespace {

// The soname of the libcurl ABI the program is built against.
constexpr const char* curl_soname = "libcurl.so.4";
// The OpenSSL that libcurl is linked with, and its option that registers no
// clean-up at exit (OPENSSL_INIT_NO_ATEXIT).
constexpr const char* crypto_soname = "libcrypto.so.3";
constexpr std::uint64_t openssl_init_no_atexit = 0x00080000;

template <typename Function>
bool find_symbol(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  return out != nullptr;
}

// OpenSSL frees its global state in an exit handler of its own, while
// threads that made requests may still be ending (worker threads of a
// command that outran its time limit, the telemetry exporter) and free their
// thread state into it: a double free at exit. Asked before libcurl starts
// it, OpenSSL leaves that clean-up to the end of the process.
void keep_tls_state_until_exit() {
  void* crypto = ::dlopen(crypto_soname, RTLD_NOW | RTLD_LOCAL);
  if (crypto == nullptr) return;  // a libcurl over another TLS library
  using Init = int (*)(std::uint64_t, const void*);
  auto init = reinterpret_cast<Init>(::dlsym(crypto, "OPENSSL_init_crypto"));
  if (init != nullptr) init(openssl_init_no_atexit, nullptr);
}

std::expected<CurlLibrary, std::string> load_curl() {
  keep_tls_state_until_exit();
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
