/*
 * Turns address text into a Url whose parts are stored already encoded, and builds the other
 * operations on that form. parse_url takes off the scheme, fragment, query and authority in that
 * order, leaves the path for last, and encodes each part by its own set. serialize_url only joins
 * the stored parts, so code that changes a Url must encode first, as append_path_segments and
 * append_query_pairs do. resolve_url_reference joins pieces of base and reference as text and
 * parses the result again, so a redirect target obeys the same rules as any other address.
 */
#include "http/url.h"

namespace quarn {
namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The byte is unsigned because a negative char shifted right would index before the start of
// hex_digits. 0x2F becomes "%2F".
void append_encoded_byte(std::string& out, unsigned char byte) {
  out += '%';
  out += hex_digits[byte >> 4];
  out += hex_digits[byte & 15];
}

// The percent-encode sets, as predicates over one byte. C0 controls, DEL and
// every byte of a non-ASCII character are in all of them.
bool in_c0_set(unsigned char c) { return c < 0x20 || c >= 0x7F; }
bool in_fragment_set(unsigned char c) {
  return in_c0_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
  return in_c0_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(unsigned char c) { return in_query_set(c) || c == '\''; }
bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

// The named sets leave "%" alone, so escapes already in the input survive: "a b%20c" becomes
// "a%20b%20c" with in_path_set, and parsing a serialized address again does not encode it twice.
template <typename InSet>
std::string percent_encode(std::string_view text, InSet in_set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (in_set(byte)) {
      append_encoded_byte(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || segment == "%2e" || segment == "%2E";
}
// Escaped dots count as dots, so "/a/%2e%2E/b" resolves to "/b" just as "/a/../b" does.
bool is_double_dot(std::string_view segment) {
  if (segment.size() == 2) return segment == "..";
  std::string folded;
  for (char c : segment) folded += lower(c);
  return folded == ".%2e" || folded == "%2e." || folded == "%2e%2e";
}

// The path after the authority (or after "scheme:" with a leading "/"), split
// into segments with "." and ".." applied.
std::string parse_path(std::string_view text, bool special) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The leading slash separates and is not an empty first segment; without this skip "/a" would
  // come out as "//a".
  if (!text.empty() && (text[0] == '/' || (special && text[0] == '\\'))) start = 1;
  while (true) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '/' && !(special && text[end] == '\\')) ++end;
    std::string_view segment = text.substr(start, end - start);
    bool last = end >= text.size();
    if (is_double_dot(segment)) {
      // At the root there is nothing left to remove, so "/../../x" becomes "/x".
      if (!segments.empty()) segments.pop_back();
      // A final ".." or "." names a directory, and the empty segment keeps its trailing slash:
      // "/a/b/.." becomes "/a/", not "/a".
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(segment, in_path_set));
    }
    if (last) break;
    start = end + 1;
  }
  std::string path;
  for (const auto& segment : segments) path += "/" + segment;
  if (path.empty()) path = "/";
  return path;
}

bool forbidden_host_byte(unsigned char c) {
  constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
  return c < 0x20 || c == 0x7F || forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

std::expected<std::string, std::string> parse_host(std::string_view text, bool special) {
  if (text.starts_with('[')) {
    if (!text.ends_with(']') || text.size() < 3) return std::unexpected("invalid IPv6 address");
    std::string host = "[";
    for (char c : text.substr(1, text.size() - 2)) {
      if (hex_value(c) < 0 && c != ':' && c != '.') return std::unexpected("invalid IPv6 address");
      host += lower(c);
    }
    // The brackets stay part of the stored host, so a ":port" can be appended to it without being
    // mistaken for part of the address.
    return host + "]";
  }
  // Hosts of other schemes are neither decoded nor lower-cased. "%" passes as it is, and since
  // control bytes are refused here, the encoding below touches only non-ASCII bytes.
  if (!special) {
    for (char c : text) {
      auto byte = static_cast<unsigned char>(c);
      if (byte != '%' && forbidden_host_byte(byte) && byte < 0x80)
        return std::unexpected("invalid host");
    }
    return percent_encode(text, in_c0_set);
  }
  // Decoding comes before the check so that an escaped delimiter is judged as the byte it stands
  // for: "a%2Fb" now holds "/" and is refused, while "%41.com" ends as "a.com".
  std::string host = percent_decode(text);
  if (host.empty()) return std::unexpected("empty host");
  for (char& c : host) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return std::unexpected("international host names are not supported");
    if (forbidden_host_byte(byte) || byte == '%') return std::unexpected("invalid host");
    c = lower(c);
  }
  return host;
}

