/*
 * Checks the worktree list parser, the status counter and the path comparison on fixed inputs,
 * then runs the worktree commands on a real repository whose linked worktrees live in a separate
 * temporary folder. In the fixture, call expects success and returns parsed JSON, while fail
 * expects a refusal and returns its message. Both overwrite the path argument with the main
 * repository, so tests that open another worktree use the harness directly. Adding, locking,
 * moving and removing answer with the updated list, which the tests inspect without listing again.
 */
#include "git/worktrees/worktrees.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/json_read.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using std::string_literals::operator""s;

TEST(ParseWorktreeList, KeysFlagsAndBlocks) {
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  // An attribute ends with a NUL and an empty attribute ends the block. The s suffix applies to a
  // whole run of adjacent literals and keeps the NULs inside them.
  const std::string output = "worktree /repo main\0HEAD "s + hash +
                             "\0branch refs/heads/feature/x\0\0"s
                             "worktree /bare\0bare\0\0"s
                             "worktree /gone\0HEAD\0detached\0locked\0prunable gitdir file points "
                             "to non-existent location\0\0"s
                             "HEAD abc\0branch refs/heads/orphan\0\0"s
                             "worktree /first\0worktree /second\0locked  needs  care\0"
                             "mystery value\0branch refs/heads/\0"s;
  auto list = parse_worktree_list(output);
  // Five blocks give four entries: the block starting with "HEAD abc" has no worktree line and is
  // dropped. The last block lacks its closing empty attribute but still counts.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].path, "/repo main");
  // The short form is the first eight characters of the hash. The branch loses its refs/heads/
  // prefix but keeps the slash inside its own name.
  EXPECT_EQ(list[0].short_head, "01234567");
  EXPECT_EQ(list[0].branch, "feature/x");
  // The main worktree is recognised by position: git lists it first, and the second entry is not
  // marked.
  EXPECT_TRUE(list[0].is_main);
  EXPECT_TRUE(list[1].bare);
  EXPECT_EQ(list[1].head, std::nullopt);
  EXPECT_FALSE(list[1].is_main);
  EXPECT_EQ(list[2].head, std::nullopt) << "a HEAD line without a value";
  EXPECT_TRUE(list[2].detached);
  EXPECT_EQ(list[2].branch, std::nullopt);
  EXPECT_TRUE(list[2].locked);
  EXPECT_EQ(list[2].lock_reason, std::nullopt);
  EXPECT_TRUE(list[2].prunable);
  EXPECT_EQ(list[2].prune_reason, "gitdir file points to non-existent location");
  EXPECT_EQ(list[3].path, "/second") << "a second worktree line replaces the first";
  // One space separates key and value, so of the two spaces after "locked" the second belongs to
  // the reason. The unknown "mystery" attribute is skipped without spoiling the block.
  EXPECT_EQ(list[3].lock_reason, " needs  care");
  EXPECT_EQ(list[3].branch, "") << "exactly refs/heads/ leaves an empty name";
}

TEST(GitWorktreeJson, KeysInOrderAndShortHeadByCharacters) {
  // The literal is split after \xB6 because the letters that follow are hexadecimal digits and
  // would be read as part of the escape.
  auto list = parse_worktree_list(
      "worktree /w\0HEAD \xC3\xA4\xC3\xB6"
      "abcdefghij\0"s);
  ASSERT_EQ(list.size(), 1u);
  // Eight characters are kept, not eight bytes. The two umlauts take two bytes each, so the result
  // is 10 bytes long; cutting at eight bytes would have stopped after "abcd".
  EXPECT_EQ(list[0].short_head,
            "\xC3\xA4\xC3\xB6"
            "abcdef");
  // Comparing the full text fixes the key order, null for unset values, and the defaults of a
  // clean worktree with no changes. Renaming or reordering a field breaks this check.
  EXPECT_EQ(write_json(Json(GitWorktree{.path = "/w"})),
            R"({"path":"/w","head":null,"short_head":null,"branch":null,"bare":false,)"
            R"("detached":false,"locked":false,"lock_reason":null,"prunable":false,)"
            R"("prune_reason":null,"missing":false,"is_main":false,"is_current":false,)"
            R"("clean":true,"changed_files":0})");
}

