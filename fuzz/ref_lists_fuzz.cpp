// The branch, tag, stash and file-listing readers take any bytes: they never
// crash, and the records they answer keep their invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/refs/branches.h"
#include "git/refs/stashes.h"
#include "git/refs/tags.h"
#include "git/repository/clone_args.h"
#include "git/repository/files.h"

// Gives the whole input to each list reader and aborts when a record breaks a rule, such as a
// remote branch with an upstream. Clone flag words are checked only if the splitting succeeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const quarn::GitBranch& branch : quarn::parse_branch_list(bytes)) {
    if (branch.remote && branch.upstream) std::abort();
  }
  for (const quarn::GitTag& tag : quarn::parse_tag_list(bytes)) {
    if (tag.name.empty()) std::abort();
  }
  for (const quarn::GitStash& stash : quarn::parse_stash_list(bytes)) {
    if (stash.selector.empty()) std::abort();
  }
  // One input has to serve as two listings, so it is cut in the middle; 5 bytes become 2 and 3.
  std::size_t half = size / 2;
  auto files = quarn::merge_repository_files({}, bytes.substr(0, half), bytes.substr(half));
  for (std::size_t at = 1; at < files.size(); ++at) {
    // Strictly less means sorted and also free of duplicates, even when both halves name the same
    // path.
    if (!(files[at - 1].path < files[at].path)) std::abort();
  }
  if (auto words = quarn::split_clone_flag_words(bytes)) {
    for (const auto& word : *words) (void)quarn::refused_clone_flag(word);
  }
  (void)quarn::infer_clone_folder_name(bytes);
  return 0;
}
