/*
 * Checks large-file support from its text helpers up to a complete download. Pattern validation,
 * JSON reading, merging and the hook search get literal input, while the commands run through
 * CommandHarness on temporary repositories. Behaviour without git-lfs is produced by narrowing
 * PATH; tests that need the real tool share a fixture that skips them when it is not installed.
 * The last test combines a source repository, a clone holding only pointers and a local HTTP
 * server to follow where the login data goes.
 */
#include "git/repository/lfs_status.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/files.h"
#include "core/json_read.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

// Blanks around the pattern are trimmed first, which is why " \t " is empty rather than a control
// character error, while a tab inside "a\tb" is refused. 1024 letters are still accepted and 1025
// are too many. U+0085, a control character stored as two bytes, is refused, but the two-byte
// letter in the last row passes.
TEST(ValidateLfsPattern, LimitsInOrder) {
  struct Case {
    std::string input;
    std::string expected;  // the trimmed pattern, or the message
  };
  const Case cases[] = {
      {"  *.bin  ", "*.bin"},
      {" \t ", "Git LFS pattern must not be empty."},
      {std::string(1024, 'a'), std::string(1024, 'a')},
      {" " + std::string(1025, 'a'), "Git LFS pattern is too long."},
      {"-*.bin", "Git LFS pattern must not start with '-'."},
      {"a\tb", "Git LFS pattern contains invalid control characters."},
      {"a\nb", "Git LFS pattern contains invalid control characters."},
      {"a\x7f", "Git LFS pattern contains invalid control characters."},
      {"a\xC2\x85z", "Git LFS pattern contains invalid control characters."},
      {"\xC3\xA4*.psd", "\xC3\xA4*.psd"},
  };
  for (const Case& c : cases) {
    auto result = validate_lfs_pattern(c.input);
    // The failure text is cut to 20 bytes because two of the inputs are over a thousand long.
    EXPECT_EQ(result ? *result : result.error(), c.expected) << c.input.substr(0, 20);
  }
}

// Only pattern and source are required: a missing lockable reads as false, a missing tracked as
// true, and the unknown key x is skipped. Leaving out the whole patterns list gives an empty
// result, but an explicit null is an error. An entry may also be an array with its values in field
// order. A repeated key fails instead of letting the last value win.
TEST(ReadLfsPatternsJson, DefaultsAndErrors) {
  auto read =
      read_lfs_patterns_json(R"({"patterns":[{"pattern":"*.a","source":".gitattributes","x":1},)"
                             R"({"pattern":"*.b","source":"s","lockable":true,"tracked":false}]})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, (std::vector<GitLfsPattern>{{"*.a", ".gitattributes", false, true},
                                               {"*.b", "s", true, false}}));
  EXPECT_TRUE(read_lfs_patterns_json("{}").value().empty());
  EXPECT_TRUE(read_lfs_patterns_json(R"({"patterns":[["*.c","src",true,true]]})").has_value());
  EXPECT_FALSE(read_lfs_patterns_json(R"({"patterns":null})"));
  EXPECT_FALSE(read_lfs_patterns_json(R"({"patterns":[{"pattern":"*.a"}]})"));
  EXPECT_FALSE(
      read_lfs_patterns_json(R"({"patterns":[{"pattern":"*.a","pattern":"*.b","source":"s"}]})"));
}

// Pattern and source together identify an entry. Both parsed "*.a" entries give way to the single
// reported one, which is lockable. An entry reported with tracked set to false is left out, "*.z"
// stays although it was only parsed, and "*.new" is placed before it although it comes from the
// second list.
TEST(MergeTrackedPatterns, ReportedEntriesReplaceParsedOnes) {
  std::vector<GitLfsPattern> parsed{{"*.a", ".gitattributes", false, true},
                                    {"*.a", ".gitattributes", true, true},
                                    {"*.z", "sub/.gitattributes", false, true}};
  std::vector<GitLfsPattern> tracked{{"*.a", ".gitattributes", true, true},
                                     {"*.hidden", ".gitattributes", false, false},
                                     {"*.new", ".gitattributes", false, true}};
  EXPECT_EQ(merge_tracked_patterns(parsed, tracked),
            (std::vector<GitLfsPattern>{{"*.a", ".gitattributes", true, true},
                                        {"*.new", ".gitattributes", false, true},
                                        {"*.z", "sub/.gitattributes", false, true}}));
}

