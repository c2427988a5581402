/*
 * Calls the gitlink and .gitmodules parsers and the path check directly on small inputs, then
 * drives listing, actions, pinning and adding through a command harness against real git
 * repositories. The fixture chains three repositories as nested submodules, and its helpers
 * address the outermost one, so a nested module's owner has to be found from the module path. Two
 * standalone tests build their own repositories to check which transports may run and which host
 * receives credentials. Cloning from local paths needs protocol.file.allow in the shared global
 * configuration first. Fixed refusals are compared as whole messages, whereas git's own failures
 * are matched by a prefix or fragment.
 */
#include "git/worktrees/submodules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/json_read.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/git_http_server.h"

namespace quarn {
namespace {

using std::string_literals::operator""s;

TEST(ParseGitlinks, OnlyGitlinksLastStageWinsSortedByBytes) {
  const std::string a = "aaaa"s, b = "bbbb"s, c = "cccc"s;
  // Nine NUL-terminated records go in and four entries come out. The 100644 record is an ordinary
  // file, "short" has no stage field, "long" has one field too many and another record has no tab,
  // so these four are skipped; the two for conf merge into one. The s suffix matters: without it a
  // literal would end at its first NUL when converted to a string.
  const std::string output = "160000 " + b + " 0\tz/mod\0"s + "100644 " + a + " 0\tfile.txt\0"s +
                             "160000 " + a + " 1\tconf\0"s + "160000 " + c + " 3\tconf\0"s +
                             "160000 " + a + "\tshort\0"s + "160000 " + a + " 0 x\tlong\0"s +
                             "no tab here\0"s + "160000 " + a + " 0\tbad\xFF\0"s + "160000 " + a +
                             " 0\tA\0"s;
  auto links = parse_gitlinks(output);
  ASSERT_EQ(links.size(), 4u);
  // Plain byte order puts "A" (0x41) before "bad" (0x62), "conf" and "z/mod", although the input
  // began with z/mod.
  EXPECT_EQ(links[0].path, "A");
  // The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD, written EF BF BD. The
  // valid_utf8 flag records that the text no longer equals the path git stored.
  EXPECT_EQ(links[1].path, "bad\xEF\xBF\xBD");
  EXPECT_FALSE(links[1].valid_utf8);
  EXPECT_EQ(links[2].path, "conf");
  // The path conf came with commit a at stage 1 and commit c at stage 3. The later record supplies
  // the commit, and a stage other than 0 marks the entry as conflicted.
  EXPECT_EQ(links[2].commit, c);
  EXPECT_TRUE(links[2].conflicted);
  EXPECT_EQ(links[3].path, "z/mod");
  EXPECT_FALSE(links[3].conflicted);
}

TEST(ParseGitmodulesLines, KeysAndValues) {
  // The key ends at the first newline and what follows is the value. The path form returns path
  // first and name second, and keeps the blanks around the path because they can belong to a
  // folder name.
  EXPECT_EQ(parse_gitmodules_path_line("submodule.lib one.path\n libs/a "s),
            (std::pair<std::string, std::string>{" libs/a ", "lib one"}));
  // An empty name is accepted: "submodule." and ".path" need 15 characters together, and this key
  // has exactly 15. The next key has 14, so one dot would have to serve both parts, and it is
  // refused.
  EXPECT_EQ(parse_gitmodules_path_line("submodule..path\nx"s),
            (std::pair<std::string, std::string>{"x", ""}));
  EXPECT_EQ(parse_gitmodules_path_line("submodule.path\nx"s), std::nullopt) << "overlapping dot";
  EXPECT_EQ(parse_gitmodules_path_line("submodule.a.path"s), std::nullopt) << "no newline";
  EXPECT_EQ(parse_gitmodules_path_line("submodule.a.url\nx"s), std::nullopt);
  // The name may itself contain dots, so the key is cut by its fixed prefix and suffix, not split
  // at dots. Unlike the path form, this one returns name first and trims the value.
  EXPECT_EQ(parse_gitmodules_url_line("submodule.a.b.url\n https://h/x \n"s),
            (std::pair<std::string, std::string>{"a.b", "https://h/x"}));
}

TEST(ValidateSubmodulePath, RefusesPathsLeavingTheRepository) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.join("repo/inside"));
  // The sibling's name starts with "repo", so comparing paths as plain text would wrongly place it
  // inside the repository. The link out leads there, while the link in stays within the
  // repository.
  std::filesystem::create_directories(dir.join("repo-sibling"));
  std::filesystem::create_directory_symlink(dir.join("repo-sibling"), dir.join("repo/out"));
  std::filesystem::create_directory_symlink(dir.join("repo/inside"), dir.join("repo/in"));
  const std::string repo = dir.join("repo");
  const std::string relative = "Submodule path must be a relative path inside the repository.";
  const std::string outside = "Submodule path points outside the repository.";
  struct Case {
    const char* path;
    std::string expected;  // the joined path, or the message
  };
  // The first six are refused for their spelling, before links matter. "out/deeper/new" does not
  // exist, so its existing part "out" has to be resolved to notice that it leaves the repository.
  // Accepted paths come back joined as written, not resolved: "in/new" keeps the link's name, and
  // the inner "." and double slash of "a/./b//c/" stay.
  const Case cases[] = {
      {"", relative},
      {"-x", relative},
      {"/x", relative},
      {"../x", relative},
      {"./x", relative},
      {"a/../b", relative},
      {"out", outside},
      {"out/deeper/new", outside},
      {"in/new", repo + "/in/new"},
      {"a/./b//c/", repo + "/a/./b//c/"},
  };
  for (const Case& c : cases) {
    auto result = validate_submodule_path(repo, c.path);
    // The accepted path and the error are both strings, so one expected column serves both
    // outcomes.
    EXPECT_EQ(result ? *result : result.error(), c.expected) << c.path;
  }
}

