// The commit-log reader must answer a page or a message for any bytes, and
// every commit it answers must carry a well-formed object name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/history/history.h"
#include "git/runner/object_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto commits = quarn::parse_commit_log(bytes);
  if (commits) {
    for (const quarn::CommitInfo& commit : *commits) {
      if (!quarn::is_object_name(commit.hash)) std::abort();
      quarn::Json json = commit;
      (void)quarn::write_json(json);
    }
  }
  (void)quarn::parse_notes_list(bytes);
  return 0;
}
