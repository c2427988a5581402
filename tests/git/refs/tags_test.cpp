/*
 * Checks how lines of NUL-separated fields become tag records, how a record is written as JSON,
 * and how a real repository's tags are listed. The real listing depends on commit and tag dates
 * fixed through the environment, which make the expected order and date text repeatable.
 */
#include "git/refs/tags.h"

#include <gtest/gtest.h>

#include "support/git_fixture.h"

namespace quarn {
namespace {

using std::string_literals::operator""s;

TEST(ParseTagList, AnnotatedLightweightAndMalformedLines) {
  // An octal escape takes at most three digits, so "\0002024" is a NUL followed by 2024.
  const std::string output =
      "v2\0tagobj\0tago\0commit2\0c2\0  Release two  \0002024-05-01T12:30:00+02:00\n"s
      "v1\0commit1\0c1\0\0\0commit subject\0002024-04-01T00:00:00Z\r\n"s
      "empty\0tagobj3\0t3\0commit3\0c3\0\0002024\n"s
      "\0orphan\0fields\n"s
      "short\0only\n"s
      "nuls\0a\0b\0c\0d\0e\0date\0extra"s;
  // A filled fourth field marks an annotated tag and supplies its hash; when it is empty, as for
  // v1, the second field is used and the subject is not taken as a message. "short" lacks the
  // later fields, which become empty.
  const std::vector<GitTag> expected{
      {"v2", "commit2", "c2", "Release two", "2024-05-01T12:30:00+02:00", true},
      {"v1", "commit1", "c1", std::nullopt, "2024-04-01T00:00:00Z", false},
      {"empty", "commit3", "c3", std::nullopt, "2024", true},
      {"short", "only", "", std::nullopt, "", false},
      {"nuls", "c", "d", "e", "date\0extra"s, true},
  };
  EXPECT_EQ(parse_tag_list(output), expected);
}

TEST(GitTagJson, KeysInOrder) {
  EXPECT_EQ(
      write_json(Json(GitTag{"v1", "abc", "a", std::nullopt, "d", false})),
      R"({"name":"v1","hash":"abc","short_hash":"a","message":null,"date":"d","annotated":false})");
}

TEST(ListTags, RealRepositoryNewestFirstAndPeeled) {
  auto repo = test::make_repo();
  test::ScopedEnv env;
  // Git takes the tagger's date from this variable too, so it moves on a month before each new
  // tag.
  env.set("GIT_COMMITTER_DATE", "2024-01-01T00:00:00Z");
  const std::string first = test::commit_file(repo.path(), "a.txt", "a\n");
  test::run_git_in(repo.path(), {"tag", "light"});
  env.set("GIT_COMMITTER_DATE", "2024-02-01T00:00:00Z");
  test::run_git_in(repo.path(), {"tag", "-a", "annotated", "-m", "Tag subject", "-m", "body"});
  env.set("GIT_COMMITTER_DATE", "2024-03-01T00:00:00Z");
  test::run_git_in(repo.path(), {"tag", "-a", "nested", "-m", "outer", "annotated"});
  const std::string inner = test::rev_parse(repo.path(), "refs/tags/annotated");

  auto tags = list_tags(repo.path());
  ASSERT_TRUE(tags) << tags.error();
  ASSERT_EQ(tags->size(), 3u);
  EXPECT_EQ((*tags)[0].name, "nested");
  // The nested tag resolves one step, to the inner tag's object.
  EXPECT_EQ((*tags)[0].hash, inner);
  EXPECT_EQ((*tags)[1].name, "annotated");
  EXPECT_EQ((*tags)[1].hash, first);
  EXPECT_EQ((*tags)[1].message, "Tag subject");
  EXPECT_TRUE((*tags)[1].annotated);
  EXPECT_EQ((*tags)[1].date, "2024-02-01T00:00:00+00:00");
  EXPECT_EQ((*tags)[2].name, "light");
  EXPECT_EQ((*tags)[2].hash, first);
  EXPECT_EQ((*tags)[2].message, std::nullopt);
  EXPECT_FALSE((*tags)[2].annotated);
  EXPECT_TRUE(first.starts_with((*tags)[2].short_hash));
}

}  // namespace
}  // namespace quarn