// The phrase may stand anywhere in the hook text but must match exactly, so a doubled space or
// capital letters are enough to miss it.
TEST(HookCallsLfs, ExactPhrases) {
  EXPECT_TRUE(hook_calls_lfs("#!/bin/sh\ngit lfs pre-push \"$@\"\n"));
  EXPECT_TRUE(hook_calls_lfs("exec git-lfs pre-push"));
  EXPECT_FALSE(hook_calls_lfs("git lfs  pre-push"));
  EXPECT_FALSE(hook_calls_lfs("Git LFS pre-push"));
}

// A failed answer is recorded as a test failure and then read as JSON null, so the calling test
// continues. An answer that is not valid JSON also becomes null, but without a failure of its own;
// the caller's checks have to notice it.
Json answer_json(const Answer& answer) {
  if (!answer) ADD_FAILURE() << answer.error();
  return parse_json_text(answer.value_or("null")).value_or(Json());
}

TEST(LfsCommandsWithoutGitLfs, UnavailableBeforeAnyCheck) {
  test::TempDir bin;
  // PATH is reduced to a folder with one link to git, so a lookup through PATH finds git but no
  // git-lfs. This relies on git being installed at /usr/bin/git.
  std::filesystem::create_symlink("/usr/bin/git", bin.join("git"));
  test::ScopedEnv env;
  env.set("PATH", bin.path());
  auto repo = test::make_repo_with_commit();
  test::CommandHarness harness;
  // Status is the exception among these commands: without git-lfs it still succeeds and returns
  // every field with its false, null or empty value.
  Json status = answer_json(harness.call("git_lfs_status", {{"path", repo.path()}}));
  EXPECT_EQ(write_json(status),
            R"({"available":false,"bundled":false,"version":null,"filters_configured":false,)"
            R"("hook_installed":false,"repository_uses_lfs":false,"patterns":[],"files":[]})");
  // "-bad" and the empty pattern would both fail validation. Getting the unavailable message for
  // them proves that the tool is looked up before the arguments are judged.
  const std::string unavailable(lfs_unavailable_message);
  EXPECT_EQ(harness.call("git_lfs_track", {{"path", repo.path()}, {"pattern", "-bad"}}).error(),
            unavailable);
  EXPECT_EQ(harness.call("git_lfs_untrack", {{"path", repo.path()}, {"pattern", ""}}).error(),
            unavailable);
  EXPECT_EQ(harness.call("git_lfs_install", {{"path", repo.path()}}).error(), unavailable);
  EXPECT_EQ(harness.call("git_lfs_pull", {{"path", repo.path()}}).error(), unavailable);
  EXPECT_EQ(harness.call("git_lfs_prune", {{"path", repo.path()}}).error(), unavailable);
  // The refused install must not have left its hook behind.
  EXPECT_FALSE(test::path_exists(repo.join(".git/hooks/pre-push")));
}

