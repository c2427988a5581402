#include "external_tools/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::StandInProgram;

struct AdjustCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> expected;
};

// Carries no state of its own; it is there to bind the cases to the test body.
class AdjustToolArguments : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustToolArguments, AsksWellKnownProgramsForANewWindow) {
  ExternalToolCommand adjusted = adjust_tool_arguments({GetParam().program, GetParam().args});
  // The program is matched loosely but handed back untouched: " code " is recognised as code and
  // still keeps its blanks.
  EXPECT_EQ(adjusted.program, GetParam().program);
  EXPECT_EQ(adjusted.args, GetParam().expected);
}

// A program is recognised by its last path part, whatever its case, with or without ".exe". Flags
// that ask for window reuse are dropped or replaced, and the new-window flag goes first unless one
// is there already: "--NEW-WINDOW" stays in its place while "-R" goes. For wt, "--window=last" and
// a trailing "--WINDOW" without a value both vanish, "a" stays, and "-w new" is put in front.
// "code/.." has no usable last part, so the whole text is taken as the name and matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustToolArguments,
    ::testing::Values(
        AdjustCase{"code_reuse_replaced",
                   "/usr/bin/code",
                   {"--reuse-window", "{repo}"},
                   {"--new-window", "{repo}"}},
        AdjustCase{"code_flag_kept_where_it_is",
                   " code ",
                   {"{repo}", "--NEW-WINDOW", "-R"},
                   {"{repo}", "--NEW-WINDOW"}},
        AdjustCase{"zed", "zed", {"-r", "x"}, {"--new", "x"}},
        AdjustCase{"kate_case_of_name_ignored", "/opt/KATE", {}, {"--new"}},
        AdjustCase{
            "windows_terminal_window_selections", "wt.exe", {"-w", "0", "nt"}, {"-w", "new", "nt"}},
        AdjustCase{"windows_terminal_window_equals_and_trailing_w",
                   "wt",
                   {"--window=last", "a", "--WINDOW"},
                   {"-w", "new", "a"}},
        AdjustCase{"beyond_compare_solo", "bcompare", {"/SOLO"}, {"-solo"}},
        AdjustCase{"bcomp_is_beyond_compare", "bcomp", {}, {"-solo"}},
        AdjustCase{"bcom_is_too_short", "bcom", {"/solo"}, {"/solo"}},
        AdjustCase{"total_commander_o_flags", "totalcmd64.exe", {"/O", "/oXyz", "p"}, {"/N", "p"}},
        AdjustCase{"winmerge", "WinMergeU.exe", {"/s", "-SW", "a"}, {"/s-", "a"}},
        AdjustCase{"trailing_dotdot_uses_whole_text", "code/..", {}, {}},
        AdjustCase{"unknown_program_unchanged", "meld", {"-r"}, {"-r"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct ExpandCase {
  // Used as the end of the test's name, under the same limits as in AdjustCase.
  const char* name;
  std::string argument;
  std::string expected;  // "!" + argument: refused
};

class ExpandToolPlaceholders : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandToolPlaceholders, ReplacesInOnePassAndRefusesLeftoverBraces) {
  // The value of file contains a placeholder itself. Were inserted text scanned again, "{file}"
  // would turn into "/r/a/r.txt"; in a single pass "{parent}" is left over and the argument is
  // refused.
  ToolPlaceholders placeholders{
      {"file", "/r/a{parent}.txt"}, {"parent", "/r"}, {"repo", "/r"}, {"left", "/t/L"}};
  auto expanded = expand_tool_placeholders(GetParam().argument, placeholders);
  if (GetParam().expected.starts_with("!")) {
    // The message quotes the argument as it was given, not the half-expanded text, so for "{file}"
    // it names '{file}'.
    EXPECT_EQ(expanded, std::unexpected("Unknown or unavailable placeholder in argument '" +
                                        GetParam().argument + "'."));
  } else {
    EXPECT_EQ(expanded, GetParam().expected);
  }
}

// What counts as left over is an opening brace with a closing one somewhere after it. "{{repo}}"
// still has such a pair even if the inner name is replaced, giving "{/r}". "a{b" has no closing
// brace and "}{" has them the wrong way round, so both pass as plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandToolPlaceholders,
    ::testing::Values(ExpandCase{"side_by_side", "{repo}{left}", "/r/t/L"},
                      ExpandCase{"within_text", "--path={repo}/x", "--path=/r/x"},
                      ExpandCase{"doubled_braces_refused", "{{repo}}", "!"},
                      ExpandCase{"unknown_name_refused", "{files}", "!"},
                      ExpandCase{"braces_from_a_value_refused_not_rewritten", "{file}", "!"},
                      ExpandCase{"open_brace_alone_passes", "a{b", "a{b"},
                      ExpandCase{"closing_before_opening_passes", "}{", "}{"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ValidateExternalToolCommand, RefusesInTheirOrderAfterTheAdjustment) {
  ToolPlaceholders none;
  // Exactly as many arguments as are allowed, so that a single added one tips the command over the
  // limit.
  std::vector<std::string> many(64, "x");
  // This list ends up with 65 arguments and a null character, breaking two rules at once. The
  // expected message is the one about the null character, which shows that check comes before the
  // one on length.
  std::vector<std::string> with_nul = many;
  // The length is given because a string built from the bare literal would end at the null
  // character.
  with_nul.push_back(std::string("a\0b", 3));
  struct Case {
    ExternalToolCommand command;
    std::string message;
  } cases[] = {
      {{"  ", {}}, "External tool program must not be empty."},
      {{"meld", with_nul}, "External tool command contains an invalid null character."},
      {{"meld", {std::string(8193, 'a')}}, "External tool command is too long."},
      {adjust_tool_arguments({"code", many}), "External tool command is too long."},
  };
  // For code the adjustment adds "--new-window", making 65 arguments, and the command is refused.
  // The same 64 for meld gain nothing and pass below. Limits therefore apply to the adjusted
  // command.
  for (const Case& c : cases)
    EXPECT_EQ(validate_external_tool_command(c.command, none), std::unexpected(c.message));
  EXPECT_TRUE(validate_external_tool_command(adjust_tool_arguments({"meld", many}), none));
  // 8192 bytes is the longest argument accepted; the case above with 8193 is refused.
  EXPECT_TRUE(validate_external_tool_command({"meld", {std::string(8192, 'a')}}, none));
}

TEST(ResolveToolFilePath, KeepsFilesInsideTheRepository) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "a/b.txt", "x");
  // Results are real paths, so the root must be one too, or a temporary directory reached through
  // a symbolic link would make the comparisons fail.
  std::string root = std::filesystem::canonical(repo.path()).string();
  // The check works on the text of the path: "a/../README.md" is refused although it would end
  // inside the repository. Empty and blank paths get the same answer.
  for (std::string file : {"../x", "/etc/passwd", "", "  ", "a/../README.md"})
    EXPECT_EQ(resolve_tool_file_path(root, file, true),
              std::unexpected(std::string("File path must stay within the repository.")))
        << file;
  // A single dot is harmless and is dropped from the result.
  EXPECT_EQ(resolve_tool_file_path(root, "a/./b.txt", true), root + "/a/b.txt");
  // The last argument says whether the file must exist. With true a missing file is an error from
  // the system; with false the same name gives the joined path.
  auto missing = resolve_tool_file_path(root, "gone.txt", true);
  EXPECT_EQ(missing, std::unexpected(std::string(
                         "Could not resolve file path: No such file or directory (os error 2)")));
  EXPECT_EQ(resolve_tool_file_path(root, "gone.txt", false), root + "/gone.txt");
  test::TempDir outside;
  test::write_file(outside.path(), "secret", "x");
  // By its text "link" stays inside, so this can be caught just by following the link. The message
  // differs from the one for a bad path text, and the flag makes no difference.
  std::filesystem::create_symlink(outside.join("secret"), repo.join("link"));
  EXPECT_EQ(resolve_tool_file_path(root, "link", true),
            std::unexpected(std::string("File path lies outside the repository.")));
  EXPECT_EQ(resolve_tool_file_path(root, "link", false),
            std::unexpected(std::string("File path lies outside the repository.")));
}

TEST(BaseToolPlaceholders, FileAndParentFallBackToTheRoot) {
  // Without a file, file and parent still get a value, the root, so a command that uses them can
  // run for the repository as a whole.
  EXPECT_EQ(base_tool_placeholders("/r", std::nullopt),
            (ToolPlaceholders{{"file", "/r"}, {"parent", "/r"}, {"repo", "/r"}}));
  EXPECT_EQ(base_tool_placeholders("/r", "/r/a/b.c"),
            (ToolPlaceholders{{"file", "/r/a/b.c"}, {"parent", "/r/a"}, {"repo", "/r"}}));
}

TEST(LaunchExternalTool, StartsTheAdjustedCommandInTheRootWithoutWaiting) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "src/main.c", "int main;");
  std::string root = std::filesystem::canonical(repo.path()).string();
  // `exec` keeps the recorded process id, which the test ends at the close:
  // a tool left running would hold the test's output open until it ends.
  StandInProgram tool("code", "exec sleep 30", {.record = true});
  test::CommandHarness harness;
  auto begun = std::chrono::steady_clock::now();
  // The path is a folder below the root, which shows that the root is looked up and not taken from
  // the request.
  EXPECT_EQ(
      harness.call("launch_external_tool", {{"path", repo.join("src")},
                                            {"file", "src/main.c"},
                                            {"command",
                                             {{"program", tool.program()},
                                              {"args", {"-r", "{file}", "{parent}", "{repo}"}}}}}),
      "null");
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20))
      << "the launch waited for the tool";
  // The launch returns before the script need have run at all, so its record has to be waited for.
  auto run = tool.wait_for_run();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->args,
            (std::vector<std::string>{"--new-window", root + "/src/main.c", root + "/src", root}));
  EXPECT_EQ(run->cwd, root);
  // Once the script has become the sleep and is sleeping, nothing of the
  // program is open in it. (Right after the exec the sleep's own loader
  // still holds files open.)
  auto proc = [&](const char* name) {
    return test::read_file("/proc/" + std::to_string(run->pid) + "/" + name);
  };
  // While a process is blocked in a system call, /proc/<pid>/syscall begins with the number of
  // that call. Which of the two sleeping calls is used depends on the C library, so either is
  // accepted.
  auto sleeping = [&] {
    std::string call = proc("syscall");
    std::string number = call.substr(0, call.find(' '));
    return number == std::to_string(SYS_clock_nanosleep) || number == std::to_string(SYS_nanosleep);
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The name changes at the exec, before the loader is done, so both conditions are awaited. On a
  // timeout the loop just ends, and the two checks after it show which condition was not met.
  while ((proc("comm") != "sleep\n" || !sleeping()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(proc("comm"), "sleep\n");
  EXPECT_TRUE(sleeping());
  // A descriptor passed on from the launching process would stay open for as long as the tool
  // runs.
  EXPECT_EQ(tool.inherited_descriptors(run->pid), std::vector<std::string>{});
  ::kill(run->pid, SIGKILL);
}

TEST(LaunchExternalTool, AnswersItsErrors) {
  auto repo = test::make_repo_with_commit();
  test::TempDir plain;
  test::CommandHarness harness;
  auto launch = [&](Json args) { return harness.call("launch_external_tool", std::move(args)); };
  // A program that does exist, so that a failure in the calls using it comes from the checks
  // before the start.
  Json command = {{"program", "true"}, {"args", Json::array()}};
  EXPECT_EQ(launch({{"path", plain.path()}, {"command", command}}),
            std::unexpected(std::string("Not a Git repository or repository is unreachable.")));
  EXPECT_EQ(launch({{"path", " "}, {"command", command}}),
            std::unexpected(std::string("Repository path must not be empty.")));
  EXPECT_EQ(launch({{"path", repo.path()}, {"file", "../x"}, {"command", command}}),
            std::unexpected(std::string("File path must stay within the repository.")));
  EXPECT_EQ(launch({{"path", repo.path()}, {"command", {{"program", "true"}}}}),
            std::unexpected(std::string("invalid args `command` for command "
                                        "`launch_external_tool`: missing field `args`")));
  // The explicit length of 2 keeps the null character in the argument.
  EXPECT_EQ(
      launch({{"path", repo.path()},
              {"command", {{"program", "true"}, {"args", {std::string("a\0", 2)}}}}}),
      std::unexpected(std::string("External tool command contains an invalid null character.")));
  // The command is given as a list here, program first and arguments second, and is read like the
  // object form. A plain launch sets file, parent and repo but not left.
  EXPECT_EQ(
      launch({{"path", repo.path()}, {"command", {"true", {"{left}"}}}}),
      std::unexpected(std::string("Unknown or unavailable placeholder in argument '{left}'.")));
  // Here the checks pass and the start itself fails; the message then names the program along with
  // the system's reason.
  auto missing =
      launch({{"path", repo.path()}, {"command", {"no-such-tool-anywhere", Json::array()}}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "Could not launch external tool: no-such-tool-anywhere: No such file or directory "
            "(os error 2)");
}

}  // namespace
}  // namespace quarn
