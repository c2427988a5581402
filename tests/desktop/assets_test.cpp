/*
 * Packs a small set of files into a compressed, perfectly hashed table and reads them back. The
 * tests go from the hash through exact lookup to request paths, which are decoded and tried
 * against several fallbacks before the content is unpacked. Content types, damaged streams and
 * percent decoding are checked on their own.
 */
#include "desktop/assets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace quarn {
namespace {

// A table made the way the generator makes the embedded one.
struct TestTable {
  // The byte ranges in entries point into the strings of compressed, so that map must stay
  // unchanged for as long as the table is used.
  std::vector<std::string> paths;
  std::map<std::string, std::string> compressed;
  std::vector<AssetEntry> entries;
  PerfectHash hash;
  AssetTable table;

  explicit TestTable(const std::map<std::string, std::string>& files) {
    for (const auto& [path, content] : files) {
      paths.push_back(path);
      compressed[path] = brotli_compress(content);
    }
    hash = *build_perfect_hash(paths, 7);
    // Entries are appended in slot order, and order turns a slot into an index of paths: if
    // order[0] is 4, paths[4] becomes entry 0.
    for (std::size_t slot = 0; slot < paths.size(); ++slot) {
      const std::string& path = paths[hash.order[slot]];
      const std::string& data = compressed[path];
      entries.push_back(
          AssetEntry{path, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}});
    }
    table = AssetTable{hash.key, hash.displacements, entries, {}};
  }
};

std::map<std::string, std::string> thirty_files() {
  std::map<std::string, std::string> files{
      {"/index.html", "<!doctype html><title>Quarn</title>"},
      {"/splashscreen.html", "<!doctype html><p>Starting workspace</p>"},
      {"/splash-icon.png", std::string("\x89PNG\r\n\x1a\n", 8)},
      {"/docs/index.html", "docs"},
  };
  // Four files are there already, so the loop adds 26 scripts, Dialog0 to Dialog25.
  for (int i = 0; files.size() < 30; ++i)
    files["/assets/Dialog" + std::to_string(i) + "-a1B2c3D4.js"] =
        "export default " + std::to_string(i) + ";";
  return files;
}

TEST(SipHash, SharedRoundsMatchTheReferenceVector) {
  // SipHash-2-4 with 128-bit output, key 00..0f, empty message.
  std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  SipHash128 hash = siphash24_128(k0, k1, "");
  const unsigned char expected[16] = {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6,
                                      0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93};
  unsigned char actual[16];
  // Each half is written low byte first, h1 before h2, so the lowest byte of h1 must be 0xa3.
  for (int i = 0; i < 8; ++i) {
    actual[i] = static_cast<unsigned char>(hash.h1 >> (8 * i));
    actual[8 + i] = static_cast<unsigned char>(hash.h2 >> (8 * i));
  }
  EXPECT_EQ(std::memcmp(actual, expected, 16), 0);
  EXPECT_NE(siphash13_128(0, 1, "/index.html").h1, siphash13_128(0, 2, "/index.html").h1);
}

TEST(AssetTable, EveryPathIsFoundAndNearMissesAreNot) {
  auto files = thirty_files();
  TestTable t(files);
  // 30 paths over 6 displacements is an average of five paths for each.
  EXPECT_EQ(t.hash.displacements.size(), 6u);
  for (const auto& [path, content] : files) {
    const AssetEntry* entry = find_asset(t.table, path);
    ASSERT_NE(entry, nullptr) << path;
    EXPECT_EQ(brotli_decompress(entry->data), content);
  }
  // A perfect hash gives a slot for unknown strings too, so a lookup has to compare the stored
  // path as well.
  for (std::string_view missing : {"/INDEX.html", "index.html", "/index.htm", "", "/"})
    EXPECT_EQ(find_asset(t.table, missing), nullptr) << missing;
}

TEST(AssetTable, RequestPathsFollowTheFallbacks) {
  TestTable t(thirty_files());
  struct Case {
    std::string_view request;
    std::string_view served;
  };
  // A trailing slash is dropped, then .html or /index.html may be added; %73 decodes to "s". What
  // still matches nothing gets the root page, not an error.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/splashscreen", "/splashscreen.html"},
      {"/splashscreen.html/", "/splashscreen.html"},
      {"/docs", "/docs/index.html"},
      {"/%73plash-icon.png", "/splash-icon.png"},
      {"/no/such/file.js", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
  };
  for (const Case& c : cases) {
    auto served = serve_asset(t.table, c.request);
    ASSERT_TRUE(served.has_value()) << c.request;
    EXPECT_EQ(served->path, c.served) << c.request;
  }
  EXPECT_EQ(serve_asset(t.table, "/assets/Dialog3-a1B2c3D4.js")->content_type, "text/javascript");
  EXPECT_EQ(serve_asset(t.table, "/")->content, "<!doctype html><title>Quarn</title>");
}

TEST(AssetTable, ContentTypesByExtension) {
  EXPECT_EQ(asset_content_type("/assets/index-x.js"), "text/javascript");
  EXPECT_EQ(asset_content_type("/assets/index-x.css"), "text/css");
  EXPECT_EQ(asset_content_type("/index.html"), "text/html");
  EXPECT_EQ(asset_content_type("/a.PNG"), "image/png");
  EXPECT_EQ(asset_content_type("/noextension"), "application/octet-stream");
  // The dot belongs to the folder, so the file itself has no extension.
  EXPECT_EQ(asset_content_type("/dir.d/file"), "application/octet-stream");
}

TEST(Brotli, CorruptStreamsAreRefused) {
  std::string packed = brotli_compress(std::string(10000, 'q'));
  ASSERT_FALSE(packed.empty());
  std::string cut = packed.substr(0, packed.size() / 2);
  EXPECT_FALSE(brotli_decompress({reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()})
                   .has_value());
  // %41 is "A", while a pair that is not hex and an escape cut short stay as written.
  EXPECT_EQ(percent_decode("%41%zz%4"), "A%zz%4");
}

}  // namespace
}  // namespace quarn