// Files of a hostile repository that the program reads itself: git never
// follows a symlinked .gitattributes or .gitignore, and neither do the
// commands, whatever the link points at; a track or untrack never writes
// through one.
TEST(LfsHostileFiles, SymlinkedAttributesAreNeitherReadNorWritten) {
  test::TempDir outside;
  // The file outside holds a valid large-file rule, so a command that followed the link would list
  // "*.keep" and give itself away.
  test::write_file(outside.path(), "victim", "*.keep filter=lfs diff=lfs merge=lfs -text\n");
  // /dev/zero never reaches an end, so reading through one of those links would not finish. The
  // link to the outside file covers the quieter failure, where reading succeeds and brings in
  // foreign content.
  struct Case {
    const char* name;
    const char* link;
    std::string target;
  } cases[] = {{"root_to_zero", ".gitattributes", "/dev/zero"},
               {"folder_to_zero", "sub/.gitattributes", "/dev/zero"},
               {"root_outside", ".gitattributes", outside.join("victim")},
               {"ignore_to_zero", ".gitignore", "/dev/zero"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto repo = test::make_repo_with_commit();
    // Writing this file also creates the folder sub, which has to exist before a link can be
    // placed in it.
    test::write_file(repo.path(), "sub/keep.txt", "x");
    std::filesystem::create_symlink(c.target, repo.join(c.link));
    test::run_git_in(repo.path(), {"add", "sub/keep.txt", c.link});
    test::run_git_in(repo.path(), {"commit", "-q", "-m", "hostile"});
    test::CommandHarness harness;
    Json status = answer_json(harness.call("git_lfs_status", {{"path", repo.path()}}));
    // git reads no attributes from the link, so no pattern is listed.
    EXPECT_EQ(status["patterns"], Json::array());
    // git itself serves as the reference: it sees no filter for a name that the linked rule would
    // match.
    EXPECT_EQ(test::run_git_in(repo.path(), {"check-attr", "filter", "--", "a.keep"}),
              "a.keep: filter: unspecified\n");
    // Track and untrack change the .gitattributes at the root, so the refusal is expected only
    // where that very file is the link.
    if (std::string(c.link) == ".gitattributes") {
      for (const char* command : {"git_lfs_track", "git_lfs_untrack"}) {
        EXPECT_EQ(harness.call(command, {{"path", repo.path()}, {"pattern", "*.keep"}}).error(),
                  "Refusing to update a symlinked .gitattributes file.")
            << command;
      }
    }
    // Checked for every case, including those whose link points elsewhere, so no command may have
    // touched the outside file.
    EXPECT_EQ(test::read_file(outside.join("victim")),
              "*.keep filter=lfs diff=lfs merge=lfs -text\n");
  }
}

TEST(LfsHostileFiles, OversizedAttributesAreAClearError) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), ".gitattributes", "");
  // Growing the empty file fills it with zeros up to one byte past the limit, without building
  // that content in memory. The error must name the full path and the limit.
  std::filesystem::resize_file(repo.join(".gitattributes"), repository_file_limit + 1);
  test::CommandHarness harness;
  auto answer = harness.call("git_lfs_status", {{"path", repo.path()}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "'" + repo.join(".gitattributes") + "' is larger than " +
                                std::to_string(repository_file_limit) + " bytes.");
}

// Skipping in SetUp keeps the test body from running. The repository and the harness are members,
// so they are already built by then, and each test has its own pair.
class LfsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!git_lfs_version()) GTEST_SKIP() << "git-lfs is not installed";
  }
  // Fills in the path of the fixture's repository, replacing any path in args. A test that works
  // on another repository has to use harness directly.
  Answer call(const std::string& command, Json args = Json::object()) {
    args["path"] = repo.path();
    return harness.call(command, std::move(args));
  }
  test::TestRepo repo = test::make_repo_with_commit();
  test::CommandHarness harness;
};