// Bytes up to 0x20 go from both ends, but inside the text only tab, CR and LF are dropped; an
// inner space stays for the parser to encode or refuse.
std::string strip_control_and_space(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// A scheme followed by ":", or nullopt.
std::optional<std::string> read_scheme(std::string_view text, std::size_t& after) {
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  std::size_t at = 1;
  while (at < text.size() && (is_alpha(text[at]) || is_digit(text[at]) || text[at] == '+' ||
                              text[at] == '-' || text[at] == '.'))
    ++at;
  // `after` is written only on success. No "//" is looked for, so "localhost:8080" reads as the
  // scheme "localhost".
  if (at >= text.size() || text[at] != ':') return std::nullopt;
  std::string scheme;
  for (char c : text.substr(0, at)) scheme += lower(c);
  after = at + 1;
  return scheme;
}

}  // namespace

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

namespace {

std::optional<std::string> decode_percent(std::string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a cut-off escape such as "ab%4" falls to the
    // branches below. The bytes produced are not looked at again: "%2541" becomes "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else if (text[i] == '%' && strict) {
      return std::nullopt;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// The dereference relies on decode_percent returning nullopt only when `strict` is set.
std::string percent_decode(std::string_view text) { return *decode_percent(text, false); }

std::optional<std::string> percent_decode_strict(std::string_view text) {
  return decode_percent(text, true);
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::expected<Url, std::string> parse_url(std::string_view input) {
  std::string text = strip_control_and_space(input);
  std::size_t at = 0;
  auto scheme = read_scheme(text, at);
  if (!scheme) return std::unexpected("relative URL without a base");
  Url url;
  url.scheme = *scheme;
  bool special = is_special_scheme(url.scheme);
  std::string_view rest = std::string_view(text).substr(at);

  // Fragment and query first: neither may hold the characters that end them.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = percent_encode(rest.substr(hash + 1), in_fragment_set);
    rest = rest.substr(0, hash);
  }
  // With the fragment already cut off, a "?" behind the "#" can't start a query: "/a#b?c" has the
  // fragment "b?c" and no query.
  std::optional<std::string_view> raw_query;
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    raw_query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  if (raw_query) {
    url.query = special ? percent_encode(*raw_query, in_special_query_set)
                        : percent_encode(*raw_query, in_query_set);
  }

  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
  bool has_authority = false;
  if (special && url.scheme != "file") {
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    has_authority = true;
  } else if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
    rest.remove_prefix(2);
    has_authority = true;
  }

  if (has_authority) {
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end])) ++end;
    std::string_view authority = rest.substr(0, end);
    rest = rest.substr(end);
    // The last "@" ends the user info and the first ":" inside it ends the name: "u:p@q@h" gives
    // user "u", password "p%40q" and host "h".
    if (auto at_sign = authority.rfind('@'); at_sign != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at_sign);
      authority = authority.substr(at_sign + 1);
      auto colon = userinfo.find(':');
      url.username = percent_encode(userinfo.substr(0, colon), in_userinfo_set);
      if (colon != std::string_view::npos)
        url.password = percent_encode(userinfo.substr(colon + 1), in_userinfo_set);
    }
    std::string_view host_text = authority;
    // A colon counts as the port separator only behind the closing bracket: "[::1]:8080" splits at
    // its last colon, while "[::1]" has no port.
    std::size_t bracket_end = authority.rfind(']');
    std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos &&
        (bracket_end == std::string_view::npos || colon > bracket_end)) {
      host_text = authority.substr(0, colon);
      std::string_view port_text = authority.substr(colon + 1);
      if (!port_text.empty()) {
        std::uint32_t port = 0;
        for (char c : port_text) {
          if (!is_digit(c)) return std::unexpected("invalid port number");
          port = port * 10 + static_cast<std::uint32_t>(c - '0');
          // Checked after each digit, so `port` never exceeds 655359 and a long run of digits
          // can't wrap around to a valid number.
          if (port > 65535) return std::unexpected("invalid port number");
        }
        // For a scheme without a default port the optional is empty and compares unequal, so the
        // port is kept.
        if (default_port(url.scheme) != port) url.port = static_cast<std::uint16_t>(port);
      }
    }
    if (host_text.empty() && special && url.scheme != "file") return std::unexpected("empty host");
    if (host_text.empty() && (url.port || !url.username.empty()))
      return std::unexpected("empty host");
    auto host = parse_host(host_text, special);
    if (!host && !host_text.empty()) return std::unexpected(host.error());
    url.host = host ? *host : std::string();
    url.path = rest.empty() && !special ? std::string() : parse_path(rest, special);
  } else if (special || (!rest.empty() && rest.front() == '/')) {
    url.path = parse_path(rest, special);
  } else {
    url.opaque_path = true;
    url.path = percent_encode(rest, in_c0_set);
  }
  return url;
}