TEST(CountStatusEntries, RenameSourceIsNotAnEntry) {
  struct Case {
    const char* name;
    std::string output;
    std::uint32_t expected;
  };
  // After a rename or copy entry, git writes the source path as a separate NUL-terminated field.
  // "ab c.txt" has a space as its third character, just like " M x", so its shape cannot tell it
  // apart; it has to be skipped because of the R or C before it. In the third case "R  new.txt"
  // and " M x" count, giving 2. The letter may stand in either status column, as " R" shows.
  const Case cases[] = {
      {"empty", "", 0},
      {"modified_and_untracked", " M a.txt\0?? dir/\0"s, 2},
      {"rename_source_with_space_third", "R  new.txt\0ab c.txt\0 M x\0"s, 2},
      {"copy_source_with_space_third", "C  copy.txt\0xy z\0"s, 1},
      {"worktree_rename", " R new\0o  ld\0"s, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(count_status_entries(c.output), c.expected) << c.name;
}

TEST(SamePath, RealPathsAndWrittenComponents) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.join("real"));
  std::filesystem::create_directory_symlink(dir.join("real"), dir.join("link"));
  EXPECT_TRUE(same_path(dir.join("real"), dir.join("real") + "/"));
  EXPECT_TRUE(same_path(dir.join("link"), dir.join("real")));
  EXPECT_FALSE(same_path(dir.join("real"), dir.path()));
  // These folders do not exist, so nothing can be resolved and the written components are
  // compared. Repeated slashes, a trailing slash and an inner "." drop out, but a leading "."
  // counts, which keeps "./x" and "x/." different.
  EXPECT_TRUE(same_path("/nowhere//a/./b/", "/nowhere/a/b"));
  EXPECT_TRUE(same_path("./x/y", "./x//y/"));
  EXPECT_FALSE(same_path("./x", "x/."));
  EXPECT_FALSE(same_path("/nowhere/a/../b", "/nowhere/b")) << "'..' is an ordinary component";
  EXPECT_FALSE(same_path("/nowhere/a", "nowhere/a"));
}

class WorktreeCommands : public ::testing::Test {
 protected:
  test::TestRepo repo = test::make_repo_with_commit();
  // Linked worktrees are created here because inside repo they would show up as untracked folders
  // and change its count of modified files.
  test::TempDir parent;
  test::CommandHarness harness;

  // An unexpected error is recorded and turned into a JSON null, so the test goes on to its own
  // checks.
  Json call(const std::string& command, Json args) {
    args["path"] = repo.path();
    auto answer = harness.call(command, std::move(args));
    if (!answer) ADD_FAILURE() << command << ": " << answer.error();
    return parse_json_text(answer.value_or("null")).value_or(Json());
  }
  // Unexpected success is recorded and gives an empty string, which avoids reading an error that
  // is not there and also fails the caller's comparison.
  std::string fail(const std::string& command, Json args) {
    args["path"] = repo.path();
    auto answer = harness.call(command, std::move(args));
    if (answer) ADD_FAILURE() << command << " answered " << *answer;
    return answer ? "" : answer.error();
  }
  // Returns a pointer into the list passed in, so the caller must keep that list in a variable
  // while using the result. Paths are compared with same_path, so another spelling of the same
  // folder still matches; no match gives nullptr.
  static const Json* find(const Json& list, const std::string& path) {
    for (const Json& item : list) {
      if (same_path(item["path"].get<std::string>(), path)) return &item;
    }
    return nullptr;
  }
};

TEST_F(WorktreeCommands, HostilePathNamesReachGitAsFolders) {
  for (std::string name : {"-dash", "with space", "n\xC3\xA4ive \xE2\x9C\x93"}) {
    SCOPED_TRACE(name);
    const std::string folder = parent.join(name);
    // The blanks around the path are trimmed while those inside the name are kept, as the lookup
    // by the exact folder shows.
    Json list = call("add_worktree", {{"worktreePath", "  " + folder + " "}, {"detached", true}});
    const Json* added = find(list, folder);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE((*added)["detached"].get<bool>());
    EXPECT_TRUE((*added)["clean"].get<bool>());

    Json locked = call("lock_worktree", {{"worktreePath", folder}, {"reason", "  on a USB disk "}});
    EXPECT_EQ((*find(locked, folder))["lock_reason"], "on a USB disk");
    // Git refuses to move a locked worktree unless forced, so the lock has to go before the move.
    call("unlock_worktree", {{"worktreePath", folder}});
    const std::string moved = parent.join("-moved " + name);
    Json after_move = call("move_worktree", {{"worktreePath", folder}, {"destination", moved}});
    ASSERT_NE(find(after_move, moved), nullptr);
    call("repair_worktree", {{"worktreePath", moved}});
    Json removed = call("remove_worktree", {{"worktreePath", moved}});
    EXPECT_EQ(find(removed, moved), nullptr);
    EXPECT_FALSE(test::path_exists(moved));
  }
}

