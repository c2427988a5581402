/*
 * Checks byte-level text helpers at their limits: binary detection, ASCII lowercasing, trimming,
 * and the handling of invalid UTF-8.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

TEST(Text, BinaryMarkerOnlyCountsTheFirst8000Bytes) {
  EXPECT_FALSE(has_binary_marker(""));
  EXPECT_TRUE(has_binary_marker(std::string("a\0b", 3)));
  std::string late(8000, 'x');
  // Here the NUL has index 8000, just past the range; at index 7999 below it is the last byte that
  // counts.
  EXPECT_FALSE(has_binary_marker(late + std::string(1, '\0')));
  late[7999] = '\0';
  EXPECT_TRUE(has_binary_marker(late));
}

TEST(Text, AsciiLowerLeavesEveryOtherByte) {
  EXPECT_EQ(ascii_lower("Couldn't FIND Remote Ref"), "couldn't find remote ref");
  // Non-ASCII letters and bytes of multi-byte sequences stay as they are.
  EXPECT_EQ(ascii_lower("\xC3\x84X\xFF"), "\xC3\x84x\xFF");
  EXPECT_EQ(ascii_lower(".JS"), ".js");
}

TEST(Text, TrimAndLenientDecoding) {
  EXPECT_EQ(trim(" \t a b \n"), "a b");
  EXPECT_EQ(trim("\xC2\xA0x\xE2\x80\x83"), "x");  // no-break space, em space
  EXPECT_EQ(trim_end("a \r\n"), "a");
  EXPECT_TRUE(is_valid_utf8("\xC3\xA4"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  // The invalid byte becomes U+FFFD. The literal is split because b would otherwise be read as a
  // hex digit.
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace quarn