// Three repositories chained by submodules over file:// URLs:
// top -> libs/a (lib_a) -> deps/b (lib_b).
class SubmoduleRepos : public ::testing::Test {
 protected:
  // Runs once, before the first fixture is constructed. Git refuses the file transport for
  // submodule clones by default, so without this setting the "submodule add" calls in the
  // constructor would fail. It goes into the global configuration so that git processes started by
  // other git processes see it too.
  static void SetUpTestSuite() {
    test::run_git_in(test::test_home(), {"config", "--file", test::test_global_config(),
                                         "protocol.file.allow", "always"});
  }
  // Builds from the innermost repository outwards, because "submodule add" records the commit the
  // inner repository has at that moment. lib_b therefore needs both commits before lib_a adds it.
  // The final recursive update is needed because adding libs/a does not populate its own submodule
  // deps/b.
  SubmoduleRepos() {
    test::commit_file(lib_b.path(), "b.txt", "b\n");
    // The annotated tag stays on the commit before b_second, which gives later tests a revision
    // that differs from the recorded one. Being annotated, it is also an object of its own, with a
    // hash different from the commit's.
    test::run_git_in(lib_b.path(), {"tag", "-a", "v1", "-m", "one"});
    b_second = test::commit_file(lib_b.path(), "b.txt", "b2\n");
    test::run_git_in(lib_a.path(), {"submodule", "add", "-q", lib_b.path(), "deps/b"});
    test::run_git_in(lib_a.path(), {"commit", "-q", "-m", "add b"});
    test::run_git_in(top.path(), {"submodule", "add", "-q", lib_a.path(), "libs/a"});
    test::run_git_in(top.path(), {"commit", "-q", "-m", "add a"});
    test::run_git_in(top.path(), {"submodule", "update", "--init", "--recursive", "-q"});
  }
  // A failed call is recorded without ending the test, since the fatal assertions cannot be used
  // in a function that returns a value. The empty array then makes the caller's size check fail
  // before a record is indexed.
  Json list(bool recursive) {
    auto answer = harness.call("list_submodules", {{"path", top.path()}, {"recursive", recursive}});
    if (!answer) ADD_FAILURE() << answer.error();
    return parse_json_text(answer.value_or("[]")).value();
  }
  // Keys in extra replace the defaults. The object test is needed because the default argument is
  // a JSON null, which update does not accept.
  Answer action(const std::string& module, const std::string& word, Json extra = {}) {
    Json args{{"path", top.path()}, {"modulePath", module}, {"action", word}, {"recursive", false}};
    if (extra.is_object()) args.update(extra);
    return harness.call("submodule_action", args);
  }
  Answer pin(const std::string& revision, const std::string& kind) {
    return harness.call("checkout_submodule_revision", {{"path", top.path()},
                                                        {"modulePath", "libs/a/deps/b"},
                                                        {"revision", revision},
                                                        {"kind", kind}});
  }
  // Members are constructed in this order before the constructor body uses them. The harness comes
  // last, so it is destroyed before the repositories it worked on.
  test::TestRepo lib_b = test::make_repo_with_commit();
  test::TestRepo lib_a = test::make_repo_with_commit();
  test::TestRepo top = test::make_repo_with_commit();
  std::string b_second;
  test::CommandHarness harness;
};

