// Independent git reads of several worktrees or submodules, a few at a time:
// each read is mostly waiting on its own git child.
#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <vector>

namespace quarn {

inline constexpr std::size_t side_by_side_limit = 8;

// Calls work(0) .. work(count - 1), up to side_by_side_limit at once, and
// returns when all have finished.
template <typename Work>
void run_side_by_side(std::size_t count, Work&& work) {
  for (std::size_t start = 0; start < count; start += side_by_side_limit) {
    std::size_t end = std::min(count, start + side_by_side_limit);
    std::vector<std::future<void>> running;
    for (std::size_t index = start + 1; index < end; ++index) {
      running.push_back(std::async(std::launch::async, [&work, index] { work(index); }));
    }
    work(start);
    for (auto& done : running) done.get();
  }
}

}  // namespace quarn
