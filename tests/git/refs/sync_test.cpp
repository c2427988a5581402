/*
 * Checks how pull and push argument lists are built, then runs fetch, pull, push and clone
 * commands against throwaway repositories. The builder tests compare exact argument vectors or
 * error texts. Most later tests send JSON through call(), which gives back a parsed answer or an
 * error text, and then read the refs with plain git to see what really moved. SharedRemote lets
 * one clone push behind the other's back, while SilentServer and SyncOverHttp take its place where
 * the transport itself matters. The order of the git steps is part of each scenario, because it
 * decides which tracking refs are stale when the command runs.
 */
#include "git/refs/sync.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/git_http_server.h"
#include "support/quarn_invoke.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using Args = std::vector<std::string>;
using test::run_git_in;

// A bare remote "origin" that `local` has pushed main to (with upstream),
// and a second clone of it for the colleague who pushes in between.
struct SharedRemote {
  test::TestRepo bare = test::make_bare_repo();
  test::TestRepo local = test::make_repo_with_commit();
  // Stays empty until the constructor body runs, because the clone has to be taken after local has
  // pushed main; an earlier one would miss the shared first commit.
  test::TestRepo other;
  SharedRemote() {
    run_git_in(local.path(), {"remote", "add", "origin", bare.path()});
    // The -u records origin/main as upstream. Plain "push", pulls without a remote and the
    // "behind" count in the tests below depend on it.
    run_git_in(local.path(), {"push", "--quiet", "-u", "origin", "main"});
    other = test::clone_repo(bare.path());
  }
  // Reads the bare repository itself, so the result is what the remote holds and not what a
  // clone's tracking ref last saw.
  std::string remote_tip() const { return test::rev_parse(bare.path(), "refs/heads/main"); }
};

// Commands through the program's dispatcher. Failures of git span several
// lines, and so does the log record of a failed push, so the answers are
// taken from the dispatcher rather than from quarn-invoke's output.
std::expected<Json, std::string> call(const std::string& command, const Json& args) {
  // Built on the first call and then shared by later calls in this process, so a test must not
  // count on a fresh harness.
  static test::CommandHarness harness;
  auto answer = harness.call(command, args);
  if (!answer) return std::unexpected(answer.error());
  // A successful answer is JSON text and is parsed here; an error is passed on above as the plain
  // text it came as.
  return Json::parse(*answer);
}

// Records a failed command without ending the test, since a function that returns a value cannot
// use ASSERT. The streamed answer.error() is evaluated only when the check fails, which matters
// because error() must not be called on an expected that holds a value. The empty object lets the
// caller carry on after the recorded failure.
Json status_of(const std::expected<Json, std::string>& answer) {
  EXPECT_TRUE(answer.has_value()) << answer.error();
  return answer.value_or(Json::object());
}

// One file marked as conflicted in either its staged or its unstaged column is enough.
bool has_conflicts(const Json& status) {
  for (const Json& file : status["files"]) {
    if (file["staged"] == "conflicted" || file["unstaged"] == "conflicted") return true;
  }
  return false;
}

