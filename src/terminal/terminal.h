// Interactive shells on pseudo-terminals for the interface's terminal panel.
// The four commands run inline on the main thread under the state's lock;
// each session's reader thread forwards the shell's output as
// "terminal:data" events, feeds it queued input, and ends with one
// "terminal:exit".
//
// Nothing here may hold up the main thread or grow without bound: input the
// pseudo-terminal does not take yet waits in a bounded per-terminal queue,
// output waiting for the main loop goes out as one event per delivery, and
// the reader pauses while too much of it is undelivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/command.h"
#include "core/file_descriptor.h"
#include "core/process.h"

namespace quarn {

class ShellHandle;

inline constexpr std::size_t terminal_read_size = 8192;
inline constexpr std::size_t terminal_input_limit = 1024 * 1024;
inline constexpr std::size_t terminal_undelivered_limit = 256 * 1024;

// The text that can go out now from the front of `pending`: every complete
// character, with invalid sequences dropped. Only an incomplete sequence at
// the end stays behind, for the next read to complete.
std::string take_utf8_prefix(std::string& pending);

// What a session and its reader thread share.
struct TerminalChannel;

struct TerminalSession {
  // Tells this session from a later one opened under the same id.
  std::uint64_t generation = 0;
  FileDescriptor master;
  std::shared_ptr<TerminalChannel> channel;
  ChildProcess child;
};

// One per application. Its end closes every terminal: shells are killed and
// reaped, readers stopped and joined, and no event is sent any more (the
// shell that would carry it may be gone).
struct TerminalState {
  TerminalState() = default;
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;
  ~TerminalState();

  struct Reader {
    std::thread thread;
    std::shared_ptr<TerminalChannel> channel;
  };

  std::mutex mutex;
  std::unordered_map<std::string, TerminalSession> sessions;
  std::vector<Reader> readers;
  std::uint64_t next_generation = 1;
};

std::expected<void, std::string> open_terminal_session(TerminalState& state, ShellHandle& shell,
                                                       const std::string& id,
                                                       const std::string& cwd, std::uint16_t cols,
                                                       std::uint16_t rows);
std::expected<void, std::string> write_terminal_input(TerminalState& state, const std::string& id,
                                                      std::string_view data);
std::expected<void, std::string> resize_terminal_session(TerminalState& state,
                                                         const std::string& id, std::uint16_t cols,
                                                         std::uint16_t rows);
std::expected<void, std::string> close_terminal_session(TerminalState& state,
                                                        const std::string& id);
// Closes every open terminal as terminal_close would (each still ends with
// its "terminal:exit") and waits until every reader has finished.
void close_all_terminals(TerminalState& state);

// The body of one session's reader thread.
void terminal_reader_loop(TerminalState& state, ShellHandle& shell, std::string id,
                          std::uint64_t generation, FileDescriptor reader,
                          std::shared_ptr<TerminalChannel> channel);

CommandResult terminal_open_command(CommandContext& call, TerminalState& state);
CommandResult terminal_write_command(CommandContext& call, TerminalState& state);
CommandResult terminal_resize_command(CommandContext& call, TerminalState& state);
CommandResult terminal_close_command(CommandContext& call, TerminalState& state);

}  // namespace quarn