TEST_F(SubmoduleRepos, ListsNestedRecordsInPreOrder) {
  Json records = list(true);
  ASSERT_EQ(records.size(), 2u) << records.dump();
  const Json& a = records[0];
  const Json& b = records[1];
  EXPECT_EQ(a["name"], "libs/a");
  EXPECT_EQ(a["url"], lib_a.path());
  EXPECT_EQ(a["owner_path"], top.path());
  EXPECT_EQ(a["depth"], 0);
  // "submodule add" left libs/a on main at the commit that top records, so the recursive update
  // had nothing to check out there. deps/b was cloned by that update, which checks out a bare
  // commit.
  EXPECT_EQ(a["branch"], "main");
  EXPECT_TRUE(b["branch"].is_null()) << "a recursive update leaves a detached HEAD";
  EXPECT_EQ(a["local_commit"], a["recorded_commit"]);
  EXPECT_TRUE(a["error"].is_null());
  EXPECT_EQ(b["path"], "libs/a/deps/b");
  EXPECT_EQ(b["relative_path"], "deps/b");
  // The owner is the repository that directly holds the gitlink. For b that is libs/a, so
  // relative_path counts from there while path counts from top.
  EXPECT_EQ(b["owner_path"], a["full_path"]);
  EXPECT_EQ(b["depth"], 1);
  EXPECT_EQ(b["local_commit"], b_second);
  EXPECT_EQ(list(false).size(), 1u);

  test::write_file(top.path(), "libs/a/deps/b/untracked.txt", "x");
  Json dirty = list(true);
  EXPECT_TRUE(dirty[1]["dirty"].get<bool>());
  EXPECT_TRUE(dirty[0]["dirty"].get<bool>()) << "a modified nested submodule";
}

