/*
 * Checks files and folders that belong to an owning object: they are created for the user alone,
 * refuse any name that already exists, and vanish when the owner leaves its scope unless the file
 * was renamed. The inner blocks in the tests mark that lifetime, and the checks after them look at
 * what is left on disk. TMPDIR points into a folder of the fixture, so the temp variants can be
 * checked by location.
 */
#include "core/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/git_fixture.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class PrivateFiles : public ::testing::Test {
 protected:
  PrivateFiles() { env_.set("TMPDIR", temp_.path()); }

  // Must stay before env_: members are destroyed in reverse order, so the folder outlives the
  // setting that names it.
  test::TempDir temp_;
  test::ScopedEnv env_;
};

TEST_F(PrivateFiles, FileIsExclusiveUserOnlyAndGoesWithItsOwner) {
  std::string path;
  {
    auto file = PrivateFile::create_in_temp("quarn_test_", ".out");
    ASSERT_TRUE(file.has_value()) << file.error().text();
    path = file->path();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(temp_.path()));
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(fs::path(path).filename().string().rfind(
                  "quarn_test_" + std::to_string(::getpid()) + "_", 0),
              0u);
    EXPECT_TRUE(path.ends_with(".out"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(file->write_all("first").has_value());
    ASSERT_TRUE(file->write_all(" second").has_value());
    EXPECT_EQ(file->read_all().value(), "first second");
    // The file still exists while its owner lives, so creating it again must fail rather than
    // truncate it.
    EXPECT_EQ(PrivateFile::create(path).error().code, EEXIST);
  }
  EXPECT_FALSE(test::path_exists(path));
}

TEST_F(PrivateFiles, NeverOpensThroughALink) {
  // The link dangles: an open that followed it would create the target, which the last check would
  // notice.
  fs::create_symlink(temp_.join("target"), temp_.join("planted"));
  auto file = PrivateFile::create(temp_.join("planted"));
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().code, EEXIST);
  EXPECT_FALSE(test::path_exists(temp_.join("target")));
}

TEST_F(PrivateFiles, RenamedFileIsKeptWithItsMode) {
  std::string target = temp_.join("result");
  {
    auto file = PrivateFile::create(temp_.join(".result.tmp"), 0666);
    ASSERT_TRUE(file.has_value());
    // The final mode is 0640 whatever the umask made of the 0666 asked for at creation.
    ASSERT_TRUE(file->set_mode(0640).has_value());
    ASSERT_TRUE(file->write_all("kept").has_value());
    ASSERT_TRUE(file->close(true).has_value());
    // After this the owner still goes out of scope, and that must not delete the file under its
    // new name.
    ASSERT_TRUE(file->rename_to(target).has_value());
  }
  EXPECT_EQ(test::read_file(target), "kept");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(test::path_exists(temp_.join(".result.tmp")));
}

TEST_F(PrivateFiles, FolderIsPrivateWritesNewFilesOnlyAndGoesWithItsOwner) {
  std::string path;
  {
    auto folder = PrivateFolder::create_in_temp("quarn-test-");
    ASSERT_TRUE(folder.has_value()) << folder.error().text();
    path = folder->path();
    EXPECT_EQ(fs::path(path).filename().string().rfind("quarn-test-", 0), 0u);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
    auto written = folder->write_file("a", "x");
    ASSERT_TRUE(written.has_value()) << written.error().text();
    EXPECT_EQ(fs::status(*written).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    auto script = folder->write_file("run.sh", "#!/bin/sh\n", 0700);
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(fs::status(*script).permissions(), fs::perms::owner_all);
    EXPECT_EQ(folder->write_file("a", "y").error().code, EEXIST);
    fs::create_symlink(temp_.join("elsewhere"), path + "/link");
    EXPECT_FALSE(folder->write_file("link", "y").has_value());
    EXPECT_FALSE(test::path_exists(temp_.join("elsewhere")));
  }
  // symlink_status does not follow links, so even a dangling link left at this path would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

}  // namespace
}  // namespace quarn