TEST_F(LfsCommands, InstallTrackUntrackAndPrune) {
  // Install answers with the new status. Filters and hook are in place, but no pattern is tracked
  // yet, so the repository does not count as using large files.
  Json installed = answer_json(call("git_lfs_install"));
  EXPECT_TRUE(installed["available"].get<bool>());
  EXPECT_TRUE(installed["filters_configured"].get<bool>());
  EXPECT_TRUE(installed["hook_installed"].get<bool>());
  EXPECT_FALSE(installed["repository_uses_lfs"].get<bool>());

  // The blank is trimmed before the leading character is checked, so it cannot hide the dash.
  EXPECT_EQ(call("git_lfs_track", {{"pattern", " -x"}}).error(),
            "Git LFS pattern must not start with '-'.");
  // Every dot file ignored: the un-ignore line goes in once, however often
  // patterns are tracked.
  test::write_file(repo.path(), ".gitignore", ".*\n");
  Json tracked = answer_json(call("git_lfs_track", {{"pattern", " *.psd "}, {"lockable", true}}));
  // A null lockable is accepted like a missing option. By this second call .gitattributes is no
  // longer ignored, so .gitignore must stay as the first call left it.
  answer_json(call("git_lfs_track", {{"pattern", "*.bin"}, {"lockable", nullptr}}));
  EXPECT_EQ(test::read_file(repo.join(".gitignore")), ".*\n!/.gitattributes\n");
  // This is the answer to the first track call, so it holds "*.psd" alone, trimmed, although
  // "*.bin" has been tracked since.
  ASSERT_EQ(tracked["patterns"].size(), 1u);
  EXPECT_EQ(tracked["patterns"][0]["pattern"], "*.psd");
  EXPECT_TRUE(tracked["patterns"][0]["lockable"].get<bool>());
  EXPECT_TRUE(tracked["repository_uses_lfs"].get<bool>());

  test::write_file(repo.path(), "big.bin", std::string(1000, 'x'));
  // The rule ".*" still covers .gitignore itself, so git add needs -f.
  test::run_git_in(repo.path(), {"add", "-f", ".gitattributes", ".gitignore", "big.bin"});
  test::run_git_in(repo.path(), {"commit", "-q", "-m", "large"});
  // Untracking removes the rule, not the stored object. big.bin was committed as a pointer and is
  // still listed, with the 1000 bytes of its content rather than the size of the pointer. Of the
  // two patterns only "*.psd" remains.
  Json after = answer_json(call("git_lfs_untrack", {{"pattern", "*.bin"}}));
  ASSERT_EQ(after["files"].size(), 1u);
  EXPECT_EQ(after["files"][0]["name"], "big.bin");
  EXPECT_EQ(after["files"][0]["size"], 1000);
  EXPECT_EQ(after["patterns"].size(), 1u);
  EXPECT_TRUE(call("git_lfs_prune").has_value());
}

// git lets the last matching rule decide, so ".*" after the un-ignore line hides .gitattributes
// again. Finding the line somewhere in the file is therefore not enough; it has to be added once
// more at the end.
TEST_F(LfsCommands, UnignoreLineOverriddenByALaterRuleIsRenewed) {
  test::write_file(repo.path(), ".gitignore", "!/.gitattributes\n.*\n");
  ASSERT_TRUE(call("git_lfs_track", {{"pattern", "*.iso"}}).has_value());
  EXPECT_EQ(test::read_file(repo.join(".gitignore")), "!/.gitattributes\n.*\n!/.gitattributes\n");
}

// A large-file server on 127.0.0.1 speaking the batch API, behind Basic
// authentication; objects are served from a folder of files named by oid.
class LfsServer {
 public:
  // Each object asked for in a batch request is answered with a download link. The link reuses the
  // Host header of the request, so the client stays on the host name it called, and it hands back
  // the Authorization value because the data route demands the same login.
  explicit LfsServer(std::string objects) : objects_(std::move(objects)) {
    server_.Post("/objects/batch", [this](const httplib::Request& request,
                                          httplib::Response& response) {
      if (!authorised(request, response)) return;
      Json body = Json::parse(request.body);
      Json answer{{"transfer", "basic"}, {"objects", Json::array()}};
      const std::string base = "http://" + request.get_header_value("Host");
      for (const Json& object : body["objects"]) {
        std::string oid = object["oid"];
        Json download{{"href", base + "/data/" + oid},
                      {"header", {{"Authorization", request.get_header_value("Authorization")}}}};
        answer["objects"].push_back({{"oid", oid},
                                     {"size", object["size"]},
                                     {"authenticated", true},
                                     {"actions", {{"download", download}}}});
      }
      response.set_content(answer.dump(), "application/vnd.git-lfs+json");
    });
    // The route captures the oid and uses it directly as a file name, so the objects folder must
    // be flat.
    server_.Get(R"(/data/(\w+))",
                [this](const httplib::Request& request, httplib::Response& response) {
                  if (!authorised(request, response)) return;
                  response.set_content(test::read_file(objects_ + "/" + request.matches[1].str()),
                                       "application/octet-stream");
                });
    // The system picks a free port, which url() needs, so binding happens here and not in the
    // thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket is bound already, so requests wait in its queue until the
    // thread listens.
  }
  // Stopping ends the listening call so that join can return. Destroying a thread that is still
  // joinable would terminate the program.
  ~LfsServer() {
    server_.stop();
    thread_.join();
  }
  // The host is left to the caller so that one server can be addressed by two names, which count
  // as different hosts when credentials are matched.
  std::string url(const std::string& host) const {
    return "http://" + host + ":" + std::to_string(port_);
  }
  int accepted() const { return accepted_; }

