#include "git/runner/runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/git_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::ScopedEnv;
using test::StandInProgram;
using test::TempDir;

// A git alias that runs a shell snippet, so a test controls what "git"
// prints and how it exits.
std::vector<std::string> alias_run(const std::string& script) {
  // The leading "!" makes git hand the text to a shell, and -c sets the alias for this run alone,
  // so no configuration file is touched.
  return {"-c", "alias.quarn-test=!" + script, "quarn-test"};
}

TEST(RunGit, SuccessAnswersStandardOutputEvenWithWarnings) {
  auto repo = test::make_repo();
  // The exit status alone decides. Text on standard error neither fails the run nor gets mixed
  // into the answer.
  auto output = run_git(repo.path(), alias_run("printf 'out'; printf 'warning' >&2"));
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_EQ(*output, "out");
}

TEST(RunGit, SuccessKeepsInvalidUtf8Bytes) {
  auto repo = test::make_repo();
  // The shell's printf turns \377 into the byte 0xFF, which is never valid in UTF-8. Output of a
  // successful run stays raw; only failure messages have such bytes replaced.
  auto output = run_git(repo.path(), alias_run("printf 'a\\377b'"));
  ASSERT_TRUE(output.has_value());
  // The literal is split because "\xffb" would read the b as another hex digit.
  EXPECT_EQ(*output,
            "a\xff"
            "b");
}

// One script is judged twice: message is the full error of run_git, detail the bare reason that
// git_failure_detail takes from the same kind of run.
struct FailureCase {
  const char* name;
  const char* script;
  const char* message;
  const char* detail;
};

TEST(RunGit, FailureTexts) {
  // The reason is the trimmed standard error, then the trimmed standard output if that is blank,
  // then a fixed text. The fixed text begins in lower case within the message and with a capital
  // as a detail.
  const FailureCase cases[] = {
      {"detail is trimmed standard error", "printf '\\n  fatal: x \\n' >&2; exit 1",
       "Git command failed: fatal: x", "fatal: x"},
      {"inner line breaks stay", "printf 'one\\ntwo\\n' >&2; exit 1",
       "Git command failed: one\ntwo", "one\ntwo"},
      {"standard output when standard error is blank",
       "printf 'from stdout\\n'; printf ' \\n' >&2; exit 2", "Git command failed: from stdout",
       "from stdout"},
      {"nothing printed", "exit 1", "Git command failed: unknown error", "Unknown error"},
      {"invalid UTF-8 is replaced", "printf 'bad \\377 byte' >&2; exit 1",
       "Git command failed: bad \xEF\xBF\xBD byte", "bad \xEF\xBF\xBD byte"},
  };
  auto repo = test::make_repo();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto output = run_git(repo.path(), alias_run(c.script));
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error(), c.message);
    auto whole = run_git_output(repo.path(), alias_run(c.script));
    // A failing exit status is still a value here, so the caller has to ask success().
    ASSERT_TRUE(whole.has_value());
    EXPECT_FALSE(whole->success());
    EXPECT_EQ(git_failure_detail(*whole), c.detail);
  }
}

TEST(RunGit, CallersContextLeadsTheMessage) {
  TempDir outside;
  auto output = run_git(outside.path(), {"rev-parse", "--show-toplevel"}, "Custom context");
  ASSERT_FALSE(output.has_value());
  EXPECT_TRUE(output.error().starts_with("Custom context: fatal: not a git repository"))
      << output.error();
}

TEST(RunGit, StandardInputIsEmpty) {
  auto repo = test::make_repo();
  // cat ends at once only if standard input is at its end; an inherited terminal would leave it
  // waiting.
  auto output = run_git(repo.path(), alias_run("cat; printf done"));
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, "done");
}

TEST(RunGit, FedInputReachesGit) {
  auto repo = test::make_repo();
  auto output = run_git_with_input(repo.path(), {"hash-object", "--stdin"}, "hello\n");
  ASSERT_TRUE(output.has_value());
  // The id depends on every byte fed in, so it also proves that the final line break arrived and
  // nothing was added.
  EXPECT_EQ(*output, "ce013625030ba8dba906f756967f9e9ca394464a\n");
}

