// Web addresses as the HTTP client and the hosting services use them: an
// absolute URL parsed and written back the way browsers do (scheme and host
// lower-cased, default port dropped, dot segments resolved, unsafe bytes
// percent-encoded), its origin, appending path segments and form-encoded
// query pairs, and resolving a redirect's Location against the address it
// came from. Internationalised host names are not supported: a host outside
// ASCII is refused rather than guessed at.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  // Present for addresses with an authority ("//host"); empty for
  // "mailto:" and the like.
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // never the scheme's default port
  // Starts with "/" whenever there is a host; an opaque path (after
  // "mailto:") takes no segments.
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Only absolute addresses; the message is the reason, for logs and tests.
std::expected<Url, std::string> parse_url(std::string_view text);
std::string serialize_url(const Url& url);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The value of one hexadecimal digit, either case; -1 for any other byte.
int hex_value(char c);
// "%XX" escapes turned into their bytes; a "%" without two hexadecimal
// digits after it stays as it is.
std::string percent_decode(std::string_view text);
// The same, but nullopt when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percent_decode_strict(std::string_view text);

// "scheme://host[:port]"; addresses without a host have an opaque origin,
// which equals no other (empty text).
std::string url_origin(const Url& url);
bool same_origin(const Url& a, const Url& b);
bool has_credentials(const Url& url);

// False for an opaque path. Drops a trailing empty segment first, skips the
// segments "." and "..", and encodes "/" and "%" inside a segment, so one
// segment never adds more than one level.
bool append_path_segments(Url& url, const std::vector<std::string>& segments);
// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space
// becomes "+", every other byte %XX.
std::string form_urlencode(std::string_view text);
// After the query pairs the address already has.
void append_query_pairs(Url& url, const QueryPairs& pairs);

// A Location header's value (absolute, "//host/...", "/path", "?query" or a
// relative path) against the address that answered with it.
std::expected<Url, std::string> resolve_url_reference(const Url& base, std::string_view reference);

}  // namespace quarn
