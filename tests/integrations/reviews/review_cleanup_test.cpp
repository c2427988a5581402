// A merge with branch clean-up against a real bare remote: a Gitea stand-in
// answers for the pull request, its head commit and clone URL point at the
// remote, and its merge handler moves the remote's target branch as the
// service would.
#include "integrations/reviews/review_cleanup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>

#include "integrations/reviews/review_actions.h"
#include "support/git_fixture.h"
#include "support/git_http_server.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::run_git_in;
using test::StandInAnswer;
using test::TempDir;

// Matches the name o/r and the number 1 that the merge arguments carry. As a string_view it must
// be turned into a string before the merge suffix can be appended.
constexpr std::string_view pull_path = "/api/v1/repos/o/r/pulls/1";

// The repositories every scenario starts from, made once per test process
// and copied for each scenario: the bare remote "remote.git" with "main" and
// "feature" (one commit ahead), and a clone of it with a local "feature"
// that tracks the remote one.
struct ScenarioRepositories {
  TempDir remotes;
  TempDir local;

  ScenarioRepositories() {
    std::string bare = remotes.join("remote.git");
    run_git_in(remotes.path(), {"init", "--quiet", "--bare", "-b", "main", "remote.git"});
    // Git's HTTP backend consults this setting before it accepts a push. It lives in the
    // repository's config file and so travels with each copy, where cleanup over HTTP has to
    // delete a branch.
    run_git_in(bare, {"config", "http.receivepack", "true"});
    auto seed = test::make_repo_with_commit();
    run_git_in(seed.path(), {"push", "--quiet", bare, "main"});
    run_git_in(seed.path(), {"checkout", "--quiet", "-b", "feature"});
    test::commit_file(seed.path(), "feature.txt", "feature\n", "feature work");
    run_git_in(seed.path(), {"push", "--quiet", bare, "feature"});
    run_git_in(local.path(), {"init", "--quiet", "-b", "main"});
    run_git_in(local.path(), {"remote", "add", "origin", bare});
    run_git_in(local.path(), {"fetch", "--quiet", "origin"});
    // Creates main from a remote-tracking branch, which by Git's default also records origin/main
    // as its upstream.
    run_git_in(local.path(), {"checkout", "--quiet", "-B", "main", "origin/main"});
    // Writes the branch.feature settings that a successful cleanup has to remove along with the
    // branch.
    run_git_in(local.path(), {"branch", "--quiet", "--track", "feature", "origin/feature"});
  }
};

const ScenarioRepositories& scenario_repositories() {
  // Built at the first call and const from then on: scenarios copy from it and must not change it,
  // or later tests would start from a different state.
  static const ScenarioRepositories repositories;
  return repositories;
}

// A copy of the scenario repositories whose clone fetches from its own copy
// of the remote, by path or through smart HTTP with credentials, and the
// pull request feature -> main on a Gitea stand-in.
class MergeScenario {
 public:
  // The Git server serves the directory that will hold the copied remote, so the URL for
  // remote.git resolves once the copy below exists. The user and password are the ones that the
  // merge call passes by default.
  explicit MergeScenario(bool over_http = false) : git_server_(remotes_.path(), "alice", "s3cret") {
    const ScenarioRepositories& from = scenario_repositories();
    constexpr auto recursive = std::filesystem::copy_options::recursive;
    std::filesystem::copy(from.remotes.join("remote.git"), bare(), recursive);
    std::filesystem::copy(from.local.path(), local_.path(), recursive);
    server_.answer_with([this](const test::RecordedRequest& request) { return serve(request); });

    // Used twice: as the clone's origin and as the clone URL in the pull request. Cleanup finds
    // the local remote because the two agree, and a test breaks the match by changing one of them.
    clone_url_ = over_http ? git_server_.url("remote.git") : bare();
    run_git_in(local_.path(), {"remote", "set-url", "origin", clone_url_});
    // The copies have new inodes and times: the index learns they are unchanged.
    run_git_in(local_.path(), {"update-index", "-q", "--refresh"});
  }

