/*
 * Swaps standard error for a pipe while a piece of code logs, then compares what came out with the
 * expected lines. One test covers the line format and the levels that stay silent, the other
 * covers whole lines from many threads writing at once.
 */
#include "core/logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

// Captures what is written to standard error while `body` runs.
template <typename Body>
std::string capture_stderr(Body body) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  // Keeps the real standard error open under another number so that it can be put back.
  int saved = ::dup(STDERR_FILENO);
  ::dup2(pipe_fds[1], STDERR_FILENO);
  ::close(pipe_fds[1]);
  std::string captured;
  // A pipe holds little, and the thread test writes about 500 KB (1600 lines of 316 bytes), so
  // without this reader the body would block.
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) captured.append(buffer, n);
  });
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  // Restoring descriptor 2 closed the last write end, so the reader sees end of file and can be
  // joined.
  reader.join();
  ::close(pipe_fds[0]);
  return captured;
}

TEST(ConsoleLogger, WritesOneLinePerRecordAtInfoAndAbove) {
  std::string out = capture_stderr([] {
    log_error("quarn::git", "failed: {}", 1);
    log_warn("quarn::remote", "retrying");
    log_info("quarn", "up");
    log_debug("quarn", "hidden {}", 2);
    write_console_log(LogLevel::trace, "quarn", "hidden too");
  });
  EXPECT_EQ(out,
            "[ERROR] [quarn::git] failed: 1\n[WARN] [quarn::remote] retrying\n[INFO] [quarn] up\n");
}

TEST(ConsoleLogger, LinesOfManyThreadsNeverMix) {
  std::string out = capture_stderr([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < 200; ++i)
          log_info("quarn", "{}", std::string(300, static_cast<char>('a' + t)));
      });
    for (auto& thread : threads) thread.join();
  });
  std::size_t lines = 0;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    std::string_view line(out.data() + at, end - at);
    // "[INFO] [quarn] " takes 15 bytes and the repeated letter 300.
    ASSERT_EQ(line.size(), 15u + 300u);
    EXPECT_EQ(line.find_first_not_of(line.back(), 15), std::string_view::npos);
    ++lines;
    at = end + 1;
  }
  EXPECT_EQ(lines, 1600u);
}

}  // namespace
}  // namespace quarn