// Needs a real repository, because remotes are looked up in it and a missing branch is filled in
// from the one checked out: remote " origin\t" without a branch becomes "origin" and
// "refs/heads/main". A remote of blanks counts as none, and then a given branch is dropped as
// well.
TEST(BuildPullArguments, StrategiesRemoteAndBranch) {
  SharedRemote shared;
  const std::string& root = shared.local.path();
  // The expected field holds either the argument vector or the error text, so one table covers
  // accepted and refused input.
  struct Case {
    const char* name;
    std::string strategy;
    std::optional<std::string> remote;
    std::optional<std::string> branch;
    bool allow_unrelated;
    std::expected<Args, std::string> expected;
  } cases[] = {
      {"merge_allows_unrelated", "merge", std::nullopt, std::nullopt, true,
       Args{"pull", "--no-rebase", "--no-edit", "--allow-unrelated-histories"}},
      {"rebase_takes_current_branch", "rebase", " origin\t", std::nullopt, false,
       Args{"pull", "--rebase", "--end-of-options", "origin", "refs/heads/main"}},
      {"ff_only_ignores_unrelated", "ff-only", "origin", " topic ", true,
       Args{"pull", "--ff-only", "--end-of-options", "origin", "refs/heads/topic"}},
      {"branch_without_remote_sends_neither", "merge", "  ", "topic", false,
       Args{"pull", "--no-rebase", "--no-edit"}},
      {"strategy_is_exact", "Merge", "origin", std::nullopt, false,
       std::unexpected("Unknown pull strategy.")},
      {"strategy_checked_before_remote", " merge", "nope", std::nullopt, false,
       std::unexpected("Unknown pull strategy.")},
      {"missing_remote", "merge", "upstream", std::nullopt, false,
       std::unexpected("Remote 'upstream' was not found.")},
      {"remote_option", "merge", "--upload-pack=x", std::nullopt, false,
       std::unexpected("Invalid remote name.")},
      // git pull hands the branch to git fetch without a separator.
      {"branch_option", "rebase", "origin", " --upload-pack=touch x", false,
       std::unexpected("Branch name must not start with '-'.")},
      // A branch name, never a refspec: "+rel" is a legal name of its own.
      {"plus_is_part_of_the_name", "merge", "origin", "+rel", false,
       Args{"pull", "--no-rebase", "--no-edit", "--end-of-options", "origin", "refs/heads/+rel"}},
      {"pair_is_no_branch_name", "merge", "origin", "+main:main", false,
       std::unexpected("Invalid branch name: fatal: '+main:main' is not a valid branch name")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_pull_arguments(root, c.strategy, c.remote, c.branch, c.allow_unrelated),
              c.expected)
        << c.name;
  }
}

TEST(BuildPushArguments, UpstreamNamedRemoteAndDefaults) {
  SharedRemote shared;
  const std::string& root = shared.local.path();
  // Main has an upstream from SharedRemote, so git can find the destination itself and no remote
  // or refspec is added.
  EXPECT_EQ(build_push_arguments(root, std::nullopt), Args{"push"});
  EXPECT_EQ(build_push_arguments(root, " \n"), Args{"push"});
  // A named remote wins over the upstream and becomes the new one.
  EXPECT_EQ(build_push_arguments(root, " origin "),
            (Args{"push", "--set-upstream", "--end-of-options", "origin",
                  "refs/heads/main:refs/heads/main"}));
  EXPECT_EQ(build_push_arguments(root, "-o").error(), "Invalid remote name.");

  // The new branch has no upstream, so a remote must be chosen. Renaming origin to backup shows
  // that the sole remote is taken even when it is not called origin.
  run_git_in(root, {"checkout", "--quiet", "-b", "topic"});
  run_git_in(root, {"remote", "rename", "origin", "backup"});
  EXPECT_EQ(build_push_arguments(root, std::nullopt),
            (Args{"push", "--set-upstream", "--end-of-options", "backup",
                  "refs/heads/topic:refs/heads/topic"}));
  // With neither an upstream nor a remote there is no destination left, and the answer is an error
  // instead of a bare "push".
  run_git_in(root, {"remote", "remove", "backup"});
  EXPECT_EQ(build_push_arguments(root, std::nullopt).error(),
            "This branch has no upstream and no remote is configured.");
  // On a detached HEAD no branch is checked out, so there is no name from which to build a
  // refs/heads pair.
  run_git_in(root, {"checkout", "--quiet", "--detach"});
  EXPECT_EQ(build_push_arguments(root, std::nullopt).error(), "Git command failed: unknown error");
}

// The force flags go directly after "push". Behind --end-of-options git would read them as a
// remote or a refspec. The HTTP version is a setting of git itself, so its -c has to stand before
// the subcommand.
TEST(PushArguments, ForceAddsLeaseAndIncludesCheck) {
  EXPECT_EQ(with_force_arguments({"push"}),
            (Args{"push", "--force-with-lease", "--force-if-includes"}));
  EXPECT_EQ(with_force_arguments({"push", "--set-upstream", "--end-of-options", "o", "b"}),
            (Args{"push", "--force-with-lease", "--force-if-includes", "--set-upstream",
                  "--end-of-options", "o", "b"}));
  EXPECT_EQ(with_http11_arguments({"push"}), (Args{"-c", "http.version=HTTP/1.1", "push"}));
}