TEST(RunGit, CommandLineStartsWithDashCAndTheRootUnchanged) {
  StandInProgram git("git", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n",
                     {.first_on_path = true});
  // The root has spaces at both ends to show that it is passed on untrimmed and as one argument.
  auto output = run_git(" /some root ", {"status", "--", "-x"});
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, "[-C][ /some root ][status][--][-x]");
}

TEST(RunGit, ChildEnvironmentHasCLocaleAndNoTerminalPrompts) {
  // The C locale keeps git's messages untranslated, which matters to code that compares their
  // text. With the prompt variable at 0, git fails instead of asking for a login.
  StandInProgram git("git", "printf '%s|%s' \"$LC_ALL\" \"$GIT_TERMINAL_PROMPT\"\n",
                     {.first_on_path = true});
  auto output = run_git("/", {});
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, "C|0");
}

// A hook or prompt that opens /dev/tty must never wait on the terminal the
// program was started from: git runs in a session of its own, without one.
TEST(RunGit, GitHasNoControllingTerminal) {
  auto repo = test::make_repo();
  // The sixth field of /proc/<pid>/stat is the session id. Opening /dev/tty fails in a session
  // without a terminal, so "tty" is printed only if there is one; the final true keeps the exit
  // status at 0 either way.
  auto output = run_git(repo.path(), alias_run("read -r pid comm state ppid pgrp sid rest < "
                                               "/proc/$$/stat; printf '%s ' \"$sid\"; "
                                               "(: < /dev/tty) 2>/dev/null && printf tty; true"));
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_NE(*output, std::to_string(::getsid(0)) + " ");
  EXPECT_EQ(output->find("tty"), std::string::npos) << *output;
}

// What a hook prints without end becomes no message of that size: the end
// of git's error output, where it says why, is kept.
TEST(RunGit, OnlyTheEndOfAHugeErrorOutputIsKept) {
  auto repo = test::make_repo();
  // Twenty million bytes come first and the reason last, so keeping the beginning of the output
  // instead of its end would lose it.
  auto output = run_git(repo.path(), alias_run("head -c 20000000 /dev/zero | tr '\\0' x >&2; "
                                               "echo >&2; echo 'hook: the reason' >&2; exit 1"));
  ASSERT_FALSE(output.has_value());
  // The extra 100 leaves room for the words in front of the detail.
  EXPECT_LE(output.error().size(), git_error_output_limit + 100);
  EXPECT_TRUE(output.error().ends_with("hook: the reason")) << output.error().substr(0, 200);
}

TEST(RunGit, EndBySignalIsAFailure) {
  // The shell kills itself, so there is neither an exit code nor any text to quote.
  StandInProgram git("git", "kill -9 $$\n", {.first_on_path = true});
  auto output = run_git("/", {"status"});
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error(), "Git command failed: unknown error");
}

TEST(RunGit, MissingGitIsAStartFailure) {
  TempDir empty;
  ScopedEnv env;
  env.set("PATH", empty.path());
  auto output = run_git("/", {"status"});
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error(),
            "Could not start Git. Is Git installed? No such file or directory (os error 2)");
  // A git that never ran has no output to return, so here run_git_output fails as well, with the
  // same text.
  EXPECT_EQ(run_git_output("/", {"status"}).error(), output.error());
}

TEST(RunGit, FixedTexts) {
  EXPECT_EQ(git_spawn_error(SystemError{13}),
            "Could not start Git. Is Git installed? Permission denied (os error 13)");
  EXPECT_EQ(note_not_utf8_error(), "Commit note is not valid UTF-8 text.");
}

