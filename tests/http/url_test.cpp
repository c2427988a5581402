/*
 * Checks the address type from parsing to writing back: parse_url normalises or refuses,
 * serialize_url gives the text that is compared, and the functions between them judge origins, add
 * path segments and query pairs, or resolve a reference. Apart from resolving, which returns a new
 * address, changes are made in place on a parsed one. The expected texts follow the rules browsers
 * use, so a harmless-looking difference in encoding counts as a failure.
 */
#include "http/url.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ParseUrl, WritesAddressesBackTheWayBrowsersDo) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;  // empty: refused
  };
  // Dot segments in /a/./b/../c/.. resolve to /a/: b and c are each removed by the .. after them,
  // and the last .. leaves a closing slash. The international host is split into two literals
  // because \xBC followed by c would be read as one longer hex escape.
  const Case cases[] = {
      {"scheme_and_host_lower_cased_default_port_dropped", "HTTPS://Example.COM:443/A?x=1#f",
       "https://example.com/A?x=1#f"},
      {"dot_segments_resolved", "http://h/a/./b/../c/..", "http://h/a/"},
      {"encoded_dot_segments_resolved", "http://h/a/%2E%2e/b", "http://h/b"},
      {"empty_path_becomes_slash", "http://h:8080", "http://h:8080/"},
      {"space_and_quote_in_path_encoded", "http://h/a b\"", "http://h/a%20b%22"},
      {"backslash_is_a_slash_for_http", "http://h\\a\\b", "http://h/a/b"},
      {"apostrophe_in_special_query_encoded", "http://h/?a='b c", "http://h/?a=%27b%20c"},
      {"surrounding_blanks_and_inner_newlines_dropped", "  http://h/a\nb  ", "http://h/ab"},
      {"ipv6_host_kept_in_brackets", "http://[::1]:3000/x", "http://[::1]:3000/x"},
      {"userinfo_kept", "https://u:p@h/", "https://u:p@h/"},
      {"opaque_path", "mailto:someone@example.com", "mailto:someone@example.com"},
      {"non_special_with_authority", "git://h/r.git", "git://h/r.git"},
      {"relative_refused", "/just/a/path", ""},
      {"empty_host_refused", "http://", ""},
      {"port_out_of_range_refused", "http://h:65536/", ""},
      {"port_with_letters_refused", "http://h:8o/", ""},
      {"forbidden_host_byte_refused", "http://h<st/", ""},
      {"international_host_refused",
       "http://b\xC3\xBC"
       "cher.example/",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto url = parse_url(c.input);
    if (c.expected.empty()) {
      EXPECT_FALSE(url.has_value());
    } else {
      ASSERT_TRUE(url.has_value()) << url.error();
      EXPECT_EQ(serialize_url(*url), c.expected);
    }
  }
}

TEST(ParseUrl, OriginsAndCredentials) {
  // Dereferences without a check, so it takes only addresses that parse.
  auto origin = [](const char* text) { return url_origin(*parse_url(text)); };
  EXPECT_EQ(origin("https://H.example:443/x"), "https://h.example");
  EXPECT_EQ(origin("http://h.example:8080/x"), "http://h.example:8080");
  EXPECT_EQ(origin("mailto:a@b"), "") << "an opaque origin equals nothing";
  // An explicit 443 equals the https default, while path and query play no part.
  EXPECT_TRUE(same_origin(*parse_url("https://h/a"), *parse_url("https://h:443/b?c")));
  EXPECT_FALSE(same_origin(*parse_url("http://h/"), *parse_url("https://h/")));
  EXPECT_FALSE(same_origin(*parse_url("http://h:1/"), *parse_url("http://h:2/")));
  // Hosts are compared as text and never looked up, so two names for the same machine remain two
  // origins.
  EXPECT_FALSE(same_origin(*parse_url("http://127.0.0.1/"), *parse_url("http://localhost/")));
  EXPECT_TRUE(has_credentials(*parse_url("https://token@h/")));
  // A password alone counts as credentials, and so does a user name alone. An @ after the first
  // slash belongs to the path.
  EXPECT_TRUE(has_credentials(*parse_url("https://:secret@h/")));
  EXPECT_FALSE(has_credentials(*parse_url("https://h/a@b")));
}

TEST(AppendPathSegments, EachSegmentIsOneLevel) {
  auto url = parse_url("https://example.com/org/?q=1#top");
  // The empty piece after org/ is filled rather than kept, so no double slash appears. Slashes,
  // percent signs and question marks inside a segment are encoded, and "." and ".." are left out,
  // so no segment can climb or split; query and fragment stay behind the path.
  ASSERT_TRUE(append_path_segments(*url, {"a b", "c/d", "..", ".", "50%", "x\\y?#"}));
  EXPECT_EQ(serialize_url(*url), "https://example.com/org/a%20b/c%2Fd/50%25/x%5Cy%3F%23?q=1#top");

  auto root = parse_url("https://example.com");
  ASSERT_TRUE(append_path_segments(*root, {"\xC3\xA9"}));
  EXPECT_EQ(serialize_url(*root), "https://example.com/%C3%A9");

  // A mailto address has no path hierarchy to extend, which is reported as false.
  auto opaque = parse_url("mailto:a@b");
  EXPECT_FALSE(append_path_segments(*opaque, {"x"}));
}

TEST(FormEncoding, QueryPairsFollowTheAddressOwn) {
  // Form rules differ from path rules: a space becomes + and not %20, and ~ is encoded. Other text
  // is encoded byte by byte, so \xC3\xA9 gives two escapes.
  EXPECT_EQ(form_urlencode("a b*-._~/\xC3\xA9&="), "a+b*-._%7E%2F%C3%A9%26%3D");
  auto url = parse_url("https://h/list?api=1");
  // The existing query stays first and is joined with &; the address without one below gets a ?
  // instead.
  append_query_pairs(*url, {{"$top", "100"}, {"$skip", "200"}});
  EXPECT_EQ(serialize_url(*url), "https://h/list?api=1&%24top=100&%24skip=200");
  auto bare = parse_url("https://h/list");
  append_query_pairs(*bare, {{"page", "1"}});
  EXPECT_EQ(serialize_url(*bare), "https://h/list?page=1");
}

TEST(ResolveUrlReference, LocationHeaders) {
  auto base = *parse_url("http://a.example:8080/b/c?q=1");
  struct Case {
    std::string reference;
    std::string expected;
  };
  // A reference replaces from its own level down. "//other.example/p" keeps only the scheme, so
  // port 8080 is not carried over; "d" replaces c, "../up" also removes b, and "?page=2" keeps the
  // path.
  const Case cases[] = {
      {"https://other.example/x", "https://other.example/x"},
      {"//other.example/p", "http://other.example/p"},
      {"/root?z=2", "http://a.example:8080/root?z=2"},
      {"d", "http://a.example:8080/b/d"},
      {"../up", "http://a.example:8080/up"},
      {"?page=2", "http://a.example:8080/b/c?page=2"},
  };
  for (const Case& c : cases) {
    auto resolved = resolve_url_reference(base, c.reference);
    ASSERT_TRUE(resolved.has_value()) << c.reference;
    EXPECT_EQ(serialize_url(*resolved), c.expected) << c.reference;
  }
}

}  // namespace
}  // namespace quarn