// Both halves must be present: "error: HTTP 413 from server" lacks the LFS mark and "LFS: HTTP
// 500" lacks the status. The mark is found in upper and lower case, and the status in several
// wordings.
TEST(LfsHttp413, NeedsLfsAndA413Phrase) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"LFS: Client error: HTTP 413", true},
      {"lfs: 413 Payload Too Large", true},
      {"batch lfs: 413 Request Entity Too Large", true},
      {"LFS: 413 Content Too Large", true},
      {"error: HTTP 413 from server", false},
      {"LFS: HTTP 500", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_lfs_http_413_error(c.text), c.expected) << c.text;
}

TEST(Fetch, PrunesNamedRemoteAndRefusesUnknownOnes) {
  SharedRemote shared;
  // The branch "gone" is pushed, fetched by local and then deleted on the remote. This leaves
  // local with a stale origin/gone, which the pruning fetch has to remove.
  run_git_in(shared.other.path(), {"push", "--quiet", "origin", "HEAD:refs/heads/gone"});
  run_git_in(shared.local.path(), {"fetch", "--quiet"});
  run_git_in(shared.other.path(), {"push", "--quiet", "origin", "--delete", "gone"});
  // This single new commit on the remote is what makes local's main exactly 1 behind after the
  // fetch.
  std::string fresh = test::commit_file(shared.other.path(), "b.txt", "b\n");
  run_git_in(shared.other.path(), {"push", "--quiet"});

  EXPECT_EQ(call("fetch", {{"path", shared.local.path()}, {"remote", "nope"}}).error(),
            "Remote 'nope' was not found.");
  Json status = status_of(
      call("fetch", {{"path", shared.local.path()}, {"prune", true}, {"remote", " origin "}}));
  EXPECT_EQ(status["behind"], 1);
  EXPECT_EQ(test::rev_parse(shared.local.path(), "origin/main"), fresh);
  // The first member of the result is git's exit status; nonzero means that origin/gone no longer
  // resolves.
  EXPECT_NE(test::try_git_in(shared.local.path(), {"rev-parse", "--verify", "origin/gone"}).first,
            0);
}

// A pull that stops on conflicts it has just caused counts as done: the caller gets a status
// showing the conflicts instead of an error. Both clones rewrite README.md from the same base
// commit, so merge and rebase are each bound to conflict.
TEST(Pull, StopsOnItsOwnConflictsWithSuccess) {
  for (const char* strategy : {"merge", "rebase"}) {
    SharedRemote shared;
    test::commit_file(shared.other.path(), "README.md", "theirs\n");
    run_git_in(shared.other.path(), {"push", "--quiet"});
    test::commit_file(shared.local.path(), "README.md", "ours\n");

    Json status = status_of(call("pull", {{"path", shared.local.path()}, {"strategy", strategy}}));
    EXPECT_TRUE(has_conflicts(status)) << strategy;
    // Each strategy must set its own flag and leave the other one false: after "rebase",
    // merge_in_progress is false and rebase_in_progress is true.
    EXPECT_EQ(status["merge_in_progress"], std::string(strategy) == "merge");
    EXPECT_EQ(status["rebase_in_progress"], std::string(strategy) == "rebase");
  }
}

TEST(Pull, ConflictsThatWereThereBeforeAreNoSuccess) {
  SharedRemote shared;
  test::commit_file(shared.other.path(), "README.md", "theirs\n");
  run_git_in(shared.other.path(), {"push", "--quiet"});
  test::commit_file(shared.local.path(), "README.md", "ours\n");
  // The first pull leaves conflicts of its own and therefore succeeds. It serves here as the setup
  // for the second one, so the test stops if it fails.
  ASSERT_TRUE(call("pull", {{"path", shared.local.path()}}).has_value());

  // The same pull again: git refuses it because of the unresolved conflicts.
  auto again = call("pull", {{"path", shared.local.path()}});
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().starts_with("Git command failed: ")) << again.error();
  // The word comes from git's own message, which shows that git's detail reaches the caller behind
  // the fixed prefix.
  EXPECT_NE(again.error().find("unmerged"), std::string::npos) << again.error();
}