TEST_F(SubmoduleRepos, BrokenSubmoduleIsReportedOnItsOwnEntry) {
  const std::string sha = test::rev_parse(lib_b.path());
  // A gitlink whose folder holds a repository without commits, one whose
  // name is an option, one behind a symbolic link out of the repository,
  // and a nested owner whose .gitmodules git cannot read.
  test::run_git_in(top.path(),
                   {"update-index", "--add", "--cacheinfo", "160000," + sha + ",empty"});
  test::run_git_in(top.path(), {"update-index", "--add", "--cacheinfo", "160000," + sha + ",-opt"});
  test::run_git_in(top.path(), {"update-index", "--add", "--cacheinfo", "160000," + sha + ",out"});
  std::filesystem::create_directories(top.join("empty"));
  // A repository without commits has a HEAD that resolves to nothing, so reading the local commit
  // fails here and the record carries git's message.
  test::run_git_in(top.join("empty"), {"init", "-q"});
  // The link leads to a real repository, so the refusal must come from its location and not from a
  // missing repository.
  std::filesystem::create_directory_symlink(lib_b.path(), top.join("out"));
  test::write_file(top.path(), "libs/a/.gitmodules", "[broken\n");

  Json records = list(true);
  // The entries come in byte order: "-opt", "empty", "libs/a", "out". deps/b is absent because its
  // owner's .gitmodules cannot be read; that error is placed on libs/a, which still reports its
  // own local commit.
  ASSERT_EQ(records.size(), 4u) << records.dump();
  EXPECT_EQ(records[0]["path"], "-opt");
  EXPECT_EQ(records[0]["error"], "Submodule path must be a relative path inside the repository.");
  EXPECT_TRUE(records[1]["error"].get<std::string>().starts_with("Git command failed: "));
  EXPECT_TRUE(records[1]["local_commit"].is_null());
  EXPECT_EQ(records[2]["path"], "libs/a");
  EXPECT_FALSE(records[2]["local_commit"].is_null());
  EXPECT_NE(records[2]["error"].get<std::string>().find("bad config"), std::string::npos)
      << records[2]["error"];
  EXPECT_EQ(records[3]["error"], "Submodule path points outside the repository.");

  // The refused paths are never acted on; the readable ones still are.
  EXPECT_EQ(action("out", "fetch").error(), "Submodule path points outside the repository.");
  EXPECT_EQ(action("-opt", "sync").error(),
            "Submodule path must be a relative path inside the repository.");
  // The owner of libs/a is top, whose .gitmodules is intact, so this works. deps/b is owned by
  // libs/a, so syncing it has to read the damaged file and fails.
  auto synced = action("libs/a", "sync");
  EXPECT_TRUE(synced.has_value()) << synced.error();
  EXPECT_EQ(action("libs/a/deps/b", "sync").error().find("bad config") != std::string::npos, true);
}

TEST_F(SubmoduleRepos, ActionsReachNestedOwnersAndCheckPreconditions) {
  const std::string nested = "libs/a/deps/b";
  const std::string b_path = top.join(nested);
  // Action words are matched with their exact case, so "Update" is not "update".
  EXPECT_EQ(action(nested, "Update").error(), "Unknown submodule action.");
  EXPECT_EQ(action("libs/x", "sync").error(), "Submodule no longer exists. Refresh the list.");
  // The module is already set up at this point, so both actions must succeed when repeated.
  EXPECT_TRUE(action(nested, "initialize").has_value());
  EXPECT_TRUE(action(nested, "sync").has_value());

  // fetch runs in the submodule's own repository.
  test::run_git_in(lib_b.path(), {"tag", "fresh"});
  // The tag was created in lib_b after the clone, so a fetch is what brings it into b_path.
  ASSERT_TRUE(action(nested, "fetch").has_value());
  EXPECT_EQ(test::rev_parse(b_path, "fresh"), b_second);

  // stage records the checked-out commit in the nested owner's index.
  test::run_git_in(b_path, {"checkout", "-q", "--detach", "v1"});
  ASSERT_TRUE(action(nested, "stage").has_value());
  // v1 differs from the recorded b_second, so staging it must show deps/b as a cached change in
  // libs/a.
  EXPECT_NE(
      test::run_git_in(top.join("libs/a"), {"diff", "--cached", "--name-only"}).find("deps/b"),
      std::string::npos);
  // Puts b_second back into the index of libs/a. Update reads the recorded commit from the index,
  // so without this reset it would stay on v1 and the later comparison with b_second would fail.
  test::run_git_in(top.join("libs/a"), {"reset", "-q"});

  // One untracked file is enough to block the update. Once it is removed, HEAD is still at v1, so
  // the update has a real move to make.
  test::write_file(b_path, "local.txt", "x");
  EXPECT_EQ(action(nested, "update").error(),
            "Commit or stash local submodule changes before checking out the recorded commit.");
  std::filesystem::remove(b_path + "/local.txt");
  ASSERT_TRUE(action(nested, "update").has_value());
  EXPECT_EQ(test::rev_parse(b_path), b_second) << "update checks out the recorded commit";

  // An empty folder is what an uninitialized submodule looks like. Fetch and stage have to stop
  // first, because git run in that folder would search upwards and act on libs/a instead. The
  // clone's data lives in the owner's git directory, so initialize can bring the files back, and
  // it also checks out the recorded commit.
  std::filesystem::remove_all(b_path);
  std::filesystem::create_directory(b_path);
  EXPECT_EQ(action(nested, "fetch").error(), "Initialize the submodule first.");
  EXPECT_EQ(action(nested, "stage").error(), "Initialize the submodule first.");
  ASSERT_TRUE(action(nested, "initialize").has_value());
  EXPECT_EQ(test::rev_parse(b_path), b_second);
}

