/*
 * Pins down the exact text of two quoting functions, one for showing received bytes in messages
 * and one for building a shell word.
 */
#include "core/quoting.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quarn {
namespace {

TEST(Quoting, ShowsExactlyWhatWasReceived) {
  EXPECT_EQ(debug_quote("plain"), "\"plain\"");
  EXPECT_EQ(debug_quote("a\"b\\c"), R"("a\"b\\c")");
  // The explicit length keeps the final NUL in the input.
  EXPECT_EQ(debug_quote(std::string_view("\n\r\t\0", 4)), R"("\n\r\t\0")");
  EXPECT_EQ(debug_quote("\x1b\x7f"), R"("\u{1b}\u{7f}")");
  EXPECT_EQ(debug_quote("\xC3\xA4"), "\"\xC3\xA4\"");
}

TEST(Quoting, ShellWordStandsForExactlyItself) {
  EXPECT_EQ(shell_quoted("/tmp/a b/askpass"), "'/tmp/a b/askpass'");
  // The quote is closed, an escaped quote added, and the quoting reopened.
  EXPECT_EQ(shell_quoted("it's"), R"('it'\''s')");
  EXPECT_EQ(shell_quoted("$HOME `x` \\"), R"('$HOME `x` \')");
  EXPECT_EQ(shell_quoted(""), "''");
}

}  // namespace
}  // namespace quarn
