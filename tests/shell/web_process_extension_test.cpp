/*
 * Checks where the web process extension is looked for, starting from the program's path, and when
 * its folder is refused. Each case builds a small tree on disk with real files and modes, then
 * asks for the directory. Finding it gives the resolved path; a missing or refused folder gives
 * nullopt rather than an error.
 */
#include "shell/web_process_extension.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/git_fixture.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// A program at root/bin/quarn with its extension in `folder` (relative to
// root), both as a build writes them.
struct Layout {
  // Comes before program, whose initializer uses it.
  test::TempDir root;
  fs::path program = fs::path(root.path()) / "bin" / "quarn";
  explicit Layout(const std::string& folder) {
    fs::create_directories(program.parent_path());
    std::ofstream(program) << '\n';
    // An empty folder name stands for a program without an extension.
    if (folder.empty()) return;
    fs::create_directories(fs::path(root.path()) / folder);
    std::ofstream(fs::path(root.path()) / folder / "libquarn_web_process.so") << '\n';
    // The modes are set outright because the umask would otherwise decide them, and a
    // group-writable folder is one of the refused cases.
    chmod((fs::path(root.path()) / folder).c_str(), 0755);
    chmod((fs::path(root.path()) / folder / "libquarn_web_process.so").c_str(), 0644);
  }
  fs::path at(const std::string& relative) const { return fs::path(root.path()) / relative; }
};

TEST(WebProcessExtension, FoundBesideTheProgramOrWhereItIsInstalled) {
  Layout build("bin/web-process");
  EXPECT_EQ(web_process_extension_directory(build.program.string()),
            fs::canonical(build.at("bin/web-process")).string());
  Layout installed("lib/quarn/web-process");
  EXPECT_EQ(web_process_extension_directory(installed.program.string()),
            fs::canonical(installed.at("lib/quarn/web-process")).string());
  Layout none("");
  EXPECT_EQ(web_process_extension_directory(none.program.string()), std::nullopt);
  EXPECT_EQ(web_process_extension_directory(""), std::nullopt);
  // Here the folder bin exists but the program file itself does not.
  EXPECT_EQ(web_process_extension_directory(none.at("bin/missing").string()), std::nullopt);
}

// WebKit would load every library in the folder: one that others may change,
// or anything in it that is not a plain file of the owner, keeps it out.
TEST(WebProcessExtension, RefusedWhenOthersMayChangeIt) {
  struct Case {
    const char* name;
    // Makes one change to a layout that is accepted as built, so a refusal can only come from that
    // change.
    void (*spoil)(const Layout&);
  };
  const Case cases[] = {
      {"folder writable by the group",
       [](const Layout& l) { chmod(l.at("bin/web-process").c_str(), 0775); }},
      {"folder writable by anyone",
       [](const Layout& l) { chmod(l.at("bin/web-process").c_str(), 0777); }},
      {"library writable by anyone",
       [](const Layout& l) {
         chmod(l.at("bin/web-process/libquarn_web_process.so").c_str(), 0666);
       }},
      {"a link among the libraries",
       [](const Layout& l) {
         // The link's target need not exist: being a link is enough for the refusal.
         fs::create_symlink("/tmp/elsewhere.so", l.at("bin/web-process/other.so"));
       }},
      {"a folder among the libraries",
       [](const Layout& l) { fs::create_directory(l.at("bin/web-process/more")); }},
      {"an empty folder",
       [](const Layout& l) { fs::remove(l.at("bin/web-process/libquarn_web_process.so")); }},
      {"a file in place of the folder",
       [](const Layout& l) {
         fs::remove_all(l.at("bin/web-process"));
         std::ofstream(l.at("bin/web-process")) << '\n';
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for each case keeps one case's change out of the next.
    Layout layout("bin/web-process");
    c.spoil(layout);
    EXPECT_EQ(web_process_extension_directory(layout.program.string()), std::nullopt);
  }
}

}  // namespace
}  // namespace quarn
