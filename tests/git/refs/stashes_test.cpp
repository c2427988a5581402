/*
 * Checks the parsing of stash selectors and of the stash listing, the JSON form of one record, and
 * the listing of a real repository. The parsing tests feed hand-built text and compare whole
 * records, while the last test makes two stashes with git and compares the result with git's own
 * answers.
 */
#include "git/refs/stashes.h"

#include <gtest/gtest.h>

#include "support/git_fixture.h"

namespace quarn {
namespace {

using std::string_literals::operator""s;

// The index must fit 32 unsigned bits: 4294967295 is kept, and 4294967296, one more, gives no
// value instead of wrapping to 0. A plus sign and leading zeros are accepted, but a blank or
// trailing text is not.
TEST(ParseStashSelector, Table) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
      {"stash@{2}", 2},
      {"stash@{+2}", 2},
      {"stash@{002}", 2},
      {"stash@{}", std::nullopt},
      {"stash@{+}", std::nullopt},
      {"stash@{-1}", std::nullopt},
      {"stash@{ 2}", std::nullopt},
      {"stash@{2}x", std::nullopt},
      {"2", std::nullopt},
      {"refs/stash@{2}", std::nullopt},
      {"stash@{4294967296}", std::nullopt},
      {"stash@{4294967295}", 4294967295u},
      {"stash@{99999999999999999999}", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_stash_selector(text), expected) << text;
  }
}

TEST(ParseStashList, SubjectsAndIndices) {
  // A digit right after "\0" would join its octal escape: such a field
  // starts a literal of its own.
  const std::string output =
      "stash@{0}\0h0\0 2 minutes ago \0"
      "1700000000\0On main: note: later\n"s
      "stash@{1}\0h1\0x\0-5\0WIP on main: 1a2b3c4 Add parser\n"s
      "stash@{2}\0h2\0x\0soon\0WIP on main: 1a2b3c4\n"s
      "stash@{3}\0h3\0x\0\0On main\n"s
      "stash@{4}\0h4\0x\0"
      "99999999999999999999\0WIP on main\n"s
      "odd\0h5\0x\0"
      "12x\0Something else\0with nul\n"s
      "\0h6\0x\0"
      "1\0skipped\n\n"s;
  // "odd" holds no index, so it gets 5, its position counted from 0. Times that are not whole
  // numbers or overflow become 0. The last input record has an empty selector and is dropped.
  const std::vector<GitStash> expected{
      {"stash@{0}", 0, "h0", "main", "note: later", "2 minutes ago", 1700000000},
      {"stash@{1}", 1, "h1", "main", "Add parser", "x", -5},
      {"stash@{2}", 2, "h2", "main", "1a2b3c4", "x", 0},
      {"stash@{3}", 3, "h3", std::nullopt, "On main", "x", 0},
      {"stash@{4}", 4, "h4", std::nullopt, "WIP on main", "x", 0},
      {"odd", 5, "h5", std::nullopt, "Something else\0with nul"s, "x", 0},
  };
  EXPECT_EQ(parse_stash_list(output), expected);
}

TEST(GitStashJson, KeysInOrder) {
  EXPECT_EQ(write_json(Json(GitStash{"stash@{0}", 0, "h", std::nullopt, "m", "now", 17})),
            R"({"selector":"stash@{0}","index":0,"hash":"h","branch":null,"message":"m",)"
            R"("date":"now","time":17})");
}

TEST(ListStashes, RealRepository) {
  auto repo = test::make_repo_with_commit();
  EXPECT_TRUE(list_stashes(repo.path()).value().empty());
  // The tracked file must change before each stash, because git saves nothing from an unchanged
  // tree.
  test::write_file(repo.path(), "README.md", "one\n");
  test::run_git_in(repo.path(), {"stash", "push", "-m", "fix later"});
  test::write_file(repo.path(), "README.md", "two\n");
  test::run_git_in(repo.path(), {"stash", "push"});
  auto stashes = list_stashes(repo.path());
  ASSERT_TRUE(stashes) << stashes.error();
  ASSERT_EQ(stashes->size(), 2u);
  EXPECT_EQ((*stashes)[0].selector, "stash@{0}");
  EXPECT_EQ((*stashes)[0].branch, "main");
  // Without -m, git's subject ends in the commit's hash and subject; the message keeps just the
  // latter.
  EXPECT_EQ((*stashes)[0].message, "initial");
  EXPECT_EQ((*stashes)[0].hash, test::rev_parse(repo.path(), "stash@{0}"));
  EXPECT_EQ((*stashes)[1].index, 1u);
  EXPECT_EQ((*stashes)[1].message, "fix later");
  // The moment of the stash's commit, which the interface ages on its own.
  EXPECT_EQ((*stashes)[0].time,
            std::stoll(test::run_git_in(repo.path(), {"log", "-1", "--format=%ct", "stash@{0}"})));
}

}  // namespace
}  // namespace quarn
