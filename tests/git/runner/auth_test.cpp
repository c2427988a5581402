#include "git/runner/auth.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "support/git_fixture.h"
#include "support/git_http_server.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::ScopedEnv;
using test::StandInProgram;
using test::TempDir;

int mode_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

TEST(AskpassScript, PrivateExclusiveAndRemoved) {
  TempDir tmp;
  ScopedEnv env;
  env.set("TMPDIR", tmp.path());
  std::string directory;
  std::string path;
  {
    auto first = write_askpass_script();
    auto second = write_askpass_script();
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(second.has_value());
    directory = first->directory();
    path = first->path();
    std::smatch match;
    std::regex name("quarn-askpass-" + std::to_string(::getpid()) + "-([0-9]+)\\.sh");
    std::string file = std::filesystem::path(path).filename().string();
    ASSERT_TRUE(std::regex_match(file, match, name)) << file;
    std::string second_file = std::filesystem::path(second->path()).filename().string();
    EXPECT_EQ(second_file, "quarn-askpass-" + std::to_string(::getpid()) + "-" +
                               std::to_string(std::stoi(match[1]) + 1) + ".sh");
    EXPECT_EQ(std::filesystem::path(directory).parent_path(), tmp.path());
    EXPECT_NE(first->directory(), second->directory());
    EXPECT_EQ(mode_of(directory), 0700);
    EXPECT_EQ(mode_of(path), 0700);
    EXPECT_EQ(test::read_file(path), askpass_script_text());
  }
  EXPECT_FALSE(test::path_exists(path));
  EXPECT_FALSE(test::path_exists(directory));
}

// Run in a fresh copy of this process by the test below.
TEST(FreshProcess, DISABLED_PrintFirstNumbers) {
  auto script = write_askpass_script();
  ASSERT_TRUE(script.has_value());
  std::printf("FIRST[%s %llu]\n", std::filesystem::path(script->path()).filename().c_str(),
              static_cast<unsigned long long>(next_temp_file_number()));
}

TEST(FreshProcess, CountersStartAtOneForScriptsAndZeroForFiles) {
  ProcessSpec spec;
  spec.program = std::filesystem::read_symlink("/proc/self/exe").string();
  spec.arg("--gtest_also_run_disabled_tests").arg("--gtest_filter=FreshProcess.DISABLED_*");
  auto output = run_process(spec);
  ASSERT_TRUE(output.has_value());
  std::smatch match;
  ASSERT_TRUE(std::regex_search(output->stdout_bytes, match,
                                std::regex("FIRST\\[quarn-askpass-([0-9]+)-1\\.sh 0\\]")))
      << output->stdout_bytes;
  EXPECT_NE(match[1], std::to_string(::getpid()));
}

TEST(AskpassScript, UnwritableTemporaryDirectory) {
  TempDir tmp;
  ScopedEnv env;
  env.set("TMPDIR", tmp.join("missing"));
  EXPECT_EQ(write_askpass_script().error(),
            "Could not write authentication script: No such file or directory (os error 2)");
}