TEST(Pull, LocalChangesInTheWayAnswerGitsRefusal) {
  SharedRemote shared;
  test::commit_file(shared.other.path(), "README.md", "theirs\n");
  run_git_in(shared.other.path(), {"push", "--quiet"});
  // The edit is left uncommitted in the very file that the incoming commit changes, so a
  // fast-forward would have to overwrite it.
  test::write_file(shared.local.path(), "README.md", "unsaved\n");
  auto pulled = call("pull", {{"path", shared.local.path()}, {"strategy", "ff-only"}});
  ASSERT_FALSE(pulled.has_value());
  EXPECT_TRUE(pulled.error().starts_with("Git command failed: ")) << pulled.error();
  // The refused pull must leave the unsaved text as it was.
  EXPECT_EQ(test::read_file(shared.local.join("README.md")), "unsaved\n");
}

TEST(Pull, FastForwardsAndAnswersTheStatus) {
  SharedRemote shared;
  // Only the other clone commits here, so local's main is a plain ancestor of the remote's and
  // ff-only can succeed.
  std::string fresh = test::commit_file(shared.other.path(), "b.txt", "b\n");
  run_git_in(shared.other.path(), {"push", "--quiet"});
  Json status = status_of(
      call("pull", {{"path", shared.local.path()}, {"strategy", "ff-only"}, {"remote", "origin"}}));
  EXPECT_EQ(status["clean"], true);
  EXPECT_EQ(status["current_branch"], "main");
  EXPECT_EQ(test::rev_parse(shared.local.path()), fresh);
}

TEST(Push, FirstPushSetsTheUpstream) {
  SharedRemote shared;
  run_git_in(shared.local.path(), {"checkout", "--quiet", "-b", "topic"});
  std::string tip = test::commit_file(shared.local.path(), "t.txt", "t\n");
  // No remote is named and topic has no upstream, so the command has to pick origin and record it.
  // The returned status must already show the new upstream.
  Json status = status_of(call("push", {{"path", shared.local.path()}}));
  EXPECT_EQ(status["upstream"], "origin/topic");
  EXPECT_EQ(test::rev_parse(shared.bare.path(), "refs/heads/topic"), tip);
}

TEST(Push, ForcedPushNeverOverwritesUnseenCommits) {
  SharedRemote shared;
  test::commit_file(shared.other.path(), "b.txt", "colleague\n");
  run_git_in(shared.other.path(), {"push", "--quiet"});
  std::string theirs = shared.remote_tip();
  // Amending replaces the commit both sides share, so local and remote histories diverge and a
  // push without force could not go through.
  run_git_in(shared.local.path(), {"commit", "--quiet", "--amend", "-m", "rewritten"});
  const Json force{{"path", shared.local.path()}, {"forceWithLease", true}};

  // The lease alone refuses while the tracking ref is stale...
  auto stale = call("push", force);
  ASSERT_FALSE(stale.has_value());
  EXPECT_TRUE(stale.error().starts_with("Git command failed: ")) << stale.error();
  // ...and a fetch in between, which renews the lease, must not help.
  ASSERT_TRUE(call("fetch", {{"path", shared.local.path()}}).has_value());
  // The tracking ref now equals the remote's tip, so the lease by itself would be satisfied. The
  // refusal comes from --force-if-includes: the colleague's commit has been fetched but was never
  // part of local main.
  auto fetched = call("push", force);
  ASSERT_FALSE(fetched.has_value());
  EXPECT_TRUE(fetched.error().starts_with("Git command failed: ")) << fetched.error();
  // After both refusals the colleague's commit must still be the remote's tip.
  EXPECT_EQ(shared.remote_tip(), theirs);

  // Once the colleague's commit is part of the branch, rewriting it is fine.
  run_git_in(shared.local.path(), {"reset", "--quiet", "--hard", "origin/main"});
  // The reset put the colleague's commit into the reflog of main. That satisfies the includes
  // check even though the amended commit then replaces it.
  run_git_in(shared.local.path(), {"commit", "--quiet", "--amend", "-m", "seen and rewritten"});
  status_of(call("push", force));
  EXPECT_EQ(shared.remote_tip(), test::rev_parse(shared.local.path()));
}

