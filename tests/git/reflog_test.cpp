// The reflog reader on recorded git output.
#include "git/reflog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

using namespace std::string_literals;

// Forty hex digits are the length of a SHA-1 object name.
const std::string hash_a(40, 'a');

// Builds one record of six fields, each ended by a NUL: hash, short hash, date, selector, author
// and action. The NULs are added as characters because the plain literal "\0" would append
// nothing.
std::string entry(const std::string& hash, const std::string& action,
                  const std::string& author = "Ann") {
  return hash + '\0' + "aaaaaaa" + '\0' + "2026-01-02T03:04:05+00:00" + '\0' +
         "HEAD@{2026-01-02T03:04:05+00:00}" + '\0' + author + '\0' + action + '\0';
}

TEST(Reflog, ReadsEntriesInOrder) {
  // Nothing stands between the two records, so the reader has to count off the fields to find
  // where the second begins.
  auto entries = parse_reflog(entry(hash_a, "commit: second") + entry(hash_a, "reset: moving"));
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ(write_json(Json((*entries)[0])),
            R"({"hash":")" + hash_a +
                R"(","short_hash":"aaaaaaa","selector":"HEAD@{2026-01-02T03:04:05+00:00}",)"
                R"("action":"commit: second","author_name":"Ann",)"
                R"("date":"2026-01-02T03:04:05+00:00"})");
  EXPECT_EQ((*entries)[1].action, "reset: moving");
}

// Subjects and names may hold the bytes 0x1E and 0x1F, and spaces at their
// ends belong to them.
TEST(Reflog, FreeTextKeepsEveryByte) {
  // The literal is split after \x1f because a hex escape takes in every hex digit that follows,
  // and the "b" would become part of it.
  std::string action =
      " commit: a\x1f"
      "b\x1e"
      "c ";
  std::string author = "\x1f Odd \x1e";
  // The second record has an empty action, which must still count as a field.
  auto entries = parse_reflog(entry(hash_a, action, author) + entry(hash_a, ""));
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].action, action);
  EXPECT_EQ((*entries)[0].author_name, author);
  EXPECT_EQ((*entries)[1].action, "");
}

TEST(Reflog, TrimsLineBreaksAroundFixedFieldsAndAcceptsSha256) {
  std::string long_hash(64, 'e');
  // The newline after the last NUL must not be read as the start of another, broken record.
  auto entries = parse_reflog("\n " + entry(long_hash, "x") + "\n");
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].hash, long_hash);
}

TEST(Reflog, BlankOutputIsAnEmptyList) {
  // The s suffix keeps all four bytes of the last sample; without it the string would end at its
  // leading NUL.
  for (std::string blank : {""s, "\n"s, "\0 \r\n"s}) {
    auto entries = parse_reflog(blank);
    ASSERT_TRUE(entries.has_value());
    EXPECT_TRUE(entries->empty());
  }
}

TEST(Reflog, RefusesTheWholeListOnABrokenEntry) {
  std::string good = entry(hash_a, "ok");
  // The samples are a record cut off after two of its six fields, a full record whose hash is not
  // hex, and foreign text stuck to the front of the first hash. In each the intact record is
  // dropped too.
  for (std::string broken : {good + hash_a + "\0short\0"s, good + entry("not-a-hash", "x"),
                             "gpg: Good signature\n"s + good}) {
    auto entries = parse_reflog(broken);
    ASSERT_FALSE(entries.has_value());
    EXPECT_EQ(entries.error(), "Git returned an unexpected reflog record.");
  }
}

}  // namespace
}  // namespace quarn
