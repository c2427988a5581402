/*
 * Checks how installed tools are found. The built-in catalogue is searched by program name along a
 * PATH-like string, with temporary folders standing for its elements. Small catalogues made in the
 * test cover the other ways to find a tool, by scanning roots and by fixed candidate paths. The
 * last test runs the command itself and compares its JSON.
 */
#include "external_tools/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::TempDir;

// The mode is set with chmod after writing, so the umask of the test run does not change it.
std::string make_file(const TempDir& dir, const std::string& relative, unsigned mode = 0755) {
  test::write_file(dir.path(), relative, "#!/bin/sh\n");
  std::string path = dir.join(relative);
  ::chmod(path.c_str(), mode);
  return path;
}

// id -> program of what detection reports, in order.
std::vector<std::pair<std::string, std::string>> detected(const std::string& search_path) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& tool : detect_external_tools(external_tool_catalogue(), search_path))
    found.emplace_back(tool.id, tool.program);
  return found;
}

TEST(ExternalToolCatalogue, FortyThreeUniqueEntriesSearchedOnPathOnly) {
  auto catalogue = external_tool_catalogue();
  ASSERT_EQ(catalogue.size(), 43u);
  std::set<std::string_view> ids;
  for (const auto& tool : catalogue) {
    // insert reports false for an id that is already in the set, so a duplicate is named in the
    // failure.
    EXPECT_TRUE(ids.insert(tool.id).second) << tool.id;
    // The built-in entries use none of these fields, which is why the scan test below brings its
    // own definitions.
    EXPECT_TRUE(tool.candidate_paths.empty() && tool.search_roots.empty() &&
                tool.search_names.empty() && !tool.launch_program);
  }
  // Results follow catalogue order, so these fixed positions also guard the order in which tools
  // are listed.
  EXPECT_EQ(catalogue[0].id, "vscode");
  EXPECT_EQ(catalogue[21].id, "rustrover");
  EXPECT_EQ(catalogue[21].label, "RustRover");
  EXPECT_EQ(catalogue[21].programs, (std::vector<std::string_view>{"rustrover", "rustrover.sh"}));
  EXPECT_EQ(catalogue[42].id, "double-commander");
}

TEST(DetectExternalTools, FirstPathFolderWinsAndAnyRegularFileCounts) {
  TempDir first;
  TempDir second;
  make_file(first, "code");
  make_file(second, "code");
  make_file(second, "meld", 0644);                        // not executable: reported all the same
  std::filesystem::create_directory(first.join("kate"));  // a folder is not a program
  auto found = detected(first.path() + ":" + second.path());
  // Catalogue order, not PATH order.
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"vscode", first.join("code")}, {"meld", second.join("meld")}}));
}

TEST(DetectExternalTools, EarlierProgramNamesWinOverEarlierFolders) {
  TempDir first;
  TempDir last;
  make_file(first, "vim");
  make_file(last, "gvim");
  // The search takes one program name through all folders before it tries the next name, so gvim
  // in the last folder beats vim in the first.
  EXPECT_EQ(detected(first.path() + ":" + last.path()),
            (std::vector<std::pair<std::string, std::string>>{{"vim", last.join("gvim")}}));
}

TEST(DetectExternalTools, LinksAreReportedByTheirOwnPathAndBrokenOnesNotAtAll) {
  TempDir target;
  TempDir bin;
  std::string real = make_file(target, "sublime");
  std::filesystem::create_symlink(real, bin.join("subl"));
  std::filesystem::create_symlink(target.join("missing"), bin.join("zed"));
  // The link's own path is reported, not its target, and zed is left out because its link leads
  // nowhere.
  EXPECT_EQ(detected(bin.path()),
            (std::vector<std::pair<std::string, std::string>>{{"sublime-text", bin.join("subl")}}));
}

TEST(DetectExternalTools, AnEmptyPathElementIsTheCurrentFolder) {
  TempDir dir;
  make_file(dir, "kate");
  // The current folder belongs to the whole process, so it is saved here and put back before the
  // result is checked.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The leading colon makes the first element empty. The match is then reported as plain "kate",
  // with no folder in front.
  auto found = detected(":/nonexistent-folder");
  std::filesystem::current_path(previous);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"kate", "kate"}}));
}

TEST(DetectExternalTools, NothingFoundIsAnEmptyList) {
  TempDir empty;
  EXPECT_TRUE(detected(empty.path()).empty());
  // No search path at all gives the same empty list as a folder without tools.
  EXPECT_TRUE(detect_external_tools(external_tool_catalogue(), std::nullopt).empty());
}

TEST(DetectExternalTools, ScansRootsAndCandidatePathsOfOtherCatalogues) {
  TempDir home;
  test::ScopedEnv env;
  // Both ~ and %home% in the definitions below resolve to this folder.
  env.set("HOME", home.path());
  make_file(home, "apps/tool-1.0/bin/Tool.sh");
  make_file(home, "apps/tool-2.0/bin/tool.sh");
  make_file(home, "direct/editor");
  // TOOL.SH matches Tool.sh and tool.sh, so names are compared without regard to case.
  ExternalToolDefinition scanned{"scanned",  "Scanned",   {},         {},
                                 {"~/apps"}, {"TOOL.SH"}, {"editor"}, std::nullopt};
  ExternalToolDefinition candidate{"candidate", "Candidate", {},         {"%home%/direct/editor"},
                                   {},          {},          {"editor"}, "launcher"};
  // With WINDIR unset the candidate path cannot be resolved, and the tool is left out without an
  // error.
  ExternalToolDefinition unset{"unset", "Unset", {}, {"%WINDIR%/x"}, {}, {}, {"editor"}, {}};
  auto found = detect_external_tools({scanned, candidate, unset}, std::nullopt);
  ASSERT_EQ(found.size(), 2u);
  // Of same-named files the one that sorts last wins.
  EXPECT_EQ(found[0].program, home.join("apps/tool-2.0/bin/tool.sh"));
  // A launch program that is not on PATH is reported as written.
  EXPECT_EQ(found[1].program, "launcher");
}

TEST(DetectExternalToolsCommand, AnswersObjectsWithTheirKeysInOrder) {
  TempDir bin;
  make_file(bin, "meld");
  test::ScopedEnv env;
  // PATH holds only this folder, so tools installed on the machine cannot get into the answer.
  env.set("PATH", bin.path());
  test::CommandHarness harness;
  EXPECT_EQ(harness.call("detect_external_tools"), R"([{"id":"meld","label":"Meld","program":")" +
                                                       bin.join("meld") +
                                                       R"(","kinds":["diff","merge"]}])");
}

}  // namespace
}  // namespace quarn
