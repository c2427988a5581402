/*
 * Checks a typed address and returns it without a trailing slash, or an error text to show.
 */
#include "http/service_address.h"

#include "core/text.h"
#include "http/url.h"

namespace quarn {

std::expected<std::string, std::string> normalize_integration_base_url(std::string_view address) {
  std::string_view cleaned = trim(address);
  while (cleaned.ends_with('/')) cleaned.remove_suffix(1);
  if (!cleaned.starts_with("https://") && !cleaned.starts_with("http://"))
    return std::unexpected("The integration URL must start with http:// or https://.");
  return std::string(cleaned);
}

std::expected<std::string, std::string> loopback_stand_in_origin(std::string_view address) {
  auto url = parse_url(address);
  if (!url || url->scheme != "http" || !url->host ||
      (*url->host != "127.0.0.1" && *url->host != "[::1]" && *url->host != "localhost") ||
      has_credentials(*url) || url->path != "/" || url->query || url->fragment) {
    return std::unexpected(
        "must be an http address on 127.0.0.1, ::1 or localhost, without a path");
  }
  return url_origin(*url);
}

}  // namespace quarn