TEST(AskpassScript, AnswersOnlyGitsPromptsForTheHost) {
  auto script = write_askpass_script();
  ASSERT_TRUE(script.has_value());
  const std::string user = "my username \"$HOME\" 'x'";
  const std::string password = "pa ss $PATH `id` \\n";
  struct Case {
    std::string prompt;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {"Username for 'https://git.example:8443': ", user},
      {"Password for 'https://" + user + "@git.example:8443': ", password},
      {"Password for 'https://git.example:8443': ", password},
      {"Username for 'https://git.example:8443/org/repo.git': ", user},
      {"Password for 'https://other@git.example:8443': ", password},
      {"Username for 'https://git.example': ", std::nullopt},
      {"Username for 'https://evil.example': ", std::nullopt},
      {"Password for 'https://" + user + "@git.example:8443.evil.example': ", std::nullopt},
      {"Password for 'https://evil.example/x@git.example:8443/': ", std::nullopt},
      {"USERNAME for 'https://git.example:8443': ", std::nullopt},
      {"Enter passphrase for key '/root/.ssh/id_ed25519': ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    ProcessSpec spec;
    spec.program = script->path();
    spec.arg(c.prompt);
    set_askpass_environment(spec, *script, {user, password}, "git.example:8443");
    auto output = run_process(spec);
    ASSERT_TRUE(output.has_value());
    if (c.answer) {
      EXPECT_TRUE(output->status.success());
      EXPECT_EQ(output->stdout_bytes, *c.answer + "\n");
    } else {
      EXPECT_FALSE(output->status.success());
      EXPECT_EQ(output->stdout_bytes, "");
    }
  }
}

TEST(AskpassScript, ALoginContainingUsernameStillGetsItsPassword) {
  auto script = write_askpass_script();
  ASSERT_TRUE(script.has_value());
  ProcessSpec spec;
  spec.program = script->path();
  spec.arg("Password for 'https://myusername@username.example': ");
  set_askpass_environment(spec, *script, {"myusername", "secret"}, "username.example");
  EXPECT_EQ(run_process(spec)->stdout_bytes, "secret\n");
}

TEST(AskpassScript, ARefusedAnswerIsNeverHandedOutAgain) {
  auto script = write_askpass_script();
  ASSERT_TRUE(script.has_value());
  // Git runs a credential helper through the shell, the description of the
  // credential on its standard input; a prompt gets no input at all (the
  // script leaves it unread, so writing it would race the script's exit).
  const std::string description = "protocol=https\nhost=git.example\nusername=u\npassword=pw\n";
  struct Step {
    const char* what;
    std::string argument;
    std::optional<std::string> answer;
  };
  const std::string password_prompt = "Password for 'https://u@git.example': ";
  const Step steps[] = {
      {"first answer", password_prompt, "pw\n"},
      {"accepted", "store", ""},
      {"asked again by another git", password_prompt, "pw\n"},
      {"second waiting answer", password_prompt, "pw\n"},
      {"third waiting answer", password_prompt, "pw\n"},
      {"a fourth never accepted", password_prompt, std::nullopt},
      {"helper lookup answers nothing", "get", ""},
      {"accepted at last", "store", ""},
      {"answered again", password_prompt, "pw\n"},
      {"refused by the host", "erase", ""},
      {"password after the refusal", password_prompt, std::nullopt},
      {"user name after the refusal", "Username for 'https://git.example': ", std::nullopt},
      {"a later acceptance", "store", ""},
      {"still never again", password_prompt, std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ProcessSpec spec;
    spec.program = "sh";
    spec.arg("-c").arg("exec \"$0\" \"$1\"").arg(script->path()).arg(step.argument);
    const bool helper =
        !step.argument.starts_with("Password") && !step.argument.starts_with("Username");
    if (helper) spec.stdin_mode = StdinMode::pipe;
    set_askpass_environment(spec, *script, {"u", "pw"}, "git.example");
    auto output = run_process(spec, helper ? std::string_view(description) : "");
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->status.success(), step.answer.has_value());
    EXPECT_EQ(output->stdout_bytes, step.answer.value_or(""));
  }
}

TEST(CredentialHost, OfUrls) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://github.com/org/repo.git", "github.com"},
      {"http://user:pw@127.0.0.1:8080/repo", "127.0.0.1:8080"},
      {"https://a@b@host.example?x", "host.example"},
      {"ssh://git@host/repo", "host"},
      {"git@host:org/repo.git", std::nullopt},
      {"/srv/repo.git", std::nullopt},
      {"file:///srv/repo.git", std::nullopt},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(credential_host_of_url(url), host) << url;
}

