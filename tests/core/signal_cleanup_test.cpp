/*
 * Checks that the signal cleanup ends the process groups of running children and deletes
 * registered private paths, while released files and detached children are left alone. Two tests
 * call run_signal_cleanup directly inside the test process; the last one sends real signals to a
 * separate program that is in the middle of a clone. The helpers read /proc to find children,
 * group members and zombies, and eventually() polls because processes end some time after they are
 * signalled.
 */
#include "core/signal_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "core/json.h"
#include "core/process.h"
#include "support/git_fixture.h"
#include "support/git_http_server.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// The state letter of /proc/<pid>/stat, and the process group; nothing for a
// process that is gone.
struct ProcessInfo {
  char state;
  pid_t parent;
  pid_t group;
};
// A process may end between the open and the read, which a stream reports by
// throwing; plain reads just come back empty.
std::string read_proc_file(pid_t pid, const char* name) {
  std::string text;
  int fd = ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  // A process that is already gone yields an empty text, which process_info turns into nullopt.
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, count);
  ::close(fd);
  return text;
}

std::optional<ProcessInfo> process_info(pid_t pid) {
  std::string text = read_proc_file(pid, "stat");
  // The name stands in parentheses and may itself hold spaces or a ')', so only the last one ends
  // it. From "12 (a) b) S 1 12" the fields start two characters later, at "S 1 12".
  std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  ProcessInfo info{};
  std::istringstream fields(text.substr(name_end + 2));
  fields >> info.state >> info.parent >> info.group;
  return info;
}

std::vector<pid_t> all_processes() {
  std::vector<pid_t> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    // Only the all-digit entries of /proc are processes.
    if (name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (pid_t pid : all_processes()) {
    auto info = process_info(pid);
    // Zombies are skipped, as they have ended and merely wait to be collected.
    if (info && info->parent == parent && info->state != 'Z') children.push_back(pid);
  }
  return children;
}

std::string command_name(pid_t pid) {
  std::string name = read_proc_file(pid, "comm");
  if (name.ends_with('\n')) name.pop_back();
  return name;
}

// Whether any process that has not ended is in the group.
bool group_has_live_members(pid_t group) {
  for (pid_t pid : all_processes()) {
    auto info = process_info(pid);
    if (info && info->group == group && info->state != 'Z') return true;
  }
  return false;
}

// Polls up to 400 times at 25 ms, about 10 s, and then lets one last check decide.
bool eventually(const std::function<bool()>& condition) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    if (condition()) return true;
    std::this_thread::sleep_for(25ms);
  }
  return condition();
}

TEST(SignalCleanup, EndsChildGroupsAndRemovesPrivatePaths) {
  TempDir dir;
  // A child with a child of its own, as git with its remote helper.
  ProcessSpec spec;
  spec.program = "sh";
  // The argument after the script becomes $0, here the file that receives the pid of the
  // background sleep. wait keeps the shell alive as its parent.
  spec.arg("-c").arg("sleep 60 & echo $! > \"$0\"; wait").arg(dir.join("grandchild"));
  auto child = ChildProcess::spawn(spec);
  ASSERT_TRUE(child.has_value());
  // The redirection creates the file before echo fills it, so existing is not enough: an empty
  // text would make stoi throw.
  ASSERT_TRUE(eventually([&] {
    return test::path_exists(dir.join("grandchild")) &&
           !test::read_file(dir.join("grandchild")).empty();
  }));
  pid_t grandchild = std::stoi(test::read_file(dir.join("grandchild")));

  test::write_file(dir.path(), "private/script.sh", "x");
  test::write_file(dir.path(), "private/refused", "");
  test::write_file(dir.path(), "patch", "x");
  test::write_file(dir.path(), "kept", "x");
  // Both handles must live past the cleanup call, because a handle that goes out of scope
  // withdraws its path, as the one for "kept" does in its own block.
  SignalCleanupEntry folder = register_private_folder(dir.join("private"));
  SignalCleanupEntry file = register_private_file(dir.join("patch"));
  { SignalCleanupEntry released = register_private_file(dir.join("kept")); }

  run_signal_cleanup();

  auto status = child->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGTERM);
  // The sleep is not a child of this process, so it ends only if the signal went to the whole
  // group. It may stay a zombie until its new parent collects it, which counts as ended.
  EXPECT_TRUE(eventually([&] {
    auto info = process_info(grandchild);
    return !info || info->state == 'Z';
  }));
  EXPECT_FALSE(test::path_exists(dir.join("private")));
  EXPECT_FALSE(test::path_exists(dir.join("patch")));
  EXPECT_TRUE(test::path_exists(dir.join("kept")));
  // The slots are free again.
  EXPECT_TRUE(register_private_file(dir.join("kept")).registered());
}