TEST_F(WorktreeCommands, AddChoosesBranchAndStartPoint) {
  // Taken before the second commit, so it differs from HEAD. A new worktree at this commit proves
  // that the start point was used.
  const std::string first = test::rev_parse(repo.path());
  test::commit_file(repo.path(), "b.txt", "b\n");
  test::run_git_in(repo.path(), {"branch", "existing", first});

  // The blank branch counts as not given; otherwise it would clash with newBranch. The seven-digit
  // start point must resolve to the full hash.
  Json created = call("add_worktree", {{"worktreePath", parent.join("new")},
                                       {"branch", "  "},
                                       {"newBranch", "topic/one"},
                                       {"startPoint", first.substr(0, 7)},
                                       {"lock", true}});
  const Json* topic = find(created, parent.join("new"));
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ((*topic)["branch"], "topic/one");
  EXPECT_EQ((*topic)["head"], first);
  EXPECT_TRUE((*topic)["locked"].get<bool>());

  // An existing branch ignores the start point, even one naming no commit.
  Json on_branch = call("add_worktree", {{"worktreePath", parent.join("old")},
                                         {"branch", "existing"},
                                         {"startPoint", "no-such-commit"}});
  EXPECT_EQ((*find(on_branch, parent.join("old")))["branch"], "existing");

  EXPECT_EQ(fail("add_worktree", {{"worktreePath", " \t"}}),
            "Choose a folder for the new worktree.");
  EXPECT_EQ(fail("add_worktree",
                 {{"worktreePath", parent.join("x")}, {"branch", "a"}, {"newBranch", "b"}}),
            "Choose either an existing branch or a new branch.");
  // The start point is reported with its own message, not as a general git failure.
  EXPECT_TRUE(fail("add_worktree", {{"worktreePath", parent.join("x")}, {"startPoint", "nope"}})
                  .starts_with("Could not find commit: "));
  EXPECT_TRUE(fail("add_worktree", {{"worktreePath", parent.join("x")}, {"branch", "existing"}})
                  .starts_with("Git command failed: "))
      << "a branch another worktree has checked out";
  // Three of the refusals above named this folder, and none may leave it behind.
  EXPECT_FALSE(test::path_exists(parent.join("x")));
}

TEST_F(WorktreeCommands, ListsChangesMissingAndCurrent) {
  const std::string linked = parent.join("linked");
  call("add_worktree", {{"worktreePath", linked}, {"newBranch", "side"}});
  test::write_file(linked, "README.md", "changed\n");
  // Status reports a wholly untracked folder as one entry, so these two files add 1 and not 2.
  // With the changed README.md the count is 2.
  test::write_file(linked, "new/one.txt", "1");
  test::write_file(linked, "new/two.txt", "2");
  // The space in third place makes the old name look like a status entry once it appears as the
  // source of the rename.
  test::write_file(repo.path(), "ab c.txt", "rename me, this is long enough to be seen\n");
  test::run_git_in(repo.path(), {"add", "ab c.txt"});
  test::run_git_in(repo.path(), {"commit", "-q", "-m", "add"});
  test::run_git_in(repo.path(), {"mv", "ab c.txt", "renamed.txt"});

  Json list = call("list_worktrees", Json::object());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0]["is_main"].get<bool>());
  EXPECT_TRUE(list[0]["is_current"].get<bool>());
  EXPECT_EQ(list[0]["changed_files"], 1) << "the rename's source is not a second entry";
  EXPECT_FALSE(list[1]["is_current"].get<bool>());
  EXPECT_EQ(list[1]["changed_files"], 2) << "a modified file and an untracked folder";
  EXPECT_FALSE(list[1]["clean"].get<bool>());

  // Opened from the linked worktree, that one is current.
  auto from_linked = harness.call("list_worktrees", {{"path", linked + "/new"}});
  // The harness was used directly because call would have replaced the path. It is a subfolder, so
  // the current worktree has to be found from the root that contains it.
  ASSERT_TRUE(from_linked) << from_linked.error();
  Json linked_list = parse_json_text(*from_linked).value();
  EXPECT_TRUE(linked_list[1]["is_current"].get<bool>());
  EXPECT_FALSE(linked_list[0]["is_current"].get<bool>());

  // Deleting the folder leaves its registration in the repository, so the entry stays listed as
  // missing and is not reported as clean. Pruning then drops it, leaving the main worktree.
  std::filesystem::remove_all(linked);
  Json gone = call("list_worktrees", Json::object());
  EXPECT_TRUE(gone[1]["missing"].get<bool>());
  EXPECT_FALSE(gone[1]["clean"].get<bool>());
  EXPECT_TRUE(gone[1]["prunable"].get<bool>());
  EXPECT_EQ(call("prune_worktrees", Json::object()).size(), 1u);
}

