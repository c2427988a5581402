// What the program must undo when SIGTERM, SIGINT or SIGHUP ends it: its
// running children and its private temporary files and folders (askpass
// scripts, patch files, captured output), which would otherwise outlive it
// holding credentials or repository content. The process engine and the
// private temporary-file code register what they create; the handler ends
// every registered child's process group, removes every registered path and
// then lets the signal take its default action.
//
// The registry is a fixed table of lock-free slots so the handler can read it
// without taking a lock or allocating: everything it does is an
// async-signal-safe system call.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace quarn {

// One registration; it ends (the entry is forgotten, nothing is undone) when
// the object goes away or `release` is called. An entry that did not fit in
// the table, or was made from an empty path, holds nothing.
class SignalCleanupEntry {
 public:
  SignalCleanupEntry() = default;
  SignalCleanupEntry(SignalCleanupEntry&& other) noexcept;
  SignalCleanupEntry& operator=(SignalCleanupEntry&& other) noexcept;
  SignalCleanupEntry(const SignalCleanupEntry&) = delete;
  SignalCleanupEntry& operator=(const SignalCleanupEntry&) = delete;
  ~SignalCleanupEntry() { release(); }

  void release();
  bool registered() const { return slot_ >= 0; }

 private:
  enum class Table { none, children, paths };
  SignalCleanupEntry(Table table, int slot) : table_(table), slot_(slot) {}
  friend SignalCleanupEntry register_child_group(pid_t leader);
  friend SignalCleanupEntry register_private_file(std::string_view path);
  friend SignalCleanupEntry register_private_folder(std::string_view path);

  Table table_ = Table::none;
  int slot_ = -1;
};

// A running child that leads its own process group; the whole group is
// ended. Release the entry when the child has been waited for.
SignalCleanupEntry register_child_group(pid_t leader);
// A private temporary file, unlinked.
SignalCleanupEntry register_private_file(std::string_view path);
// A private temporary folder: the files directly in it are unlinked, then
// the folder is removed.
SignalCleanupEntry register_private_folder(std::string_view path);

// Removes a private folder and the files directly in it, without following
// links; what the handler does, also for the normal end of a folder's use.
void remove_private_folder(const char* path) noexcept;

// Installs the handler for SIGTERM, SIGINT and SIGHUP (a signal the program
// was started with ignored stays ignored). Call once, early in main.
void install_signal_cleanup();

// The handler's work, done once however many signals arrive: ends the
// registered children's groups (SIGTERM, then SIGKILL for those still
// running after a short grace time) and removes the registered paths.
void run_signal_cleanup() noexcept;

}  // namespace quarn