 private:
  // Counts only requests with the right login. All others get status 401 and the LFS-Authenticate
  // header, with which the batch API asks for a login.
  bool authorised(const httplib::Request& request, httplib::Response& response) {
    // "alice:pw" in Base64.
    if (request.get_header_value("Authorization") == "Basic YWxpY2U6cHc=") {
      ++accepted_;
      return true;
    }
    response.status = 401;
    response.set_header("LFS-Authenticate", "Basic realm=\"lfs\"");
    response.set_content(R"({"message":"Authentication required"})",
                         "application/vnd.git-lfs+json");
    return false;
  }
  std::string objects_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Handlers run on the server's threads while the test reads the count, hence the atomic.
  std::atomic<int> accepted_{0};
};

TEST_F(LfsCommands, PullFromStandInOnlyWithCredentialsForItsHost) {
  // The source repository stores one large file; the clone has its pointer.
  test::run_git_in(repo.path(), {"lfs", "install", "--local"});
  test::run_git_in(repo.path(), {"lfs", "track", "*.dat"});
  test::write_file(repo.path(), "asset.dat", "large content\n");
  test::run_git_in(repo.path(), {"add", ".gitattributes", "asset.dat"});
  test::run_git_in(repo.path(), {"commit", "-q", "-m", "asset"});
  test::TempDir objects;
  // git-lfs keeps objects in nested folders under their oid. Copying them by file name alone gives
  // the flat folder that the server reads.
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(repo.join(".git/lfs/objects"))) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), objects.join(entry.path().filename().string()));
    }
  }
  LfsServer server(objects.path());
  test::ScopedEnv env;
  // Set only while cloning, so that the checkout leaves pointers in place. It is removed again
  // because the later pull has to write real content.
  env.set("GIT_LFS_SKIP_SMUDGE", "1");
  auto clone = test::clone_repo(repo.path());
  env.unset("GIT_LFS_SKIP_SMUDGE");
  test::run_git_in(clone.path(), {"lfs", "install", "--local"});
  test::run_git_in(clone.path(),
                   {"remote", "set-url", "origin", server.url("127.0.0.1") + "/repo.git"});
  // The repository's own configuration sends git-lfs to another host.
  test::run_git_in(clone.path(), {"config", "lfs.url", server.url("localhost")});
  const Json credentials{{"path", clone.path()}, {"username", "alice"}, {"password", "pw"}};

  auto refused = harness.call("git_lfs_pull", credentials);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("AUTH_FAILED:")) << refused.error();
  EXPECT_EQ(server.accepted(), 0) << "credentials reached another host";

  test::run_git_in(clone.path(), {"config", "lfs.url", server.url("127.0.0.1")});
  // The hosts agree now, but no login is given, so the 401 of the server must surface as
  // AUTH_FAILED. The blanks around the remote name are trimmed.
  auto without = harness.call("git_lfs_pull", {{"path", clone.path()}, {"remote", " origin "}});
  ASSERT_FALSE(without);
  EXPECT_TRUE(without.error().starts_with("AUTH_FAILED:")) << without.error();
  EXPECT_EQ(harness.call("git_lfs_pull", {{"path", clone.path()}, {"remote", "nope"}}).error(),
            "Remote 'nope' was not found.");

  // Same credentials as in the refused call; only lfs.url has changed to the host of the remote.
  // The pointer in the working tree is replaced by the content.
  Json pulled = answer_json(harness.call("git_lfs_pull", credentials));
  EXPECT_GT(server.accepted(), 0);
  EXPECT_EQ(test::read_file(clone.join("asset.dat")), "large content\n");
  ASSERT_EQ(pulled["files"].size(), 1u);
  EXPECT_TRUE(pulled["files"][0]["downloaded"].get<bool>());
  EXPECT_EQ(pulled["patterns"][0]["pattern"], "*.dat");
}

}  // namespace
}  // namespace quarn