TEST(Push, PlainPushRejectedByTheRemoteAnswersGitsDetail) {
  SharedRemote shared;
  test::commit_file(shared.other.path(), "b.txt", "colleague\n");
  run_git_in(shared.other.path(), {"push", "--quiet"});
  // Local commits without fetching first, so its main and the remote's each have a commit the
  // other lacks, and the remote refuses the update as no fast-forward.
  test::commit_file(shared.local.path(), "c.txt", "mine\n");
  // Goes through quarn-invoke and not call(), because the log record on standard error and the
  // exit code are what is checked here.
  auto result = test::run_quarn_invoke("push", write_json(Json{{"path", shared.local.path()}}));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("[ERROR] [quarn::remote] push failed: Git command failed: "),
            std::string::npos)
      << result.err;
}

// A server refusing large-file uploads over HTTP/2 with 413: the push runs
// once more over HTTP/1.1, and only once.
TEST(Push, Http413IsRetriedOnceOverHttp11) {
  SharedRemote shared;
  test::TempDir log;
  std::string exec_path = run_git_in(shared.local.path(), {"--exec-path"});
  exec_path.pop_back();
  for (bool retry_succeeds : {false, true}) {
    // Emptied for each round, so the count below covers the pushes of this round alone.
    test::write_file(log.path(), "pushes", "");
    // The script logs each push and passes other git commands to the real git. The blanks around
    // $* let "push" match as a whole word, even as the last argument. A push without the HTTP/1.1
    // setting prints the LFS error and exits with 1. With the setting, the test "[ 1 = 1 ]" ends
    // it with 0, while "[ 0 = 1 ]" falls through to the same error.
    test::StandInProgram git("git",
                             "case \" $* \" in *\" push \"*)\n"
                             "  echo \"$*\" >> '" +
                                 log.join("pushes") +
                                 "'\n"
                                 "  case \" $* \" in *http.version=HTTP/1.1*) [ " +
                                 (retry_succeeds ? "1" : "0") +
                                 " = 1 ] && exit 0;; esac\n"
                                 "  echo 'LFS: Client error: HTTP 413' >&2; exit 1;;\n"
                                 "esac\nexec '" +
                                 exec_path + "/git' \"$@\"\n",
                             {.first_on_path = true});
    auto result = test::run_quarn_invoke("push", write_json(Json{{"path", shared.local.path()}}));
    std::string pushes = test::read_file(log.join("pushes"));
    // One line per push: the first attempt and a single retry make 2, whether or not the retry
    // succeeds. A third line would mean that the retry was itself retried.
    EXPECT_EQ(std::count(pushes.begin(), pushes.end(), '\n'), 2) << pushes;
    EXPECT_NE(pushes.find("-c http.version=HTTP/1.1 push"), std::string::npos) << pushes;
    EXPECT_NE(result.err.find("[WARN] [quarn::remote] Git LFS upload returned HTTP 413; "
                              "retrying push with HTTP/1.1"),
              std::string::npos);
    if (retry_succeeds) {
      EXPECT_EQ(result.exit_code, 0) << result.err;
    } else {
      // When the retry fails too, the message says that HTTP/1.1 was tried and still ends with
      // git's own error.
      EXPECT_TRUE(result.err.ends_with(
          "Git LFS upload was rejected with HTTP 413 even after retrying with HTTP/1.1: Git "
          "command failed: LFS: Client error: HTTP 413"))
          << result.err;
    }
  }
}