  std::string bare() const { return remotes_.join("remote.git"); }
  // Gives an empty string for a branch that does not exist, which lets tests compare against "" to
  // see that it was deleted. The output of rev-parse is cut at its newline, leaving the bare
  // commit id.
  std::string remote_head(const std::string& branch) const {
    auto [code, out] =
        test::try_git_in(bare(), {"rev-parse", "--verify", "--quiet", "refs/heads/" + branch});
    return code == 0 ? out.substr(0, out.find('\n')) : "";
  }
  // A commit on top of the remote branch, as a push from elsewhere.
  void push_to_remote(const std::string& branch) const {
    // Works in a separate clone, so the scenario's own clone learns nothing of the new commit
    // until it contacts the remote.
    auto other = test::clone_repo(bare());
    run_git_in(other.path(), {"checkout", "--quiet", branch});
    test::commit_file(other.path(), "late.txt", "late\n", "late push");
    run_git_in(other.path(), {"push", "--quiet", "origin", branch});
  }
  // Expects a full name such as refs/remotes/origin/feature, so a local branch and its tracking
  // ref can be checked separately.
  bool local_ref_exists(const std::string& ref) const {
    return test::try_git_in(local_.path(), {"rev-parse", "--verify", "--quiet", ref}).first == 0;
  }
  bool merge_requested() const {
    for (const auto& request : server_.requests())
      if (request.method == "POST") return true;
    return false;
  }
  // Counts the read before the merge together with those that wait for its confirmation.
  int reads() const {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.method == "GET" ? 1 : 0;
    return count;
  }

  std::expected<void, std::string> merge(std::optional<std::string> expected = std::nullopt,
                                         const std::string& password = "s3cret") {
    ReviewActionArgs args{{"gitea", server_.url(), "alice", password}, "5", "o/r", 1, "merge"};
    args.cleanup_path = local_.path();
    args.expected_head_sha = std::move(expected);
    // Keeps the regular number of confirmation reads but pairs it with one millisecond, so the
    // case that never gets a confirmation still ends quickly.
    return run_review_action(args, {}, {std::chrono::milliseconds(1), merge_confirmation_reads});
  }

  StandInAnswer serve(const test::RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.method == "GET" && request.path == pull_path) {
      ++reads_since_merge_;
      // The counter restarts at the merge. With merged_on_read_ at 3, the first two reads after it
      // still say false and the third says true.
      bool merged = merged_ && reads_since_merge_ >= merged_on_read_;
      Json head{{"ref", source_},
                {"sha", merged_ ? merged_head_ : remote_head(source_)},
                {"repo", {{"id", head_repo_id_}}}};
      Json base{{"ref", target_},
                {"repo", {{"id", 1}, {"clone_url", clone_url_}, {"default_branch", default_}}}};
      return {200, write_json(Json{{"head", head}, {"base", base}, {"merged", merged}})};
    }
    if (request.method == "POST" && request.path == std::string(pull_path) + "/merge") {
      // Runs ahead of the comparison below, so a push made here moves the head and the pinned
      // commit is found out of date.
      if (before_merge_) before_merge_();
      std::string pinned = Json::parse(request.body).value("head_commit_id", "");
      if (pinned != remote_head(source_)) return {409, R"({"message":"head out of date"})"};
      // Builds the merge commit directly in the bare repository, which has no working tree. It can
      // take the source's tree unchanged because feature already contains main. The target is the
      // first parent and the source the second, so main^2 names the merged commit.
      std::string merge = run_git_in(
          bare(), {"commit-tree", pinned + "^{tree}", "-p", target_, "-p", pinned, "-m", "Merge"});
      // Cuts the 40 hexadecimal digits of the id from the output and drops the newline behind
      // them.
      run_git_in(bare(), {"update-ref", "refs/heads/" + target_, merge.substr(0, 40)});
      merged_ = true;
      merged_head_ = pinned;
      reads_since_merge_ = 0;
      // Runs after the state is updated but before the answer is sent, so its change is in place
      // when the client continues with cleanup.
      if (after_merge_) after_merge_();
      return {200, "{}"};
    }
    return {404, R"({"message":"no stand-in answer"})"};
  }

  // The order of declaration matters: the Git server is constructed from the path of remotes_, and
  // members are initialised from the top. In destruction the servers go first and the directories
  // last.
  TempDir remotes_;
  TempDir local_;
  test::GitHttpServer git_server_;
  HttpStandIn server_;
  std::mutex mutex_;
  std::string clone_url_;
  // Tests change these fields before merging, and the next answer reflects them.
  std::string source_ = "feature";
  std::string target_ = "main";
  std::string default_ = "main";
  // The base repository has the fixed id 1, so another value here makes the pull request come from
  // a fork.
  int head_repo_id_ = 1;
  bool merged_ = false;
  std::string merged_head_;
  int reads_since_merge_ = 0;
  int merged_on_read_ = 1;  // 0: never
  std::function<void()> before_merge_;
  std::function<void()> after_merge_;
};

