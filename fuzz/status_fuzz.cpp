// The status parsers read whatever git wrote: any bytes must give a record or
// a message, never a crash or a hang, and the record must always be writable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "git/changes/status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = quarn::parse_status_porcelain_v1_z(bytes);
  if (parsed) {
    quarn::RepoStatus status;
    status.files = std::move(parsed->files);
    // Feed the same bytes to the pairing as index and hash-object output.
    if (auto candidates = quarn::unstaged_rename_candidates(status.files)) {
      quarn::ObjectPaths index_ids = quarn::group_index_object_ids(bytes);
      std::vector<std::string> worktree_ids = quarn::collect_trimmed_lines(bytes);
      quarn::pair_unstaged_renames(status.files, index_ids, candidates->untracked, worktree_ids);
      (void)quarn::hash_object_stdin_paths(candidates->untracked);
    }
    status.current_branch = parsed->branch.current_branch;
    status.upstream = parsed->branch.upstream;
    status.clean = status.files.empty();
    (void)quarn::write_json(quarn::Json(status));
  }
  (void)quarn::parse_status_branch_header(bytes);
  return 0;
}