// git-lfs beside the executable: the test binary is copied next to a
// stand-in git-lfs and a stand-in git that prints its PATH, and runs the
// disabled helper test below.
class LfsBesideExecutable : public ::testing::Test {
 protected:
  // Runs a copy of this binary in dir_ and returns the PATH its git received. A copy is needed
  // because the helper is looked for beside the running executable. An empty path argument leaves
  // the variable out of the child's environment.
  std::string run_copy(bool lfs_is_directory, std::optional<std::string> path) {
    std::filesystem::copy_file("/proc/self/exe", dir_.join("quarn_git_tests"));
    ::chmod(dir_.join("quarn_git_tests").c_str(), 0755);
    // A directory has the right name but is no helper, which lets the caller test that case; for
    // the other an empty file is enough.
    if (lfs_is_directory) {
      std::filesystem::create_directory(dir_.join("git-lfs"));
    } else {
      test::write_file(dir_.path(), "git-lfs", "");
    }
    test::write_file(dir_.path(), "git", "#!/bin/sh\nprintf '<%s>' \"$PATH\"\n");
    ::chmod(dir_.join("git").c_str(), 0755);
    ProcessSpec spec;
    spec.program = dir_.join("quarn_git_tests");
    // The filter limits the copy to the one disabled test, so it does not run this whole suite
    // again.
    spec.arg("--gtest_also_run_disabled_tests")
        .arg("--gtest_filter=LfsHelper.DISABLED_PrintGitPath");
    spec.env.emplace_back("PATH", path);
    spec.set_env("QUARN_LFS_HELPER", "1");
    auto output = run_process(spec);
    EXPECT_TRUE(output.has_value());
    if (!output) return {};
    // The copy also prints the test framework's own lines, so the answer is cut out between
    // markers. In "PATH[<a>]END" start is 0 and end is 8; skipping the 5 characters of "PATH["
    // leaves 3, "<a>".
    auto start = output->stdout_bytes.find("PATH[");
    auto end = output->stdout_bytes.find("]END");
    EXPECT_NE(start, std::string::npos) << output->stdout_bytes;
    if (start == std::string::npos || end == std::string::npos) return {};
    return output->stdout_bytes.substr(start + 5, end - start - 5);
  }
  TempDir dir_;
};

TEST(CommandTransports, LeftOutOfTheEnvironmentsAllowList) {
  struct Case {
    std::optional<std::string> inherited;
    std::optional<std::string> given;
  };
  // ext and fd are dropped and the rest keeps its order. "ext:fd" leaves an empty list, which
  // stays set and allows nothing; unsetting it would bring back git's defaults. A variable that
  // was never set stays unset.
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"file:ext:https", "file:https"},
                        Case{"ext:fd", ""}, Case{"ssh", "ssh"}, Case{"", ""}}) {
    ScopedEnv env;
    if (c.inherited) {
      env.set("GIT_ALLOW_PROTOCOL", *c.inherited);
    } else {
      env.unset("GIT_ALLOW_PROTOCOL");
    }
    ProcessSpec spec = git_command();
    drop_command_transports_from_allow_list(spec);
    EXPECT_EQ(spec.env_value("GIT_ALLOW_PROTOCOL"), c.given) << c.inherited.value_or("(unset)");
  }
}

TEST(LfsHelper, DISABLED_PrintGitPath) {
  // This is the half that runs inside the copy. Without the variable set by run_copy there is no
  // prepared git to ask, so it skips.
  if (std::getenv("QUARN_LFS_HELPER") == nullptr) GTEST_SKIP();
  auto output = run_git("/", {});
  std::printf("PATH[%s]END\n", output.value_or("(failed) " + output.error()).c_str());
}

// The directory stands alone, with no colon after it: an empty entry in PATH would mean the
// current directory.
TEST_F(LfsBesideExecutable, WithoutInheritedPathTheDirectoryIsThePath) {
  EXPECT_EQ(run_copy(false, std::nullopt), "<" + dir_.path() + ">");
}

TEST_F(LfsBesideExecutable, TheDirectoryComesFirstOnTheInheritedPath) {
  // The inherited value follows unchanged, even its empty entry between the two colons.
  EXPECT_EQ(run_copy(false, "/usr/bin::/bin"), "<" + dir_.path() + ":/usr/bin::/bin>");
}

// If the directory were taken for the helper, dir_ would appear a second time at the front.
TEST_F(LfsBesideExecutable, ADirectoryNamedGitLfsChangesNothing) {
  // git is then looked up on the unchanged PATH, which must lead to the
  // stand-in beside the copy.
  EXPECT_EQ(run_copy(true, dir_.path() + ":/usr/bin"), "<" + dir_.path() + ":/usr/bin>");
}

// Nothing is found beside the real test binary, so the other tests here run git with the PATH they
// set themselves.
TEST(GitLfsBesideExecutable, AbsentBesideTheTestBinary) {
  EXPECT_FALSE(git_lfs_beside_executable().has_value());
}

}  // namespace
}  // namespace quarn