TEST_F(WorktreeCommands, RemoveRefusesBeforeGit) {
  const std::string linked = parent.join("linked");
  call("add_worktree", {{"worktreePath", linked}, {"detached", true}});
  call("lock_worktree", {{"worktreePath", linked}, {"reason", "   "}});
  Json list = call("list_worktrees", Json::object());
  EXPECT_TRUE(list[1]["locked"].get<bool>());
  EXPECT_TRUE(list[1]["lock_reason"].is_null()) << "a blank reason locks without one";

  // Force does not override the lock, and the trailing slash does not hide which worktree is
  // meant.
  EXPECT_EQ(fail("remove_worktree", {{"worktreePath", linked + "/"}, {"force", true}}),
            "Unlock this worktree before removing it.");
  EXPECT_EQ(fail("remove_worktree", {{"worktreePath", repo.path()}}),
            "The main worktree cannot be removed.");
  EXPECT_EQ(fail("remove_worktree", {{"worktreePath", parent.join("never")}}),
            "The selected worktree is no longer registered.");
  EXPECT_EQ(fail("move_worktree", {{"worktreePath", linked}, {"destination", " "}}),
            "Choose a new location for the worktree.");
  // The main worktree cannot be locked, so git itself rejects the unlock.
  EXPECT_TRUE(
      fail("unlock_worktree", {{"worktreePath", repo.path()}}).starts_with("Git command failed: "));
  EXPECT_TRUE(test::path_exists(linked));

  auto from_linked = harness.call("remove_worktree", {{"path", linked}, {"worktreePath", linked}});
  call("unlock_worktree", {{"worktreePath", linked}});
  // With the lock gone, the refusal can only be about the worktree being open: the same folder is
  // both the opened path and the target.
  from_linked = harness.call("remove_worktree", {{"path", linked}, {"worktreePath", linked}});
  ASSERT_FALSE(from_linked);
  EXPECT_EQ(from_linked.error(), "The currently open worktree cannot be removed.");

  // An untracked file makes git refuse a plain removal; the same request with force then succeeds.
  test::write_file(linked, "dirty.txt", "x");
  EXPECT_TRUE(
      fail("remove_worktree", {{"worktreePath", linked}}).starts_with("Git command failed: "));
  call("remove_worktree", {{"worktreePath", linked}, {"force", true}});
  EXPECT_FALSE(test::path_exists(linked));
}

// git reads a relative worktree path from the root it runs in; the checks
// must too, wherever the program itself was started.
TEST_F(WorktreeCommands, RelativePathsAreReadFromTheRoot) {
  const std::string open = parent.join("open");
  const std::string other = parent.join("other");
  call("add_worktree", {{"worktreePath", open}, {"detached", true}});
  call("add_worktree", {{"worktreePath", other}, {"detached", true}});
  // If "." were resolved wrongly, a forced removal could delete this file, so its content is
  // checked at the end.
  test::write_file(open, "edit.txt", "unsaved work\n");
  const std::string before = std::filesystem::current_path().string();
  // From here "." means other to the process but open to a git command run in the opened root. The
  // two readings lead to different worktrees, so the error messages tell which one was used.
  std::filesystem::current_path(other);
  auto dot =
      harness.call("remove_worktree", {{"path", open}, {"worktreePath", "."}, {"force", true}});
  auto main = harness.call("remove_worktree", {{"path", repo.path()}, {"worktreePath", "."}});
  // Read from open, "../other" is the sibling worktree, which is neither main nor current, so the
  // removal must go through.
  auto sibling = harness.call("remove_worktree",
                              {{"path", open}, {"worktreePath", "../other"}, {"force", true}});
  // Restored before the assertions, because a failing ASSERT returns at once and would leave later
  // tests in a folder that has just been removed.
  std::filesystem::current_path(before);
  ASSERT_FALSE(dot);
  EXPECT_EQ(dot.error(), "The currently open worktree cannot be removed.");
  ASSERT_FALSE(main);
  EXPECT_EQ(main.error(), "The main worktree cannot be removed.");
  EXPECT_EQ(test::read_file(open + "/edit.txt"), "unsaved work\n");
  ASSERT_TRUE(sibling) << sibling.error();
  EXPECT_FALSE(test::path_exists(other));
  // Git is asked directly, so the outcome does not depend on the list parser under test elsewhere.
  std::string listed = test::run_git_in(repo.path(), {"worktree", "list", "--porcelain"});
  EXPECT_NE(listed.find("worktree " + open), std::string::npos) << listed;
  EXPECT_EQ(listed.find("worktree " + other), std::string::npos) << listed;
}

TEST(ReadWorktrees, BareMainRepositoryIsNotRead) {
  auto bare = test::make_bare_repo();
  auto list = read_worktrees(bare.path());
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_TRUE((*list)[0].bare);
  // A bare repository has no working files to compare, so the entry keeps its clean default. Git's
  // listing gives it no branch line either, which leaves the branch unset.
  EXPECT_TRUE((*list)[0].clean);
  EXPECT_EQ((*list)[0].branch, std::nullopt);
}

}  // namespace
}  // namespace quarn