std::string serialize_url(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  out += url.path;
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

std::string url_origin(const Url& url) {
  if (!url.host || url.host->empty()) return {};
  std::string origin = url.scheme + "://" + *url.host;
  if (url.port) origin += ":" + std::to_string(*url.port);
  return origin;
}

bool same_origin(const Url& a, const Url& b) {
  std::string origin = url_origin(a);
  // Two addresses without a host both yield empty text, and must not count as the same origin.
  return !origin.empty() && origin == url_origin(b);
}

bool has_credentials(const Url& url) { return !url.username.empty() || !url.password.empty(); }

bool append_path_segments(Url& url, const std::vector<std::string>& segments) {
  if (url.opaque_path) return false;
  // The loop puts a slash before each segment, so one left here would double: "/api/" with "v1"
  // must give "/api/v1".
  if (url.path.ends_with('/')) url.path.pop_back();
  bool backslash = url.scheme == "http" || url.scheme == "https";
  for (const auto& segment : segments) {
    if (segment == "." || segment == "..") continue;
    url.path += '/';
    // Encoding "%" makes the segment literal text: "a/b" becomes "a%2Fb", and "%2e%2e" becomes
    // "%252e%252e", which a later parse won't take for "..".
    url.path += percent_encode(segment, [&](unsigned char c) {
      return in_path_set(c) || c == '/' || c == '%' || (backslash && c == '\\');
    });
  }
  return true;
}

std::string form_urlencode(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (is_alpha(c) || is_digit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      append_encoded_byte(out, byte);
    }
  }
  return out;
}

void append_query_pairs(Url& url, const QueryPairs& pairs) {
  // Without pairs the query stays as it was; an absent one must not become empty, which would add
  // a "?".
  if (pairs.empty()) return;
  std::string query = url.query.value_or("");
  for (const auto& [key, value] : pairs) {
    if (!query.empty()) query += '&';
    // Encoding key and value keeps "&" and "=" inside them from splitting pairs: "a=1" plus ("k",
    // "x&y z") gives "a=1&k=x%26y+z".
    query += form_urlencode(key) + "=" + form_urlencode(value);
  }
  url.query = std::move(query);
}

std::expected<Url, std::string> resolve_url_reference(const Url& base, std::string_view reference) {
  std::string text = strip_control_and_space(reference);
  std::size_t after = 0;
  if (read_scheme(text, after)) return parse_url(text);
  if (base.opaque_path) return std::unexpected("relative URL with a base that takes none");
  auto slash = [&](std::size_t index) {
    return index < text.size() &&
           (text[index] == '/' || (is_special_scheme(base.scheme) && text[index] == '\\'));
  };
  Url without_suffix = base;
  without_suffix.query.reset();
  without_suffix.fragment.reset();
  // Has to precede the single-slash case, which would read "//other/x" as a path on the base's
  // host.
  if (slash(0) && slash(1)) return parse_url(base.scheme + ":" + text);
  std::string prefix = base.scheme + ":";
  if (base.host)
    prefix = serialize_url(Url{base.scheme, base.username, base.password, base.host, base.port, "",
                               false, std::nullopt, std::nullopt});
  if (slash(0)) return parse_url(prefix + text);
  if (text.empty()) return parse_url(serialize_url(without_suffix));
  if (text.front() == '?') return parse_url(prefix + base.path + text);
  if (text.front() == '#') {
    Url with_query = base;
    with_query.fragment.reset();
    return parse_url(serialize_url(with_query) + text);
  }
  // Keeps the path up to its last slash: "../c" against "/a/b" makes "/a/../c", which parse_url
  // reduces to "/c". Without a slash rfind's npos plus 1 wraps to 0, giving empty text.
  std::string directory = base.path.substr(0, base.path.rfind('/') + 1);
  if (directory.empty()) directory = "/";
  return parse_url(prefix + directory + text);
}

}  // namespace quarn
