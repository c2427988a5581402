/*
 * Gives tests real git repositories in temporary directories, cut off from the user's own git
 * settings. A global test environment first writes a private configuration and points the process
 * environment at it; the helpers rely on this having run, so they belong inside tests. Git
 * commands go through git_in, which run_git_in wraps to throw on failure and try_git_in to report
 * the exit code. Directories and changed variables are tied to objects that undo them when they go
 * out of scope.
 */
#include "support/git_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/process.h"

namespace quarn::test {
namespace {

// An empty TMPDIR counts as unset; otherwise the directories would land in the file system root.
std::string temp_root() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

// mkdtemp overwrites the six X's in place, hence the writable string. The result is resolved
// because git reports real paths, which would not compare equal if the temporary root were reached
// through a link.
std::string make_temp_directory(std::string_view prefix) {
  std::string pattern = temp_root() + "/" + std::string(prefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("could not create a temporary directory under " + temp_root());
  }
  return std::filesystem::canonical(pattern).string();
}

struct IsolatedGit {
  std::string home;
  std::string global_config;
};

// A local static is built on first use, so it does not depend on initialization order between
// source files. Both paths stay empty until SetUp fills them.
IsolatedGit& isolated_git() {
  static IsolatedGit paths;
  return paths;
}

// Sets up the isolated git configuration once for the whole test binary.
class IsolatedGitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // As in the program: a write into a closed pipe is an error, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    IsolatedGit& paths = isolated_git();
    paths.home = make_temp_directory("quarn-test-home-");
    paths.global_config = paths.home + "/gitconfig";
    std::ofstream config(paths.global_config);
    config << "[user]\n\tname = Quarn Test\n\temail = test@quarn.invalid\n"
           << "[init]\n\tdefaultBranch = main\n"
           << "[advice]\n\tdetachedHead = false\n"
           // Commits, fetches and pushes would each start one more git to
           // see whether the tiny test repositories need packing.
           << "[maintenance]\n\tauto = false\n"
           << "[gc]\n\tauto = 0\n"
           << "[receive]\n\tautogc = false\n";
    // Puts the buffered text on disk before a git child reads the file.
    config.close();
    ::setenv("HOME", paths.home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (paths.home + "/.config").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", paths.global_config.c_str(), 1);
    // Values inherited from the caller could point git at another repository, or override the
    // identity and settings written above. A git hook, for instance, runs its commands with
    // GIT_DIR set.
    for (const char* name :
         {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_ASKPASS",
          "SSH_ASKPASS", "GIT_CONFIG", "GIT_CONFIG_COUNT", "GIT_CONFIG_PARAMETERS", "GIT_EDITOR",
          "GIT_SEQUENCE_EDITOR", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME",
          "GIT_COMMITTER_EMAIL", "GIT_CEILING_DIRECTORIES"}) {
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // A failed cleanup is ignored so that it does not fail the tests.
    std::error_code ignored;
    std::filesystem::remove_all(isolated_git().home, ignored);
  }
};

// Registered during static initialization, since it must be known before RUN_ALL_TESTS starts.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const isolated_environment =
    ::testing::AddGlobalTestEnvironment(new IsolatedGitEnvironment);

// Throws only when git could not be run. A nonzero exit is returned in the output, and the caller
// decides what it means.
ProcessOutput git_in(const std::string& dir, const std::vector<std::string>& args,
                     std::string_view input = {}) {
  ProcessSpec spec;
  spec.program = "git";
  spec.arg("-C").arg(dir);
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  // Keeps git's messages untranslated, so tests can compare their text.
  spec.set_env("LC_ALL", "C");
  // A pipe is requested only when there is something to send.
  if (!input.empty()) spec.stdin_mode = StdinMode::pipe;
  auto output = run_process(spec, input);
  if (!output) {
    throw std::runtime_error("could not run git: " + output.error().failure.error.text());
  }
  return std::move(*output);
}

std::string describe(const std::vector<std::string>& args) {
  std::string text = "git";
  for (const auto& arg : args) text += " " + arg;
  return text;
}

}  // namespace

TempDir::TempDir() : path_(make_temp_directory("quarn-test-")) {}

TempDir::~TempDir() {
  // An empty path marks an object that was moved from and owns nothing.
  if (path_.empty()) return;
  std::error_code ignored;
  // Tests may leave read-only files (git objects); remove_all copes.
  std::filesystem::remove_all(path_, ignored);
}

// Emptying the source with exchange leaves one owner; a plain string move does not promise an
// empty source, and both destructors could then remove the directory.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  // Without this check, a self-move would delete the directory that the object goes on naming.
  if (this != &other) {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

std::string TempDir::join(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

const std::string& test_home() { return isolated_git().home; }
const std::string& test_global_config() { return isolated_git().global_config; }

std::pair<int, std::string> try_git_in(const std::string& dir,
                                       const std::vector<std::string>& args) {
  ProcessOutput output = git_in(dir, args);
  // -1 stands for a run that ended without an exit code, so it cannot be taken for success.
  return {output.status.code.value_or(-1), output.stdout_bytes + output.stderr_bytes};
}

std::string run_git_in(const std::string& dir, const std::vector<std::string>& args) {
  ProcessOutput output = git_in(dir, args);
  if (!output.status.success()) {
    throw std::runtime_error(describe(args) + " failed in " + dir + ": " + output.stderr_bytes);
  }
  return output.stdout_bytes;
}

TestRepo make_repo() {
  TestRepo repo;
  run_git_in(repo.path(), {"init", "--quiet", "--initial-branch=main"});
  return repo;
}

TestRepo make_repo_with_commit() {
  TestRepo repo = make_repo();
  commit_file(repo.path(), "README.md", "hello\n", "initial");
  return repo;
}

TestRepo make_bare_repo() {
  TestRepo repo;
  run_git_in(repo.path(), {"init", "--quiet", "--bare", "--initial-branch=main"});
  return repo;
}

TestRepo clone_repo(const std::string& source) {
  TestRepo repo;
  // Clones into ".", as the temporary directory already exists and git accepts an empty one. The
  // "--" keeps a source that starts with a dash from being read as an option.
  run_git_in(repo.path(), {"clone", "--quiet", "--", source, "."});
  return repo;
}

void write_file(const std::string& dir, std::string_view relative, std::string_view content) {
  std::filesystem::path path = std::filesystem::path(dir) / relative;
  std::filesystem::create_directories(path.parent_path());
  // Binary mode and truncation make the file hold exactly the given bytes, with nothing left of a
  // longer earlier version.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) throw std::runtime_error("could not write " + path.string());
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("could not read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void commit_lfs_pointer(const std::string& dir) {
  write_file(dir, ".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
  write_file(dir, "data.bin",
             "version https://git-lfs.github.com/spec/v1\noid sha256:"
             "4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\nsize 12\n");
  // The isolated configuration defines no lfs filter, so git stores the pointer text as written
  // instead of running git-lfs.
  run_git_in(dir, {"add", ".gitattributes", "data.bin"});
  run_git_in(dir, {"commit", "--quiet", "-m", "pointer"});
}

// The names come in directory order, which is unspecified, so a caller that expects several has to
// sort them.
std::vector<std::string> names_starting_with(const std::string& directory,
                                             std::string_view prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

bool path_exists(const std::string& path) {
  std::error_code ignored;
  // Looks at the entry itself without following links, so a dangling link counts as existing. A
  // lookup error gives false.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// Content equal to what is already committed leaves nothing to commit; git then fails and this
// throws.
std::string commit_file(const std::string& dir, std::string_view relative, std::string_view content,
                        std::string_view message) {
  write_file(dir, relative, content);
  run_git_in(dir, {"add", "--", std::string(relative)});
  run_git_in(dir, {"commit", "--quiet", "-m", std::string(message)});
  return rev_parse(dir);
}

// Writes the commit object by hand, so no signing key is needed. In a commit header, continuation
// lines begin with a space, which is why the blank line inside the signature is written as a space
// and a newline. The first truly empty line ends the headers and starts the message.
std::string write_signed_commit(const std::string& dir, std::string_view author_name) {
  const std::string object =
      "tree " + rev_parse(dir, "HEAD^{tree}") + "\nparent " + rev_parse(dir) + "\nauthor " +
      std::string(author_name) +
      " <s@x> 1700000000 +0000\ncommitter S <s@x> 1700000000 +0000\n"
      "gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----\n"
      "\nsigned\n";
  const std::vector<std::string> args{"hash-object", "-t", "commit", "-w", "--stdin"};
  // Uses git_in directly because the object text goes in through standard input, which run_git_in
  // does not offer.
  ProcessOutput output = git_in(dir, args, object);
  if (!output.status.success()) {
    throw std::runtime_error(describe(args) + " failed in " + dir + ": " + output.stderr_bytes);
  }
  std::string id = std::move(output.stdout_bytes);
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

std::string rev_parse(const std::string& dir, std::string_view revision) {
  // With --verify, a revision that does not name exactly one object fails, and so throws here.
  std::string id = run_git_in(dir, {"rev-parse", "--verify", std::string(revision)});
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  return id;
}

ScopedEnv::~ScopedEnv() {
  // Undone newest first, so that a name changed twice ends at its first value. If X was unset and
  // then set to "1" and "2", the saved values are nullopt and "1": the loop puts back "1", then
  // unsets X.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

void ScopedEnv::remember(const std::string& name) {
  // The value is copied now, because the pointer from getenv may not survive the change that
  // follows.
  const char* value = std::getenv(name.c_str());
  saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

ScopedEnv& ScopedEnv::set(const std::string& name, const std::string& value) {
  remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
  return *this;
}

ScopedEnv& ScopedEnv::unset(const std::string& name) {
  remember(name);
  ::unsetenv(name.c_str());
  return *this;
}

void commit_submodule_record(const std::string& dir, const std::string& url,
                             const std::string& commit) {
  write_file(dir, ".gitmodules", "[submodule \"sub\"]\n\tpath = sub\n\turl = " + url + "\n");
  // Mode 160000 marks a submodule entry. Writing it straight to the index needs neither a checkout
  // at sub nor the commit's object in this repository.
  run_git_in(dir, {"update-index", "--add", "--cacheinfo", "160000," + commit + ",sub"});
  run_git_in(dir, {"add", ".gitmodules"});
  run_git_in(dir, {"commit", "--quiet", "-m", "submodule"});
}

// GIT_CONFIG_GLOBAL names the one global file git reads, so the shared settings are copied in
// ahead of the addition. For a single-valued setting the later line wins, which lets the addition
// override them. As env_ is declared after dir_, the variable is restored before the directory is
// removed.
GlobalConfig::GlobalConfig(const std::string& addition) {
  write_file(dir_.path(), "gitconfig", read_file(test_global_config()) + addition);
  env_.set("GIT_CONFIG_GLOBAL", dir_.join("gitconfig"));
}

}  // namespace quarn::test
