/*
 * Checks how a reply is cut into pieces: the end offsets must rise strictly, give back the whole
 * text when joined, and not fall inside a UTF-8 sequence.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/shell_internal.h"

namespace quarn {
namespace {

// Each piece runs from the previous end to its own, so the strict comparison also catches empty
// pieces.
std::string joined(std::string_view text, const std::vector<std::size_t>& ends) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t end : ends) {
    EXPECT_GT(end, start);
    out += text.substr(start, end - start);
    start = end;
  }
  return out;
}

TEST(ReplyPieces, ShortTextIsOnePiece) {
  EXPECT_EQ(reply_piece_ends("{\"value\":1}", 64), (std::vector<std::size_t>{11}));
  EXPECT_EQ(reply_piece_ends(std::string(64, 'x'), 64), (std::vector<std::size_t>{64}));
}

TEST(ReplyPieces, LongTextIsCutBetweenCharacters) {
  // "ü" is two bytes, "文" three, "😀" four: cuts land before a sequence.
  std::string text;
  for (int i = 0; i < 200; ++i) text += i % 3 == 0 ? "ü" : i % 3 == 1 ? "文" : "😀a";
  auto ends = reply_piece_ends(text, 16);
  EXPECT_EQ(joined(text, ends), text);
  // The text is 67 * 2 + 67 * 3 + 66 * 5 = 665 bytes.
  EXPECT_GT(ends.size(), 30u);
  for (std::size_t end : ends) {
    ASSERT_LE(end, text.size());
    if (end < text.size()) {
      // UTF-8 continuation bytes have the form 10xxxxxx.
      EXPECT_NE(static_cast<unsigned char>(text[end]) & 0xC0, 0x80);
    }
  }
  EXPECT_EQ(joined(std::string(100, 'x'), reply_piece_ends(std::string(100, 'x'), 30)),
            std::string(100, 'x'));
}

}  // namespace
}  // namespace quarn