// A crafted clone can check out a branch whose name is an option of git's.
TEST(OptionNames, BranchNamedLikeAnOptionRunsNothing) {
  SharedRemote shared;
  test::TempDir marker;
  // The script creates "evil.ran" next to itself, so that file tells whether it was started.
  test::write_file(marker.path(), "evil", "#!/bin/sh\ntouch \"$0.ran\"\nexit 1\n");
  ::chmod(marker.join("evil").c_str(), 0755);
  std::string branch = "--upload-pack=" + marker.join("evil");
  // The ref is written by its full name, since git branch would refuse a name with a leading dash.
  // HEAD is then pointed at it, which makes it the current branch that pull and push fall back on.
  run_git_in(shared.local.path(), {"update-ref", "refs/heads/" + branch, "HEAD"});
  run_git_in(shared.local.path(), {"symbolic-ref", "HEAD", "refs/heads/" + branch});
  const std::string path = shared.local.path();
  EXPECT_EQ(call("pull", {{"path", path}, {"remote", "origin"}}).error(),
            "Branch name must not start with '-'.");
  EXPECT_EQ(call("push", {{"path", path}, {"remote", "origin"}}).error(),
            "Branch name must not start with '-'.");
  EXPECT_EQ(call("push", {{"path", path}}).error(), "Branch name must not start with '-'.");
  EXPECT_EQ(call("pull", {{"path", path}, {"remote", "origin"}, {"branch", branch}}).error(),
            "Branch name must not start with '-'.");
  // The same text given as a remote is stopped by the check of remote names, hence the other
  // message.
  EXPECT_EQ(call("fetch", {{"path", path}, {"remote", branch}}).error(), "Invalid remote name.");
  EXPECT_FALSE(test::path_exists(marker.join("evil.ran")));
  // The same pull straight through git does run it.
  test::try_git_in(path, {"pull", "origin", branch});
  // This control proves that the script and its marker work; without it, the missing file above
  // could just as well come from a broken script.
  EXPECT_TRUE(test::path_exists(marker.join("evil.ran")));
}

// Branch names that git would read as a forced update, a pair of refs, an
// option or two arguments if they went to it bare. Each command either
// refuses the name or moves exactly the branch of that name; git says what
// happened to local main and to the remote's branches.
TEST(RefspecNames, BranchNamesAreNeverReadAsRefspecs) {
  // The legal flag says whether git accepts the text as a branch name. Illegal names end after the
  // pull; "+x" goes on to push, pull and fetch.
  struct Case {
    const char* branch;
    bool legal;
  } cases[] = {{"+x", true}, {"a:b", false}, {"-x", false}, {"x y", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.branch);
    SharedRemote shared;
    const std::string path = shared.local.path();
    // Local main carries an unpushed commit; the remote has "x" and its own main.
    std::string unpushed = test::commit_file(path, "mine.txt", "mine\n");
    run_git_in(shared.other.path(), {"checkout", "--quiet", "-b", "x"});
    std::string remote_x = test::commit_file(shared.other.path(), "x.txt", "x\n");
    run_git_in(shared.other.path(), {"push", "--quiet", "origin", "x"});
    std::string remote_main = shared.remote_tip();

    auto pulled = call("pull", {{"path", path}, {"remote", "origin"}, {"branch", c.branch}});
    // The pull fails in all four cases, for two reasons: three names are refused, and "+x" is
    // legal but not yet a branch on the remote. Read as a refspec, "+x" would have found the
    // remote's "x" and merged it.
    EXPECT_FALSE(pulled.has_value());
    EXPECT_EQ(test::rev_parse(path, "refs/heads/main"), unpushed);
    EXPECT_EQ(test::rev_parse(path, "HEAD"), unpushed);

    if (!c.legal) continue;
    // A current branch of that name pushes itself, and only itself.
    run_git_in(path, {"checkout", "--quiet", "-b", c.branch});
    std::string local_tip = test::commit_file(path, "plus.txt", "plus\n");
    status_of(call("push", {{"path", path}}));
    EXPECT_EQ(test::rev_parse(shared.bare.path(), std::string("refs/heads/") + c.branch),
              local_tip);
    // A push that took "+x" for a forced update of "x" would show here as a moved x on the remote.
    EXPECT_EQ(test::rev_parse(shared.bare.path(), "refs/heads/x"), remote_x);
    EXPECT_EQ(shared.remote_tip(), remote_main);
    // The upstream must be stored under the full name with its plus sign. The newline belongs to
    // the output of git config.
    EXPECT_EQ(run_git_in(path, {"config", std::string("branch.") + c.branch + ".merge"}),
              std::string("refs/heads/") + c.branch + "\n");
    // ...and pulls itself, not "x".
    status_of(call("pull", {{"path", path}, {"remote", "origin"}, {"branch", c.branch}}));
    // The remote's "+x" is the commit just pushed, so the pull changes nothing. Merging "x"
    // instead would have moved HEAD to a new commit.
    EXPECT_EQ(test::rev_parse(path, "HEAD"), local_tip);
    status_of(call("fetch", {{"path", path}, {"remote", "origin"}}));
    EXPECT_EQ(test::rev_parse(path, std::string("refs/remotes/origin/") + c.branch), local_tip);
  }
}

