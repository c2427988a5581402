#include "git/rebase/rebase_plan.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

std::vector<CommitSummary> three_commits() {
  return {{"aaaa1111", "aaaa111", "first", "A", "2024-01-01T00:00:00+00:00"},
          {"bbbb2222", "bbbb222", "second\r\nline", "A", "2024-01-02T00:00:00+00:00"},
          {"cccc3333", "cccc333", "third", "A", "2024-01-03T00:00:00+00:00"}};
}

RebasePlanItem step(std::string hash, RebaseAction action,
                    std::optional<std::string> message = std::nullopt) {
  return {std::move(hash), action, std::move(message)};
}

using enum RebaseAction;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct PlanCase {
  const char* name;
  std::vector<RebasePlanItem> plan;
  std::string error;  // empty: valid
};

class ValidateRebasePlan : public ::testing::TestWithParam<PlanCase> {};

// The plans are checked against the same three commits, and some break more than one rule, so the
// expected text also fixes the order of the checks.
TEST_P(ValidateRebasePlan, AnswersTheFirstBrokenRule) {
  auto result = validate_rebase_plan(three_commits(), GetParam().plan);
  if (GetParam().error.empty()) {
    // The streamed error is only evaluated when the check fails, so it is not read from a valid
    // result.
    EXPECT_TRUE(result.has_value()) << result.error();
  } else {
    // ASSERT leaves the test here, because a valid result has no error to compare below.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GetParam().error);
  }
}

const std::string wrong_length = "The rebase plan must include every commit exactly once.";
const std::string wrong_set = "The rebase plan contains missing, duplicate, or unexpected commits.";
const std::string bad_reword = "Reword messages must be a single non-empty line.";
const std::string control = "Reword messages must not contain control characters.";
const std::string early_squash = "Squash and fixup need an earlier picked commit.";
const std::string all_dropped = "Keep at least one commit in the interactive rebase plan.";