// Follows a full cleanup: the source branch is gone from the remote, from the clone and from its
// tracking refs, and the local main has caught up with the merge commit. Both forms of remote must
// give the same result.
TEST(MergeCleanup, HappyPathThroughPathAndAuthenticatedRemotes) {
  for (bool over_http : {false, true}) {
    SCOPED_TRACE(over_http ? "smart HTTP" : "path");
    MergeScenario s(over_http);
    std::string feature = s.remote_head("feature");
    auto merged = s.merge();
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(s.remote_head("feature"), "");
    EXPECT_FALSE(s.local_ref_exists("refs/heads/feature"));
    EXPECT_FALSE(s.local_ref_exists("refs/remotes/origin/feature"));
    EXPECT_EQ(test::rev_parse(s.local_.path(), "refs/heads/main"), s.remote_head("main"));
    EXPECT_EQ(test::rev_parse(s.local_.path(), "refs/heads/main^2"), feature);
    // A nonzero exit code means that the key is absent, so the deleted branch left no tracking
    // settings behind.
    EXPECT_NE(test::try_git_in(s.local_.path(), {"config", "--get", "branch.feature.remote"}).first,
              0);
    EXPECT_EQ(run_git_in(s.local_.path(), {"branch", "--show-current"}), "main\n");
    if (over_http) {
      // Shows that requests with the right credentials reached the Git server in the HTTP run.
      EXPECT_GT(s.git_server_.accepted_requests(), 0);
    }
    // Index 0 is the read that precedes the merge, and index 1 is the merge with its pinned
    // commit.
    auto sent = Json::parse(s.server_.requests().at(1).body);
    EXPECT_EQ(sent.value("head_commit_id", ""), feature);
  }
}

// One obstacle per case, arranged in a fresh scenario. Apart from a push that slips in after the
// checks, the refusal must come before a merge request is sent, because a merge cannot be taken
// back when cleanup turns out to be impossible.
TEST(MergeCleanup, RefusalsBeforeTheMergeChangeNothing) {
  struct Case {
    std::string name;
    std::function<void(MergeScenario&)> arrange;
    std::string error;
    bool merge_sent = false;
  };
  std::vector<Case> cases{
      {"push to the source after the checks",
       [](MergeScenario& s) { s.before_merge_ = [&s] { s.push_to_remote("feature"); }; },
       "Could not merge review request: Gitea returned 409 Conflict: head out of date", true},
      {"local source ahead",
       [](MergeScenario& s) {
         // The commit is made on feature, and main is checked out again, so the unpushed commit is
         // the sole difference from the usual state.
         run_git_in(s.local_.path(), {"checkout", "--quiet", "feature"});
         test::commit_file(s.local_.path(), "mine.txt", "mine\n", "unpushed");
         run_git_in(s.local_.path(), {"checkout", "--quiet", "main"});
       },
       "The local source branch contains commits outside this PR. Push or preserve them before "
       "enabling cleanup."},
      {"target diverged",
       [](MergeScenario& s) { test::commit_file(s.local_.path(), "local.txt", "x\n", "local"); },
       "The local target branch has diverged or contains unpushed commits. Synchronize it before "
       "enabling cleanup."},
      {"source in a second worktree",
       [](MergeScenario& s) {
         run_git_in(s.local_.path(),
                    {"worktree", "add", "--quiet", s.remotes_.join("second"), "feature"});
       },
       "Branch 'feature' is checked out in another worktree. No branch was deleted."},
      {"dirty tree",
       [](MergeScenario& s) { test::write_file(s.local_.path(), "untracked.txt", "x"); },
       "Commit or stash local changes and finish pending Git operations before merging with "
       "branch cleanup."},
      {"fork", [](MergeScenario& s) { s.head_repo_id_ = 2; },
       "Automatic local and remote cleanup is only supported for PRs within the same repository. "
       "Disable cleanup for this fork PR."},
      {"default-branch source", [](MergeScenario& s) { s.default_ = "feature"; },
       "The repository's default branch cannot be deleted by PR cleanup."},
      {"same branch",
       [](MergeScenario& s) {
         s.default_ = "trunk";
         s.target_ = "feature";
       },
       "Source and target branch must differ."},
      {"a remote with two fetch URLs",
       [](MergeScenario& s) {
         // Adds a second fetch URL. The first one still matches the pull request, yet the remote
         // is refused as ambiguous.
         run_git_in(s.local_.path(), {"remote", "set-url", "--add", "origin", s.bare() + "2"});
       },
       "Open the local repository matching this PR, with a matching fetch and push remote, before "
       "enabling branch cleanup."},
      {"no matching remote", [](MergeScenario& s) { s.clone_url_ = "https://example.invalid/o/r"; },
       "Open the local repository matching this PR, with a matching fetch and push remote, before "
       "enabling branch cleanup."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    MergeScenario s;
    // Both heads are noted before the case is arranged, so the checks below compare with the
    // untouched remote.
    std::string feature = s.remote_head("feature");
    std::string main = s.remote_head("main");
    c.arrange(s);
    auto merged = s.merge();
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error(), c.error);
    EXPECT_EQ(s.merge_requested(), c.merge_sent);
    EXPECT_EQ(s.remote_head("main"), main);
    EXPECT_TRUE(s.local_ref_exists("refs/heads/feature"));
    // Left out for that case because its own push moves feature. The branch itself must still
    // exist there.
    if (c.name != "push to the source after the checks") {
      EXPECT_EQ(s.remote_head("feature"), feature);
    }
  }
}

