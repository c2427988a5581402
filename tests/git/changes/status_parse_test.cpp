/*
 * Tests the steps that turn git's output into a status record, using literal input and no
 * repository. The parser splits NUL-terminated porcelain v1 output into a branch header and file
 * entries. The pairing helpers then decide whether moved files are worth looking for, group index
 * records by object id, build the input for `git hash-object`, and replace matching deleted and
 * untracked entries with renames. The last tests cover the JSON form of the record and how
 * failures inside a command body become error answers. Literals containing NUL carry the `s`
 * suffix, because a plain C string would end at the first one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "git/changes/status.h"
#include "status_shorthand.h"

namespace quarn {
namespace {

using namespace std::string_literals;
using namespace test::status_shorthand;

struct HeaderCase {
  // Becomes part of the generated test name, so it must be unique in its suite and use only
  // letters, digits and underscores.
  const char* name;
  std::string header;
  // Reads branch, upstream, ahead, behind.
  StatusBranch expected;
};

// Shows the case name in test output in place of the raw bytes googletest prints for a struct it
// has no printer for.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class StatusHeaderTest : public testing::TestWithParam<HeaderCase> {};

// Runs each header through both entry points, which have to agree. The appended `"\0"s` is a
// string of one NUL; without the suffix nothing would be appended.
TEST_P(StatusHeaderTest, ReadsBranchUpstreamAndCounts) {
  EXPECT_EQ(parse_status_branch_header(GetParam().header), GetParam().expected);
  // The same header as the first token of a whole output.
  auto parsed = parse_status_porcelain_v1_z(GetParam().header + "\0"s);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->branch, GetParam().expected);
}

// A count that can't be read becomes 0 without spoiling its neighbour: 4294967296 is one more than
// 32 bits hold, so ahead is 0 while behind is still 1. A plus sign is accepted, a minus sign
// isn't. Only the last closed bracket counts as tracking data, so `feat [x]` keeps its own and
// `main [ahead 1` stays a branch name. The text for an unborn branch is removed once, so a branch
// that repeats it keeps the rest. The invalid byte FF becomes U+FFFD, the bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Headers, StatusHeaderTest,
    testing::Values(
        HeaderCase{"both_counts",
                   "## main...origin/main [ahead 2, behind 3]",
                   {"main", "origin/main", 2, 3}},
        HeaderCase{
            "behind_only", "## main...origin/main [behind 7]", {"main", "origin/main", 0, 7}},
        HeaderCase{"ahead_only", "## main...origin/main [ahead 4]", {"main", "origin/main", 4, 0}},
        HeaderCase{
            "gone_keeps_upstream", "## main...origin/main [gone]", {"main", "origin/main", 0, 0}},
        HeaderCase{
            "count_not_a_number", "## main...origin/main [ahead x]", {"main", "origin/main", 0, 0}},
        HeaderCase{"count_overflows_u32",
                   "## main...origin/main [ahead 4294967296, behind 1]",
                   {"main", "origin/main", 0, 1}},
        HeaderCase{"count_with_plus", "## a...b [ahead +5]", {"a", "b", 5, 0}},
        HeaderCase{"count_with_minus", "## a...b [ahead -5]", {"a", "b", 0, 0}},
        HeaderCase{"later_piece_wins", "## a...b [ahead 1, ahead 9]", {"a", "b", 9, 0}},
        HeaderCase{"no_upstream", "## main", {"main", none, 0, 0}},
        HeaderCase{"detached", "## HEAD (no branch)", {none, none, 0, 0}},
        HeaderCase{"unborn", "## No commits yet on main", {"main", none, 0, 0}},
        HeaderCase{"unborn_names_its_upstream",
                   "## No commits yet on main...origin/main",
                   {"main", "origin/main", 0, 0}},
        HeaderCase{"empty_clone_upstream_gone",
                   "## No commits yet on master...origin/master [gone]",
                   {"master", "origin/master", 0, 0}},
        HeaderCase{"unborn_branch_named_like_header",
                   "## No commits yet on No commits yet on x",
                   {"No commits yet on x", none, 0, 0}},
        HeaderCase{"unclosed_bracket", "## main [ahead 1", {"main [ahead 1", none, 0, 0}},
        HeaderCase{"last_bracket_is_tracking",
                   "## feat [x]...o/feat [ahead 3]",
                   {"feat [x]", "o/feat", 3, 0}},
        HeaderCase{"empty_upstream_side", "## main...", {"main", none, 0, 0}},
        HeaderCase{"empty_branch_side", "## ...origin/main", {none, "origin/main", 0, 0}},
        HeaderCase{"trailing_white_space", "## main  \n", {"main", none, 0, 0}},
        HeaderCase{"invalid_utf8_replaced", "## ma\xffin", {"ma\xEF\xBF\xBDin", none, 0, 0}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct EntryCase {
  const char* name;
  std::string output;
  // Each expected file reads path, old path, staged state, unstaged state.
  std::vector<StatusFile> expected;
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class StatusEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(StatusEntryTest, MapsLettersAndPaths) {
  auto parsed = parse_status_porcelain_v1_z(GetParam().output);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->files, GetParam().expected);
}

// An entry is the index letter, the working-tree letter, a space and the path. Renames and copies
// take the next token as their origin, so `RM a` followed by `b` gives path `a`, old path `b`,
// renamed and then modified. The seven conflict pairs are matched as a whole and set both sides to
// conflicted. `UM` isn't one of them, so its letters are mapped singly and `U` comes out as
// unknown. Paths keep their blanks, tabs and line feeds, because only NUL ends a token.
INSTANTIATE_TEST_SUITE_P(
    Entries, StatusEntryTest,
    testing::Values(
        EntryCase{"empty_output", "", {}},
        EntryCase{
            "staged_rename", "## main\0R  new.txt\0old.txt\0"s, {{"new.txt", "old.txt", R, none}}},
        EntryCase{"rename_modified", "RM a\0b\0"s, {{"a", "b", R, M}}},
        EntryCase{"worktree_rename", " R x\0y\0"s, {{"x", "y", none, R}}},
        EntryCase{"copy_counts_as_added", "C  c\0o\0"s, {{"c", "o", A, none}}},
        EntryCase{"conflict_pairs",
                  "UU f\0AA g\0DU h\0UD i\0UA j\0AU k\0DD l\0"s,
                  {{"f", none, C, C},
                   {"g", none, C, C},
                   {"h", none, C, C},
                   {"i", none, C, C},
                   {"j", none, C, C},
                   {"k", none, C, C},
                   {"l", none, C, C}}},
        EntryCase{"u_outside_pairs", "UM f\0"s, {{"f", none, X, M}}},
        EntryCase{"untracked", "?? f\0"s, {{"f", none, none, U}}},
        EntryCase{"ignored", "!! f\0"s, {{"f", none, X, X}}},
        EntryCase{"type_change", " T f\0"s, {{"f", none, none, X}}},
        EntryCase{"added_deleted_modified",
                  "A  a\0 D d\0MM m\0"s,
                  {{"a", none, A, none}, {"d", none, none, D}, {"m", none, M, M}}},
        EntryCase{
            "path_keeps_blanks_tabs_line_feeds", " M  a\tb\nc \0"s, {{" a\tb\nc ", none, none, M}}},
        EntryCase{
            "no_header_all_entries", " M a\0?? b\0"s, {{"a", none, none, M}, {"b", none, none, U}}},
        EntryCase{"adjacent_nuls_dropped", "## main\0\0 M a\0\0"s, {{"a", none, none, M}}},
        EntryCase{"invalid_utf8_path_replaced", " M a\xfe\0"s, {{"a\xEF\xBF\xBD", none, none, M}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// One bad entry discards the whole result: the valid ` M a` in the second case doesn't come back
// as a partial list. A rename in the last token fails because no token is left to be its origin.
TEST(StatusParse, MalformedEntriesFailTheWholeRead) {
  struct Case {
    std::string output;
    std::string message;
  };
  const Case cases[] = {
      {"## main\0M\0"s, "Unerwartete Git-Statuszeile: M"},
      {" M a\0R  new\0"s, "Git-Status fuer Rename ohne Ursprungspfad: new"},
      {" R x\0"s, "Git-Status fuer Rename ohne Ursprungspfad: x"},
      // Fourth byte in the middle of a character: there is no path to read.
      {"\xC3\xA9\xC3\xA9\0"s, "Unerwartete Git-Statuszeile: \xC3\xA9\xC3\xA9"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_status_porcelain_v1_z(c.output);
    ASSERT_FALSE(parsed.has_value()) << c.message;
    EXPECT_EQ(parsed.error(), c.message);
  }
}

TEST(StatusParse, HeaderOnlyWhenFirstTokenStartsWithHashes) {
  auto parsed = parse_status_porcelain_v1_z("?? ## x\0"s);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->branch, StatusBranch{});
  ASSERT_EQ(parsed->files.size(), 1u);
  EXPECT_EQ(parsed->files[0].path, "## x");
}

// Carriage returns and tabs are trimmed like blanks, lines left empty are dropped, and the last
// line counts even without a line feed.
TEST(StatusParse, CollectTrimmedLines) {
  EXPECT_EQ(collect_trimmed_lines("  a \r\n\n\t\r\nb\nc  "),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(collect_trimmed_lines("").empty());
}

// The whole path has to match, including letter case. A folder in front, written with either
// slash, or anything behind the name makes it an ordinary file.
TEST(StatusParse, EditorCopyNamesAreRootEntriesOnly) {
  EXPECT_TRUE(is_rebase_editor_copy_path(".quarn-commit-editor"));
  EXPECT_TRUE(is_rebase_editor_copy_path(".quarn-sequence-editor"));
  EXPECT_FALSE(is_rebase_editor_copy_path("sub/.quarn-sequence-editor"));
  EXPECT_FALSE(is_rebase_editor_copy_path("sub\\.quarn-sequence-editor"));
  EXPECT_FALSE(is_rebase_editor_copy_path(".quarn-commit-editor/x"));
  EXPECT_FALSE(is_rebase_editor_copy_path(".Quarn-commit-editor"));
  EXPECT_FALSE(is_rebase_editor_copy_path(""));
}

TEST(StatusPairing, CandidatesNeedBothSidesWithinTheLimit) {
  std::vector<StatusFile> files = {{"gone", none, none, D}, {"new", none, none, U}};
  ASSERT_TRUE(unstaged_rename_candidates(files).has_value());
  // A file deleted from the index too is never a candidate.
  EXPECT_FALSE(unstaged_rename_candidates({{"gone", none, D, none}, {"new", none, none, U}}));
  EXPECT_FALSE(unstaged_rename_candidates({{"new", none, none, U}}));

  // The files `u0` to `u299` are exactly 300 untracked entries and still pass. `u300` is the 301st
  // and turns pairing off.
  std::vector<StatusFile> many = {{"gone", none, none, D}};
  for (int index = 0; index < 300; ++index)
    many.push_back({"u" + std::to_string(index), none, none, U});
  EXPECT_TRUE(unstaged_rename_candidates(many).has_value());
  many.push_back({"u300", none, none, U});
  EXPECT_FALSE(unstaged_rename_candidates(many).has_value());
}

// A record is mode, object id and stage, then a tab and the path. Records without a tab or without
// an id are skipped, and paths sharing an id keep their order.
TEST(StatusPairing, GroupsIndexRecordsByObjectId) {
  // The records must stay separate literals. Joined in one, `\0100644` would be read as the octal
  // escape `\010` followed by `0644`, and the NUL would be lost.
  std::string output =
      "100644 aaa 0\tone\0"
      "100644 bbb 0\ttwo words\0"
      "100644 aaa 0\tthree\0"
      "no tab here\0"
      "100644\tfour\0"s;
  ObjectPaths groups = group_index_object_ids(output);
  EXPECT_EQ(groups, (ObjectPaths{{"aaa", {"one", "three"}}, {"bbb", {"two words"}}}));
}

// Ids belong to untracked paths by position: `b.txt` has 2222, `y.txt` has 1111, and `c1` and `c2`
// share 3333. That last id has two possible targets for `d.txt`, so its three entries stay as they
// were. The other two pairs lose their deleted and untracked entries, and the renames are appended
// in id order, 1111 before 2222, whatever their order in the list.
TEST(StatusPairing, PairsOnlyUnambiguousIdsInIdOrder) {
  std::vector<StatusFile> files = {
      {"a.txt", none, none, D}, {"m", none, M, none},     {"z.txt", none, none, D},
      {"b.txt", none, none, U}, {"y.txt", none, none, U}, {"c1", none, none, U},
      {"c2", none, none, U},    {"d.txt", none, none, D},
  };
  ObjectPaths index = {{"2222", {"a.txt"}}, {"1111", {"z.txt"}}, {"3333", {"d.txt"}}};
  std::vector<std::string> untracked = {"b.txt", "y.txt", "c1", "c2"};
  std::vector<std::string> ids = {"2222", "1111", "3333", "3333"};
  pair_unstaged_renames(files, index, untracked, ids);
  std::vector<StatusFile> expected = {
      {"m", none, M, none},     {"c1", none, none, U},       {"c2", none, none, U},
      {"d.txt", none, none, D}, {"y.txt", "z.txt", none, R}, {"b.txt", "a.txt", none, R},
  };
  EXPECT_EQ(files, expected);
}

// An untracked path without an id at its position is left unpaired, and the id list is not read
// past its end.
TEST(StatusPairing, ShorterIdListLimitsThePairing) {
  std::vector<StatusFile> files = {{"a", none, none, D}, {"b", none, none, U}};
  pair_unstaged_renames(files, {{"1", {"a"}}}, {"b"}, {});
  EXPECT_EQ(files.size(), 2u);
}

// Git reads one path per line and unquotes a line that starts with a quote. A line feed would
// split the path, a leading quote would be misread and a trailing carriage return would be
// stripped, so these names are quoted. The backslash in `plain\` is literal on an unquoted line
// and needs no quoting.
TEST(StatusPairing, HashObjectInputKeepsOneLinePerPath) {
  EXPECT_EQ(hash_object_stdin_paths({"a", "b c"}), "a\nb c");
  EXPECT_EQ(hash_object_stdin_paths({"line\nbreak", "\"quoted", "cr\r", "plain\\"}),
            "\"line\\nbreak\"\n\"\\\"quoted\"\n\"cr\\r\"\nplain\\");
  EXPECT_EQ(hash_object_stdin_paths({}), "");
}

// Compares the exact text, so field order counts too. Absent values are written as null, not left
// out, and 4294967295, the largest 32-bit count, must not turn negative. The expected text leaves
// the raw literals for the two bytes of é, since raw strings don't process escapes.
TEST(StatusJson, WritesEveryFieldInOrder) {
  RepoStatus status;
  status.repo_path = "/r \"x\"";
  status.current_branch = "main";
  status.ahead = 4294967295u;
  status.files = {{"n\xC3\xA9w", "old", R, none}, {"u", none, none, U}};
  status.clean = false;
  status.merge_in_progress = true;
  EXPECT_EQ(write_json(Json(status)),
            R"({"repo_path":"/r \"x\"","current_branch":"main","upstream":null,)"
            R"("ahead":4294967295,"behind":0,"files":[{"path":"n)"
            "\xC3\xA9"
            R"(w","old_path":"old","staged":"renamed","unstaged":null},)"
            R"({"path":"u","old_path":null,"staged":null,"unstaged":"untracked"}],)"
            R"("clean":false,"rebase_in_progress":false,"cherry_pick_in_progress":false,)"
            R"("merge_in_progress":true})");
}

// Only a thrown exception gets the context put in front of it. An error the body returns is
// already complete and passes unchanged.
TEST(BlockingWork, ABrokenBodyAnswersTheCommandsContext) {
  auto thrown = run_blocking_work("Could not refresh repository status",
                                  []() -> CommandResult { throw std::runtime_error("boom"); });
  EXPECT_EQ(thrown.error(), "Could not refresh repository status: boom");
  auto answered = run_blocking_work("Could not commit", []() -> CommandResult {
    return std::unexpected("Git command failed: x");
  });
  EXPECT_EQ(answered.error(), "Git command failed: x");
}

}  // namespace
}  // namespace quarn
