/*
 * Fixes how the splitting functions treat the edges of their input: missing or repeated
 * separators, carriage returns and a last piece without a terminator. Expected pieces are string
 * views compared by content, and a table names each line case so that a failure can be told apart.
 */
#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarn {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(TextLines, OutputLines) {
  struct Case {
    const char* name;
    std::string_view text;
    Pieces lines;
  };
  const Case cases[] = {
      {"empty_output_has_no_lines", "", {}},
      {"final_newline_adds_no_empty_line", "a\nb\n", {"a", "b"}},
      {"last_line_without_newline_counts", "a\nb", {"a", "b"}},
      {"carriage_return_before_newline_goes", "a\r\nb\r\n", {"a", "b"}},
      {"carriage_return_elsewhere_stays", "a\rb\n", {"a\rb"}},
      {"empty_lines_inside_stay", "\n\na\n", {"", "", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_output_lines(c.text), c.lines);
  }
}

TEST(TextLines, FieldsAndRecords) {
  // With a limit of three, the last field keeps its further tabs; with too few fields, as in the
  // next check, empty ones fill up the count.
  EXPECT_EQ(split_fields("a\tb\tc\td", '\t', 3), (Pieces{"a", "b", "c\td"}));
  EXPECT_EQ(split_fields("a", '\t', 3), (Pieces{"a", "", ""}));
  EXPECT_EQ(split_fields("", '\t', 1), (Pieces{""}));
  EXPECT_EQ(split_every_field("a::b:", ':'), (Pieces{"a", "", "b", ""}));
  EXPECT_EQ(split_every_field("whole", ':'), (Pieces{"whole"}));
  // The length of 7 keeps the NULs in the string; the empty record between the first two is
  // dropped.
  const std::string nul_records("a\0\0b c\0", 7);
  EXPECT_EQ(split_nul_records(nul_records), (Pieces{"a", "b c"}));
  EXPECT_EQ(split_nul_records(std::string_view("\0", 1)), Pieces{});
}

}  // namespace
}  // namespace quarn