// "+main:main" while on another branch: git itself would force local main
// to the remote's and drop its unpushed commit.
TEST(RefspecNames, PullOfAPairLeavesLocalBranchesAlone) {
  SharedRemote shared;
  const std::string path = shared.local.path();
  std::string unpushed = test::commit_file(path, "mine.txt", "mine\n");
  // The side branch starts at the commit before the unpushed one. It also means that main is not
  // checked out, so git's refusal to fetch into the current branch would not protect it.
  run_git_in(path, {"checkout", "--quiet", "-b", "side", "HEAD~1"});
  auto pulled = call("pull", {{"path", path}, {"remote", "origin"}, {"branch", "+main:main"}});
  ASSERT_FALSE(pulled.has_value());
  EXPECT_EQ(test::rev_parse(path, "refs/heads/main"), unpushed);
}

// A server that accepts every connection and then says nothing.
class SilentServer {
 public:
  SilentServer() {
    // Close-on-exec keeps the git processes started by the test from inheriting the socket.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The address was bound with port 0, which lets the system choose a free port; getsockname
    // then tells which one it was.
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 16);
    // Accepted connections are kept open on purpose. Closing them would tell the client that the
    // talk is over, and the test needs silence instead.
    thread_ = std::thread([this] {
      while (true) {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // accept4 fails once the destructor has shut the listener down, and that is how this
        // thread ends.
        if (connection < 0) return;
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
      }
    });
  }
  ~SilentServer() {
    ::shutdown(listener_, SHUT_RDWR);
    // Joining works only after the shutdown above, because the thread may be blocked in accept4.
    // Once it has ended nothing else touches connections_, so the list is closed without the lock.
    thread_.join();
    ::close(listener_);
    for (int connection : connections_) ::close(connection);
  }
  std::string url(std::string_view scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/r.git";
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<int> connections_;
};