TEST_F(SubmoduleRepos, ConflictedSubmoduleRefusesEveryAction) {
  const std::string sha = test::rev_parse(lib_b.path());
  // The first line, with mode 0, deletes the normal stage 0 entry; the others add stages 1, 2 and
  // 3, which is how the index represents a conflict. The listing must fold the three into one
  // record.
  const std::string stages = "0 0000000000000000000000000000000000000000\tlibs/a\n160000 " + sha +
                             " 1\tlibs/a\n160000 " + sha + " 2\tlibs/a\n160000 " + sha +
                             " 3\tlibs/a\n";
  test::TempDir scratch;
  test::write_file(scratch.path(), "stages", stages);
  // --index-info reads from standard input, hence the shell redirection. The file lies in a
  // separate folder so that it does not become an untracked file of top.
  const std::string feed =
      "git -C '" + top.path() + "' update-index --index-info < '" + scratch.join("stages") + "'";
  ASSERT_EQ(std::system(feed.c_str()), 0);
  Json records = list(false);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0]["conflicted"].get<bool>());
  EXPECT_EQ(records[0]["recorded_commit"], sha);
  // Even "nonsense" gets the conflict message, which shows that the conflict is checked before the
  // action word.
  for (std::string word : {"sync", "update", "initialize", "fetch", "stage", "nonsense"}) {
    EXPECT_EQ(action("libs/a", word).error(), "Resolve the submodule conflict before continuing.")
        << word;
  }
}

TEST_F(SubmoduleRepos, PinsTagsAndCommitsLocally) {
  // The kind is matched with its exact case. The hashes that follow break one rule apiece: 3
  // digits are too few, 65 are too many and "g" is not hexadecimal. Four digits are accepted
  // further down.
  EXPECT_EQ(pin(b_second, "Tag").error(), "Choose a tag or enter a valid commit hash.");
  EXPECT_EQ(pin("abc", "commit").error(), "Choose a tag or enter a valid commit hash.");
  EXPECT_EQ(pin(std::string(65, 'a'), "commit").error(),
            "Choose a tag or enter a valid commit hash.");
  EXPECT_EQ(pin("abcg", "commit").error(), "Choose a tag or enter a valid commit hash.");
  // A blank tag name is not caught by the hash rule; the failure comes from git itself.
  EXPECT_TRUE(pin("  ", "tag").error().starts_with("Git command failed: "));
  // Eight hexadecimal digits are well formed, so this passes the input check and fails at the
  // lookup in the local repository.
  EXPECT_EQ(pin("ffffffff", "commit").error(),
            "Commit or tag was not found locally. Fetch tags and commits first.");

  // Kept to show that pinning moves the submodule's HEAD but leaves the commit recorded in its
  // owner's index as it was.
  const std::string index_before = test::run_git_in(top.join("libs/a"), {"ls-files", "--stage"});
  ASSERT_TRUE(pin(" v1 ", "tag").has_value());
  // The suffix ^{commit} follows the annotated tag to its commit. Plain "v1" would give the tag
  // object's hash, which never equals a checked-out HEAD.
  const std::string tagged = test::rev_parse(lib_b.path(), "v1^{commit}");
  Json records = list(true);
  EXPECT_EQ(records[1]["local_commit"], tagged);
  EXPECT_TRUE(records[1]["branch"].is_null());
  EXPECT_EQ(test::run_git_in(top.join("libs/a"), {"ls-files", "--stage"}), index_before);
  ASSERT_TRUE(pin(b_second.substr(0, 4), "commit").has_value());
  EXPECT_EQ(test::rev_parse(top.join("libs/a/deps/b")), b_second);

  test::write_file(top.path(), "libs/a/deps/b/new.txt", "x");
  EXPECT_EQ(pin("v1", "tag").error(),
            "Commit or stash local changes and resolve conflicts before changing the submodule "
            "revision.");
}