TEST(MergeCleanup, RefusedCredentialsKeepTheirMark) {
  MergeScenario s(true);
  auto merged = s.merge(std::nullopt, "wrong");
  ASSERT_FALSE(merged);
  EXPECT_TRUE(merged.error().starts_with("AUTH_FAILED:")) << merged.error();
  EXPECT_EQ(merged.error().find("wrong"), std::string::npos);
  EXPECT_FALSE(s.merge_requested());
}

TEST(MergeCleanup, HeadShownByTheInterfaceMustBeTheCheckedOne) {
  MergeScenario s;
  // Has the form of a commit id but differs from the source's head, so the action must stop
  // instead of merging a commit that the user has not seen.
  auto merged = s.merge(std::string(40, 'a'));
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error(), "The PR source branch changed. Refresh the PR before merging.");
  EXPECT_FALSE(s.merge_requested());
}

// Once the merge is done, a problem is reported under the cleanup prefix, which tells it apart
// from a failed merge. Branches that may hold unmerged work, or whose remote is in doubt, stay
// where they are.
TEST(MergeCleanup, AfterTheMergeChangesArePreserved) {
  struct Case {
    std::string name;
    std::function<void(MergeScenario&)> arrange;
    std::string error;  // empty: success
    // The usual count is 2, one read before the merge and one that confirms it. Confirmation on
    // the third read gives 1 + 3 = 4, and the case without confirmation stops at 1 + 10 = 11.
    int reads;          // of the request, the one before the merge included
    // Stands for the local source branch as well, since both are expected to survive or vanish
    // together.
    bool remote_source_kept;
  };
  std::string prefix(cleanup_failed_prefix);
  std::vector<Case> cases{
      {"push during the merge",
       [](MergeScenario& s) { s.after_merge_ = [&s] { s.push_to_remote("feature"); }; },
       prefix + "The remote source branch has new commits; it was preserved.", 2, true},
      {"merged only on the third read", [](MergeScenario& s) { s.merged_on_read_ = 3; }, "", 4,
       false},
      {"no local target branch, the source checked out",
       [](MergeScenario& s) {
         // The source is checked out and main does not exist locally, so cleanup has to create
         // main with its upstream and switch to it before feature can be deleted.
         run_git_in(s.local_.path(), {"checkout", "--quiet", "feature"});
         run_git_in(s.local_.path(), {"branch", "--quiet", "-D", "main"});
       },
       "", 2, false},
      {"source branch deleted by the service on merge",
       [](MergeScenario& s) {
         // The remote branch is already gone when cleanup gets to it, and that counts as success.
         s.after_merge_ = [&s] {
           run_git_in(s.bare(), {"update-ref", "-d", "refs/heads/feature"});
         };
       },
       "", 2, false},
      {"no local source branch",
       [](MergeScenario& s) {
         run_git_in(s.local_.path(), {"branch", "--quiet", "-D", "feature"});
       },
       "", 2, false},
      {"remote URL changed during the merge",
       [](MergeScenario& s) {
         // Changes origin after the checks have passed, so the URL must be compared again before a
         // branch is deleted on the remote.
         s.after_merge_ = [&s] {
           run_git_in(s.local_.path(), {"remote", "set-url", "origin", s.bare() + "-moved"});
         };
       },
       prefix + "The local remote changed; branch cleanup was stopped.", 2, true},
      {"never confirmed", [](MergeScenario& s) { s.merged_on_read_ = 1000; },
       prefix +
           "The provider has not confirmed that the merge completed. No branches were deleted.",
       11, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    MergeScenario s;
    c.arrange(s);
    auto merged = s.merge();
    if (c.error.empty()) {
      ASSERT_TRUE(merged) << merged.error();
    } else {
      ASSERT_FALSE(merged);
      EXPECT_EQ(merged.error(), c.error);
    }
    EXPECT_EQ(s.reads(), c.reads);
    EXPECT_EQ(s.remote_head("feature").empty(), !c.remote_source_kept);
    EXPECT_EQ(s.local_ref_exists("refs/heads/feature"), c.remote_source_kept);
    if (c.error.empty()) {
      EXPECT_FALSE(s.local_ref_exists("refs/remotes/origin/feature"));
      EXPECT_EQ(run_git_in(s.local_.path(), {"branch", "--show-current"}), "main\n");
      // Checks the upstream in all successful cases, including the one where main had to be
      // created anew.
      EXPECT_EQ(run_git_in(s.local_.path(), {"rev-parse", "--abbrev-ref", "main@{upstream}"}),
                "origin/main\n");
    }
  }
}

TEST(MergeCleanup, RemoteMatchingAndTheGitLabProject) {
  // The fetch URL with ".git/" and the push URL in another form both name
  // the repository; of two matching remotes the first listed is taken.
  MergeScenario s;
  // Leaves upstream as the older remote with a matching URL. Git lists remotes by name, so origin,
  // added afterwards, still comes first.
  run_git_in(s.local_.path(), {"remote", "rename", "origin", "upstream"});
  run_git_in(s.local_.path(), {"remote", "add", "origin", s.bare() + "/"});
  run_git_in(s.local_.path(), {"remote", "set-url", "--push", "origin", s.bare() + ".git"});
  // The renamed remote took the old tracking refs with it, so the new origin needs its own. The
  // fetch uses the fetch URL, and the differing push URL is not contacted.
  run_git_in(s.local_.path(), {"fetch", "--quiet", "origin"});
  auto client = HttpClient::build();
  ASSERT_TRUE(client);
  std::string base = s.server_.url();
  ReviewTarget target{*client, base, "alice", "s3cret", "gitea", "5", "o/r", 1, GitHubEndpoints{}};
  // Called directly, so the plan can be examined without a merge being sent. It keeps the remote's
  // URL as configured, with the trailing slash, although matching ignores it.
  auto plan = prepare_merge_cleanup(target, s.local_.path());
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->remote_name, "origin");
  EXPECT_EQ(plan->remote_url, s.bare() + "/");
  EXPECT_EQ(plan->local_source_commit, s.remote_head("feature"));

  // GitLab: the project read is what holds the clone URLs.
  HttpStandIn gitlab;
  gitlab.answer(
      "GET", "/api/v4/projects/9/merge_requests/1",
      {200, R"({"source_project_id":9,"target_project_id":9,"source_branch":"feature",)"
            R"("target_branch":"main","sha":"0123456789012345678901234567890123456789"})"});
  // Contains no clone URL, so no local remote can match and the plan is refused, but not before
  // both reads have been made.
  gitlab.answer("GET", "/api/v4/projects/9", {200, R"({"default_branch":"main"})"});
  std::string gitlab_base = gitlab.url();
  ReviewTarget project{*client, gitlab_base, "", "tok", "gitlab", "9", "g/p", 1, GitHubEndpoints{}};
  auto refused = prepare_merge_cleanup(project, s.local_.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Open the local repository matching this PR, with a matching fetch and push remote, "
            "before enabling branch cleanup.");
  auto requests = gitlab.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("PRIVATE-TOKEN"), "tok");
  EXPECT_FALSE(requests[1].has_header("Accept"));
}

