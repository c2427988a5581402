// The readers of worktree listings, status entries, index gitlinks and
// .gitmodules entries on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "git/worktrees/submodules.h"
#include "git/worktrees/worktrees.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)quarn::parse_worktree_list(text);
  if (quarn::count_status_entries(text) > size) __builtin_trap();
  for (const quarn::Gitlink& link : quarn::parse_gitlinks(text)) {
    if (link.commit.empty()) __builtin_trap();
  }
  (void)quarn::parse_gitmodules_path_line(text);
  (void)quarn::parse_gitmodules_url_line(text);
  return 0;
}