// The length is checked ahead of the rewords, and ids must match in full. A dropped commit gives a
// squash nothing to fold into, while a reworded one does, and several folds may follow it. A break
// at the end of a new subject is accepted but one inside is not. Tabs pass, whereas other control
// characters are refused, even U+0085, which takes the two bytes c2 85. A message on a pick does
// no harm.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateRebasePlan,
    ::testing::Values(
        PlanCase{"reordered",
                 {step("cccc3333", pick), step("aaaa1111", pick), step("bbbb2222", squash)},
                 ""},
        PlanCase{"length_before_reword",
                 {step("aaaa1111", reword, ""), step("bbbb2222", pick)},
                 wrong_length},
        PlanCase{"duplicate",
                 {step("aaaa1111", pick), step("aaaa1111", pick), step("cccc3333", pick)},
                 wrong_set},
        PlanCase{"abbreviated",
                 {step("aaaa111", pick), step("bbbb2222", pick), step("cccc3333", pick)},
                 wrong_set},
        PlanCase{"only_drops",
                 {step("aaaa1111", drop), step("bbbb2222", drop), step("cccc3333", drop)},
                 all_dropped},
        PlanCase{"starts_with_fixup",
                 {step("aaaa1111", fixup), step("bbbb2222", pick), step("cccc3333", pick)},
                 early_squash},
        PlanCase{"squash_after_drops",
                 {step("aaaa1111", drop), step("bbbb2222", squash), step("cccc3333", pick)},
                 early_squash},
        PlanCase{"squash_chain",
                 {step("aaaa1111", reword, "x"), step("bbbb2222", fixup), step("cccc3333", squash)},
                 ""},
        PlanCase{"reword_without_message",
                 {step("aaaa1111", reword), step("bbbb2222", pick), step("cccc3333", pick)},
                 bad_reword},
        PlanCase{"reword_blank",
                 {step("aaaa1111", reword, " \t "), step("bbbb2222", pick), step("cccc3333", pick)},
                 bad_reword},
        PlanCase{"reword_two_lines",
                 {step("aaaa1111", reword, "a\nb"), step("bbbb2222", pick), step("cccc3333", pick)},
                 bad_reword},
        PlanCase{
            "reword_trailing_break",
            {step("aaaa1111", reword, "subject\n"), step("bbbb2222", pick), step("cccc3333", pick)},
            ""},
        PlanCase{"reword_record_separator",
                 {step("aaaa1111", reword,
                       "a\x1e"
                       "b"),
                  step("bbbb2222", pick), step("cccc3333", pick)},
                 control},
        PlanCase{"reword_unit_separator",
                 {step("aaaa1111", reword,
                       "a\x1f"
                       "b"),
                  step("bbbb2222", pick), step("cccc3333", pick)},
                 control},
        PlanCase{"reword_escape",
                 {step("aaaa1111", reword, "a\x1b[31mb"), step("bbbb2222", pick),
                  step("cccc3333", pick)},
                 control},
        PlanCase{"reword_c1_control",
                 {step("aaaa1111", reword,
                       "a\xc2\x85"
                       "b"),
                  step("bbbb2222", pick), step("cccc3333", pick)},
                 control},
        PlanCase{"reword_tab_and_unicode",
                 {step("aaaa1111", reword, "Fix\tthe \xc3\xa9t\xc3\xa9"), step("bbbb2222", pick),
                  step("cccc3333", pick)},
                 ""},
        PlanCase{
            "pick_with_message",
            {step("aaaa1111", pick, "ignored"), step("bbbb2222", pick), step("cccc3333", pick)},
            ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Commits and plan have the same length here, zero, so the length rule cannot catch this and the
// empty range needs its own answer.
TEST(ValidateRebasePlan, NoCommitsComesFirst) {
  EXPECT_EQ(validate_rebase_plan({}, {}).error(),
            "There are no commits to rebase onto the selected base.");
}

TEST(BuildRebaseTodo, FollowsThePlanWithSingleLineSubjectsOfTheListedCommits) {
  std::vector<RebasePlanItem> plan{step("cccc3333", drop, "x"), step("aaaa1111", reword, " New "),
                                   step("bbbb2222", fixup)};
  // The lines follow the plan, not the commit list. A reword keeps the old subject here, because
  // the new one travels in the queue. The `\r\n` in the second summary becomes two blanks, one for
  // each character.
  EXPECT_EQ(build_rebase_todo(three_commits(), plan).value(),
            "drop cccc3333 third\nreword aaaa1111 first\nfixup bbbb2222 second  line\n");
  // Only rewords enter the queue, so the message on the drop is ignored, and " New " is trimmed.
  EXPECT_EQ(build_reword_queue(three_commits(), plan).value(), "aaaa1111\x1fNew\x1e");
  plan[0].hash = "dddd";
  EXPECT_EQ(build_rebase_todo(three_commits(), plan).error(),
            "The rebase plan references an unknown commit.");
  // The first id is made valid again, so the error below comes from the unknown reword.
  plan[0].hash = "cccc3333";
  plan[2] = step("eeee", reword, "x");
  EXPECT_EQ(build_reword_queue(three_commits(), plan).error(),
            "The rebase plan references an unknown commit.");
}

TEST(BuildRewordQueue, EmptyWithoutRewords) {
  std::vector<RebasePlanItem> plan{step("aaaa1111", pick), step("bbbb2222", squash),
                                   step("cccc3333", pick)};
  // An empty queue is a valid result and not an error.
  EXPECT_EQ(build_reword_queue(three_commits(), plan).value(), "");
}

TEST(RewordQueue, ParsesWhatItWritesAndRefusesPiecesWithoutSeparator) {
  // The first message contains the separator itself, so only the first one in an entry may split
  // it. The second has an empty message and is already used, which is written as a leading `=`.
  std::vector<RewordEntry> entries{{"aaaa", "one\x1ftwo", false}, {"bbbb", "", true}};
  EXPECT_EQ(write_reword_queue(entries), "aaaa\x1fone\x1ftwo\x1e=bbbb\x1f\x1e");
  EXPECT_EQ(parse_reword_queue(write_reword_queue(entries)).value(), entries);
  // Pieces with nothing between the record marks are skipped, while text without a separator makes
  // the whole queue malformed.
  EXPECT_TRUE(parse_reword_queue("\x1e\x1e").value().empty());
  EXPECT_EQ(parse_reword_queue("aaaa\x1fok\x1e"
                               "broken\x1e")
                .error(),
            "The reword queue is malformed.");
}

TEST(SingleLineSubject, ReplacesEachBreakByOneBlankAndNothingElse) {
  // `\r`, `\n` and `\n` make three blanks. Pairs are not joined and the outer blanks are not
  // trimmed.
  EXPECT_EQ(single_line_subject(" a\r\n\nb  "), " a   b  ");
}

TEST(RebasePlanItemJson, ObjectAndArrayFormsAndActionSpellings) {
  // Unknown keys such as `other` are ignored.
  auto object = read_json_value<RebasePlanItem>(
      Json::parse(R"({"hash":"h","action":"reword","message":"m","other":1})"));
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->action, RebaseAction::reword);
  EXPECT_EQ(object->message, "m");

  // An array is read by position as hash, action and message, and a null message counts as none.
  auto array = read_json_value<RebasePlanItem>(Json::parse(R"(["h", {"squash": null}, null])"));
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->action, RebaseAction::squash);
  EXPECT_FALSE(array->message.has_value());

  // The array form needs all three elements, even if the message is only null.
  EXPECT_FALSE(read_json_value<RebasePlanItem>(Json::parse(R"(["h", "pick"])")).has_value());
  // Action names are case-sensitive.
  EXPECT_EQ(read_json_value<RebasePlanItem>(Json::parse(R"({"hash":"h","action":"Pick"})"))
                .error()
                .message,
            "unknown variant `Pick`, expected one of `pick`, `reword`, `squash`, `fixup`, `drop`");
  EXPECT_EQ(read_json_value<RebasePlanItem>(Json::parse(R"({"action":"pick"})")).error().message,
            "missing field `hash`");
  // The object spelling of an action only allows null as its value.
  EXPECT_FALSE(read_json_value<RebasePlanItem>(Json::parse(R"({"hash":"h","action":{"pick":1}})")));
}

}  // namespace
}  // namespace quarn