TEST_F(SubmoduleRepos, AddChecksInputsBeforeGit) {
  // The branch key is sent in each call, so null, an empty string and a real name are all
  // exercised. Null and the empty string both mean that no branch was chosen.
  auto add = [&](const std::string& url, const std::string& destination, Json branch = nullptr) {
    return harness.call(
        "add_submodule",
        {{"path", top.path()}, {"url", url}, {"destination", destination}, {"branch", branch}});
  };
  // A URL of blanks counts as empty, and one starting with a dash could be read as an option by
  // git.
  EXPECT_EQ(add("   ", "x").error(), "Enter a valid repository URL.");
  EXPECT_EQ(add("-u", "x").error(), "Enter a valid repository URL.");
  EXPECT_EQ(add(lib_b.path(), "../x").error(),
            "Submodule path must be a relative path inside the repository.");
  EXPECT_EQ(add(lib_b.path(), "/x").error(),
            "Submodule path must be a relative path inside the repository.");
  // Two consecutive dots are not allowed in a branch name. This refusal comes from git, and the
  // destination must still not exist afterwards.
  EXPECT_TRUE(add(lib_b.path(), "x", "bad..name").error().starts_with("Git command failed: "));
  EXPECT_FALSE(test::path_exists(top.join("x")));
  ASSERT_TRUE(add(lib_b.path(), "vendor/b", "").has_value());
  ASSERT_TRUE(add(lib_b.path(), "vendor/c", "main").has_value());
  Json records = list(false);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2]["path"], "vendor/c");
  EXPECT_EQ(records[2]["branch"], "main");
}

// A repository chooses its submodules' addresses: under a user's
// protocol.allow=always, or an allow-list in the environment that names
// them (ranked above every setting by git), one of them still never starts
// a program, with or without credentials.
TEST(SubmoduleTransports, CommandTransportNeverRuns) {
  auto top = test::make_repo_with_commit();
  test::TempDir scratch;
  const std::string marker = scratch.join("ran");
  // In an ext address "% " stands for a space inside one argument, so sh receives "touch" and the
  // marker path as a single command. If the transport ever ran, the marker file would exist.
  test::commit_submodule_record(top.path(), "ext::sh -c touch% " + marker,
                                test::rev_parse(top.path()));
  test::GlobalConfig config("[protocol]\n\tallow = always\n");

  test::CommandHarness harness;
  Json args{
      {"path", top.path()}, {"modulePath", "sub"}, {"action", "update"}, {"recursive", false}};
  // The first round leaves the allow-list unset, so the permissive configuration decides; the
  // second names ext in the environment. With and without credentials, that makes four calls.
  for (const auto& allowed : std::vector<std::optional<std::string>>{std::nullopt, "file:ext:fd"}) {
    test::ScopedEnv env;
    if (allowed) env.set("GIT_ALLOW_PROTOCOL", *allowed);
    for (Json credentials : {Json::object(), Json{{"username", "alice"}, {"password", "pw"}}}) {
      SCOPED_TRACE(allowed.value_or("(no allow-list)") + " " + credentials.dump());
      Json call = args;
      call.update(credentials);
      auto answer = harness.call("submodule_action", call);
      ASSERT_FALSE(answer);
      // Matching the transport message rules out a failure for some unrelated reason, which would
      // also leave no marker.
      EXPECT_NE(answer.error().find("transport 'ext' not allowed"), std::string::npos)
          << answer.error();
    }
  }
  EXPECT_FALSE(test::path_exists(marker));
}

