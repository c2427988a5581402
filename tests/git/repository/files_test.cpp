#include "git/repository/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {

void PrintTo(const RepositoryFile& file, std::ostream* out) {
  *out << write_json(repository_files_json({file}));
}

namespace {

using std::string_literals::operator""s;

TEST(MergeRepositoryFiles, TagsDuplicatesStatesAndOrder) {
  RepoStatus status;
  status.files = {
      {"gone.txt", std::nullopt, std::nullopt, FileStatus::deleted},
      {"both.txt", std::nullopt, FileStatus::added, FileStatus::modified},
      {"new.txt", std::nullopt, FileStatus::added, std::nullopt},
      {"fight.txt", std::nullopt, FileStatus::modified, FileStatus::conflicted},
      {"moved.txt", "old.txt"s, FileStatus::renamed, std::nullopt},
      {"both.txt", std::nullopt, std::nullopt, FileStatus::deleted},
      {"loose.txt", std::nullopt, std::nullopt, FileStatus::untracked},
  };
  const std::string tracked =
      "H a.txt\0H README\0H gone.txt\0R gone.txt\0S sparse.txt\0H both.txt\0H new.txt\0"
      "H fight.txt\0H moved.txt\0H old.txt\0H src/a.rs\0H src0.txt\0x\0H  spaced\0"s;
  const std::string untracked = "loose.txt\0other.txt\0bad\xff\0"s;
  const std::vector<RepositoryFile> expected{
      {" spaced", true, std::nullopt},
      {"README", true, std::nullopt},
      {"a.txt", true, std::nullopt},
      {"bad\xEF\xBF\xBD", false, FileStatus::untracked},
      {"both.txt", true, FileStatus::modified},
      {"fight.txt", true, FileStatus::conflicted},
      {"gone.txt", true, FileStatus::deleted},
      {"loose.txt", false, FileStatus::untracked},
      {"moved.txt", true, FileStatus::renamed},
      {"new.txt", true, FileStatus::added},
      {"old.txt", true, FileStatus::renamed},
      {"other.txt", false, FileStatus::untracked},
      {"src/a.rs", true, std::nullopt},
      {"src0.txt", true, std::nullopt},
      {"x", true, std::nullopt},
  };
  EXPECT_EQ(merge_repository_files(status, tracked, untracked), expected);
}

TEST(MergeRepositoryFiles, PathInBothListsIsUntracked) {
  RepoStatus status;
  const std::string tracked = "H b\0H a\0H c\0"s;
  const std::string untracked = "c\0b\0"s;
  const std::vector<RepositoryFile> expected{
      {"a", true, std::nullopt},
      {"b", false, FileStatus::untracked},
      {"c", false, FileStatus::untracked},
  };
  EXPECT_EQ(merge_repository_files(status, tracked, untracked), expected);
}

TEST(RepositoryFileJson, KeysInOrder) {
  EXPECT_EQ(write_json(repository_files_json(
                {{"a", true, std::nullopt}, {"b\"\n", false, FileStatus::untracked}})),
            R"([{"path":"a","tracked":true,"status":null},)"
            R"({"path":"b\"\n","tracked":false,"status":"untracked"}])");
  EXPECT_EQ(write_json(repository_files_json({})), "[]");
}

TEST(RepositoryFileJson, StreamedListEqualsTheWrittenRecords) {
  std::vector<RepositoryFile> files = {
      {"quote\"back\\slash", true, FileStatus::modified},
      {"ctl\x01\x1f\t\r", false, FileStatus::untracked},
      {"Grüße/日本/😀", true, std::nullopt},
      {"bad\xff\xc3", true, FileStatus::conflicted},
  };
  EXPECT_EQ(write_json(repository_files_json(files)), write_json(Json(files)));
}

TEST(LoadFileTree, RealRepository) {
  auto repo = test::make_repo_with_commit();
  const std::string odd = "tab\there \"q\" \xC3\xA9.txt";
  test::write_file(repo.path(), odd, "x\n");
  test::write_file(repo.path(), "removed.txt", "x\n");
  test::write_file(repo.path(), ".gitignore", "*.log\n");
  test::run_git_in(repo.path(), {"add", "."});
  test::run_git_in(repo.path(), {"commit", "-qm", "files"});
  std::filesystem::remove(repo.join("removed.txt"));
  test::write_file(repo.path(), "staged.txt", "x\n");
  test::run_git_in(repo.path(), {"add", "staged.txt"});
  test::write_file(repo.path(), "new.txt", "new\n");
  test::write_file(repo.path(), "debug.log", "x\n");

  auto files = load_file_tree(repo.path());
  ASSERT_TRUE(files) << files.error();
  const std::vector<RepositoryFile> expected{
      {".gitignore", true, std::nullopt},        {"README.md", true, std::nullopt},
      {"new.txt", false, FileStatus::untracked}, {"removed.txt", true, FileStatus::deleted},
      {"staged.txt", true, FileStatus::added},   {odd, true, std::nullopt},
  };
  EXPECT_EQ(*files, expected);
}

TEST(LoadFileTree, SparseCheckoutAndEmptyRepository) {
  auto repo = test::make_repo_with_commit();
  test::commit_file(repo.path(), "docs/a.md", "a\n");
  test::commit_file(repo.path(), "src/b.c", "b\n");
  test::run_git_in(repo.path(), {"sparse-checkout", "set", "--no-cone", "/docs/"});
  auto files = load_file_tree(repo.path());
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].path, "docs/a.md");

  auto empty = test::make_repo();
  test::write_file(empty.path(), "only.txt", "x");
  auto listed = load_file_tree(empty.path());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, (std::vector<RepositoryFile>{{"only.txt", false, FileStatus::untracked}}));
}

TEST(ListRepositoryFilesCommand, AnswersThroughTheDispatcher) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "sub/a.txt", "x");
  auto files = test::invoke_command("list_repository_files", {{"path", repo.join("sub")}});
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(files->dump(), R"([{"path":"README.md","tracked":true,"status":null},)"
                           R"({"path":"sub/a.txt","tracked":false,"status":"untracked"}])");
  EXPECT_EQ(test::invoke_command("list_repository_files", {{"path", "  "}}).error(),
            "Repository path must not be empty.");
  EXPECT_EQ(test::invoke_command("list_repository_files", Json::object()).error(),
            "invalid args `path` for command `list_repository_files`: command "
            "list_repository_files missing required key path");
}

}  // namespace
}  // namespace quarn