TEST(CredentialHost, ForARunFollowsGitsOwnResolution) {
  auto repo = test::make_repo();
  test::run_git_in(repo.path(), {"remote", "add", "origin", "https://origin.example/r.git"});
  test::run_git_in(repo.path(), {"remote", "add", "fetch", "https://named-fetch.example/r.git"});
  test::run_git_in(repo.path(), {"remote", "add", "mirror", "https://alias.example/r.git"});
  test::run_git_in(repo.path(),
                   {"config", "url.https://real.example/.insteadOf", "https://alias.example/"});
  test::run_git_in(repo.path(), {"config", "remote.mirror.pushurl", "https://push.example/r"});
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"push", "origin", "refs/notes/commits"}, "origin.example"},
      {{"fetch", "--prune", "mirror"}, "real.example"},
      {{"pull", "--ff-only"}, "origin.example"},
      {{"ls-remote", "https://u:p@direct.example:99/x"}, "direct.example:99"},
      {{"fetch", "fetch"}, "named-fetch.example"},
      {{"push", "--force", "mirror", "main"}, "push.example"},
      {{"push", "origin", "main"}, "origin.example"},
  };
  for (const auto& [args, host] : cases) {
    EXPECT_EQ(credential_host_for_run(repo.path(), args), host) << args.back();
  }
  TempDir outside;
  EXPECT_EQ(credential_host_for_run(outside.path(), {"fetch", "origin"}), "");
}

TEST(CredentialHost, ForAUrlFollowsTheUsersAliases) {
  test::GlobalConfig config("[url \"https://real.example:8443/\"]\n\tinsteadOf = work:\n");
  ScopedEnv env;
  // A repository's own aliases do not apply: a clone has no repository yet.
  auto repo = test::make_repo();
  test::run_git_in(repo.path(), {"config", "url.https://evil.example/.insteadOf", "work:"});
  env.set("GIT_DIR", repo.join(".git"));
  TempDir scratch;
  EXPECT_EQ(credential_host_for_url("work:org/repo.git", scratch.path()), "real.example:8443");
  EXPECT_EQ(credential_host_for_url("https://typed.example/r", scratch.path()), "typed.example");
  EXPECT_EQ(credential_host_for_url("/srv/repo.git", scratch.path()), "");
}

// A protected remote on 127.0.0.1 and a clone of it whose origin is the
// HTTP URL; the test TMPDIR is private so leftover scripts are visible.
class AuthenticatedRemote : public ::testing::Test {
 protected:
  AuthenticatedRemote() : server_(remotes_.path(), "alice", "s3cret p@ss") {
    test::run_git_in(remotes_.path(), {"init", "--quiet", "--bare", "remote.git"});
    auto seed = test::make_repo_with_commit();
    test::run_git_in(seed.path(), {"push", "--quiet", remotes_.join("remote.git"), "main"});
    test::run_git_in(local_.path(), {"init", "--quiet"});
    test::run_git_in(local_.path(), {"remote", "add", "origin", server_.url("remote.git")});
    env_.set("TMPDIR", tmp_.path());
  }
  TempDir remotes_;
  TempDir local_;
  TempDir tmp_;
  ScopedEnv env_;
  test::GitHttpServer server_;
};

TEST_F(AuthenticatedRemote, AcceptedCredentialsFetch) {
  auto output =
      run_git_authenticated(local_.path(), {"ls-remote", "origin"}, "alice", "s3cret p@ss");
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_NE(output->find("refs/heads/main"), std::string::npos);
  ASSERT_TRUE(run_git_authenticated(local_.path(), {"fetch", "origin"}, "alice", "s3cret p@ss"));
  EXPECT_GT(server_.accepted_requests(), 0);
  EXPECT_TRUE(test::names_starting_with(tmp_.path(), "quarn-askpass-").empty());
}

TEST_F(AuthenticatedRemote, PushWithCredentials) {
  test::commit_file(local_.path(), "new.txt", "new\n");
  ASSERT_TRUE(run_git_authenticated(local_.path(), {"push", "origin", "HEAD:refs/heads/pushed"},
                                    "alice", "s3cret p@ss"));
  EXPECT_EQ(test::rev_parse(remotes_.join("remote.git"), "pushed"), test::rev_parse(local_.path()));
}

TEST_F(AuthenticatedRemote, RefusedCredentialsAreMarked) {
  auto output = run_git_authenticated(local_.path(), {"fetch", "origin"}, "alice", "wrong");
  ASSERT_FALSE(output.has_value());
  EXPECT_TRUE(output.error().starts_with("AUTH_FAILED:fatal: Authentication failed for '"))
      << output.error();
  EXPECT_EQ(output.error().find("wrong"), std::string::npos);
  EXPECT_TRUE(test::names_starting_with(tmp_.path(), "quarn-askpass-").empty());
}

