// Temporary repositories for tests that run real git. Every test binary
// runs with an isolated git configuration: a private HOME, no system
// configuration, and a global configuration file with a user name and
// address, set on the test process itself so git children started by the
// code under test see it too. Setup helpers throw std::runtime_error when a
// git command fails, which fails the test at that line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn::test {

// A directory under $TMPDIR (else /tmp), by its resolved path; removed with
// everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string join(std::string_view relative) const;

 private:
  std::string path_;
};

// A repository with its working tree in its own temporary directory.
struct TestRepo {
  TempDir dir;
  const std::string& path() const { return dir.path(); }
  std::string join(std::string_view relative) const { return dir.join(relative); }
};

// The isolated HOME and global configuration of this test process.
const std::string& test_home();
const std::string& test_global_config();

// A new repository on branch "main", without commits.
TestRepo make_repo();
// A new repository on branch "main" with one commit of "README.md".
TestRepo make_repo_with_commit();
// A new bare repository (for remotes); the path is the git directory.
TestRepo make_bare_repo();
// A clone of `source` (a path or URL) in a new temporary directory.
TestRepo clone_repo(const std::string& source);

// git -C dir args... with the test environment; answers standard output.
std::string run_git_in(const std::string& dir, const std::vector<std::string>& args);
// The same, also answering when git fails: {exit code, stdout + stderr}.
std::pair<int, std::string> try_git_in(const std::string& dir,
                                       const std::vector<std::string>& args);

// Writes a file below `dir`, creating parent directories.
void write_file(const std::string& dir, std::string_view relative, std::string_view content);
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);
// Writes, stages and commits one file; answers the new commit id.
std::string commit_file(const std::string& dir, std::string_view relative, std::string_view content,
                        std::string_view message = "change");
// Commits ".gitattributes" sending *.bin to git-lfs and "data.bin", a
// large-file pointer whose object was never uploaded anywhere.
void commit_lfs_pointer(const std::string& dir);
// The names in `directory` that start with `prefix` (leftover private files).
std::vector<std::string> names_starting_with(const std::string& directory, std::string_view prefix);
// Commits a submodule "sub" at path "sub" recorded at `commit` with `url`,
// written by hand so that git never reaches the URL.
void commit_submodule_record(const std::string& dir, const std::string& url,
                             const std::string& commit);
// Writes (without moving any ref) a commit of HEAD's tree on top of HEAD
// that carries a PGP signature header and the subject "signed"; answers its
// id.
std::string write_signed_commit(const std::string& dir, std::string_view author_name = "S");
// The full id of HEAD (or of another revision).
std::string rev_parse(const std::string& dir, std::string_view revision = "HEAD");

// Sets or removes environment variables for one scope, restoring them after.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ScopedEnv& set(const std::string& name, const std::string& value);
  ScopedEnv& unset(const std::string& name);

 private:
  void remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The test's global git configuration with `addition` appended, for one
// scope (a user's own settings, such as URL aliases or protocol rules).
class GlobalConfig {
 public:
  explicit GlobalConfig(const std::string& addition);

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace quarn::test