// Every command that talks to a remote ends with an error after a bounded
// silence, whatever the transport (limits scaled down to seconds).
TEST(SilentRemote, EveryNetworkCommandEndsWithAnError) {
  using namespace std::chrono_literals;
  test::ScopedEnv env;
  // GIT_SSH_COMMAND or GIT_SSH from the caller's environment would replace the ssh program that
  // git starts, and with it the behaviour under test.
  env.set("QUARN_REMOTE_SILENCE_SECONDS", "1").unset("GIT_SSH_COMMAND").unset("GIT_SSH");
  SilentServer server;
  test::TestRepo repo = test::make_repo_with_commit();
  test::TempDir parent;
  struct Case {
    const char* scheme;
    const char* expected;  // part of the answer
  } cases[] = {{"http", "Operation too slow"},
               {"git", "The remote did not answer for 2 seconds"},
               {"ssh", "timed out"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    // The scheme also serves as the remote's name, so one repository can hold the http, git and
    // ssh remotes side by side.
    run_git_in(repo.path(), {"remote", "add", c.scheme, server.url(c.scheme)});
    const Json remote{{"path", repo.path()}, {"remote", c.scheme}};
    Json pull = remote;
    pull["branch"] = "main";
    // Cloning takes a URL and a target instead of a configured remote. Each scheme gets a
    // directory name of its own, so one attempt cannot get in the way of the next.
    for (auto [command, args] :
         {std::pair{"fetch", remote}, std::pair{"pull", pull}, std::pair{"push", remote},
          std::pair{"clone_repository",
                    Json{{"remoteUrl", server.url(c.scheme)},
                         {"parentPath", parent.path()},
                         {"directoryName", std::string("clone-") + c.scheme}}}}) {
      SCOPED_TRACE(command);
      auto started = std::chrono::steady_clock::now();
      auto answer = call(command, args);
      ASSERT_FALSE(answer.has_value());
      // A clone runs the user's own ssh, which only the child's limit ends.
      bool explained = answer.error().find(c.expected) != std::string::npos ||
                       answer.error().find("The remote did not answer") != std::string::npos;
      EXPECT_TRUE(explained) << answer.error();
      // A wide margin over the one-second setting: it proves that the command ends, not how
      // exactly the limit is kept.
      EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    }
  }
}

// Puts a bare repository behind an HTTP server that asks for a login. Members are built in the
// order of their declaration, so remotes_ has to stand before server_, which is given its path.
class SyncOverHttp : public ::testing::Test {
 protected:
  SyncOverHttp() : server_(remotes_.path(), "alice", "s3cret") {
    run_git_in(remotes_.path(), {"init", "--quiet", "--bare", "remote.git"});
    // Allows pushes to this repository over HTTP.
    run_git_in(remotes_.path(), {"-C", "remote.git", "config", "http.receivepack", "true"});
    run_git_in(local_.path(), {"remote", "add", "origin", server_.url("remote.git")});
  }
  // A missing value is left out of the JSON altogether, which keeps "not given" and "given but
  // empty" apart as separate cases.
  Json push_args(std::optional<std::string> username, std::optional<std::string> password) {
    Json args{{"path", local_.path()}};
    if (username) args["username"] = *username;
    if (password) args["password"] = *password;
    return args;
  }
  test::TempDir remotes_;
  test::TestRepo local_ = test::make_repo_with_commit();
  test::GitHttpServer server_;
};

TEST_F(SyncOverHttp, RefusedOrMissingCredentialsAskForCredentials) {
  struct Case {
    const char* name;
    std::optional<std::string> username;
    std::optional<std::string> password;
  } cases[] = {
      {"first_push_without_credentials", std::nullopt, std::nullopt},
      {"empty_credentials_count_as_none", "", ""},
      {"only_a_user_name", "alice", std::nullopt},
      {"wrong_password", "alice", "wrong"},
  };
  for (const Case& c : cases) {
    auto pushed = call("push", push_args(c.username, c.password));
    ASSERT_FALSE(pushed.has_value()) << c.name;
    // The prefix marks a failure that credentials can solve, so it must appear for missing,
    // partial and refused ones alike.
    EXPECT_TRUE(pushed.error().starts_with("AUTH_FAILED:")) << c.name << ": " << pushed.error();
    // The password of the last case is the word "wrong", and it must not turn up in the error
    // text.
    EXPECT_EQ(pushed.error().find("wrong"), std::string::npos) << pushed.error();
  }
  auto fetched = call("fetch", {{"path", local_.path()}});
  ASSERT_FALSE(fetched.has_value());
  EXPECT_TRUE(fetched.error().starts_with("AUTH_FAILED:")) << fetched.error();
}

TEST_F(SyncOverHttp, RightCredentialsPushFetchAndPull) {
  // This first push must come before the rest: it creates main on the remote and sets the upstream
  // that the fetch and the pull then use without naming a remote.
  Json pushed = status_of(call("push", push_args("alice", "s3cret")));
  EXPECT_EQ(pushed["upstream"], "origin/main");
  Json args = push_args("alice", "s3cret");
  status_of(call("fetch", args));
  args["strategy"] = "ff-only";
  status_of(call("pull", args));
  EXPECT_EQ(test::rev_parse(remotes_.join("remote.git"), "refs/heads/main"),
            test::rev_parse(local_.path()));
}

}  // namespace
}  // namespace quarn
