/*
 * Checks the helpers that turn a model's raw reply into usable text, and the one that cuts long
 * text to a byte budget. The cleaning and diff-detection rules are tables of named cases, each run
 * as a test of its own, so a new rule needs only a new row. Truncation and the search for a JSON
 * object inside a reply have plain tests. All of them work on strings alone, with no repository or
 * service.
 */
#include "ai/ai_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

struct CleanCase {
  const char* name;
  std::string reply;
  std::string cleaned;
};

class CleanAiText : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanAiText, AnswersTheReplyWithoutFencesAndQuotes) {
  EXPECT_EQ(clean_ai_text(GetParam().reply), GetParam().cleaned);
}

// Fences go first, then white space, then at most one pair of quotes, then white space again: in
// quotes_inside_a_fence the quoted " chore: q " ends as "chore: q". A single quote character is
// not a pair and stays. The row names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanAiText,
    ::testing::Values(
        CleanCase{"fence_with_language_tag", "```text\nfeat: add x\n```", "feat: add x"},
        CleanCase{"six_backticks_at_the_end_go_whole", "```\nfix: y\n``````", "fix: y"},
        CleanCase{"fence_without_line_feed", "```fix: z```", "fix: z"},
        CleanCase{"only_a_fence", "```", ""},
        CleanCase{"wrapping_quotes", "  \"docs: explain\"\n", "docs: explain"},
        CleanCase{"only_two_quotes", "\"\"", ""},
        CleanCase{"one_pair_of_quotes_only", "\"\"a\"\"", "\"a\""},
        CleanCase{"a_lone_quote_stays", "\"", "\""},
        CleanCase{"typographic_quotes_stay", "\u201cx\u201d", "\u201cx\u201d"},
        CleanCase{"quotes_inside_a_fence", "```\n\" chore: q \"\n```", "chore: q"},
        CleanCase{"unicode_spaces_trimmed", "\u3000feat: a\u00a0", "feat: a"},
        CleanCase{"fence_not_at_start_stays", "text\n```", "text\n```"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct DiffCase {
  const char* name;
  std::string reply;
  bool diff;
};

class LooksLikeDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(LooksLikeDiff, TellsADiffFromAMessage) {
  EXPECT_EQ(looks_like_diff(GetParam().reply), GetParam().diff);
}

// Headings match in any letter case and also in the middle of a line. A hunk marker counts only at
// the start of a line, and not when a letter follows it directly, so a mention like "@@mention"
// stays a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooksLikeDiff,
    ::testing::Values(DiffCase{"diff_header_in_capitals", "see DIFF --GIT a/x b/x", true},
                      DiffCase{"staged_files_heading", "Staged Files:\nM\tx", true},
                      DiffCase{"staged_changes", "staged changes: 2", true},
                      DiffCase{"diff_stat", "Diff stat: 1 file", true},
                      DiffCase{"detailed_diff", "Detailed diff:", true},
                      DiffCase{"hunk_header_line", "fix: x\n@@ -1 +1 @@\n", true},
                      DiffCase{"hunk_header_after_carriage_return", "fix: x\r\n@@ -1 +1 @@\r\n",
                               true},
                      DiffCase{"at_signs_before_a_letter", "fix: x\n@@mention the team", false},
                      DiffCase{"hunk_marker_inside_a_line", "fix: x @@ -1 +1 @@", false},
                      DiffCase{"plain_message", "feat(ui): add a button", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TruncateText, KeepsATextThatFitsAndCutsOnACharacterStart) {
  std::string exact(24000, 'a');
  EXPECT_EQ(truncate_text(exact, 24000), exact);

  // Byte 24,000 continues the two-byte character that starts at 23,999.
  std::string split = std::string(23999, 'a') + "\xC3\xA9";
  ASSERT_EQ(split.size(), 24001u);
  // The cut moves back to 23,999, dropping the whole character instead of leaving half of it.
  EXPECT_EQ(truncate_text(split, 24000), std::string(23999, 'a') + "\n\n[... diff truncated ...]");

  std::string longer(24001, 'b');
  std::string cut = truncate_text(longer, 24000);
  EXPECT_EQ(cut.size(), 24000u + 26u);
  EXPECT_TRUE(cut.ends_with("\n\n[... diff truncated ...]"));

  // A limit of 1 falls inside a three-byte character, so the cut moves back to 0 and only the
  // marker is left.
  EXPECT_EQ(truncate_text("\xE2\x82\xAC", 1), "\n\n[... diff truncated ...]");
}

TEST(ReplyJsonObject, FindsTheOutermostBracesAfterStrippingFences) {
  EXPECT_EQ(reply_json_object("```json\n{\"a\":1}\n```").value_or("none"), "{\"a\":1}");
  // The inner closing brace must not end the object early.
  EXPECT_EQ(reply_json_object("Here: {\"a\":{}} done").value_or("none"), "{\"a\":{}}");
  EXPECT_FALSE(reply_json_object("no object"));
  // Both braces are there, but the closing one comes first, so there is no object.
  EXPECT_FALSE(reply_json_object("} then {"));
}

}  // namespace
}  // namespace quarn