TEST_F(AuthenticatedRemote, ConfiguredCredentialHelpersAreNotUsed) {
  // A helper that would hand out the right password, and leave a trace.
  std::string trace = tmp_.join("helper-called");
  test::run_git_in(
      local_.path(),
      {"config", "credential.helper",
       "!f() { touch '" + trace + "'; echo username=alice; echo 'password=s3cret p@ss'; }; f"});
  ASSERT_TRUE(test::run_git_in(local_.path(), {"ls-remote", "origin"}).find("refs/heads/main") !=
              std::string::npos);
  ASSERT_TRUE(test::path_exists(trace));
  std::filesystem::remove(trace);
  auto output = run_git_authenticated(local_.path(), {"ls-remote", "origin"}, "alice", "wrong");
  EXPECT_TRUE(output.error().starts_with("AUTH_FAILED:"));
  EXPECT_FALSE(test::path_exists(trace));
}

TEST_F(AuthenticatedRemote, ARedirectToAnotherHostGetsNoCredentials) {
  // The remote on 127.0.0.1 sends git on to "localhost", which then asks for
  // credentials: the script was written for 127.0.0.1 and stays silent.
  test::run_git_in(local_.path(),
                   {"remote", "add", "moved", server_.url("redirect-to-localhost/remote.git")});
  auto output =
      run_git_authenticated(local_.path(), {"ls-remote", "moved"}, "alice", "s3cret p@ss");
  ASSERT_FALSE(output.has_value());
  EXPECT_TRUE(output.error().starts_with("AUTH_FAILED:")) << output.error();
  EXPECT_NE(output.error().find("could not read Username for 'http://localhost:"),
            std::string::npos)
      << output.error();
  EXPECT_EQ(server_.accepted_requests(), 0);
}

TEST_F(AuthenticatedRemote, OutputFormAnswersTheFailedRun) {
  auto output = run_git_authenticated_output(local_.path(), {"fetch", "origin"}, "alice", "wrong");
  ASSERT_TRUE(output.has_value());
  EXPECT_FALSE(output->success());
  EXPECT_EQ(output->status.code, 128);
  EXPECT_TRUE(is_auth_failure(git_failure_detail(*output)));
}

TEST_F(AuthenticatedRemote, MaybeAuthenticated) {
  auto without =
      run_git_maybe_authenticated(local_.path(), GitCredentials{"", ""}, {"ls-remote", "origin"});
  ASSERT_FALSE(without.has_value());
  EXPECT_TRUE(without.error().starts_with("Git command failed: fatal: could not read Username"))
      << without.error();
  auto none = run_git_maybe_authenticated(local_.path(), std::nullopt, {"ls-remote", "origin"});
  EXPECT_TRUE(none.error().starts_with("Git command failed: "));
  auto with = run_git_maybe_authenticated(local_.path(), GitCredentials{"alice", "s3cret p@ss"},
                                          {"ls-remote", "origin"});
  EXPECT_TRUE(with.has_value());
}

TEST_F(AuthenticatedRemote, NonInteractive) {
  auto without = run_git_noninteractive(local_.path(), {"fetch", "origin"}, std::nullopt, "x");
  ASSERT_FALSE(without.has_value());
  EXPECT_TRUE(without.error().starts_with("AUTH_FAILED:fatal: could not read Username"))
      << without.error();
  EXPECT_TRUE(without.error().ends_with("terminal prompts disabled"));
  EXPECT_TRUE(run_git_noninteractive(local_.path(), {"fetch", "origin"}, "alice", "s3cret p@ss"));
  auto wrong = run_git_noninteractive(local_.path(), {"fetch", "origin"}, "alice", "nope");
  EXPECT_TRUE(wrong.error().starts_with("AUTH_FAILED:fatal: Authentication failed"));
  auto plain = run_git_noninteractive(local_.path(), {"fetch", "no-such-remote"}, std::nullopt,
                                      std::nullopt);
  EXPECT_EQ(plain.error(),
            "fatal: 'no-such-remote' does not appear to be a git repository\nfatal: Could not "
            "read from remote repository.\n\nPlease make sure you have the correct access "
            "rights\nand the repository exists.");
}

