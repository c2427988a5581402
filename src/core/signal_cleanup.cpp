#include "core/signal_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quarn {
namespace {

// Enough for every child and temporary path the program has at once; what
// does not fit is simply not cleaned up on a signal.
constexpr int child_slot_count = 512;
constexpr int path_slot_count = 256;
constexpr std::size_t path_capacity = 1024;

// How long children get to end on SIGTERM (git removes its lock files then)
// before their groups are killed.
constexpr int grace_steps = 50;
constexpr long grace_step_nanoseconds = 20'000'000;

// A child slot holds 0 (free), the group leader's pid, or `child_claimed`
// while the cleanup works on it.
constexpr pid_t child_claimed = -1;
static_assert(std::atomic<pid_t>::is_always_lock_free);
std::array<std::atomic<pid_t>, child_slot_count> child_slots{};

enum PathState : int { path_free, path_writing, path_ready, path_claimed };
struct PathSlot {
  std::atomic<int> state{path_free};
  bool folder = false;
  char path[path_capacity] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<PathSlot, path_slot_count> path_slots;

std::atomic<bool> cleanup_started{false};
std::atomic<bool> cleanup_finished{false};

constexpr std::array<int, 3> terminating_signals{SIGTERM, SIGINT, SIGHUP};

void pause_briefly(long nanoseconds) {
  timespec delay{0, nanoseconds};
  while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

// Whether a child that nobody may reap here has ended (or is gone).
bool child_has_ended(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno != EINTR;
  }
  return info.si_pid == pid;
}

// The claimed leaders; the table is left claimed until `end_children`.
using ClaimedChildren = std::array<pid_t, child_slot_count>;

int ask_children_to_end(ClaimedChildren& claimed) {
  int count = 0;
  for (auto& slot : child_slots) {
    pid_t leader = slot.load(std::memory_order_acquire);
    if (leader <= 0 || !slot.compare_exchange_strong(leader, child_claimed)) continue;
    claimed[static_cast<std::size_t>(count++)] = leader;
    ::kill(-leader, SIGTERM);
    // A stopped group would never see the SIGTERM.
    ::kill(-leader, SIGCONT);
  }
  return count;
}

void end_children(ClaimedChildren& claimed, int count) {
  for (int step = 0; step < grace_steps; ++step) {
    bool running = false;
    for (int index = 0; index < count; ++index) {
      pid_t& leader = claimed[static_cast<std::size_t>(index)];
      if (leader > 0 && child_has_ended(leader)) leader = 0;
      running = running || leader > 0;
    }
    if (!running) break;
    pause_briefly(grace_step_nanoseconds);
  }
  for (int index = 0; index < count; ++index) {
    pid_t leader = claimed[static_cast<std::size_t>(index)];
    if (leader > 0) ::kill(-leader, SIGKILL);
  }
  for (auto& slot : child_slots) {
    pid_t expected = child_claimed;
    slot.compare_exchange_strong(expected, 0);
  }
}

void remove_path(const PathSlot& slot) {
  if (slot.folder) {
    remove_private_folder(slot.path);
  } else {
    ::unlink(slot.path);
  }
}

void remove_paths() {
  for (PathSlot& slot : path_slots) {
    int expected = path_ready;
    if (slot.state.compare_exchange_strong(expected, path_claimed, std::memory_order_acquire)) {
      remove_path(slot);
    }
  }
}

// Once the children have ended: whatever they still wrote goes too, and the
// slots are free again.
void finish_paths() {
  for (PathSlot& slot : path_slots) {
    if (slot.state.load(std::memory_order_acquire) != path_claimed) continue;
    remove_path(slot);
    slot.state.store(path_free, std::memory_order_release);
  }
}

void on_terminating_signal(int number) {
  int saved_errno = errno;
  if (!cleanup_started.exchange(true)) {
    run_signal_cleanup();
    cleanup_finished.store(true);
  } else {
    // Another thread is cleaning up; ending the process now would cut it
    // short.
    while (!cleanup_finished.load()) pause_briefly(grace_step_nanoseconds);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(number, &default_action, nullptr);
  // Blocked while this handler runs, so it takes its default action (ending
  // the process) as soon as the handler returns.
  ::raise(number);
  errno = saved_errno;
}

}  // namespace

SignalCleanupEntry::SignalCleanupEntry(SignalCleanupEntry&& other) noexcept
    : table_(std::exchange(other.table_, Table::none)), slot_(std::exchange(other.slot_, -1)) {}

SignalCleanupEntry& SignalCleanupEntry::operator=(SignalCleanupEntry&& other) noexcept {
  if (this != &other) {
    release();
    table_ = std::exchange(other.table_, Table::none);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void SignalCleanupEntry::release() {
  if (slot_ < 0) return;
  if (table_ == Table::children) {
    std::atomic<pid_t>& slot = child_slots[static_cast<std::size_t>(slot_)];
    pid_t leader = slot.load();
    // A claimed slot belongs to the cleanup, which frees it itself.
    if (leader > 0) slot.compare_exchange_strong(leader, 0);
  } else if (table_ == Table::paths) {
    int expected = path_ready;
    path_slots[static_cast<std::size_t>(slot_)].state.compare_exchange_strong(expected, path_free);
  }
  table_ = Table::none;
  slot_ = -1;
}

SignalCleanupEntry register_child_group(pid_t leader) {
  if (leader <= 0) return {};
  for (int index = 0; index < child_slot_count; ++index) {
    pid_t expected = 0;
    if (child_slots[static_cast<std::size_t>(index)].compare_exchange_strong(expected, leader)) {
      return SignalCleanupEntry(SignalCleanupEntry::Table::children, index);
    }
  }
  return {};
}

namespace {

// The slot now holding the path, or -1.
int claim_path_slot(std::string_view path, bool folder) {
  if (path.empty() || path.size() >= path_capacity) return -1;
  for (int index = 0; index < path_slot_count; ++index) {
    PathSlot& slot = path_slots[static_cast<std::size_t>(index)];
    int expected = path_free;
    if (!slot.state.compare_exchange_strong(expected, path_writing)) continue;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    slot.folder = folder;
    slot.state.store(path_ready, std::memory_order_release);
    return index;
  }
  return -1;
}

}  // namespace

SignalCleanupEntry register_private_file(std::string_view path) {
  int slot = claim_path_slot(path, false);
  if (slot < 0) return {};
  return SignalCleanupEntry(SignalCleanupEntry::Table::paths, slot);
}

SignalCleanupEntry register_private_folder(std::string_view path) {
  int slot = claim_path_slot(path, true);
  if (slot < 0) return {};
  return SignalCleanupEntry(SignalCleanupEntry::Table::paths, slot);
}

void remove_private_folder(const char* path) noexcept {
  int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    // Raw directory reads: opendir allocates, which a signal handler must
    // not. Entries removed while reading may shift the listing, so passes
    // repeat until one finds nothing left to remove.
    alignas(dirent64) char buffer[4096];
    for (int pass = 0; pass < 8; ++pass) {
      bool removed = false;
      ::lseek(folder, 0, SEEK_SET);
      while (true) {
        ssize_t count = ::getdents64(folder, buffer, sizeof buffer);
        if (count <= 0) break;
        for (ssize_t at = 0; at < count;) {
          const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
          at += entry->d_reclen;
          const char* name = entry->d_name;
          if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
          removed = ::unlinkat(folder, name, 0) == 0 || removed;
        }
      }
      if (!removed) break;
    }
    ::close(folder);
  }
  ::rmdir(path);
}

void install_signal_cleanup() {
  struct sigaction action {};
  action.sa_handler = on_terminating_signal;
  sigemptyset(&action.sa_mask);
  for (int number : terminating_signals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (int number : terminating_signals) {
    struct sigaction current {};
    if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
}

void run_signal_cleanup() noexcept {
  // Children are asked to end first (git removes its lock files on
  // SIGTERM), the paths go at once, and only then is there time to wait for
  // the children: other threads keep running meanwhile and may end the
  // process normally before this is done.
  ClaimedChildren claimed{};
  int count = ask_children_to_end(claimed);
  remove_paths();
  end_children(claimed, count);
  finish_paths();
}

}  // namespace quarn
