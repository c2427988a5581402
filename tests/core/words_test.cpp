#include "core/words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace quarn {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Words, SplitOnEveryKindOfWhiteSpace) {
  EXPECT_EQ(split_words("  a\tb \n c  "), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(split_words(" \t\n"), Pieces{});
  // No-break space and em space separate; the multi-byte letter does not.
  EXPECT_EQ(split_words("\xC3\xA4\xC2\xA0x\xE2\x80\x83y"), (Pieces{"\xC3\xA4", "x", "y"}));
  // A sequence cut short at the end is kept, not read past.
  EXPECT_EQ(split_words("a \xE2\x80"), (Pieces{"a", "\xE2\x80"}));
  EXPECT_TRUE(contains_white_space("a\xC2\xA0"));
  EXPECT_FALSE(contains_white_space("\xC3\xA4-b"));
}

TEST(Words, CountsAsGitPrintsThem) {
  EXPECT_EQ(parse_unsigned_word("0"), 0u);
  EXPECT_EQ(parse_unsigned_word("+12"), 12u);
  EXPECT_EQ(parse_unsigned_word("4294967295"), 4294967295u);
  for (std::string_view refused : {"", "+", "-1", "4294967296", "1a", " 1", "++1"}) {
    EXPECT_EQ(parse_unsigned_word(refused), std::nullopt) << refused;
  }
}

}  // namespace
}  // namespace quarn