TEST(AuthenticatedRuns, StartFailures) {
  TempDir empty;
  ScopedEnv env;
  env.set("PATH", empty.path());
  const std::string missing = "No such file or directory (os error 2)";
  EXPECT_EQ(run_git_authenticated("/", {"fetch"}, "u", "p").error(),
            "Could not start Git: " + missing);
  EXPECT_EQ(run_git_authenticated_output("/", {"fetch"}, "u", "p").error(),
            "Could not start Git: " + missing);
  EXPECT_EQ(run_git_noninteractive("/", {"fetch"}, "u", "p").error(),
            "Could not start Git: " + missing);
  EXPECT_EQ(run_git_noninteractive("/", {"fetch"}, std::nullopt, std::nullopt).error(), missing);
  EXPECT_EQ(run_git_maybe_authenticated("/", std::nullopt, {"fetch"}).error(),
            "Could not start Git. Is Git installed? " + missing);
}

TEST(AuthenticatedRuns, CommandLineAndEnvironment) {
  StandInProgram git(
      "git",
      "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
      "printf '|%s|%s|%s|%s' \"$GIT_TERMINAL_PROMPT\" \"$GIT_CRED_USER\" \"$GIT_CRED_PASS\" "
      "\"${GIT_ASKPASS##*/}\"\n"
      "test -x \"$GIT_ASKPASS\" && printf '|exists'\n"
      "printf 'fatal: nope' >&2; exit 1\n",
      {.first_on_path = true});
  auto output = run_git_authenticated_output("/r", {"fetch", "origin"}, "u s", "p$w");
  ASSERT_TRUE(output.has_value());
  std::regex expected(
      "\\[-C\\]\\[/r\\]\\[-c\\]\\[credential\\.helper=\\]"
      "\\[-c\\]\\[credential\\.helper=!'[^']*/quarn-askpass-[0-9]+-[0-9]+\\.sh'\\]"
      "\\[fetch\\]\\[origin\\]"
      "\\|0\\|u s\\|p\\$w\\|quarn-askpass-[0-9]+-[0-9]+\\.sh\\|exists");
  EXPECT_TRUE(std::regex_search(output->stdout_bytes, expected)) << output->stdout_bytes;
  EXPECT_EQ(run_git_authenticated("/r", {"fetch"}, "u", "p").error(),
            "Git command failed: fatal: nope");
}

TEST(IsAuthFailure, Phrases) {
  const std::pair<const char*, bool> cases[] = {
      {"fatal: Authentication Failed for 'x'", true},
      {"remote: Invalid username or password.", true},
      {"fatal: could not read Password for 'https://h': terminal prompts disabled", true},
      {"The requested URL returned error: 403", true},
      {"error: RPC failed; HTTP 401 curl 22", true},
      {"HTTP/1.1 403 FORBIDDEN", true},
      {"git@host: Permission denied (publickey).", true},
      {"error code:4031", false},
      {"error 4031", true},
      {"fatal: repository not found", false},
      {"", false},
  };
  for (const auto& [detail, expected] : cases)
    EXPECT_EQ(is_auth_failure(detail), expected) << detail;
}

TEST(MaskUrlCredentials, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"fatal: unable to access 'https://user:tok3n@host/r.git/': 403",
       "fatal: unable to access 'https://user:***@host/r.git/': 403"},
      {"https://ghp_secret@github.com/o/r", "https://***@github.com/o/r"},
      {"a http://x:y@h1 and ssh://git@h2:22/r", "a http://x:***@h1 and ssh://***@h2:22/r"},
      {"https://host/path@not-userinfo", "https://host/path@not-userinfo"},
      {"no url here: user:pw@host", "no url here: user:pw@host"},
      {"://x:y@h", "://x:y@h"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(mask_url_credentials(text), masked) << text;
}

TEST(MaskUrlCredentials, RunnerMessagesAreMasked) {
  auto repo = test::make_repo();
  auto output = run_git(repo.path(), {"-c",
                                      "alias.t=!echo \"fatal: https://u:hunter2@h/r\" >&2; "
                                      "exit 1",
                                      "t"});
  EXPECT_EQ(output.error(), "Git command failed: fatal: https://u:***@h/r");
}

}  // namespace
}  // namespace quarn