// Covers the branch checks on their own, without a provider.
TEST(ReviewBranchChecks, NamesAndWorktrees) {
  auto repo = test::make_repo_with_commit();
  auto invalid = validate_review_branch(repo.path(), "-x");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), "Invalid review branch.");
  // The leading dash is refused with a message of its own, whereas a..b fails in Git, which gives
  // no text to report.
  auto dots = validate_review_branch(repo.path(), "a..b");
  ASSERT_FALSE(dots);
  EXPECT_EQ(dots.error(), "Git command failed: unknown error");
  EXPECT_TRUE(validate_review_branch(repo.path(), "feature/x"));

  run_git_in(repo.path(), {"branch", "feature/x"});
  // Git stores feature/x below the name feature, so a lookup by prefix would find it. The result
  // has to be a success without a value, which is different from an error.
  auto head = local_branch_head(repo.path(), "feature");
  ASSERT_TRUE(head);
  EXPECT_FALSE(head->has_value());  // only a branch below the name
  // With true, a branch checked out in the given repository itself is accepted; with false, the
  // same checkout is refused.
  EXPECT_TRUE(check_branch_worktrees(repo.path(), "main", true));
  auto current = check_branch_worktrees(repo.path(), "main", false);
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error(),
            "Branch 'main' is checked out in another worktree. No branch was deleted.");
}

}  // namespace
}  // namespace quarn