TEST(SignalCleanup, ReleasedAndDetachedChildrenAreLeftAlone) {
  ProcessSpec spec;
  spec.program = "sleep";
  spec.arg("60");
  auto detached = ChildProcess::spawn(spec);
  ASSERT_TRUE(detached.has_value());
  // Read while the handle still owns the child, since the checks below need the pid after detach.
  pid_t pid = detached->pid();
  detached->detach();
  run_signal_cleanup();
  // Gives a wrongly sent signal time to take effect before the state is read.
  std::this_thread::sleep_for(100ms);
  auto info = process_info(pid);
  ASSERT_TRUE(info.has_value());
  EXPECT_NE(info->state, 'Z');
  ::kill(pid, SIGKILL);
}

// quarn-invoke clones from a server that does not answer yet; the signal
// arrives while git waits. Afterwards neither its askpass folder nor any
// process of git's group is left.
TEST(SignalCleanup, KilledRunLeavesNoAskpassFolderAndNoGitChild) {
  TempDir remotes;
  test::run_git_in(remotes.path(), {"init", "--quiet", "--bare", "remote.git"});
  test::GitHttpServer server(remotes.path(), "alice", "pw");
  // The delay is longer than the polling below, so git is still waiting on the server when the
  // signal arrives.
  server.delay_requests(60s);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    TempDir tmp;
    TempDir parent;
    ProcessSpec spec;
    spec.program = QUARN_INVOKE_PATH;
    spec.arg("clone_repository")
        .arg(Json{{"remoteUrl", server.url("remote.git")},
                  {"parentPath", parent.path()},
                  {"username", "alice"},
                  {"password", "pw"}}
                 .dump());
    // Each run has a temp folder of its own, so the askpass folders counted there can only come
    // from this run.
    spec.set_env("TMPDIR", tmp.path());
    auto invoke = ChildProcess::spawn(spec);
    ASSERT_TRUE(invoke.has_value());

    // git, with its remote helper waiting on the server.
    pid_t git = -1;
    ASSERT_TRUE(eventually([&] {
      for (pid_t child : children_of(invoke->pid())) {
        // git counts only once it has a child of its own, so that the signal hits a group with
        // more than one process.
        if (command_name(child) == "git" && !children_of(child).empty()) git = child;
      }
      return git > 0;
    }));
    // Shows that there is a folder to remove; without this the later check for none could pass for
    // nothing.
    EXPECT_EQ(test::names_starting_with(tmp.path(), "quarn-askpass-").size(), 1u);

    ::kill(invoke->pid(), number);
    auto status = invoke->wait();
    ASSERT_TRUE(status.has_value());
    // The program has to end by the very signal it got, not with an ordinary exit code, so that
    // its caller can see the reason.
    EXPECT_EQ(status->signal, number);
    EXPECT_TRUE(test::names_starting_with(tmp.path(), "quarn-askpass-").empty());
    // git's pid is used as the group id, which relies on each spawned child leading a group of its
    // own.
    EXPECT_TRUE(eventually([&] { return !group_has_live_members(git); }));
  }
}

}  // namespace
}  // namespace quarn
