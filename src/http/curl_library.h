#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace quarn {

// libcurl, opened on the first request. Most runs of the program never make
// one (a command-line call, the helper modes git starts, a session without
// any hosting service), and loading libcurl with the TLS, Kerberos and LDAP
// libraries it pulls in costs each run about 20 ms of start-up.
struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The library, loaded and globally initialised once for the process; the
// reason when it can't be. Safe to call from any thread.
std::expected<const CurlLibrary*, std::string> curl_library();

}  // namespace quarn