// Credentials given for the submodule's host are never answered for
// another host that a nested submodule names.
TEST(SubmoduleCredentials, AnsweredOnlyForTheSubmoduleHost) {
  // Repeated here because this test is outside the fixture's suite, whose setup does not run when
  // this test is selected alone.
  test::run_git_in(test::test_home(), {"config", "--file", test::test_global_config(),
                                       "protocol.file.allow", "always"});
  test::TempDir served;
  test::GitHttpServer server(served.path(), "alice", "pw");
  auto inner = test::make_repo_with_commit();
  test::run_git_in(served.path(), {"init", "-q", "--bare", "inner.git"});
  test::run_git_in(inner.path(), {"push", "-q", served.join("inner.git"), "main"});
  auto outer = test::make_repo_with_commit();
  // The same server under the other name of the loopback host.
  std::string other_host = server.url("inner.git");
  other_host.replace(other_host.find("127.0.0.1"), 9, "localhost");
  // Added from the local path so that no credentials are needed yet. The address in .gitmodules is
  // then replaced before the commit, so a clone of outer is sent to the other host name for
  // nested.
  test::run_git_in(outer.path(), {"submodule", "add", "-q", inner.path(), "nested"});
  test::run_git_in(outer.path(),
                   {"config", "--file", ".gitmodules", "submodule.nested.url", other_host});
  test::run_git_in(outer.path(), {"commit", "-qam", "nested"});
  test::run_git_in(served.path(), {"init", "-q", "--bare", "outer.git"});
  test::run_git_in(outer.path(), {"push", "-q", served.join("outer.git"), "main"});

  auto top = test::make_repo_with_commit();
  test::run_git_in(top.path(), {"submodule", "add", "-q", outer.path(), "outer"});
  test::run_git_in(top.path(), {"config", "--file", ".gitmodules", "submodule.outer.url",
                                server.url("outer.git")});
  test::run_git_in(top.path(), {"submodule", "sync", "-q"});
  test::run_git_in(top.path(), {"commit", "-qam", "outer over http"});
  // Deinit empties the working folder, but git would reuse the clone kept under .git/modules.
  // Removing that as well forces the update to fetch outer from the server.
  test::run_git_in(top.path(), {"submodule", "deinit", "-q", "--all", "-f"});
  std::filesystem::remove_all(top.join(".git/modules/outer"));

  test::CommandHarness harness;
  Json args{{"path", top.path()}, {"modulePath", "outer"}, {"action", "update"},
            {"recursive", true},  {"username", "alice"},   {"password", "pw"}};
  auto answer = harness.call("submodule_action", args);
  // The error alone does not tell which host went unanswered. The existing outer/.git shows that
  // the first clone got through, and the absent nested README.md shows that the recursion stopped
  // at the second host.
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("AUTH_FAILED:")) << answer.error();
  EXPECT_TRUE(test::path_exists(top.join("outer/.git"))) << "the submodule's own host answered";
  EXPECT_FALSE(test::path_exists(top.join("outer/nested/README.md")))
      << "the nested host got no credentials";
}

}  // namespace
}  // namespace quarn
